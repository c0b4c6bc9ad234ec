// The physical checks before a start and the estimate of a run's length.
#include "model/ModelChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Model;

namespace {

// One parameter by full name, the value placed into the default dialog model, and whether the
// checks must refuse it.
struct TCase {
    const char* Name;
    double Value;
    bool Refused;
};

TEST(ModelChecks, TheDefaultModelsPass) {
    // Both default sets pass, so any problem in the cases below comes from the one changed
    // parameter.
    EXPECT_TRUE(CheckPhysics(DefaultDialogModel()).empty());
    EXPECT_TRUE(CheckPhysics(BurstModelDefaults()).empty());
}

TEST(ModelChecks, RefusesValuesWithoutPhysicalMeaning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Most parameters must be above zero; gen.R, mat.Y and other.ChPress may be zero but not
    // negative, trmat.AdiabK must exceed 1, and mat.CoefB and time.TBeginWSave take any finite
    // value. NaN and infinity are refused even where any finite value passes.
    const TCase cases[] = {
        {"gen.C", -1, true},
        {"gen.C", 0, true},
        {"gen.C", 1e-12, false},
        {"gen.U", 0, true},
        {"gen.R", 0, false},
        {"gen.R", -0.1, true},
        {"gen.L", 0, true},
        {"mat.Density", 0, true},
        {"mat.SSpeed", -5, true},
        {"mat.CoefA", 0, true},
        {"mat.Y", 0, false},
        {"mat.Y", -1, true},
        {"mat.G", 0, true},
        {"mat.CoefB", -3, false},
        {"trmat.Density", 0, true},
        {"trmat.SSpeed", 0, true},
        {"trmat.CoefA", 0, true},
        {"trmat.SparkK", 0, true},
        {"trmat.AdiabK", 1, true},
        {"trmat.AdiabK", 1.01, false},
        {"wire.Density", 0, true},
        {"wire.Resistivity", 0, true},
        {"wire.Length", 0, true},
        {"wire.Radius", 0, true},
        {"wire.Ws", 0, true},
        {"grid.StepMat", 0, true},
        {"time.EndTime", 0, true},
        {"time.PrintPeriodTime", 0, true},
        {"time.TPeriodWSave", 0, true},
        {"time.TBeginWSave", -1, false},
        {"other.ChPress", -1, true},
        {"other.ChPress", 0, false},
        {"other.kPist", -0.5, true},
        {"other.tPist", 1e30, false},
        {"other.tPist", nan, true},
        {"mat.CoefB", inf, true},
        {"gen.C", nan, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " = " + std::to_string(c.Value));
        TModelParams p = DefaultDialogModel();
        // Ref gives write access to the named field of p, so one table can drive every parameter.
        FindModelParam(c.Name)->Ref(p) = c.Value;
        const auto problems = CheckPhysics(p);
        if (!c.Refused) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].Param->FullName(), c.Name);
        // NaN never equals itself, so for NaN cases only the reported name is checked.
        EXPECT_TRUE(problems[0].Value == c.Value || std::isnan(c.Value));
    }
}

TEST(ModelChecks, TheRunnerTextNamesParameterValueAndRange) {
    TModelParams p = DefaultDialogModel();
    p.Gen.C = -1;
    p.TrMat.AdiabK = std::numeric_limits<double>::infinity();
    const auto problems = CheckPhysics(p);
    // The two problems come in record order here, gen.C before trmat.AdiabK.
    ASSERT_EQ(problems.size(), 2u);
    // Each text reads "name = value: requirement", and infinity prints as inf.
    EXPECT_EQ(RunnerProblemText(problems[0]), "gen.C = -1: must be above 0");
    EXPECT_EQ(RunnerProblemText(problems[1]),
              "trmat.AdiabK = inf: must be a finite number above 1");
}

// A material extent read in micrometres that holds no material cell would run the transfer
// medium alone to the end.
TEST(ModelChecks, RefusesAMaterialShorterThanOneCell) {
    // LengthMat is in micrometres and StepMat in metres: 40e-6 m is 40 um, so 39.9 is refused and
    // 40 passes, and 99 against 100 um is refused. A zero length or step gives only the
    // out-of-range problem.
    struct {
        double LengthMat; // um
        double StepMat;   // m
        const char* Text; // nullptr: accepted
    } const cases[] = {
        {0.04, 40e-6,
         "grid.LengthMat = 0.04: shorter than one cell (40 um); grid lengths are in micrometres"},
        {39.9, 40e-6,
         "grid.LengthMat = 39.9: shorter than one cell (40 um); grid lengths are in micrometres"},
        {40, 40e-6, nullptr},
        {500000, 40e-6, nullptr},
        {99, 1e-4,
         "grid.LengthMat = 99: shorter than one cell (100 um); grid lengths are in micrometres"},
        {0, 40e-6, "grid.LengthMat = 0: must be above 0"},
        {0.04, 0, "grid.StepMat = 0: must be above 0"}, // no cell to compare with
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LengthMat);
        TModelParams p = DefaultDialogModel();
        p.Grid.LengthMat = c.LengthMat;
        p.Grid.StepMat = c.StepMat;
        const auto problems = CheckPhysics(p);
        if (!c.Text) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(RunnerProblemText(problems[0]), c.Text);
    }
}

// A transfer medium that does not hold one material cell is named, as the material is, where the
// engine's set-up would only say that "the transfer medium" is too short.
TEST(ModelChecks, RefusesATransferMediumShorterThanOneMaterialCell) {
    // The required length is the smallest whole number of transfer cells covering one material
    // cell: with 10 um and 25 um steps, two cells reach only 20 um, so three cells (30 um) are
    // needed and 29.9 is refused.
    struct {
        double LengthTrMat; // um
        double StepTrMat;   // m
        double StepMat;     // m
        const char* Text;   // nullptr: accepted
    } const cases[] = {
        {39.9, 10e-6, 40e-6,
         "grid.LengthTrMat = 39.9: shorter than one cell (40 um); grid lengths are in "
         "micrometres"},
        {0.01, 10e-6, 10e-6,
         "grid.LengthTrMat = 0.01: shorter than one cell (10 um); grid lengths are in "
         "micrometres"},
        {40, 10e-6, 40e-6, nullptr},
        {29.9, 10e-6, 25e-6, // two whole fine cells do not reach over the coarse one
         "grid.LengthTrMat = 29.9: shorter than one cell (30 um); grid lengths are in "
         "micrometres"},
        {30, 10e-6, 25e-6, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LengthTrMat);
        TModelParams p = DefaultDialogModel();
        p.Grid.LengthTrMat = c.LengthTrMat;
        p.Grid.StepTrMat = c.StepTrMat;
        p.Grid.StepMat = c.StepMat;
        const auto problems = CheckPhysics(p);
        if (!c.Text) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(RunnerProblemText(problems[0]), c.Text);
    }
}

TEST(ModelChecks, TheStepEstimateKeepsToTheMeasuredOrder) {
    // Measured: 330 149 steps for the default model, 4 969 943 with EndTime 300 us.
    TModelParams p = DefaultDialogModel();
    // Steps must stay within a factor of 1.5 of the count measured for the default model.
    const double steps = EstimateSteps(p).Steps;
    EXPECT_GT(steps, 330149 / 1.5);
    EXPECT_LT(steps, 330149 * 1.5);
    p.Time.EndTime = 300e-6;
    // Only a lower bound is checked for the longer run.
    EXPECT_GT(EstimateSteps(p).Steps, 4969943 / 1.5);
    p.Grid.StepTrMat = 0;
    // A zero transfer step gives an estimate of 0 steps.
    EXPECT_EQ(EstimateSteps(p).Steps, 0);
}

TEST(ModelChecks, RoundedCountsGroupTheirDigits) {
    // Counts are rounded to two significant digits and grouped in threes with spaces (355218
    // becomes "360 000"); small counts stay as they are, and a negative count shows "?".
    EXPECT_EQ(RoundedCountText(355218), "360 000");
    EXPECT_EQ(RoundedCountText(4969943), "5 000 000");
    EXPECT_EQ(RoundedCountText(42), "42");
    EXPECT_EQ(RoundedCountText(-1), "?");
}

} // namespace
