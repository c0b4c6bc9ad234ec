// The grid convergence study's core: the quantities it reads off a run's tables, the observed
// order it computes, and the order a small model's key figure shows on three grids.
#include "convergence/GridConvergence.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Convergence;

namespace fs = std::filesystem;

namespace {

fs::path TempDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() /
                         (std::string("kelvaro_") + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

// The grid study reads the same whole rows: a table cut inside its last row gives the values
// of the rows before, not the cut field. (The first row holds the start's zeros, as a run's
// does: a column that never leaves them gives no figure.)
TEST(GridConvergence, ReadsOnlyWholeRows) {
    const fs::path dir = TempDir("study");
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    write("304_EnergyParams.dat",
          "           t       WrGit         Wch\n         mks          kJ          kJ\n"
          "  1.460E+001  4.209E-002  0.000E+000\n"
          "  1.470E+001  4.209E-002  1.234E+001\n"
          "  1.480E+001  4.209E-002  7.459E+0");
    write("301_ElectricParams.dat",
          "           t         rCh        IGit\n         mks         Ohm          kA\n"
          "  1.460E+001  4.209E-002  0.000E+000\n"
          "  1.470E+001  4.209E-002  5.000E-001\n"
          "  1.480E+001  4.209E-002  7.399E-0"); // 0.7399 cut to a false 7.399
    const TGridQuantities q = ReadGridQuantities(dir.string() + "/");
    EXPECT_FLOAT_EQ(q.FinalWchKJ, 12.34f);
    EXPECT_FLOAT_EQ(q.PeakCurrentKA, 0.5f);
    fs::remove_all(dir);
}

// A figure with the error C h^p gives back p for any refinement ratio, from either side.
TEST(GridConvergence, OrderOfAKnownError) {
    struct {
        double P, C;
        int Ratio;
    } const cases[] = {{1, 0.3, 2}, {2, -5, 2}, {1.5, 2, 3}, {2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.P) + " r " + std::to_string(c.Ratio));
        const double h = 0.1, f0 = 7;
        const auto f = [&](int k) { return f0 + c.C * std::pow(h / GridDivisor(k, c.Ratio), c.P); };
        EXPECT_NEAR(ObservedOrder(f(0), f(1), f(2), c.Ratio), c.P, 1e-9);
    }
    EXPECT_TRUE(std::isnan(ObservedOrder(1, 1, 2)));
}

// Small models on three grids (ratio 2), each with a key figure whose order of convergence the
// scheme fixes. A study that does not refine its grids, refines by another ratio, or mixes up its
// runs gives an order far outside the band, or none.
//  - The peak current, on 2560, 1280 and 640 um, run to 4 us: the current peaks while the wire is
//    still whole, when only the circuit is integrated. Its implicit step is first order in the
//    step length, and the step length is a fixed fraction of the cell at the wire (the Courant
//    rule), so the figure converges at first order in the grid step. The band of +-0.25 holds the
//    tables' rounding: the changes are some 48 and 25 units of the fourth significant digit, and
//    one unit either way in each of the three values moves the order by at most 0.2.
//  - The arrival at the probe, on 320, 160 and 80 um, run to 8 us: the stress wave's front is a
//    shock that the artificial viscosity spreads over a fixed number of cells, so where it stands
//    is off by a fixed fraction of a cell: first order, whatever the scheme's second order in the
//    smooth flow behind it. These grids are coarse for the front (on 160 to 40 um the order
//    reads 0.9), hence the wider band of +-0.4.
// The tables are written at least once a step, so a peak or an arrival read off them is that of
// the steps.
TEST(GridConvergence, KeyFiguresConvergeAtTheSchemesOrder) {
    struct {
        const char* Name;
        double TGridQuantities::*Figure;
        double StepUm, LengthTrMatUm, LengthMatUm, EndTimeS, PrintPeriodS;
        double Order, Band;
    } const cases[] = {
        {"peak current", &TGridQuantities::PeakCurrentKA, 2560, 12000, 12000, 4e-6, 1e-8, 1, 0.25},
        {"arrival at the probe", &TGridQuantities::ArrivalUs, 320, 6000, 10000, 8e-6, 1e-9, 1, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Model::TModelParams p = Model::DefaultDialogModel();
        p.Grid.LengthTrMat = c.LengthTrMatUm;
        p.Grid.LengthMat = c.LengthMatUm;
        p.Grid.StepTrMat = c.StepUm * 1e-6;
        p.Grid.StepMat = c.StepUm * 1e-6;
        p.Time.EndTime = c.EndTimeS;
        p.Time.PrintPeriodTime = c.PrintPeriodS;
        ASSERT_TRUE(CheckFinestGrid(p).Fits());

        const fs::path dir = TempDir("grid_convergence");
        int started = 0;
        const TGridConvergence study = RunGridConvergence(
            p, dir.string() + "/", [&](int k) { EXPECT_EQ(k, started++); }, 1);
        ASSERT_EQ(study.RefusedRun, -1);
        EXPECT_EQ(started, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(study.Finished[k]) << k;
            EXPECT_DOUBLE_EQ(study.StepUm[k], c.StepUm / (1 << k)) << k;
            EXPECT_TRUE(
                fs::exists(dir / ("h" + std::to_string(1 << k)) / "301_ElectricParams.dat"));
        }
        const double f1 = study.Results[0].*c.Figure, f2 = study.Results[1].*c.Figure,
                     f3 = study.Results[2].*c.Figure;
        ASSERT_TRUE(OrderReadable(f1, f2, f3)) << f1 << " " << f2 << " " << f3;
        EXPECT_NEAR(ObservedOrder(f1, f2, f3, study.Ratio), c.Order, c.Band)
            << f1 << " " << f2 << " " << f3;
        fs::remove_all(dir);
    }
}
