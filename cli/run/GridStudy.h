// A grid study of the user's own model: the model run with both grid steps h, h/2 and h/4, and
// the quantities a user reads off the results compared from grid to grid, with the observed
// order of convergence. It answers "is my grid fine enough?" for the model at hand.
//
//     std::string why;
//     if (!StudyGridFits(params, why)) { std::cerr << why; return 2; }
//     TGridStudy study = RunGridStudy(params, outDir, progress);   // three runs, h to h/4
//     std::cout << FormatGridStudy(study);
#pragma once

#include "model/ModelParams.h"
#include "project/launch/Launch.h"

#include <array>
#include <functional>
#include <string>

namespace Cli {

// What a user reads off one calculation's result files: its key figures (results/KeyFigures.h)
// that a grid changes. NaN where a figure is missing.
struct TStudyQuantities {
    double FinalWchKJ = 0;      // energy delivered to the channel at the last row, kJ (304 Wch)
    double PeakCurrentKA = 0;   // largest |IGit|, kA (301)
    double PeakPgrMMPa = 0;     // largest PgrM, the pressure at the interface, MPa (303)
    double PeakProbeSigMPa = 0; // largest |sig1| at the material probe, MPa (307)
    double ArrivalUs = 0;       // when |sig1| at the probe first reaches half its peak, us
};

// Reads the quantities from a directory of result files (with its final '/').
TStudyQuantities ReadStudyQuantities(const std::string& resultDir);

// The parameter set with both grid steps divided by `divisor` (the extents stay).
Model::TModelParams RefinedModel(const Model::TModelParams& p, int divisor);

// Whether the finest grid (h/4) fits the engine's arrays; when not, `why` says so and names the
// shorter material extent (or transfer-medium extent) that would fit.
bool StudyGridFits(const Model::TModelParams& p, std::string& why);

// Observed order of convergence from three values on grids h, h/2, h/4:
// log2(|f1 - f2| / |f2 - f3|); NaN when a difference is zero or a value is not finite.
double ObservedOrder(double f1, double f2, double f3);

// Whether an order can be read from three finite values at all: both changes are more than one
// unit in the 4th significant digit (the precision the result tables print), and they have the
// same sign. A change at the printed precision is rounding, and changes of opposite signs
// oscillate: the ratio of either says nothing about convergence.
bool OrderReadable(double f1, double f2, double f3);

struct TGridStudy {
    std::array<double, 3> StepUm{};            // the transfer-medium step of each run, um
    std::array<TStudyQuantities, 3> Results{}; // h, h/2, h/4
    std::array<bool, 3> Finished{};            // the run reached its final time
    int RefusedRun = -1;            // the run whose start was refused (0..2), -1 when none
    Project::TLaunchResult Refusal; // why; no run after the refused one was started
};

// Runs the three calculations in-process, each into outDir + "h1/", "h2/", "h4/", on `threads`
// threads (0 auto, as --threads); onRun is told before each run starts (0, 1, 2). All three
// models are checked before the first run; each run's directory is made and checked before it
// starts. A run that is not finished leaves its quantities as read so far and its Finished flag
// false.
TGridStudy RunGridStudy(const Model::TModelParams& p, const std::string& outDir,
                        const std::function<void(int)>& onRun, int threads = 0);

// The table: one line per quantity with its three values, the relative changes h -> h/2 and
// h/2 -> h/4, and the observed order, or "–" where no order can be read (with a note below the
// table that says why). A missing value prints as "-".
std::string FormatGridStudy(const TGridStudy& study);

} // namespace Cli
