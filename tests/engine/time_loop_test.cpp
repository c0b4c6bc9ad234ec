// The time loop: step length, end tests, cadence of rows and profiles, the progress variables
// and stop requests.
#include "engine/NumberFormat.h"
#include "engine/ResultFiles.h"
#include "engine/TimeLoop.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::ReadLines;
using EngineTest::ReadTable;
using EngineTest::TTestEngine;

namespace {

// Steps while the wire is intact: only the circuit runs, so the grid and the step stay put.
TEST(TimeLoop, TakesTwentyFiveSmallStepsThenTheCourantStep) {
    TTestEngine e;
    ASSERT_EQ(e.Setup(DefaultDialogModel(), FreshDir("steps").string()), EEngineSetup::Ok);
    TEngineState& s = e.S();
    const double width = s.RNode[3] - s.RNode[2];
    const double sound = s.P.MatSSpeed; // the material's, also on the medium-only grid
    double t = 0;
    for (int step = 1; step <= 30; ++step) {
        ASSERT_EQ(Step(s, e.Link()), EStepEnd::Continue);
        const double expected = step <= 25 ? width / sound / 100 : width / sound / 10;
        EXPECT_EQ(s.tau, expected) << "step " << step;
        EXPECT_EQ(s.tau2, expected * expected);
        t += expected;
        EXPECT_EQ(s.t, t);
        EXPECT_EQ(s.tUs, t * 1e6);
    }
    s.P.EndTime = 0;
    e.Run();
}

TEST(TimeLoop, PublishesTheProgressVariablesOneStepLate) {
    TTestEngine e;
    TModelParams p = DefaultDialogModel();
    p.Time.EndTime = 1;
    ASSERT_EQ(e.Setup(p, FreshDir("progress").string()), EEngineSetup::Ok);
    TEngineState& s = e.S();
    e.Var = e.Var2 = e.Var3 = -7; // set-up leaves them alone
    e.Var1 = -7;
    for (int step = 1; step <= 1000; ++step) {
        const double tUsBefore = s.tUs;
        const double wchBefore = s.Wch;
        const int nActBefore = s.NAct;
        ASSERT_EQ(Step(s, e.Link()), EStepEnd::Continue);
        ASSERT_EQ(e.Var, TruncToInt32(tUsBefore)) << step;
        ASSERT_EQ(e.Var1, static_cast<float>(wchBefore)) << step;
        ASSERT_EQ(e.Var2, nActBefore) << step;
        // Hundreds count every 101 steps.
        const int expectedHundreds = step / 101;
        ASSERT_EQ(e.Var3, expectedHundreds == 0 ? -7 : expectedHundreds) << step;
        if (step == 1) {
            EXPECT_EQ(e.Var, 0);
        }
    }
    EXPECT_GT(e.Var, 0); // a thousand wire steps pass whole microseconds
    s.P.EndTime = 0;
    e.Run();
}

TEST(TimeLoop, EndsBeforeTheFirstStepWhenTheEndTimeIsShorter) {
    const std::filesystem::path dir = FreshDir("short");
    TModelParams p = DefaultDialogModel();
    p.Time.EndTime = 1e-12;
    TTestEngine e;
    ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok);
    EXPECT_EQ(e.Run(), 0.0);
    EXPECT_EQ(e.S().Ready, 0);
    for (const char* name : ResultTableNames)
        EXPECT_EQ(ReadLines(dir / name).size(), 2u) << name;
    EXPECT_EQ(e.Var2, 0); // no step was begun
}

TEST(TimeLoop, EndsAsAtTheEndTimeWhenTheStepIsNotAPositiveNumber) {
    const double speeds[] = {0.0, -2330.0, std::nan(""), INFINITY};
    for (const double speed : speeds) {
        const std::filesystem::path dir = FreshDir("bad_step");
        TModelParams p = DefaultDialogModel();
        p.Mat.SSpeed = speed;
        TTestEngine e;
        ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok);
        EXPECT_EQ(e.Run(), 0.0) << speed;
        EXPECT_EQ(e.S().Files[0], nullptr);
        EXPECT_EQ(ReadLines(dir / "301_ElectricParams.dat").size(), 2u);
    }
}

TEST(TimeLoop, WritesARowEveryStepWhenThePrintPeriodIsShorterThanTheStep) {
    const std::filesystem::path dir = FreshDir("every_step");
    TModelParams p = DefaultDialogModel();
    p.Time.PrintPeriodTime = 1e-12;
    TTestEngine e;
    ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok);
    TEngineState& s = e.S();
    std::vector<double> stepTimes;
    double tPrint = 0;
    for (int step = 0; step < 40; ++step) {
        ASSERT_EQ(Step(s, e.Link()), EStepEnd::Continue);
        stepTimes.push_back(s.tUs);
        if (step > 0) // the first step finds t = tPrint = 0 and prints nothing
            tPrint += p.Time.PrintPeriodTime;
    }
    EXPECT_EQ(s.tPrint, tPrint); // one period per printing step, however far behind
    EXPECT_LT(s.tPrint, s.t);
    s.P.EndTime = 0;
    e.Run(); // the last top-of-step check prints the 40th step, then the run ends
    const auto rows = ReadTable(dir / "301_ElectricParams.dat");
    ASSERT_EQ(rows.size(), 40u);
    for (std::size_t n = 0; n < rows.size(); ++n)
        EXPECT_NEAR(rows[n][0], stepTimes[n], std::abs(stepTimes[n]) * 1e-3);
}

TEST(TimeLoop, WritesRowsOncePerPrintPeriodShowingThePreviousStep) {
    const std::filesystem::path dir = FreshDir("cadence");
    TModelParams p = DefaultDialogModel();
    p.Time.EndTime = 2e-6;
    TTestEngine e;
    ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok);
    e.Run();
    const auto rows = ReadTable(dir / "301_ElectricParams.dat");
    // Rows at the first step after 0, 0.1, ..., 1.9 us: twenty of them.
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_LT(rows[0][0], 0.01);
    for (std::size_t n = 1; n < rows.size(); ++n) {
        EXPECT_GT(rows[n][0], 0.1 * n - 1e-9);
        EXPECT_LT(rows[n][0], 0.1 * n + 0.005);
    }
    // The first row shows the state after the first step: current and voltage have moved.
    EXPECT_GT(rows[0][2], 0.001); // kA
}

// The wire explodes near 3.13 us in the default model; profiles asked for from 1 us on come
// only with the first print step after the explosion, then at most one pair per print step.
TEST(TimeLoop, WritesProfilesOnlyOnPrintStepsAfterTheExplosion) {
    const std::filesystem::path dir = FreshDir("profiles");
    TModelParams p = DefaultDialogModel();
    p.Time.EndTime = 4e-6;
    p.Time.TBeginWSave = 1e-6;
    p.Time.TPeriodWSave = 1e-9; // due on every print step
    TTestEngine e;
    ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok);
    e.Run();
    const double explosion = e.S().TwireExpl;
    ASSERT_GT(explosion, 3.0);
    ASSERT_LT(explosion, 3.3);

    std::vector<double> rowTimes;
    for (const auto& row : ReadTable(dir / "301_ElectricParams.dat"))
        rowTimes.push_back(row[0]);
    const std::regex name(R"(SRad_(\d{3})\.(\d)_mks\.dat)");
    int radial = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, m, name)) continue;
        ++radial;
        const double tenth = std::stoi(m[1]) + std::stoi(m[2]) / 10.0;
        EXPECT_GE(tenth, std::floor(explosion * 10) / 10) << file;
        const auto lines = ReadLines(entry.path());
        ASSERT_GE(lines.size(), 2u);
        char header[64];
        std::snprintf(header, sizeof header, "%13s%13s%13s", "R",
                      ("s1_" + std::to_string(std::stoi(m[1])) + "." + m[2].str() + "mks").c_str(),
                      "dR");
        EXPECT_EQ(lines[0], header);
        EXPECT_EQ(lines[1], "           mm          MPa           mm");
    }
    // One profile per print step from the explosion on; each print step has its own tenth.
    int printStepsAfter = 0;
    for (const double t : rowTimes)
        printStepsAfter += t >= explosion - 0.0005 ? 1 : 0;
    EXPECT_GT(radial, 0);
    EXPECT_EQ(radial, printStepsAfter);
}

TEST(TimeLoop, ProfileNamesCarryThreeDigitsAndATenth) {
    char name[64];
    ProfileFileName(name, sizeof name, "SRad_", 12.57);
    EXPECT_STREQ(name, "SRad_012.5_mks.dat");
    ProfileFileName(name, sizeof name, "STan_", 1234.96);
    EXPECT_STREQ(name, "STan_1234.9_mks.dat");
    ProfileFileName(name, sizeof name, "SRad_", 0.04);
    EXPECT_STREQ(name, "SRad_000.0_mks.dat");
}

TEST(TimeLoop, AStopRequestBeforeTheRunLeavesOnlyTheHeaders) {
    const std::filesystem::path dir = FreshDir("stop_before");
    TTestEngine e;
    e.StopFlag = 1; // a request before set-up is cleared by it
    ASSERT_EQ(e.Setup(DefaultDialogModel(), dir.string()), EEngineSetup::Ok);
    EXPECT_EQ(e.StopFlag, 0);
    e.StopFlag = 1;
    EXPECT_EQ(e.Run(), 0.0);
    for (const char* name : ResultTableNames)
        EXPECT_EQ(ReadLines(dir / name).size(), 2u) << name;
    EXPECT_EQ(e.Var2, 0); // stopped before the variables of the first step
}

TEST(TimeLoop, AStopRequestEndsTheRunAtTheNextStep) {
    const std::filesystem::path dir = FreshDir("stop_during");
    TTestEngine e;
    ASSERT_EQ(e.Setup(DefaultDialogModel(), dir.string()), EEngineSetup::Ok);
    TEngineState& s = e.S();
    for (int step = 0; step < 5000; ++step)
        ASSERT_EQ(Step(s, e.Link()), EStepEnd::Continue);
    const double energy = s.Wch;
    const double timeBefore = s.t;
    e.StopFlag = 1;
    EXPECT_EQ(e.Run(), energy); // the physics of the step just begun is not computed
    EXPECT_GT(s.t, timeBefore);
    EXPECT_EQ(s.Files[0], nullptr);
    const auto rows = ReadTable(dir / "304_EnergyParams.dat");
    ASSERT_FALSE(rows.empty());
    // The last row shows the state before the last computed step at most.
    EXPECT_LE(rows.back()[2], energy / 1000 * (1 + 1e-3));
}

} // namespace
