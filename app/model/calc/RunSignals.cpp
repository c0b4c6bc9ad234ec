/*
 * Carries one run's signals between the calculation thread and its watchers through atomics and
 * three events. Begin stores the engine's variable addresses before it sets Started. End clears
 * Running and sets Over, then waits for the poller's FinalRead, and only after that nulls the
 * addresses.
 */
#include "model/calc/RunSignals.h"

namespace Model {

namespace {

// How long End waits for the final read. After that it keeps waiting in 100-ms steps only while a
// poller is still attached.
constexpr int32_t EventTimeoutMs = 5000;

} // namespace

void TRunSignals::Reset() {
    PollerAttached.store(false);
    FinalRead.Reset();
    Started.Reset();
    Over.Reset();
}

void TRunSignals::Prepare() {
    FinalRead.Reset();
    Started.Reset();
}

void TRunSignals::Begin(const TEngineVars& vars) {
    TimeVar.store(vars.Time);
    NodesVar.store(vars.Nodes);
    HundredsVar.store(vars.Hundreds);
    EnergyVar.store(vars.Energy);
    Running.exchange(1);
    Started.Set();
}

void TRunSignals::End() {
    Running.exchange(0);
    Over.Set();
    if (!FinalRead.Wait(EventTimeoutMs)) {
        // A poller that is still reading (its sink is slow) would read unloaded memory.
        while (PollerAttached.load() && !FinalRead.Wait(100)) {
        }
    }
    Started.Reset();
    Unbind();
}

void TRunSignals::MarkOver() {
    Unbind();
    Over.Set();
}

void TRunSignals::Unbind() {
    TimeVar.store(nullptr);
    NodesVar.store(nullptr);
    HundredsVar.store(nullptr);
    EnergyVar.store(nullptr);
}

TEngineVars TRunSignals::Vars() const {
    TEngineVars v;
    v.Time = TimeVar.load();
    v.Nodes = NodesVar.load();
    v.Hundreds = HundredsVar.load();
    v.Energy = EnergyVar.load();
    return v;
}

void TRunSignals::FinalReadDone() {
    FinalRead.Set();
    PollerAttached.store(false);
}

} // namespace Model
