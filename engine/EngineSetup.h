// The set-up of one run: output directory, parameters, grid counts, the fine grid of the
// transfer medium, the initial state and the eight result tables with their headers.
#pragma once

#include "engine/EngineSetupCheck.h"
#include "engine/EngineState.h"

namespace Engine {

// Closes any tables a previous set-up left open and returns the whole state to zero.
void ResetEngineState(TEngineState& s);

// Sets up a run from the seven parameter groups (argument order gen, mat, trmat, wire, time,
// grid, other) and the output directory. The state is returned to zero first. On any result but
// Ok nothing is left open and the run must not be started. The stop flag is cleared last.
EEngineSetup SetupEngine(TEngineState& s, const double* gen, const double* mat, const double* trmat,
                         const double* wire, const double* time, const double* grid,
                         const double* other, const char* outdir, const TEngineLink& link);

} // namespace Engine
