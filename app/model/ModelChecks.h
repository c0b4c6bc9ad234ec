// The physical checks made before any start: a parameter set whose values have no physical
// meaning (a negative capacitance, a zero density, an adiabatic index of 1, a value that is not
// a number) is refused with the parameter, its value and the allowed range, instead of running
// into a division by zero or a root of a negative number and a plausible-looking wrong result.
// Model files with such values still load and save as they are; only a start is refused.
//
//     for (const TParamProblem& p : CheckPhysics(model.Params))
//         std::cerr << RunnerProblemText(p) << "\n";   // "gen.C = -1: must be above 0"
//     const TStepEstimate e = EstimateSteps(model.Params);  // about how many time steps
#pragma once

#include "model/ModelFields.h"
#include "model/ModelParams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Model {

// What a parameter must be, beyond being a finite number.
enum class TAllowedRange {
    AnyFinite,   // any finite number
    AboveZero,   // > 0
    NotNegative, // >= 0
    AboveOne,    // > 1
};

// Why a value is refused.
enum class TProblemKind {
    OutOfRange,         // not finite, or outside its allowed range (Range)
    ShorterThanOneCell, // a grid extent that holds no cell it needs (CellUm)
};

struct TParamProblem {
    const TParamInfo* Param; // the parameter, as the runner's --set names it
    double Value;            // as held in the set (SI; grid lengths in micrometres)
    TAllowedRange Range;
    TProblemKind Kind = TProblemKind::OutOfRange;
    double CellUm = 0; // ShorterThanOneCell: the cell the extent falls short of, um
};

// The allowed range of every parameter, in record order.
TAllowedRange AllowedRange(const TParamInfo& param);

// The lower limit of a range in the parameter's held units, as the check compares against it:
// a value passes when it is above Bound, or equal to it with Inclusive. No limit for AnyFinite.
// The model dialog's tooltips state the same limit in the dialog's units.
struct TRangeLimit {
    double Bound;
    bool Inclusive;
};
std::optional<TRangeLimit> RangeLimit(TAllowedRange range);

// The refused parameters of a set, in record order; empty when it may be started. Beside the
// ranges: a material extent shorter than one material cell, which would leave a run of the
// transfer medium alone, and a transfer-medium extent that does not hold one material cell (the
// engine's set-up would refuse it without naming the parameter).
std::vector<TParamProblem> CheckPhysics(const TModelParams& p);

// "above 0", "0 or above", "above 1", "a finite number".
const char* RangeTextEn(TAllowedRange range);
// "больше 0", "не меньше 0", "больше 1", "конечное число".
const char* RangeTextRu(TAllowedRange range);

// "gen.C = -1: must be above 0" (value in the set's own units, shortest form);
// "grid.LengthMat = 0.04: shorter than one cell (40 um); grid lengths are in micrometres".
std::string RunnerProblemText(const TParamProblem& problem);

// The program's first line for a model refused while a start is prepared: by the engine's set-up,
// or for a grid extent shorter than one cell. The reason follows on the next line.
inline constexpr const char* ModelRefusedLeadRu =
    "Расчет не выполнен: модель отклонена при подготовке расчета.";

// An order-of-magnitude estimate of a run's length, made before it starts. The step length
// follows the width of the first cell outside the channel, which the expanding channel
// compresses to about a twentieth of the transfer-medium step; the factor is calibrated on the
// default model (330 149 steps) and lands within a factor of 1.5 on the long model.
struct TStepEstimate {
    double Steps = 0;       // time steps to EndTime
    double CellUpdates = 0; // steps x cells of the whole grid, an upper bound
};
TStepEstimate EstimateSteps(const TModelParams& p);

// "about 330 000" style: two significant digits with thin grouping by blanks.
std::string RoundedCountText(double n);

} // namespace Model
