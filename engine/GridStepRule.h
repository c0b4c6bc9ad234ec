// The one rule between the two grid steps, asked by the engine's set-up and by the program's
// checks before a start, so that both refuse the same grids.
//
//     if (!MaterialStepFits(grid.StepTrMat, grid.StepMat)) ...   // refuse the start
#pragma once

namespace Engine {

// Whether the material step (m) is at least the transfer-medium step (m): the switch to the
// two-layer grid resamples the medium in place onto the material grid, and reads only entries
// it has not yet overwritten when the coarse step is at least the fine one. Equal steps fit; a
// step that is not a number is left to the other checks.
constexpr bool MaterialStepFits(double stepTrMat, double stepMat) {
    return !(stepMat < stepTrMat);
}

} // namespace Engine
