/*
 * Tests the parameter table over TModelParams, the two default sets and the dialog's number
 * parser. ModelParamInfos lists one entry per double in record order, each 8 bytes after the one
 * before, under unique "group.Field" names that FindModelParam looks up. DefaultDialogModel holds
 * each dialog box's value times its unit factor, and BurstModelDefaults differs from it where
 * these tests check. ParseDialogNumber accepts a comma as the decimal separator and returns NaN
 * for text it cannot read.
 */
#include "model/ModelFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Model;

TEST(ModelFieldsTest, NamesCoverTheRecordInOrder) {
    const auto infos = ModelParamInfos();
    ASSERT_EQ(infos.size(), ModelParamsCount);
    std::set<std::string> names;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        // Offset i*8 ties names to the record: entry 14 at 112 is trmat.SparkK, and entry 26 at
        // 208 is time.EndTime.
        EXPECT_EQ(infos[i].Offset, i * 8);
        names.insert(infos[i].FullName());
    }
    // A duplicate name would leave the set smaller than the count.
    EXPECT_EQ(names.size(), ModelParamsCount);
    ASSERT_NE(FindModelParam("trmat.SparkK"), nullptr);
    EXPECT_EQ(FindModelParam("trmat.SparkK")->Offset, 112u);
    EXPECT_EQ(FindModelParam("time.EndTime")->Offset, 208u);
    // Lookup needs the exact case and the group prefix, so "gen.u" and a bare "U" both give null.
    EXPECT_EQ(FindModelParam("gen.u"), nullptr);
    EXPECT_EQ(FindModelParam("U"), nullptr);
}

TEST(ModelFieldsTest, DefaultDialogModelTakesEveryBoxWithItsFactor) {
    const TModelParams p = DefaultDialogModel();
    // The expected values are written as box value times factor and compared exactly, so the
    // defaults must form the very same products.
    EXPECT_EQ(p.Gen.C, 300 * 1e-6);
    EXPECT_EQ(p.Gen.U, 20000);
    EXPECT_EQ(p.Gen.R, 0.0064);
    EXPECT_EQ(p.Gen.L, 1.22 * 1e-6);
    EXPECT_EQ(p.Mat.Density, 2200);
    EXPECT_EQ(p.Mat.SSpeed, 2330);
    EXPECT_EQ(p.Mat.CoefA, 2330);
    EXPECT_EQ(p.Mat.CoefB, 1.51);
    EXPECT_EQ(p.Mat.Y, 0.077 * 1e9);
    EXPECT_EQ(p.Mat.G, 17 * 1e9);
    EXPECT_EQ(p.TrMat.Density, 940);
    EXPECT_EQ(p.TrMat.SSpeed, 2901);
    EXPECT_EQ(p.TrMat.CoefA, 2901);
    EXPECT_EQ(p.TrMat.CoefB, 1.481);
    EXPECT_EQ(p.TrMat.SparkK, 210);
    EXPECT_EQ(p.TrMat.AdiabK, 1.26);
    EXPECT_EQ(p.Wire.Density, 8900);
    EXPECT_EQ(p.Wire.Resistivity, 1.78e-08);
    EXPECT_EQ(p.Wire.Length, 100 * 0.001);
    EXPECT_EQ(p.Wire.Radius, 0.37 * 0.001 * 0.5);
    EXPECT_EQ(p.Wire.Ws, 5 * 1e6);
    EXPECT_EQ(p.Grid.LengthTrMat, 12000);
    EXPECT_EQ(p.Grid.LengthMat, 500000);
    EXPECT_EQ(p.Grid.StepTrMat, 40 * 1e-6);
    EXPECT_EQ(p.Grid.StepMat, 40 * 1e-6);
    EXPECT_EQ(p.Time.EndTime, 30.5 * 1e-6);
    EXPECT_EQ(p.Time.PrintPeriodTime, 0.1 * 1e-6);
    EXPECT_EQ(p.Time.TBeginWSave, 10 * 1e-6);
    EXPECT_EQ(p.Time.TPeriodWSave, 5 * 1e-6);
    EXPECT_EQ(p.Other.ChPress, 0.1 * 1e6);
    EXPECT_EQ(p.Other.tPist, 2 * 1e-6);
    EXPECT_EQ(p.Other.kPist, 0.5);
}

TEST(ModelFieldsTest, ModelDefaultsSwitchTheTakeOffOff) {
    const TModelParams p = BurstModelDefaults();
    // A take-off time past one second, together with a zero coefficient, keeps the take-off out of
    // any run.
    EXPECT_GT(p.Other.tPist, 1.0); // far beyond any run's end
    EXPECT_EQ(p.Other.kPist, 0.0);
    EXPECT_EQ(p.Grid.LengthTrMat, 10000);
}

TEST(ModelFieldsTest, DialogNumbersReadTheSameInEveryForm) {
    // The comma form and the point form give the same double; empty text and trailing letters give
    // NaN.
    EXPECT_EQ(ParseDialogNumber("1,78E-08"), 1.78e-8);
    EXPECT_EQ(ParseDialogNumber("0.5"), 0.5);
    EXPECT_EQ(ParseDialogNumber("-3"), -3);
    EXPECT_TRUE(std::isnan(ParseDialogNumber("")));
    EXPECT_TRUE(std::isnan(ParseDialogNumber("1,2x")));
}
