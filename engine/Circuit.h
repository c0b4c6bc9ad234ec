// The discharge circuit: capacitor bank, generator resistance and inductance, and the load (the
// wire, then the plasma channel), integrated once per step; the wire explosion is detected here.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// Resistance of the heated wire relative to its cold resistance, as a function of the delivered
// energy over the sublimation energy.
double WireResistanceFactor(double x);

// One implicit step of the circuit with the step length s.tau at the time s.tUs.
void StepCircuit(TEngineState& s);

} // namespace Engine
