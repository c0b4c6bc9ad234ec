/*
 * Runs one time step on the run state. Step makes the print check against the time reached so far,
 * then AdvanceTime chooses tau, moves the time on and applies the end and stop tests; only a
 * Continue lets progress be published and the physics run. PublishProgress runs before tUs is
 * refreshed, so each step sends the tUs that was set in the step before it. Nothing here locks
 * anything: the progress values go out through relaxed atomic stores, and the stop flag comes in
 * through a relaxed atomic load.
 */
#include "engine/TimeLoop.h"

#include "engine/Bubble.h"
#include "engine/Channel.h"
#include "engine/Circuit.h"
#include "engine/Front.h"
#include "engine/NumberFormat.h"
#include "engine/ResultFiles.h"
#include "engine/WaveScheme.h"

#include <atomic>
#include <cmath>

namespace Engine {

void PrintCheck(TEngineState& s) {
    // Each pass writes at most one row and moves tPrint on by one period, so a step that jumps
    // several periods is caught up over later steps. For example, with a period of 1e-7, tPrint 0
    // and t 1e-8, a row is written and tPrint becomes 1e-7.
    if (!(s.tPrint < s.t)) return;
    s.tPrint = s.tPrint + s.P.PrintPeriodTime;
    WriteTableRows(s);
    if (s.NextWSave <= s.t && s.TwireExpl > 0) {
        s.NextWSave = s.NextWSave + s.P.TPeriodWSave;
        WriteStressProfiles(s);
    }
}

void ChooseStepLength(TEngineState& s) {
    if (s.SmallStepCount > 0) {
        s.CourantDiv = 100;
        s.SmallStepCount = s.SmallStepCount - 1;
    } else {
        s.CourantDiv = 10;
    }
    // For example, a cell 1e-5 wide and a speed of 5000 give 2e-9, so tau is 2e-10, or 2e-11 while
    // small steps remain.
    s.tau = ((s.RNode[3] - s.RNode[2]) / s.P.MatSSpeed) / s.CourantDiv;
    s.tau2 = s.tau * s.tau;
}

void PublishProgress(TEngineState& s, const TEngineLink& link, bool withNAct) {
    std::atomic_ref<float>(*link.Var1).store(static_cast<float>(s.Wch), std::memory_order_relaxed);
    std::atomic_ref<std::int32_t>(*link.Var).store(TruncToInt32(s.tUs), std::memory_order_relaxed);
    if (withNAct) PublishNAct(s, link);
    s.StepCount = s.StepCount + 1;
    // StepCount reaches 101 before it resets to 0, so RunHundreds grows once every 101 calls.
    if (s.StepCount > 100) {
        s.RunHundreds = s.RunHundreds + 1;
        s.StepCount = 0;
        std::atomic_ref<std::int32_t>(*link.Var3).store(s.RunHundreds, std::memory_order_relaxed);
    }
}

void PublishNAct(const TEngineState& s, const TEngineLink& link) {
    std::atomic_ref<std::int32_t>(*link.Var2).store(s.NAct, std::memory_order_relaxed);
}

void StepPhysics(TEngineState& s) {
    // The channel volume is recomputed from the current channel radius before the circuit step
    // reads it.
    s.Vch = Pi * (s.RNode[2] * s.RNode[2]) * s.P.WireLength;
    StepCircuit(s);
    // While the wire is intact only the circuit is integrated.
    if (s.WireStage == 1) return;
    StepChannel(s);
    StepWaves(s);
    StepBubble(s);
    UpdateGhostCell(s);
    CheckBorderProfile(s);
    AdvanceFront(s);
}

EStepEnd AdvanceTime(TEngineState& s, const TEngineLink& link) {
    // Nothing more can be saved once a result file has failed.
    if (s.Fault != 0) return EStepEnd::Fault;
    ChooseStepLength(s);
    // A step that is zero or not a number would never reach the final time.
    if (!(s.tau > 0 && std::isfinite(s.tau))) {
        RecordNotFinite(s);
        return EStepEnd::Fault;
    }
    s.t = s.t + s.tau;
    // The test is strict, so a step that lands exactly on EndTime is still computed. On return t
    // already lies past EndTime.
    if (s.t > s.P.EndTime) return EStepEnd::EndTime;
    if (std::atomic_ref<unsigned char>(*link.StopFlag).load(std::memory_order_relaxed) == 1)
        return EStepEnd::Stopped;
    return EStepEnd::Continue;
}

EStepEnd Step(TEngineState& s, const TEngineLink& link) {
    PrintCheck(s);
    if (const EStepEnd end = AdvanceTime(s, link); end != EStepEnd::Continue) return end;
    PublishProgress(s, link);
    // PublishProgress above sent the earlier value; the next step sends this one.
    s.tUs = s.t * 1e6;
    StepPhysics(s);
    return EStepEnd::Continue;
}

} // namespace Engine
