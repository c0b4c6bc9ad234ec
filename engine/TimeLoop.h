// The time loop's stages: one step, from its print check to the front, on the run state. The run
// that repeats them is RunEngine (EngineRun.h); RunSteps (StepPipeline.h) drives them serially or
// pipelined.
//
// Who reads and writes what. Serially one thread runs every stage; pipelined, "lead" is the
// calling thread, "range" every thread on its own node range, "front" the thread of the outermost
// range. A step that needs the whole grid runs serially, on the calling thread.
//
//   stage               reads                         writes                          pipelined
//   PrintCheck          the whole state               result rows, profiles           serial
//   AdvanceTime         Fault, RNode, stop flag       tau, t, SmallStepCount, Fault   lead
//   PublishProgress     Wch, tUs, NAct, step counts   Var, Var1, Var3 (Var2: NAct)    lead (front)
//   StepCircuit         circuit, wire, RNode[2], tau  circuit, wire, SmallStepCount   lead
//   StepChannel         channel, Vch, Wch, RNode[2]   channel, PCell[1], BubbleStage  lead
//   StepWaves           node and cell arrays to NAct  node and cell arrays to NAct    range
//   StepBubble          PCh, dPCh, RNode[2], tau      bubble                          lead
//   UpdateGhostCell     cell NAct - 1                 ghost cell NTot                 front
//   CheckBorderProfile  the grid at the interface     table 315, BorderWritten        serial
//   AdvanceFront        node NAct, the arrays         NAct, FrontStop; the switch     front
//                                                     (the whole grid)                (serial)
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

} // namespace Engine
