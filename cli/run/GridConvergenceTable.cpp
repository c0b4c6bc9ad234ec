/*
 * Formats a three-grid convergence study (h, h/2, h/4) as a fixed-width text table, and builds the
 * message for an h/4 grid that cannot be run. Each row reads one TGridQuantities field from the
 * three results through a pointer to member. It prints the three values, the relative changes
 * h->h/2 and h/2->h/4, and an observed order. A value that is not finite prints as "-". If the
 * order of any row cannot be read, a note explaining the dash is appended once.
 */
#include "cli/run/GridConvergenceTable.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace Convergence;

namespace Cli {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// For example, a change from 10.0 to 9.5 gives -0.05, printed as "-5.000%". A start of 0 gives
// NaN, which prints as "-".
double RelativeChange(double from, double to) {
    if (!std::isfinite(from) || !std::isfinite(to) || from == 0) return NaN;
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
    // With 3 decimals, |v| < 0.0005 becomes 0, so -0.0004 prints as "0.000".
    return std::fabs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v;
}

std::string Percent(double v) {
    // The width is 9, the same as "%+8.3f%%", so the columns line up whether or not the value is
    // finite.
    if (!std::isfinite(v)) return Fixed(NaN, 0, 9);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+8.3f%%", NoNegativeZero(v * 100, 3));
    return buf;
}

constexpr const char* NoOrder = "\u2013"; // the en dash, one column wide

// noOrder is only ever set, never cleared, so it gathers across all rows for the note.
std::string OrderText(double f1, double f2, double f3, int ratio, bool& noOrder) {
    constexpr int Width = 8;
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f3)) return Fixed(NaN, 2, Width);
    if (!OrderReadable(f1, f2, f3)) {
        noOrder = true;
        // The dash is padded by Width - 1 spaces because it shows as one column.
        return std::string(Width - 1, ' ') + NoOrder;
    }
    return Fixed(NoNegativeZero(ObservedOrder(f1, f2, f3, ratio), 2), 2, Width);
}

} // namespace

std::string FinestGridRefusalText(const TFinestGridFit& fit) {
    char text[512];
    // For any refusal other than GridTooLarge, the engine's own text for the check is used.
    if (fit.Check != Engine::EEngineSetup::GridTooLarge) {
        std::snprintf(text, sizeof text, "the grid of h/4 cannot be run: %s",
                      Engine::EngineSetupText(fit.Check));
        return text;
    }
    std::snprintf(text, sizeof text,
                  "with h/4 (grid steps %g and %g um) the grid needs more than the engine's 25999 "
                  "nodes; ",
                  fit.StepTrMatUm, fit.StepMatUm);
    std::string why = text;
    // A value of 0 or less means no material extent fits. For example, 12.3 gives "at most 12.3 mm
    // (--set grid.LengthMat=12300 ...)".
    if (fit.FittingLengthMatMm > 0) {
        std::snprintf(text, sizeof text,
                      "a material extent of at most %.1f mm would fit "
                      "(--set grid.LengthMat=%.0f, in micrometres)",
                      fit.FittingLengthMatMm, fit.FittingLengthMatMm * 1000);
    } else {
        std::snprintf(text, sizeof text,
                      "even the transfer medium alone does not fit: shorten grid.LengthTrMat");
    }
    return why + text;
}

std::string FormatGridConvergence(const TGridConvergence& s) {
    struct TRow {
        const char* Name;
        double TGridQuantities::*Field;
        int Decimals;
    };
    const TRow rows[] = {
        {"final Wch, kJ", &TGridQuantities::FinalWchKJ, 3},
        {"peak current, kA", &TGridQuantities::PeakCurrentKA, 2},
        {"peak PgrM (interface), MPa", &TGridQuantities::PeakPgrMMPa, 1},
        {"peak sig1 at the probe, MPa", &TGridQuantities::PeakProbeSigMPa, 1},
        {"arrival at the probe, us", &TGridQuantities::ArrivalUs, 3},
    };
    std::string out;
    bool noOrder = false;
    char head[256];
    std::snprintf(head, sizeof head, "%-28s%12s%12s%12s%10s%10s%8s\n", "quantity", "h", "h/2",
                  "h/4", "h->h/2", "h/2->h/4", "order");
    out += head;
    // Each step is printed as 9 characters plus " um", making 12, to sit under the 12-wide h, h/2
    // and h/4 columns.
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
        // A space plus the 9-wide percent makes each change 10 wide, matching the %10s headings.
        // The order is 8 wide under %8s.
        out += " " + Percent(RelativeChange(f1, f2)) + " " + Percent(RelativeChange(f2, f3));
        out += OrderText(f1, f2, f3, s.Ratio, noOrder) + "\n";
    }
    if (noOrder)
        out += std::string(NoOrder) +
               ": the changes are at the tables' printed precision or change sign; no order can "
               "be read\n";
    return out;
}

} // namespace Cli
