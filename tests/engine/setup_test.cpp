// Set-up: grid counts and truncation, the fine grid and the initial state, the output directory,
// the grids and directories it refuses, and the return to the zero state.
#include "engine/EngineSetup.h"
#include "engine/ResultDir.h"
#include "engine/ResultFiles.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;

namespace {

// 2^-15 m: a step whose products with 10^6 and with whole numbers are exact.
constexpr double ExactStep = 3.0517578125e-05;
// ExactStep expressed in micrometres (2^-15 m times 10^6). Grid lengths are given in micrometres
// and steps in metres, so a length of k * ExactStepUm divided by ExactStep gives exactly k cells,
// with no truncation at the boundary.
constexpr double ExactStepUm = 30.517578125;

// The grid input of one row and the counts set-up must derive from it. The first row shows the
// units: 10000 µm over 4e-5 m gives N1 = 250.
struct TCountCase {
    double LengthTrMat, StepTrMat, LengthMat, StepMat;
    int N1, N2, N1c, ProbeCell;
    double StepRatio;
};

// In every row, N1c = trunc(N1 / StepRatio) and ProbeCell = N1 + N2 / 2. For example, in row two
// N2 = 500000e-6 / 8e-5 = 6250 and N1c = 250 / 2 = 125, so ProbeCell = 250 + 3125. In row four N1c
// = trunc(250 / 1.5) = 166.
TEST(EngineSetup, DerivesTheGridCountsWithTruncation) {
    const TCountCase cases[] = {
        {10000, 4e-5, 500000, 4e-5, 250, 12500, 250, 6500, 1.0},
        {10000, 4e-5, 500000, 8e-5, 250, 6250, 125, 250 + 3125, 2.0},
        // 249.9999 cells truncate to 249
        {9999.996, 4e-5, 500000, 4e-5, 249, 12500, 249, 249 + 6250, 1.0},
        // a non-integral step ratio: 250 / 1.5 = 166.67 coarse cells
        {10000, 4e-5, 30000, 6e-5, 250, 500, 166, 250 + 250, 6e-5 / 4e-5},
    };
    const std::filesystem::path dir = FreshDir("counts");
    for (const TCountCase& c : cases) {
        TModelParams p = DefaultDialogModel();
        // The aggregate order of TGridParams is medium length, material length, medium step,
        // material step. This differs from the field order of TCountCase.
        p.Grid = {c.LengthTrMat, c.LengthMat, c.StepTrMat, c.StepMat};
        TTestEngine e;
        ASSERT_EQ(e.Setup(p, dir.string()), EEngineSetup::Ok) << c.LengthTrMat;
        const TEngineState& s = e.S();
        EXPECT_EQ(s.N1, c.N1);
        EXPECT_EQ(s.N2, c.N2);
        EXPECT_EQ(s.N1c, c.N1c);
        // An exact comparison: the expected value in row four is computed from the same two
        // doubles, so set-up must divide the material step by the medium step in the same way.
        EXPECT_EQ(s.StepRatio, c.StepRatio);
        // Right after set-up only the medium grid exists. NInt and NTot both equal N1, five cells
        // are active, and the working step is the medium step.
        EXPECT_EQ(s.NInt, c.N1);
        EXPECT_EQ(s.NTot, c.N1);
        EXPECT_EQ(s.ProbeCell, c.ProbeCell);
        EXPECT_EQ(s.NAct, 5);
        EXPECT_EQ(s.DeltaR, c.StepTrMat);
    }
}

// 250 medium cells and 12500 material cells, all 4e-5 m wide.
TEST(EngineSetup, LaysOutTheFineGridAndTheInitialState) {
    TModelParams p = DefaultDialogModel();
    p.Grid = {10000, 500000, 4e-5, 4e-5};
    TTestEngine e;
    ASSERT_EQ(e.Setup(p, FreshDir("initial").string()), EEngineSetup::Ok);
    const TEngineState& s = e.S();
    const double radius = p.Wire.Radius;

    // Radii accumulate by addition, node by node.
    double r = radius;
    // Nodes 3 to 250 each add one step to the previous radius: 248 additions. Exact equality holds
    // only if set-up adds in the same order. The EXPECT_NEAR below checks the closed form within
    // rounding.
    for (int i = 3; i <= 250; ++i)
        r += 4e-5;
    EXPECT_EQ(s.RNode[250], r);
    EXPECT_NEAR(s.RNode[250], radius + 248 * 4e-5, 1e-15);
    EXPECT_EQ(s.RLag[250], s.RNode[250]);
    EXPECT_EQ(s.RNode[1], 0.0);
    EXPECT_EQ(s.RNode[2], radius);
    EXPECT_EQ(s.RNode[251], 0.0); // the material is laid out by the switch

    // The channel cell and the cell at N1 start empty; every other cell, also those of the
    // future material, at the transfer medium's specific volume.
    const double vt = 1 / p.TrMat.Density;
    // Cell 1 is the channel, cells 2 to 249 are the medium, and cell N1 = 250 starts empty. Cells
    // 251 to N1 + N2 = 12750 hold the medium's specific volume, and the cell after them is
    // untouched.
    EXPECT_EQ(s.VCell[1], 0.0);
    EXPECT_EQ(s.VCell[2], vt);
    EXPECT_EQ(s.VCell[249], vt);
    EXPECT_EQ(s.VCell[250], 0.0);
    EXPECT_EQ(s.VCell[251], vt);
    EXPECT_EQ(s.VCell[250 + 12500], vt);
    EXPECT_EQ(s.VCell[250 + 12500 + 1], 0.0);

    // The expected values are built with this five-digit pi. The exact comparisons pass only if
    // set-up uses the same constant and the same grouping of factors.
    const double pi = 3.14159;
    EXPECT_EQ(s.IGit, 1.0);
    EXPECT_EQ(s.UcGit, p.Gen.U);
    EXPECT_EQ(s.W0, p.Gen.C * (p.Gen.U * p.Gen.U) * 0.5);
    EXPECT_EQ(s.WireMass, pi * (radius * radius) * p.Wire.Length * p.Wire.Density);
    EXPECT_EQ(s.R0Wire, p.Wire.Length * p.Wire.Resistivity / (radius * radius * pi));
    EXPECT_EQ(s.VchOld, pi * (radius * radius) * p.Wire.Length);
    EXPECT_EQ(s.PChOld, p.Other.ChPress);
    EXPECT_EQ(s.NextWSave, p.Time.TBeginWSave);
    EXPECT_EQ(s.SmallStepCount, 25.0);
    EXPECT_EQ(s.ExplTimer, 1e-8);
    EXPECT_EQ(s.WireStage, 1);
    EXPECT_EQ(s.Wch, 0.0);
    EXPECT_EQ(s.TwoLayer, 0);
}

// Runs of spaces collapse to one, and leading and trailing spaces are dropped. Other whitespace
// stays as it is, and a null pointer gives an empty string.
TEST(EngineSetup, SqueezesBlanksInTheDirectory) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"  results  of   run  ", "results of run"},
        {"", ""},
        {"    ", ""},
        {"dir/", "dir/"},
        {"a\tb", "a\tb"}, // only the space counts as blank
        {" x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqueezeSpaces(c.In), c.Out) << '"' << c.In << '"';
    EXPECT_EQ(SqueezeSpaces(nullptr), "");
}

// The given directory has blanks around it and doubled blanks inside. Set-up squeezes them and
// appends a single '/', so the tables must land in the existing "my results" directory.
TEST(EngineSetup, CreatesTheTablesInTheSqueezedDirectoryWithOneSeparator) {
    const std::filesystem::path base = FreshDir("squeeze");
    std::filesystem::create_directory(base / "my results");
    const std::string given = "  " + base.string() + "/my  results   ";
    TTestEngine e;
    ASSERT_EQ(e.Setup(DefaultDialogModel(), given), EEngineSetup::Ok);
    EXPECT_EQ(std::string(e.S().ResultDir), base.string() + "/my results/");
    // This is the end time held in the run state, not the one in TModelParams. Zero makes Run stop
    // before its first step and close the tables.
    e.S().P.EndTime = 0; // end at once, closing the tables
    e.Run();
    for (const char* name : ResultTableNames)
        EXPECT_TRUE(std::filesystem::exists(base / "my results" / name)) << name;

    // A directory that already ends in a separator gets a second one, which the system accepts.
    TTestEngine again;
    // Squeezing does not strip a trailing '/', so a second one is appended.
    ASSERT_EQ(again.Setup(DefaultDialogModel(), base.string() + "/my results/"), EEngineSetup::Ok);
    EXPECT_EQ(std::string(again.S().ResultDir), base.string() + "/my results//");
    again.S().P.EndTime = 0;
    again.Run();
}

// Each header column is exactly 12 characters, right-aligned, with no separator or trailing blank.
// The second line holds the units.
TEST(EngineSetup, WritesTheTwoHeaderLinesOfEveryTable) {
    const std::filesystem::path dir = FreshDir("headers");
    TTestEngine e;
    ASSERT_EQ(e.Setup(DefaultDialogModel(), dir.string()), EEngineSetup::Ok);
    e.S().P.EndTime = 0;
    // With end time zero, Run returns a model time of 0.0 and leaves only the two header lines.
    EXPECT_EQ(e.Run(), 0.0);
    EXPECT_EQ(EngineTest::ReadFile(dir / "302_ChannelParams.dat"),
              "           t        RaCh         LCh         PCh       RABch    Wch/Vch "
              "       Ragr1       Ragr2   TwireExpl   WwireExpl\n"
              "         mks          mm         mkH         MPa          kJ      kJ/cm3"
              "          mm          mm         mks           J\n");
    EXPECT_EQ(EngineTest::ReadFile(dir / "315_tWavetoBorder.dat"),
              "           R      P(sig)           t\n"
              "          mm         MPa         mks\n");
    const struct {
        const char* Name;
        std::size_t Columns;
    } tables[] = {{"301_ElectricParams.dat", 9}, {"303_PressureParams.dat", 6},
                  {"304_EnergyParams.dat", 6},   {"305_EnergyParams2.dat", 6},
                  {"307_MatParams_mid.dat", 4},  {"314_PuzirParams.dat", 6}};
    for (const auto& t : tables) {
        const auto lines = EngineTest::ReadLines(dir / t.Name);
        ASSERT_EQ(lines.size(), 2u) << t.Name;
        // The line length measures the column count: 12 characters per column, so 9 columns give
        // 108.
        EXPECT_EQ(lines[0].size(), 12 * t.Columns) << t.Name;
        EXPECT_EQ(lines[1].size(), 12 * t.Columns) << t.Name;
    }
    EXPECT_EQ(EngineTest::ReadLines(dir / "305_EnergyParams2.dat")[0],
              "           t     Wrgit_n       WCh_n     RABch_n       WPl_n      Wizl_n");
    EXPECT_EQ(EngineTest::ReadLines(dir / "314_PuzirParams.dat")[1],
              "         mks          mm         MPa         !!!       m/c^2         m/c");
}

// A set-up that refuses leaves nothing open and agrees with the check callers can make first.
TEST(EngineSetup, RefusesGridsAndDirectoriesItCannotRun) {
    // The resampling rows trace as follows. Medium length 25996 steps with ratio 2 gives N1c =
    // 12998, so the read node is 2 * 12999 + 2 = 26000, which is refused. 25994 gives N1c = 12997
    // and node 25998, which is accepted.
    const double nan = std::nan("");
    const struct {
        const char* What;
        TGridParams Grid;
        EEngineSetup Expected;
    } cases[] = {
        {"zero step", {10000, 500000, 0, 4e-5}, EEngineSetup::BadGridStep},
        {"negative step", {10000, 500000, 4e-5, -4e-5}, EEngineSetup::BadGridStep},
        {"step not a number", {10000, 500000, nan, 4e-5}, EEngineSetup::BadGridStep},
        {"infinite step", {10000, 500000, 4e-5, INFINITY}, EEngineSetup::BadGridStep},
        {"material step below medium step",
         {10000, 500000, 8e-5, 4e-5},
         EEngineSetup::MatStepBelowTrStep},
        {"negative extent", {-10000, 500000, 4e-5, 4e-5}, EEngineSetup::BadGridExtent},
        {"extent not a number", {10000, nan, 4e-5, 4e-5}, EEngineSetup::BadGridExtent},
        {"medium shorter than its step",
         {30, 500000, 4e-5, 4e-5},
         EEngineSetup::TransferMediumTooShort},
        {"medium shorter than the material step",
         {100, 500000, 4e-5, 4e-4},
         EEngineSetup::TransferMediumTooShort},
        {"material too long", {10000, 1100000, 4e-5, 4e-5}, EEngineSetup::GridTooLarge},
        {"infinite material", {10000, INFINITY, 4e-5, 4e-5}, EEngineSetup::GridTooLarge},
        // N1 + N2 + 1 is the highest index with equal steps: 25998 fits, 25999 does not
        {"largest grid that fits",
         {250 * ExactStepUm, 25748 * ExactStepUm, ExactStep, ExactStep},
         EEngineSetup::Ok},
        {"one cell more",
         {250 * ExactStepUm, 25749 * ExactStepUm, ExactStep, ExactStep},
         EEngineSetup::GridTooLarge},
        // the resampling reads the fine node StepRatio * (N1c + 1) + 2
        {"medium too long for the resampling",
         {25996 * ExactStepUm, 0, ExactStep, 2 * ExactStep},
         EEngineSetup::GridTooLarge},
        {"medium just short enough",
         {25994 * ExactStepUm, 0, ExactStep, 2 * ExactStep},
         EEngineSetup::Ok},
    };
    const std::filesystem::path dir = FreshDir("refusals");
    for (const auto& c : cases) {
        TModelParams p = DefaultDialogModel();
        p.Grid = c.Grid;
        p.Time.EndTime = 0;
        TTestEngine e;
        EXPECT_EQ(e.Setup(p, dir.string()), c.Expected) << c.What;
        // The check takes pointers to fields of each parameter group plus the directory. It must
        // return the same code as Setup for every row, so callers can validate without touching
        // the engine state.
        EXPECT_EQ(CheckEngineSetup(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                                   &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress,
                                   dir.c_str()),
                  c.Expected)
            << c.What;
        // A refusal leaves the engine not ready and has a non-empty message.
        if (c.Expected != EEngineSetup::Ok) {
            EXPECT_EQ(e.S().Ready, 0) << c.What;
            EXPECT_STRNE(EngineSetupText(c.Expected), "") << c.What;
        }
        e.Run(); // closes what an accepted set-up opened; a refused one has nothing to run
    }
}

TEST(EngineSetup, RefusesADirectoryThatDoesNotFitThePathBuffer) {
    // Directory, separator, the longest result name and the terminator must fit 260 bytes.
    const std::string fits(260 - 1 - LongestResultName - 1, 'd');
    const std::string tooLong = fits + "d";
    EXPECT_TRUE(ResultDirFits(fits));
    EXPECT_FALSE(ResultDirFits(tooLong));
    EXPECT_TRUE(
        ResultDirFits(SqueezeSpaces(("   " + fits + "   ").c_str()))); // blanks do not count
    const TModelParams p = DefaultDialogModel();
    TTestEngine e;
    EXPECT_EQ(e.Setup(p, tooLong), EEngineSetup::PathTooLong);
    // Squeezing leaves one space between the two parts, so the result is one character longer than
    // tooLong and still refused. The limit applies after squeezing.
    EXPECT_EQ(e.Setup(p, "  " + tooLong.substr(0, 100) + "    " + tooLong.substr(100)),
              EEngineSetup::PathTooLong);
}

// The three tables created before the blocked one must be closed again, so no handle stays open
// after the refusal.
TEST(EngineSetup, ClosesTheTablesAlreadyOpenWhenOneCannotBeCreated) {
    const std::filesystem::path dir = FreshDir("blocked");
    // A directory in the place of the fourth table makes its creation fail.
    std::filesystem::create_directory(dir / "304_EnergyParams.dat");
    TTestEngine e;
    EXPECT_EQ(e.Setup(DefaultDialogModel(), dir.string()), EEngineSetup::ResultFileNotCreated);
    for (std::FILE* f : e.S().Files)
        EXPECT_EQ(f, nullptr);
    EXPECT_EQ(e.S().Ready, 0);
    EXPECT_EQ(e.Run(), 0.0); // nothing to run
    // A directory that does not exist fails when the first table is created, under the same code.
    // Set-up does not create the directory.
    EXPECT_EQ(e.Setup(DefaultDialogModel(), (dir / "missing").string()),
              EEngineSetup::ResultFileNotCreated);
}

// A second set-up on a used engine must reproduce, byte for byte, the state of a fresh set-up,
// padding included.
TEST(EngineSetup, ReturnsTheWholeStateToZeroFirst) {
    const std::filesystem::path dir = FreshDir("reset");
    TModelParams p = EngineTest::SmallModel();
    p.Time.EndTime = 4e-6; // past the explosion: every part of the state has moved

    TTestEngine fresh;
    ASSERT_EQ(fresh.Setup(p, dir.string()), EEngineSetup::Ok);

    TTestEngine used;
    ASSERT_EQ(used.Setup(p, dir.string()), EEngineSetup::Ok);
    used.Run();
    ASSERT_NE(used.S().WireStage, 1);
    // Set before the second set-up to check that set-up clears the stop request rather than
    // keeping it.
    used.StopFlag = 1;
    ASSERT_EQ(used.Setup(p, dir.string()), EEngineSetup::Ok);
    EXPECT_EQ(used.StopFlag, 0); // cleared as the last action

    // Equal state apart from the file handles.
    TEngineState& a = fresh.S();
    TEngineState& b = used.S();
    // File handles differ between the two engines. They are saved, zeroed for the memcmp, and then
    // restored so Run can close the tables.
    std::FILE* filesA[TableCount];
    std::FILE* filesB[TableCount];
    std::memcpy(filesA, a.Files, sizeof filesA);
    std::memcpy(filesB, b.Files, sizeof filesB);
    std::memset(static_cast<void*>(a.Files), 0, sizeof a.Files);
    std::memset(static_cast<void*>(b.Files), 0, sizeof b.Files);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    std::memcpy(a.Files, filesA, sizeof filesA);
    std::memcpy(b.Files, filesB, sizeof filesB);
    // Both runs end at once and only close their tables.
    a.P.EndTime = b.P.EndTime = 0;
    fresh.Run();
    used.Run();
}

} // namespace
