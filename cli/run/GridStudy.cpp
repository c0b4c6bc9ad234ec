/*
 * Runs a model three times, with both grid steps at h, h/2 and h/4, and prints how key figures
 * change from grid to grid. RunGridStudy checks all three refined models before it launches any,
 * then runs each in-process into its own directory and reads its key figures back with
 * ReadStudyQuantities. StudyGridFits tests only the h/4 grid and, when it is too large, bisects
 * for a material extent that fits. FormatGridStudy builds the table from the three result sets,
 * using OrderReadable and ObservedOrder for the last column.
 */
#include "cli/run/GridStudy.h"

#include "engine/EngineSetupCheck.h"
#include "engine/EngineState.h"
#include "model/calc/EngineBinding.h"
#include "results/KeyFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

using namespace Model;

namespace Cli {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The largest material extent (mm, whole tenths) that fits the finest grid; 0 when none does.
double LargestFittingLengthMatMm(const TModelParams& fine) {
    // Bisection invariant: lo is 0 or an extent CheckGrid accepted, and hi is the full extent or
    // one it refused. After 60 halvings the gap is about 2^-60 of the start, so lo is the answer
    // to float precision.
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
    // Micrometres to millimetres, rounded down to a tenth so the printed extent still fits: lo =
    // 12345.6 gives floor(123.456) / 10 = 12.3 mm.
    return std::floor(lo / 100) / 10;
}

// False when the engine refuses the set-up or the run ends with a fault; a run that fails here
// still leaves its result files to be read.
bool RunOne(const TModelParams& p, const std::string& dir, int threads) {
    TInProcessEngine engine;
    if (engine.Setup(p, dir) != Engine::EEngineSetup::Ok) return false;
    engine.Run(threads);
    return engine.State().Fault == 0;
}

double RelativeChange(double from, double to) {
    // NaN for a zero start value as well, since a relative change of zero is undefined; Percent
    // then prints "-".
    if (!std::isfinite(from) || !std::isfinite(to) || from == 0) return NaN;
    // Divides by |from| so the sign follows the direction of change: 2.0 to 2.1 gives +0.05, 2.0
    // to 1.9 gives -0.05.
    return (to - from) / std::fabs(from);
}

std::string Fixed(double v, int decimals, int width) {
    char buf[64];
    if (!std::isfinite(v))
        std::snprintf(buf, sizeof buf, "%*s", width, "-");
    else
        std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// A value printed to `decimals` places, never as "-0.00": a change that rounds to zero has no
// sign.
double NoNegativeZero(double v, int decimals) {
    // For 3 decimals the threshold is 0.0005: -0.0004 prints as 0.000, -0.0006 as -0.001.
    return std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v;
}

std::string Percent(double v) {
    if (!std::isfinite(v)) return Fixed(NaN, 0, 9);
    char buf[32];
    // The value is in percent, so 0.05 prints as "  +5.000%".
    std::snprintf(buf, sizeof buf, "%+8.3f%%", NoNegativeZero(v * 100, 3));
    return buf;
}

// One unit in the 4th significant digit of x, the resolution of the tables' "%12.3E"; 0 for 0.
double PrintedUnit(double x) {
    x = std::fabs(x);
    // 1234.5 has floor(log10) = 3, so the unit is 10^0 = 1; 0.012345 has -2, so the unit is 1e-5.
    return x > 0 ? std::pow(10.0, std::floor(std::log10(x)) - 3) : 0.0;
}

// The table values differ by whole printed units; the bound of 1.5 units tells one unit from
// two whatever the rounding of the floats they were read into.
bool ChangeReadable(double from, double to) {
    // Scaled by the larger magnitude: 1234 to 1236 (2 units) is readable, 1234 to 1235 (1 unit) is
    // not.
    return std::fabs(to - from) > 1.5 * PrintedUnit(std::max(std::fabs(from), std::fabs(to)));
}

// Three bytes in UTF-8, so padding by character count would misalign it; OrderText pads it by one
// column instead.
constexpr const char* NoOrder = "\u2013"; // the en dash, one column wide

// noOrder is only ever set to true, so one unreadable row makes FormatGridStudy add its note once;
// the caller starts it at false.
std::string OrderText(double f1, double f2, double f3, bool& noOrder) {
    constexpr int Width = 8;
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f3)) return Fixed(NaN, 2, Width);
    if (!OrderReadable(f1, f2, f3)) {
        noOrder = true;
        return std::string(Width - 1, ' ') + NoOrder;
    }
    return Fixed(NoNegativeZero(ObservedOrder(f1, f2, f3), 2), 2, Width);
}

} // namespace

TStudyQuantities ReadStudyQuantities(const std::string& dir) {
    using Results::TKeyFigureId;
    // The runs' states are the study's own (TGridStudy::Finished): the values are what count.
    const Results::TKeyFigures f = Results::ReadKeyFigures(dir, Results::TRunEnd::Finished);
    const auto value = [&f](TKeyFigureId id) {
        const Results::TKeyFigure& figure = f[Results::Index(id)];
        // A missing figure becomes NaN, so it prints as "-" and RelativeChange, OrderReadable and
        // ObservedOrder all skip it.
        return figure.State == Results::TFigureState::Missing ? NaN : figure.Value;
    };
    TStudyQuantities q;
    q.FinalWchKJ = value(TKeyFigureId::ChannelEnergy);
    q.PeakCurrentKA = value(TKeyFigureId::PeakCurrent);
    q.PeakPgrMMPa = value(TKeyFigureId::PeakInterfacePressure);
    q.PeakProbeSigMPa = value(TKeyFigureId::PeakProbeStress);
    q.ArrivalUs = value(TKeyFigureId::ProbeArrival);
    return q;
}

TModelParams RefinedModel(const TModelParams& p, int divisor) {
    TModelParams fine = p;
    // The divisor is an int but the steps are doubles, so h/4 is an exact quarter and not
    // truncated.
    fine.Grid.StepTrMat = p.Grid.StepTrMat / divisor;
    fine.Grid.StepMat = p.Grid.StepMat / divisor;
    return fine;
}

bool StudyGridFits(const TModelParams& p, std::string& why) {
    const TModelParams fine = RefinedModel(p, 4);
    Engine::TGridCounts counts;
    const Engine::EEngineSetup check = Engine::CheckGrid(&fine.Grid.LengthTrMat, counts);
    if (check == Engine::EEngineSetup::Ok) return true;
    char text[512];
    // Refusals other than size get the engine's own text; only GridTooLarge can be cured by a
    // shorter extent.
    if (check != Engine::EEngineSetup::GridTooLarge) {
        std::snprintf(text, sizeof text, "the grid of h/4 cannot be run: %s",
                      Engine::EngineSetupText(check));
        why = text;
        return false;
    }
    const double fitting = LargestFittingLengthMatMm(fine);
    std::snprintf(text, sizeof text,
                  "with h/4 (grid steps %g and %g um) the grid needs more than the engine's 25999 "
                  "nodes; ",
                  fine.Grid.StepTrMat * 1e6, fine.Grid.StepMat * 1e6);
    why = text;
    if (fitting > 0) {
        std::snprintf(text, sizeof text,
                      "a material extent of at most %.1f mm would fit "
                      "(--set grid.LengthMat=%.0f, in micrometres)",
                      fitting, fitting * 1000);
    } else {
        std::snprintf(text, sizeof text,
                      "even the transfer medium alone does not fit: shorten grid.LengthTrMat");
    }
    why += text;
    return false;
}

double ObservedOrder(double f1, double f2, double f3) {
    const double d1 = std::fabs(f1 - f2), d2 = std::fabs(f2 - f3);
    // A zero difference means two grids agree exactly, and their ratio would be infinite or 0/0.
    if (!std::isfinite(d1) || !std::isfinite(d2) || d1 == 0 || d2 == 0) return NaN;
    // For 10, 9 and 8.75, d1 = 1 and d2 = 0.25, giving log2(4) = 2, second order.
    return std::log2(d1 / d2);
}

bool OrderReadable(double f1, double f2, double f3) {
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f3)) return false;
    // A positive product means both changes go the same way; 10, 9, 9.5 oscillates and is
    // rejected.
    return ChangeReadable(f1, f2) && ChangeReadable(f2, f3) && (f1 - f2) * (f2 - f3) > 0;
}

TGridStudy RunGridStudy(const TModelParams& p, const std::string& outDir,
                        const std::function<void(int)>& onRun, int threads) {
    TGridStudy study;
    const int divisors[3] = {1, 2, 4};
    // Returns a copy of the study as it stands, so runs before the refused one keep their steps
    // and results.
    const auto refused = [&](int k, Project::TLaunchResult launch) {
        study.RefusedRun = k;
        study.Refusal = std::move(launch);
        return study;
    };
    // Every model is checked before anything is run or written, so a refusal of h/4 costs no run
    // of h.
    for (int k = 0; k < 3; ++k)
        if (auto check = Project::CheckLaunch(RefinedModel(p, divisors[k])); !check.Ok())
            return refused(k, std::move(check));
    for (int k = 0; k < 3; ++k) {
        const TModelParams model = RefinedModel(p, divisors[k]);
        study.StepUm[k] = model.Grid.StepTrMat * 1e6;
        // The directory name uses the divisor, giving h1/, h2/ and h4/ under outDir, which must
        // end in '/'.
        const std::string dir = outDir + "h" + std::to_string(divisors[k]) + "/";
        if (auto launch = Project::LaunchInDir(model, dir); !launch.Ok())
            return refused(k, std::move(launch));
        if (onRun) onRun(k);
        study.Finished[k] = RunOne(model, dir, threads);
        // Read even when the run broke off, so Finished and Results must be read together.
        study.Results[k] = ReadStudyQuantities(dir);
    }
    return study;
}

std::string FormatGridStudy(const TGridStudy& s) {
    struct TRow {
        const char* Name;
        // A pointer to the member, so every row reads its own quantity from each of the three
        // results.
        double TStudyQuantities::*Field;
        int Decimals;
    };
    const TRow rows[] = {
        {"final Wch, kJ", &TStudyQuantities::FinalWchKJ, 3},
        {"peak current, kA", &TStudyQuantities::PeakCurrentKA, 2},
        {"peak PgrM (interface), MPa", &TStudyQuantities::PeakPgrMMPa, 1},
        {"peak sig1 at the probe, MPa", &TStudyQuantities::PeakProbeSigMPa, 1},
        {"arrival at the probe, us", &TStudyQuantities::ArrivalUs, 3},
    };
    std::string out;
    bool noOrder = false;
    char head[256];
    std::snprintf(head, sizeof head, "%-28s%12s%12s%12s%10s%10s%8s\n", "quantity", "h", "h/2",
                  "h/4", "h->h/2", "h/2->h/4", "order");
    out += head;
    std::snprintf(head, sizeof head, "%-28s%9.3g um%9.3g um%9.3g um\n", "  transfer-medium step",
                  s.StepUm[0], s.StepUm[1], s.StepUm[2]);
    out += head;
    for (const TRow& r : rows) {
        const double f1 = s.Results[0].*r.Field, f2 = s.Results[1].*r.Field,
                     f3 = s.Results[2].*r.Field;
        char name[40];
        std::snprintf(name, sizeof name, "%-28s", r.Name);
        out += name;
        out += Fixed(f1, r.Decimals, 12) + Fixed(f2, r.Decimals, 12) + Fixed(f3, r.Decimals, 12);
        out += " " + Percent(RelativeChange(f1, f2)) + " " + Percent(RelativeChange(f2, f3));
        // The percent columns are 9 wide and are each prefixed with a space, so they fill the
        // 10-wide h->h/2 and h/2->h/4 headings.
        out += OrderText(f1, f2, f3, noOrder) + "\n";
    }
    if (noOrder)
        out += std::string(NoOrder) +
               ": the changes are at the tables' printed precision or change sign; no order can "
               "be read\n";
    return out;
}

} // namespace Cli
