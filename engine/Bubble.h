// The bubble stage: after the channel's power history has flattened, the channel is followed as
// a gas bubble in a compressible liquid (Tait equation of state). A diagnostic only: nothing
// here acts back on the circuit, the channel or the waves.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

void StepBubble(TEngineState& s);

} // namespace Engine
