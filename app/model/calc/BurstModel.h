// The model object: the current parameter set and one calculation at a time on its own thread.
//
// How an owner (the desktop program's main window, the command-line runner) runs a calculation,
// all calls on the owner's thread:
//
//     TBurstModel model;                         // one per program, lives longer than any run
//     model.OnError = [](const std::string& m) { ... };  // set before Start
//     model.ReadCfg(path);  model.EngineChoice = 1;  model.SetPriority(3);
//     if (!model.SetOutDir(dir)) ...             // refused: too long for the engine (message
//                                                //   from OutDirTooLongMessage)
//     TProgressSetup setup = MakeProgressSetup(model.Params.Grid, model.Params.Time);
//     if (model.Start()) {                       // the calculation thread
//         model.StartProgress(sink, setup);      // the poller (Progress.h), right after Start
//         model.StartTick([] { ... });           // the tick thread, once a second while running
//     }
//     ...  model.Stop();                         // user's stop request: blocks up to 5 s
//     model.WaitForEnd();                        // joins the calculation thread and both watchers
//     model.CpuTimeMs, model.InitResult, model.ExitCode, model.LastError   // after WaitForEnd
//
// How the run ended, after WaitForEnd: ExitCode 1 - the library or a symbol could not be bound
// (LastError holds the message, also given to OnError); ExitCode 0 with InitResult 0 - the
// engine's set-up refused the model and the run was skipped; ExitCode 0 with InitResult 1 - the
// run ended (at EndTime or on a stop request).
//
// The poller must be started for every run: the calculation thread waits for its final read
// (FinalReadEvent) before it releases the engine, at most 5 s when no poller watches. A GUI owner
// need not call WaitForEnd between runs: the threads end within milliseconds of the poller's last
// message, and the next Start waits for them (after a library that failed to load, for the
// watchers' 5-s wait for a start).
//
// Threads and callbacks: OnError runs on the calculation thread (or, for a failed stop request,
// on the thread calling Stop); the sink's methods and the tick callback run on the watcher
// threads. None of them may wait for the owner's thread (post to it instead): the owner's Start,
// WaitForEnd and the destructor wait for those threads. The sink and the tick callback must stay
// valid until WaitForEnd (or the next Start, or the destructor) has returned.
//
// The destructor stops a running calculation and waits for the calculation thread and both
// watchers: the events and the engine bindings they use live in this object. An engine that does
// not honour the stop request keeps the destructor waiting until it returns, because freeing the
// model under a running engine would crash.
#pragma once

#include "model/CfgFile.h"
#include "model/ModelParams.h"
#include "model/calc/Event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace Model {

class TProgressSink;
struct TProgressSetup;

// The directory argument is OutDir followed by exactly 21 blanks in 260 bytes (with its NUL), so
// OutDir may hold at most 238 characters including its final '/'.
inline constexpr int OutDirCapacity = 260;
inline constexpr int OutDirPadding = 21;
inline constexpr int MaxOutDirLength = OutDirCapacity - 1 - OutDirPadding; // 238

// Message for an output directory that does not fit the engine's directory argument.
std::string OutDirTooLongMessage(const std::string& dir);

// The nice value of priority index 0..5 ("Критический" .. "Низкий"); false outside 0..5.
bool NiceOfPriorityIndex(int32_t index, int& nice);

class TBurstModel {
public:
    TBurstModel();
    ~TBurstModel();
    TBurstModel(const TBurstModel&) = delete;
    TBurstModel& operator=(const TBurstModel&) = delete;

    // The current parameter set. The engine reads it during its set-up on the calculation
    // thread: do not change it between Start and the end of the run.
    TModelParams Params;
    // Directory for the engine's result files, always ending in '/' once set; initially "./".
    char OutDir[OutDirCapacity];
    // Base name of the engine library; set by Start from EngineChoice (0 "Kelvaro_alt",
    // 1 "Kelvaro_eng"; any other choice leaves it, initially "Kelvaro.dll").
    char LibName[20];
    // Directory searched first for the library; empty: the program's own directory.
    std::string LibDir;

    // 1 while the engine is bound and calculating; written only by the calculation thread.
    std::atomic<int32_t> Running{0};
    std::atomic<int64_t> CpuTimeMs{0};  // user + kernel CPU time of the last run, ms
    std::atomic<int64_t> UserTimeMs{0}; // user CPU time of the last run, ms
    std::atomic<float> RunResult{0};    // the run function's result (energy, J); 0 at each start
    int32_t EngineChoice = 1;           // 0 the alternative build, 1 the engine
    int32_t PriorityIndex = 4;          // 0..5, see NiceOfPriorityIndex

    // Bindings of the engine variables while a calculation runs; null otherwise. The values
    // behind them change under the reader: read them with std::atomic_ref (relaxed).
    std::atomic<float*> WchVar{nullptr};    // VAR1, energy delivered, J
    std::atomic<int32_t*> TimeVar{nullptr}; // VAR, model time in whole microseconds
    std::atomic<int32_t*> IterVar{nullptr}; // VAR3, iterations in hundreds
    std::atomic<int32_t*> CellVar{nullptr}; // VAR2, active node count

    // Set once the engine is bound and Running is 1; reset when the calculation thread begins
    // and after the run. The watchers wait for it at most 5 s.
    TEvent StartedEvent;
    // Set by the poller after its final read; the calculation thread and Stop wait for it.
    TEvent FinalReadEvent;

    const char* const StopFuncName = "BURST_mp_STOPCOUNT";
    const char* const RunFuncName = "BURST_mp_BURSTCOUNT";
    const char* const InitFuncName = "BURST_mp_INITFUNC";

    // Receives the message of an error on the calculation thread (a library or symbol that
    // cannot be bound) and of a failed stop request. Set before Start. Without a handler the
    // message is written to standard error.
    std::function<void(const std::string&)> OnError;

    // Results of the last calculation; read them after WaitForEnd.
    int32_t InitResult = 0; // the set-up's result; 0 also when it was never called
    int ExitCode = 0;       // 0 the thread ended normally, 1 it ended on an error
    std::string LastError;  // the error's message, empty when none

    // The cfg file (see CfgFile.h): ReadCfg returns 0, 1 or 2; a failed read changes nothing.
    int ReadCfg(const std::string& path) { return Model::ReadCfg(path, Params); }
    bool WriteCfg(const std::string& path) const { return Model::WriteCfg(path, Params); }

    // Starts a calculation of Params into OutDir. Waits first for the previous calculation
    // thread and its watchers to end, so two calculations never overlap (call it when
    // IsRunning() is false). Returns false without starting anything when OutDir is too long
    // (the message goes to OnError).
    bool Start();
    // Asks a running engine to stop and waits at most 5 s for the poller's final read; true when
    // that read came. A request made while the calculation is still starting is kept and
    // honoured as soon as the engine is set up.
    bool Stop();
    bool IsRunning() const { return Running.load() != 0; }
    // Stores the priority index and applies it at once to a running calculation thread. Raising
    // a thread above normal needs privilege; when refused the thread keeps its priority.
    void SetPriority(int32_t index);
    // OutDir := dir followed by '/'. Refuses (false, OutDir unchanged) a directory longer than
    // the engine's directory argument holds.
    bool SetOutDir(const std::string& dir);

    // Starts the progress poller (ProgressThread, Progress.h) for the current calculation.
    void StartProgress(TProgressSink& sink, const TProgressSetup& setup);
    // Starts the tick thread (TickThread): onTick once a second while the engine runs and once
    // more at the end.
    void StartTick(std::function<void()> onTick);
    // Waits for the calculation thread and both watchers to end.
    void WaitForEnd();

    // Kernel thread id of the calculation thread while it lives, else 0.
    pid_t CalcThreadTid();

    // Watchers' side of the protocol (used by ProgressThread and TickThread).
    TEvent RunEndedEvent; // set when the run is over (Running 0 again, or it never started)
    std::atomic<bool> PollerAttached{false}; // a poller will take the final values of this run

private:
    void CountThread();
    void ApplyPriority(int32_t index);
    void ReportError(const std::string& message);
    void JoinAll();

    std::thread CalcThread;
    std::thread ProgressWatcher;
    std::thread TickWatcher;
    std::atomic<bool> StopRequested{false};
    TEvent StartGate;
    TEvent TidKnown;
    std::mutex TidMutex; // guards CalcTid against the thread's end
    pid_t CalcTid = 0;
};

} // namespace Model
