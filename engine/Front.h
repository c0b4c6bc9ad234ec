// The wave front: the active range NAct grows as the wave arrives; at the cartridge boundary the
// fine grid of the transfer medium is resampled onto the material's step and the material is
// appended (the switch to the two-layer grid).
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// Writes table 315 once, when the front first stands at the interface on the two-layer grid.
void CheckBorderProfile(TEngineState& s);

// Moves the front on when its node moves outward; may make the switch.
void AdvanceFront(TEngineState& s);

// The switch to the two-layer grid.
void SwitchToTwoLayer(TEngineState& s);

} // namespace Engine
