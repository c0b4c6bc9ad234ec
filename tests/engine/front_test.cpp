// The wave front and the switch to the two-layer grid: the resampling with equal and doubled
// steps, the new indices, the front's advance rules and the one-off border profile.
#include "engine/Front.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;

namespace {

// A set-up state with the transfer medium 10080 um long (252 fine cells) and 20 mm of material,
// its fields filled with distinct values so the resampling can be traced.
class FrontTest : public ::testing::Test {
protected:
    void SetUpWithRatio(double ratio) {
        TModelParams p = DefaultDialogModel();
        p.Grid = {10080, 20000, 4e-5, 4e-5 * ratio};
        p.Time.EndTime = 0;
        ASSERT_EQ(Engine.Setup(p, FreshDir("front").string()), EEngineSetup::Ok);
        TEngineState& s = S();
        for (int i = 2; i <= s.N1 + 1; ++i) {
            s.RNode[i] = s.RLag[i] + 1e-7 * i;
            s.UNode[i] = 0.5 * i;
            s.PCell[i] = 1000.0 * i;
            s.S1Dev[i] = -3.0 * i;
            s.ECell[i] = 7.0 * i;
            s.VCell[i] = 1e-3 + 1e-6 * i;
        }
        Before.assign(s.RNode, s.RNode + MaxNodes);
        UBefore.assign(s.UNode, s.UNode + MaxNodes);
        PBefore.assign(s.PCell, s.PCell + MaxNodes);
        VBefore.assign(s.VCell, s.VCell + MaxNodes);
    }
    void TearDown() override { Engine.Run(); }
    TEngineState& S() { return Engine.S(); }

    TTestEngine Engine;
    std::vector<double> Before, UBefore, PBefore, VBefore;
};

TEST_F(FrontTest, EqualStepsKeepTheMediumAndAppendTheMaterial) {
    SetUpWithRatio(1);
    TEngineState& s = S();
    ASSERT_EQ(s.N1c, 252);
    const double kPist = s.P.kPist;
    SwitchToTwoLayer(s);
    for (int i = 2; i <= 252; ++i) {
        EXPECT_EQ(s.RNode[i], Before[i]) << i;
        EXPECT_EQ(s.UNode[i], UBefore[i]) << i;
    }
    for (int i = 2; i < 252; ++i) {
        EXPECT_EQ(s.PCell[i], PBefore[i]) << i;
        EXPECT_EQ(s.VCell[i], VBefore[i]) << i;
    }
    EXPECT_EQ(s.NInt, 252);
    EXPECT_EQ(s.NTot, 252 + 500);
    EXPECT_EQ(s.ProbeCell, 252 + 250); // the middle of the material on the new grid
    EXPECT_EQ(s.DeltaR, 4e-5);
    EXPECT_EQ(s.TwoLayer, 1);
    EXPECT_EQ(s.P.kPist, kPist);
    EXPECT_EQ(s.SmallStepCount, 25.0);
    // The front restarts at the multiple of five below the interface.
    EXPECT_EQ(s.NAct, 250);

    // The material starts undisturbed at its reference density; the interface node keeps its
    // velocity, its cell is the material's first.
    const double vm = 1 / s.P.MatDensity;
    for (int i = 252; i <= s.NTot; ++i) {
        EXPECT_EQ(s.PCell[i], 0.0) << i;
        EXPECT_EQ(s.S1Dev[i], 0.0) << i;
        EXPECT_EQ(s.ECell[i], 0.0) << i;
        EXPECT_EQ(s.VCell[i], vm) << i;
    }
    for (int i = 253; i <= s.NTot + 1; ++i)
        EXPECT_EQ(s.UNode[i], 0.0) << i;
    for (int i = 253; i <= s.NTot; ++i) {
        EXPECT_EQ(s.RLag[i], s.RLag[i - 1] + 4e-5) << i;
        EXPECT_EQ(s.RNode[i], s.RLag[i]) << i;
    }
}

TEST_F(FrontTest, DoubledStepsTakeEverySecondFineNode) {
    SetUpWithRatio(2);
    TEngineState& s = S();
    ASSERT_EQ(s.N1c, 126);
    const double kPist = s.P.kPist;
    SwitchToTwoLayer(s);
    // The coarse node j is the fine node 2j - 2; node 2 stays the channel boundary.
    for (int j = 2; j <= 126; ++j) {
        EXPECT_EQ(s.RNode[j], Before[2 * j - 2]) << j;
        EXPECT_EQ(s.UNode[j], UBefore[2 * j - 2]) << j;
    }
    for (int j = 2; j < 126; ++j)
        EXPECT_EQ(s.PCell[j], PBefore[2 * j - 2]) << j;
    EXPECT_EQ(s.RNode[2], Before[2]);
    EXPECT_EQ(s.NInt, 126);
    EXPECT_EQ(s.NTot, 126 + 250);
    EXPECT_EQ(s.DeltaR, 8e-5);
    EXPECT_EQ(s.P.kPist, 2 * kPist);
    EXPECT_EQ(s.NAct, 125);
    // The coarse cells between the new interface and the old one belong to the material.
    for (int i = 127; i <= 252; ++i) {
        EXPECT_EQ(s.RLag[i], s.RLag[i - 1] + 8e-5) << i;
        EXPECT_EQ(s.VCell[i], 1 / s.P.MatDensity) << i;
    }
}

TEST_F(FrontTest, AdvancesByTheRulesOfTheFront) {
    SetUpWithRatio(1);
    // The channel is wide when its diameter exceeds the width of cells 2 and 3 together.
    const double wide = 1.85e-4, narrow = 5e-5;
    const struct {
        const char* What;
        int NAct, TwoLayer, FrontStop;
        double Velocity, Radius;
        int ExpectedNAct, ExpectedTwoLayer, ExpectedFrontStop;
    } cases[] = {
        {"node not moving outward fast enough", 100, 0, 0, 1e-6, narrow, 100, 0, 0},
        {"moving node, deep inside", 100, 0, 0, 2e-6, narrow, 105, 0, 0},
        {"inward-moving node", 100, 0, 0, -5.0, narrow, 100, 0, 0},
        {"stopped front", 100, 0, 1, 5.0, narrow, 100, 0, 1},
        {"just inside the boundary, narrow channel", 248, 0, 0, 5.0, narrow, 252, 0, 0},
        {"at the boundary on the one-layer grid", 252, 0, 0, 5.0, narrow, 252, 0, 1},
        {"just inside the boundary, wide channel", 248, 0, 0, 5.0, wide, 250, 1, 0},
        {"two-layer grid, inside the material", 300, 1, 0, 5.0, wide, 305, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TEngineState& s = S();
        s.NInt = s.NTot = s.N1; // the one-layer grid, or the material as the switch left it
        if (c.TwoLayer == 1) {
            s.NInt = s.N1c;
            s.NTot = s.N1c + s.N2;
        }
        s.NAct = c.NAct;
        s.TwoLayer = c.TwoLayer;
        s.FrontStop = c.FrontStop;
        s.UNode[c.NAct] = c.Velocity;
        s.RNode[2] = c.Radius;
        AdvanceFront(s);
        EXPECT_EQ(s.NAct, c.ExpectedNAct);
        EXPECT_EQ(s.TwoLayer, c.ExpectedTwoLayer);
        EXPECT_EQ(s.FrontStop, c.ExpectedFrontStop);
        s.TwoLayer = 0;
        s.FrontStop = 0;
    }
}

TEST_F(FrontTest, GrowthStopsAtTheOuterCell) {
    SetUpWithRatio(1);
    TEngineState& s = S();
    s.TwoLayer = 1;
    s.NInt = 252;
    s.NTot = 752;
    s.NAct = 750;
    s.UNode[750] = 1;
    AdvanceFront(s);
    EXPECT_EQ(s.NAct, 752);
    EXPECT_EQ(s.FrontStop, 0);
    s.UNode[752] = 1;
    AdvanceFront(s);
    EXPECT_EQ(s.FrontStop, 1);
}

TEST_F(FrontTest, WritesTheBorderProfileOnceOnTheTwoLayerGrid) {
    SetUpWithRatio(1);
    TEngineState& s = S();
    s.tUs = 6.25;
    s.NAct = 260;
    CheckBorderProfile(s); // one-layer grid: nothing
    EXPECT_EQ(s.BorderWritten, 0);
    SwitchToTwoLayer(s);
    ASSERT_EQ(s.NAct, 250); // below the interface after the switch
    CheckBorderProfile(s);
    EXPECT_EQ(s.BorderWritten, 0);
    s.NAct = 255;
    CheckBorderProfile(s);
    EXPECT_EQ(s.BorderWritten, 1);
    s.tUs = 7.0;
    CheckBorderProfile(s);
    const std::string dir = s.ResultDir;
    Engine.Run();
    const auto rows = EngineTest::ReadTable(dir + "315_tWavetoBorder.dat");
    ASSERT_EQ(rows.size(), 250u); // cells 2 .. NInt - 1
    EXPECT_NEAR(rows[0][0], Before[2] * 1000, 1e-3);
    EXPECT_NEAR(rows[0][1], (PBefore[2] - (-6.0)) * 1e-6, 1e-6);
    for (const auto& row : rows)
        EXPECT_EQ(row[2], 6.25);
}

} // namespace
