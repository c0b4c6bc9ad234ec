// The discharge channel: energy balance of the plasma cylinder, its pressure with the optional
// pressure take-off, the energy accounts, and the power history that starts the bubble stage.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// One channel step; s.Vch must hold this step's channel volume. Sets PCell[1].
void StepChannel(TEngineState& s);

} // namespace Engine
