/*
 * Decides whether a parameter set can be run and derives the grid counts. CheckGrid tests the
 * steps before dividing by them, then the cell counts, then every index a run can reach, and
 * returns at the first refusal. CheckEngineSetup adds the directory length test. EngineSetupText
 * turns any result into a message.
 */
#include "engine/EngineSetupCheck.h"

#include "engine/EngineState.h"
#include "engine/GridStepRule.h"
#include "engine/ResultDir.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

const char* EngineSetupText(EEngineSetup result) {
    switch (result) {
    case EEngineSetup::Ok:
        return "";
    case EEngineSetup::BadGridStep:
        return "a grid step is not a positive finite number";
    case EEngineSetup::MatStepBelowTrStep:
        return "the material grid step is smaller than the transfer-medium step";
    case EEngineSetup::BadGridExtent:
        return "a grid extent is negative or not a number";
    case EEngineSetup::TransferMediumTooShort:
        return "the transfer medium is shorter than one grid step";
    case EEngineSetup::GridTooLarge:
        return "the grid needs more than 25999 nodes";
    case EEngineSetup::PathTooLong:
        return "the output directory path is too long";
    case EEngineSetup::ResultFileNotCreated:
        return "a result file cannot be created in the output directory";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown set-up result";
}

EEngineSetup CheckGrid(const double* grid, TGridCounts& counts) {
    const double lengthTrMat = grid[0], lengthMat = grid[1];
    const double stepTrMat = grid[2], stepMat = grid[3];
    const auto positiveFinite = [](double v) { return v > 0 && std::isfinite(v); };
    if (!positiveFinite(stepTrMat) || !positiveFinite(stepMat)) return EEngineSetup::BadGridStep;
    if (!MaterialStepFits(stepTrMat, stepMat)) return EEngineSetup::MatStepBelowTrStep;

    // Extents are in micrometres and steps in metres, so 1000 with a step of 1e-5 m gives 100
    // cells.
    const double cells1 = lengthTrMat / (stepTrMat * 1e6);
    const double cells2 = lengthMat / (stepMat * 1e6);
    // The test is written negated so that a NaN count is refused too.
    if (!(cells1 >= 0) || !(cells2 >= 0)) return EEngineSetup::BadGridExtent;
    // This is tested before the int casts below, so those casts only ever see values that fit.
    if (cells1 > MaxIndex || cells2 > MaxIndex) return EEngineSetup::GridTooLarge;

    // Truncates, so a partial cell is dropped: 100.5 cells become 100.
    counts.N1 = static_cast<int>(cells1);
    counts.N2 = static_cast<int>(cells2);
    counts.StepRatio = stepMat / stepTrMat;
    const double coarse = counts.N1 / counts.StepRatio;
    counts.N1c = static_cast<int>(coarse);
    // The tables read the cell inside the interface, so both grids need a transfer-medium cell.
    if (counts.N1 < 1 || counts.N1c < 1) return EEngineSetup::TransferMediumTooShort;

    // The resampling reads the fine node StepRatio * (N1c + 1) + 2; the switch lays out the
    // material up to N1c + N2 and clears the velocity one node further.
    const double resampleTop = counts.StepRatio * (counts.N1c + 1) + 2;
    // For example, N1 = 100 and a ratio of 3 give N1c = 33 and a resampleTop of 3 * 34 + 2 = 104.
    if (!(resampleTop <= MaxIndex)) return EEngineSetup::GridTooLarge;
    // With N2 = 200 the three candidates are 300, 234 and 104, so HighestIndex is 300.
    counts.HighestIndex = std::max(
        {counts.N1 + counts.N2, counts.N1c + counts.N2 + 1, static_cast<int>(resampleTop)});
    if (counts.HighestIndex > MaxIndex) return EEngineSetup::GridTooLarge;
    return EEngineSetup::Ok;
}

EEngineSetup CheckEngineSetup(const double*, const double*, const double*, const double*,
                              const double*, const double* grid, const double*,
                              const char* outdir) {
    TGridCounts counts;
    const EEngineSetup gridResult = CheckGrid(grid, counts);
    if (gridResult != EEngineSetup::Ok) return gridResult;
    // The directory is squeezed exactly as SetupEngine squeezes it before copying, so the length
    // tested is the length copied.
    if (!ResultDirFits(SqueezeSpaces(outdir))) return EEngineSetup::PathTooLong;
    return EEngineSetup::Ok;
}

} // namespace Engine
