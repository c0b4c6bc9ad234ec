/*
 * Runs a grid convergence study by dividing both grid steps by 1, r and r² and running each
 * refined model in-process into its own directory. The key figures are then read back from that
 * directory's result files. Every model passes the launch check before the first run starts.
 * OrderReadable and ObservedOrder then judge the three values of a figure. CheckFinestGrid asks
 * the engine about the finest grid alone and, when that grid is too large, bisects the material
 * extent to find one that fits.
 */
#include "convergence/GridConvergence.h"

#include "engine/EngineState.h"
#include "model/calc/EngineBinding.h"
#include "results/KeyFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Model;

namespace Convergence {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The largest material extent (mm, whole tenths) that fits the finest grid; 0 when none does.
double LargestFittingLengthMatMm(const TModelParams& fine) {
    // Bisection keeps lo on an extent the engine accepted (or 0) and hi on the start or a rejected
    // one, and 60 halvings narrow the gap to nothing.
    double lo = 0, hi = fine.Grid.LengthMat; // micrometres
    TModelParams probe = fine;
    Engine::TGridCounts counts;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        probe.Grid.LengthMat = mid;
        if (Engine::CheckGrid(&probe.Grid.LengthTrMat, counts) == Engine::EEngineSetup::Ok)
            lo = mid;
        else
            hi = mid;
    }
    // Rounds down to whole tenths of a millimetre, so lo = 12345 um gives floor(123.45) / 10 =
    // 12.3 mm.
    return std::floor(lo / 100) / 10;
}

bool RunOne(const TModelParams& p, const std::string& dir, int threads) {
    TInProcessEngine engine;
    if (engine.Setup(p, dir) != Engine::EEngineSetup::Ok) return false;
    engine.Run(threads);
    // A refused setup returns false without running, and a run counts as finished only when the
    // engine reports no fault.
    return engine.State().Fault == 0;
}

// One unit in the 4th significant digit of x, the resolution of the tables' "%12.3E"; 0 for 0.
double PrintedUnit(double x) {
    x = std::fabs(x);
    // Worked example: x = 1234.5 gives floor(log10 x) = 3, so the unit is 10^0 = 1, the last digit
    // of 1.235E+03.
    return x > 0 ? std::pow(10.0, std::floor(std::log10(x)) - 3) : 0.0;
}

// The table values differ by whole printed units; the bound of 1.5 units tells one unit from
// two whatever the rounding of the floats they were read into.
bool ChangeReadable(double from, double to) {
    // Worked example: 1.234E+03 to 1.236E+03 differs by 2 units and reads as a change, while a
    // difference of 1 unit does not.
    return std::fabs(to - from) > 1.5 * PrintedUnit(std::max(std::fabs(from), std::fabs(to)));
}

} // namespace

TGridQuantities ReadGridQuantities(const std::string& dir) {
    using Results::TKeyFigureId;
    // The runs' states are the study's own (TGridConvergence::Finished): the values are what
    // count.
    const Results::TKeyFigures f = Results::ReadKeyFigures(dir, Results::TRunEnd::Finished);
    const auto value = [&f](TKeyFigureId id) {
        const Results::TKeyFigure& figure = f[Results::Index(id)];
        // A missing figure becomes NaN, so ObservedOrder and OrderReadable reject any triple that
        // contains it.
        return figure.State == Results::TFigureState::Missing ? NaN : figure.Value;
    };
    TGridQuantities q;
    q.FinalWchKJ = value(TKeyFigureId::ChannelEnergy);
    q.PeakCurrentKA = value(TKeyFigureId::PeakCurrent);
    q.PeakPgrMMPa = value(TKeyFigureId::PeakInterfacePressure);
    q.PeakProbeSigMPa = value(TKeyFigureId::PeakProbeStress);
    q.ArrivalUs = value(TKeyFigureId::ProbeArrival);
    return q;
}

TModelParams RefinedModel(const TModelParams& p, int divisor) {
    TModelParams fine = p;
    // Only the steps shrink while the extents stay, so each direction gets `divisor` times as many
    // cells.
    fine.Grid.StepTrMat = p.Grid.StepTrMat / divisor;
    fine.Grid.StepMat = p.Grid.StepMat / divisor;
    return fine;
}

TFinestGridFit CheckFinestGrid(const TModelParams& p, int ratio) {
    const TModelParams fine = RefinedModel(p, GridDivisor(2, ratio));
    Engine::TGridCounts counts;
    TFinestGridFit fit;
    fit.Check = Engine::CheckGrid(&fine.Grid.LengthTrMat, counts);
    fit.StepTrMatUm = fine.Grid.StepTrMat * 1e6;
    fit.StepMatUm = fine.Grid.StepMat * 1e6;
    // Only a grid the engine rejects as too large gets a fitting extent, and any other check
    // leaves it at 0.
    if (fit.Check == Engine::EEngineSetup::GridTooLarge)
        fit.FittingLengthMatMm = LargestFittingLengthMatMm(fine);
    return fit;
}

double ObservedOrder(double f1, double f2, double f3, int ratio) {
    const double d1 = std::fabs(f1 - f2), d2 = std::fabs(f2 - f3);
    if (!std::isfinite(d1) || !std::isfinite(d2) || d1 == 0 || d2 == 0 || ratio < 2) return NaN;
    // Worked example: 10, 9, 8.75 with ratio 2 give d1 = 1 and d2 = 0.25, so ln 4 / ln 2 = 2.
    return std::log(d1 / d2) / std::log(static_cast<double>(ratio));
}

bool OrderReadable(double f1, double f2, double f3) {
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f3)) return false;
    // A positive product means the value moves the same way on both refinements rather than
    // oscillating.
    return ChangeReadable(f1, f2) && ChangeReadable(f2, f3) && (f1 - f2) * (f2 - f3) > 0;
}

int GridDivisor(int k, int ratio) {
    int divisor = 1;
    for (int i = 0; i < k; ++i)
        divisor *= ratio;
    return divisor;
}

TGridConvergence RunGridConvergence(const TModelParams& p, const std::string& outDir,
                                    const std::function<void(int)>& onRun, int threads, int ratio) {
    TGridConvergence study;
    study.Ratio = ratio;
    // Records which run was refused and why, then returns the study with the runs already done.
    const auto refused = [&](int k, Project::TLaunchResult launch) {
        study.RefusedRun = k;
        study.Refusal = std::move(launch);
        return study;
    };
    // All three models are checked up front, so a model that cannot launch stops the study before
    // any time is spent running.
    for (int k = 0; k < 3; ++k)
        if (auto check = Project::CheckLaunch(RefinedModel(p, GridDivisor(k, ratio))); !check.Ok())
            return refused(k, std::move(check));
    for (int k = 0; k < 3; ++k) {
        const int divisor = GridDivisor(k, ratio);
        const TModelParams model = RefinedModel(p, divisor);
        study.StepUm[k] = model.Grid.StepTrMat * 1e6;
        // Worked example: outDir "out/" with divisor 4 gives "out/h4/".
        const std::string dir = outDir + "h" + std::to_string(divisor) + "/";
        if (auto launch = Project::LaunchInDir(model, dir); !launch.Ok())
            return refused(k, std::move(launch));
        if (onRun) onRun(k);
        study.Finished[k] = RunOne(model, dir, threads);
        // The results are read even from a run that did not finish, keeping whatever it wrote.
        study.Results[k] = ReadGridQuantities(dir);
    }
    return study;
}

} // namespace Convergence
