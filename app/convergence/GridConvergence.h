// The grid convergence study of a user's own model: the model run with both grid steps h, h/r
// and h/r^2 (r = 2 for the runner), the quantities a user reads off the results compared from
// grid to grid, and the observed order of convergence. It answers "is my grid fine enough?" for
// the model at hand. Widget-free; the runner prints what it finds.
//
//     const Convergence::TFinestGridFit fit = Convergence::CheckFinestGrid(params);
//     if (!fit.Fits()) refuse(fit);                        // the finest grid does not fit
//     const Convergence::TGridConvergence study =
//         Convergence::RunGridConvergence(params, outDir, onRun); // three runs, h to h/4
//     if (study.RefusedRun >= 0) refuse(study.Refusal);
//     double p = Convergence::ObservedOrder(f1, f2, f3, study.Ratio);
#pragma once

#include "engine/EngineSetupCheck.h"
#include "model/ModelParams.h"
#include "project/launch/Launch.h"

#include <array>
#include <functional>
#include <string>

namespace Convergence {

// What a user reads off one calculation's result files: its key figures (results/KeyFigures.h)
// that a grid changes. NaN where a figure is missing.
struct TGridQuantities {
    double FinalWchKJ = 0;      // energy delivered to the channel at the last row, kJ (304 Wch)
    double PeakCurrentKA = 0;   // largest |IGit|, kA (301)
    double PeakPgrMMPa = 0;     // largest PgrM, the pressure at the interface, MPa (303)
    double PeakProbeSigMPa = 0; // largest |sig1| at the material probe, MPa (307)
    double ArrivalUs = 0;       // when |sig1| at the probe first reaches half its peak, us
};

// Reads the quantities from a directory of result files (with its final '/').
TGridQuantities ReadGridQuantities(const std::string& resultDir);

// The parameter set with both grid steps divided by `divisor` (the extents stay).
Model::TModelParams RefinedModel(const Model::TModelParams& p, int divisor);

// Whether the finest grid of a study fits the engine's arrays, and if not what would.
struct TFinestGridFit {
    Engine::EEngineSetup Check = Engine::EEngineSetup::Ok; // the engine's check of the finest grid
    double StepTrMatUm = 0;        // the finest grid's transfer-medium step, um
    double StepMatUm = 0;          // the finest grid's material step, um
    double FittingLengthMatMm = 0; // largest material extent that fits (whole tenths), mm; 0 none
    bool Fits() const { return Check == Engine::EEngineSetup::Ok; }
};

// The engine's check of the finest grid, h / ratio^2; for a grid too large, the material extent
// (mm, whole tenths) that would fit.
TFinestGridFit CheckFinestGrid(const Model::TModelParams& p, int ratio = 2);

// Observed order of convergence from three values on grids h, h/r, h/r^2:
// ln(|f1 - f2| / |f2 - f3|) / ln r; NaN when a difference is zero or a value is not finite.
double ObservedOrder(double f1, double f2, double f3, int ratio = 2);

// Whether an order can be read from three finite values at all: both changes are more than one
// unit in the 4th significant digit (the precision the result tables print), and they have the
// same sign. A change at the printed precision is rounding, and changes of opposite signs
// oscillate: the ratio of either says nothing about convergence.
bool OrderReadable(double f1, double f2, double f3);

struct TGridConvergence {
    int Ratio = 2;                            // refinement ratio between successive grids
    std::array<double, 3> StepUm{};           // the transfer-medium step of each run, um
    std::array<TGridQuantities, 3> Results{}; // h, h/r, h/r^2
    std::array<bool, 3> Finished{};           // the run reached its final time
    int RefusedRun = -1;            // the run whose start was refused (0..2), -1 when none
    Project::TLaunchResult Refusal; // why; no run after the refused one was started
};

// The grid divisor of run k (0..2): 1, r, r^2.
int GridDivisor(int k, int ratio);

// Runs the three calculations in-process, each into outDir + "h1/", "h<r>/", "h<r^2>/", on
// `threads` threads (0 auto, as --threads); onRun is told before each run starts (0, 1, 2). All
// three models are checked before the first run; each run's directory is made and checked before
// it starts. A run that is not finished leaves its quantities as read so far and its Finished
// flag false.
TGridConvergence RunGridConvergence(const Model::TModelParams& p, const std::string& outDir,
                                    const std::function<void(int)>& onRun, int threads = 0,
                                    int ratio = 2);

} // namespace Convergence
