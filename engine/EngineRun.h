// The run: from a completed set-up to the final time (or a stop request, or a fault), the steps
// driven by RunSteps (StepPipeline.h) on the time loop's stages (TimeLoop.h), then the result
// files closed. It sits above both: the time loop knows nothing of threads, the pipeline nothing
// of the run's start and end.
//
// Usage:
//   if (SetupEngine(s, ...) == EEngineSetup::Ok) energy = RunEngine(s, link, threads);
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// Runs to the end, closes the result files and returns the energy delivered to the load, J.
// Without a completed set-up it does nothing and returns the state's energy. `threads` is the
// choice of RunSteps: 1 the serial loop, 0 automatic, N that many threads; the result files are
// the same for every choice.
double RunEngine(TEngineState& s, const TEngineLink& link, int threads = 1);

} // namespace Engine
