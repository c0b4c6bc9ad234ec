// The calculation thread's protocol with its two watchers (the progress poller and the tick
// thread): whether the engine runs, where its progress variables are, when the run began and
// ended, and the poller's final read, after which the engine may be unloaded.
//
// The calculation thread, per run:
//     signals.Prepare();                 // no start seen, no final read yet
//     signals.Begin(binding.Vars());     // bound: the watchers may read the variables
//     ... the engine runs ...
//     signals.SetCpuTimeMs(ms);          // the poller sends it with its final values
//     signals.End();                     // Running 0; waits for the final read; unbinds
// A run that never bound its engine: signals.MarkOver().
//
// A watcher:
//     if (signals.WaitStarted(5000)) {
//         const TEngineVars v = signals.Vars();
//         while (signals.IsRunning()) { ...read v...; signals.WaitOver(pauseMs); }
//         ...final read...;  signals.FinalReadDone();   // the poller only
//     }
//
// Every operation may be called from any thread.
#pragma once

#include "model/calc/EngineBinding.h"
#include "model/calc/Event.h"

#include <atomic>
#include <cstdint>

namespace Model {

class TRunSignals {
public:
    // The owner, before it starts a run's threads: no signal of the previous run remains.
    void Reset();

    // The calculation thread.
    void Prepare();
    void Begin(const TEngineVars& vars);
    void SetCpuTimeMs(int64_t ms) { CpuMs.store(ms); }
    // Running 0 and the end signalled; then waits for the poller's final read (5 s, longer
    // while a poller is still reading) and drops the bindings.
    void End();
    // The end of a run that never began (the engine could not be bound).
    void MarkOver();

    // The watchers.
    bool WaitStarted(int32_t timeoutMs) { return Started.Wait(timeoutMs); }
    bool IsRunning() const { return Running.load() != 0; }
    bool IsOver() const { return Over.IsSet(); }
    // Waits until the run is over or timeoutMs have passed.
    void WaitOver(int32_t timeoutMs) { Over.Wait(timeoutMs); }
    // The variables, valid from the start until FinalReadDone (null outside a run).
    TEngineVars Vars() const;
    int64_t CpuTimeMs() const { return CpuMs.load(); }
    // The poller: it will take the final values of this run; it gave up without them; it took
    // them (the engine may now be released).
    void AttachPoller() { PollerAttached.store(true); }
    void DetachPoller() { PollerAttached.store(false); }
    void FinalReadDone();
    bool IsPollerAttached() const { return PollerAttached.load(); }

    // For the owner's Stop: waits at most timeoutMs for the poller's final read.
    bool WaitFinalRead(int32_t timeoutMs) { return FinalRead.Wait(timeoutMs); }
    bool FinalReadTaken() const { return FinalRead.IsSet(); }
    bool IsStarted() const { return Started.IsSet(); }

private:
    void Unbind();

    std::atomic<int32_t> Running{0};
    std::atomic<int64_t> CpuMs{0};
    std::atomic<int32_t*> TimeVar{nullptr};
    std::atomic<float*> EnergyVar{nullptr};
    std::atomic<int32_t*> NodesVar{nullptr};
    std::atomic<int32_t*> HundredsVar{nullptr};
    TEvent Started;   // set once the engine is bound and Running is 1
    TEvent FinalRead; // set by the poller after its final read
    TEvent Over;      // the run is over (Running 0 again, or it never started)
    std::atomic<bool> PollerAttached{false};
};

} // namespace Model
