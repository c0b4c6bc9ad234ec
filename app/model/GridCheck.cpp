/*
 * Runs the count command's two grid checks and maps each failed one to its message.
 */
#include "model/GridCheck.h"

#include "engine/GridStepRule.h"

using namespace Model;

namespace Model {

std::vector<TGridProblem> CheckGrid(const TGridParams& grid) {
    std::vector<TGridProblem> problems;
    // The lengths are in micrometres, so the limit is 1000 mm; the defaults, 10000 + 500000, pass.
    if (grid.LengthTrMat + grid.LengthMat > 1000000) problems.push_back(TGridProblem::TotalTooLong);
    if (!Engine::MaterialStepFits(grid.StepTrMat, grid.StepMat))
        problems.push_back(TGridProblem::MaterialStepSmaller);
    return problems;
}

const char* GridProblemText(TGridProblem problem) {
    switch (problem) {
    case TGridProblem::TotalTooLong:
        return "Общее растоянее больше 1000 мм \n";
    case TGridProblem::MaterialStepSmaller:
        return "Шаг в материале меньше чем шаг в передающей среде.\nРасчет будет не верен!";
    }
    return "";
}

} // namespace Model
