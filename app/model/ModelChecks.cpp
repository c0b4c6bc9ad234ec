#include "model/ModelChecks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace Model {

namespace {

// The values that enter a division or a root in the engine's formulas, and those that have no
// physical meaning below zero.
struct TRangeRule {
    const char* Name;
    TAllowedRange Range;
};

constexpr TRangeRule Rules[] = {
    {"gen.C", TAllowedRange::AboveZero},            // tau^2 / C
    {"gen.U", TAllowedRange::AboveZero},            // stored energy C U^2 / 2 divides the shares
    {"gen.R", TAllowedRange::NotNegative},          //
    {"gen.L", TAllowedRange::AboveZero},            //
    {"mat.Density", TAllowedRange::AboveZero},      // specific volume 1 / density
    {"mat.SSpeed", TAllowedRange::AboveZero},       // step length width / sound speed
    {"mat.CoefA", TAllowedRange::AboveZero},        //
    {"mat.Y", TAllowedRange::NotNegative},          // yield surface sqrt(2/3 Y^2)
    {"mat.G", TAllowedRange::AboveZero},            //
    {"trmat.Density", TAllowedRange::AboveZero},    //
    {"trmat.SSpeed", TAllowedRange::AboveZero},     // bubble wall U / c
    {"trmat.CoefA", TAllowedRange::AboveZero},      //
    {"trmat.SparkK", TAllowedRange::AboveZero},     //
    {"trmat.AdiabK", TAllowedRange::AboveOne},      // (1 + g) / (g - 1)
    {"wire.Density", TAllowedRange::AboveZero},     // delivered / (mass x Ws)
    {"wire.Resistivity", TAllowedRange::AboveZero}, //
    {"wire.Length", TAllowedRange::AboveZero},      // ln(2 l / r)
    {"wire.Radius", TAllowedRange::AboveZero},      // cold resistance l rho / (pi r^2)
    {"wire.Ws", TAllowedRange::AboveZero},          //
    {"grid.LengthTrMat", TAllowedRange::AboveZero}, // cell counts
    {"grid.LengthMat", TAllowedRange::AboveZero},   //
    {"grid.StepTrMat", TAllowedRange::AboveZero},   // length / step
    {"grid.StepMat", TAllowedRange::AboveZero},     //
    {"time.PrintPeriodTime", TAllowedRange::AboveZero},
    {"time.EndTime", TAllowedRange::AboveZero},
    {"time.TPeriodWSave", TAllowedRange::AboveZero},
    {"other.ChPress", TAllowedRange::NotNegative},
    {"other.kPist", TAllowedRange::NotNegative},
};

bool InRange(double v, TAllowedRange range) {
    if (!std::isfinite(v)) return false;
    const std::optional<TRangeLimit> limit = RangeLimit(range);
    if (!limit) return true;
    return limit->Inclusive ? v >= limit->Bound : v > limit->Bound;
}

std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Whether the transfer medium holds a cell of both grids, counted as the engine's set-up counts
// them: whole fine cells, then whole coarse cells of those (the tables read the cell inside the
// interface on both grids). Only asked for positive steps, the material's not below the other.
bool HoldsTransferCell(const TGridParams& g) {
    const double fine = g.LengthTrMat / (g.StepTrMat * 1e6);
    if (!(fine >= 1)) return false;
    if (fine > 1e9) return true; // far beyond the grid's limit, which refuses it on its own
    const int cells = static_cast<int>(fine);
    return cells / (g.StepMat / g.StepTrMat) >= 1;
}

// The shortest transfer medium that does: whole fine cells over one coarse cell, um.
double TransferCellUm(const TGridParams& g) {
    const double ratio = g.StepMat / g.StepTrMat;
    double cells = std::max(1.0, std::floor(ratio));
    if (cells / ratio < 1) cells += 1;
    return cells * g.StepTrMat * 1e6;
}

} // namespace

TAllowedRange AllowedRange(const TParamInfo& param) {
    const std::string name = param.FullName();
    for (const TRangeRule& rule : Rules)
        if (name == rule.Name) return rule.Range;
    return TAllowedRange::AnyFinite;
}

std::optional<TRangeLimit> RangeLimit(TAllowedRange range) {
    switch (range) {
    case TAllowedRange::AnyFinite:
        return std::nullopt;
    case TAllowedRange::AboveZero:
        return TRangeLimit{0, false};
    case TAllowedRange::NotNegative:
        return TRangeLimit{0, true};
    case TAllowedRange::AboveOne:
        return TRangeLimit{1, false};
    }
    return std::nullopt;
}

std::vector<TParamProblem> CheckPhysics(const TModelParams& p) {
    std::vector<TParamProblem> problems;
    for (const TParamInfo& param : ModelParamInfos()) {
        const double v = param.Get(p);
        const TAllowedRange range = AllowedRange(param);
        if (!InRange(v, range)) {
            problems.push_back({&param, v, range});
            continue;
        }
        // The material cells are counted as the engine's set-up counts them (the extent in
        // micrometres over the step in metres); none at all leaves no material to load.
        if (param.Offset == offsetof(TModelParams, Grid) + offsetof(TGridParams, LengthMat) &&
            InRange(p.Grid.StepMat, TAllowedRange::AboveZero) && !(v / (p.Grid.StepMat * 1e6) >= 1))
            problems.push_back(
                {&param, v, range, TProblemKind::ShorterThanOneCell, p.Grid.StepMat * 1e6});
        // The transfer medium must reach over one material cell: named here, as the material
        // is, rather than left to the engine's set-up.
        if (param.Offset == offsetof(TModelParams, Grid) + offsetof(TGridParams, LengthTrMat) &&
            InRange(p.Grid.StepTrMat, TAllowedRange::AboveZero) &&
            InRange(p.Grid.StepMat, TAllowedRange::AboveZero) &&
            !(p.Grid.StepMat < p.Grid.StepTrMat) && std::isfinite(p.Grid.StepMat) &&
            !HoldsTransferCell(p.Grid))
            problems.push_back(
                {&param, v, range, TProblemKind::ShorterThanOneCell, TransferCellUm(p.Grid)});
    }
    return problems;
}

const char* RangeTextEn(TAllowedRange range) {
    switch (range) {
    case TAllowedRange::AnyFinite:
        return "a finite number";
    case TAllowedRange::AboveZero:
        return "above 0";
    case TAllowedRange::NotNegative:
        return "0 or above";
    case TAllowedRange::AboveOne:
        return "above 1";
    }
    return "";
}

const char* RangeTextRu(TAllowedRange range) {
    switch (range) {
    case TAllowedRange::AnyFinite:
        return "конечное число";
    case TAllowedRange::AboveZero:
        return "больше 0";
    case TAllowedRange::NotNegative:
        return "не меньше 0";
    case TAllowedRange::AboveOne:
        return "больше 1";
    }
    return "";
}

std::string RunnerProblemText(const TParamProblem& problem) {
    if (problem.Kind == TProblemKind::ShorterThanOneCell) {
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.15g", problem.CellUm);
        return problem.Param->FullName() + " = " + Shortest(problem.Value) +
               ": shorter than one cell (" + cell + " um); grid lengths are in micrometres";
    }
    std::string text = problem.Param->FullName() + " = " + Shortest(problem.Value) + ": must be ";
    if (problem.Range != TAllowedRange::AnyFinite && std::isfinite(problem.Value))
        return text + RangeTextEn(problem.Range);
    text += "a finite number";
    if (problem.Range != TAllowedRange::AnyFinite)
        text += std::string(" ") + RangeTextEn(problem.Range);
    return text;
}

TStepEstimate EstimateSteps(const TModelParams& p) {
    constexpr double FirstCellCompression = 20; // calibrated, see the header
    constexpr double CourantDiv = 10;
    TStepEstimate e;
    const double tau0 = p.Grid.StepTrMat / p.Mat.SSpeed / CourantDiv;
    if (!(tau0 > 0) || !std::isfinite(tau0) || !(p.Time.EndTime > 0)) return e;
    e.Steps = p.Time.EndTime / tau0 * FirstCellCompression;
    const double cells =
        p.Grid.LengthTrMat / (p.Grid.StepTrMat * 1e6) + p.Grid.LengthMat / (p.Grid.StepMat * 1e6);
    e.CellUpdates = e.Steps * (std::isfinite(cells) && cells > 0 ? cells : 0);
    return e;
}

std::string RoundedCountText(double n) {
    if (!std::isfinite(n) || n < 0) return "?";
    // Two significant digits: an estimate claims no more.
    const double magnitude = n >= 100 ? std::pow(10.0, std::floor(std::log10(n)) - 1) : 1;
    const auto rounded = static_cast<long long>(std::llround(n / magnitude) * magnitude);
    std::string digits = std::to_string(rounded);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

} // namespace Model
