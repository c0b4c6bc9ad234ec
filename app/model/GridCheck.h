// The two checks the count command makes on the model's grid before anything is started.
#pragma once

#include "model/ModelParams.h"

#include <vector>

namespace Model {

enum class TGridProblem {
    // LengthTrMat + LengthMat is more than 1 000 000 micrometres (1000 mm).
    TotalTooLong,
    // StepTrMat > StepMat: the material's grid is finer than the medium's, which the
    // two-layer switch cannot resample.
    MaterialStepSmaller,
};

// The failed checks in the order they are made; empty when the grid may be calculated.
// Both comparisons are strict: a total of exactly 1000 mm and equal steps pass.
std::vector<TGridProblem> CheckGrid(const Model::TGridParams& grid);

// The message box text of a failed check (UTF-8); the caption of both is GridCheckCaption.
const char* GridProblemText(TGridProblem problem);
inline constexpr const char* GridCheckCaption = "Ошибка";

} // namespace Model
