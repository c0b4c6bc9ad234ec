// The run: one loop over time steps from the set-up state to the final time or a stop request.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// What ended (or did not end) a step.
enum class EStepEnd : int {
    Continue, // the step was computed
    EndTime,  // the final time was passed
    Stopped,  // a stop request was found
    Fault,    // a result file failed, or the solution stopped being finite (TEngineState Fault)
};

// The print check at the top of a step: one row per table, and the stress profiles when due.
void PrintCheck(TEngineState& s);

// Chooses the step length from the width of the first cell outside the channel.
void ChooseStepLength(TEngineState& s);

// The start of a step after its print check: the fault test, the step length and its guard,
// the new time, the end and stop tests. Continue when the step is to be computed.
EStepEnd AdvanceTime(TEngineState& s, const TEngineLink& link);

// Publishes the progress variables for the step just begun. In a pipelined step the active node
// count belongs to the thread at the front, which publishes it with PublishNAct.
void PublishProgress(TEngineState& s, const TEngineLink& link, bool withNAct = true);
void PublishNAct(const TEngineState& s, const TEngineLink& link);

// The physics of one step after the end tests: circuit, then (once the wire has exploded)
// channel, waves, bubble, ghost cell, border profile and front.
void StepPhysics(TEngineState& s);

// One whole step.
EStepEnd Step(TEngineState& s, const TEngineLink& link);

// Runs to the end, closes the result files and returns the energy delivered to the load, J.
// Without a completed set-up it does nothing and returns the state's energy. `threads` is the
// choice of RunSteps (StepPipeline.h): 1 the serial loop, 0 automatic, N that many threads; the
// result files are the same for every choice.
double RunEngine(TEngineState& s, const TEngineLink& link, int threads = 1);

} // namespace Engine
