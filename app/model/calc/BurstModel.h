// The model object: the current parameter set and one calculation at a time on its own thread.
//
// Every call below is made on the owner's thread. Start copies what the run uses (the parameter
// set, OutDir, LibName, OnError, OnEnd), so the owner may change Params (model dialog, loading a
// model, selecting a calculation), OutDir and the callbacks while a calculation runs.
//
// A desktop program's main window (a GUI owner: it never blocks its thread for a run):
//
//     TBurstModel model;                         // lives longer than any run (the main window's)
//     // Callbacks come on worker threads: each only posts to the GUI thread and returns.
//     model.OnError = [w](const std::string& m) { post(w, [=] { w->ShowError(m); }); };
//     model.OnEnd = [w](const TRunEnd& e) { post(w, [=] { w->RunEnded(e); }); };
//
//     // Count command, when !model.IsRunning():
//     const TStartCheck check = CheckStart(model, countDir);   // StartChecks.h: refuse or go on
//     model.SetOutDir(countDir);
//     TProgressSetup setup = MakeProgressSetup(model.Params.Grid, model.Params.Time, ',');
//     if (model.Start()) {                       // may wait for the previous run's threads
//         model.StartProgress(sink, setup);      // sink: posts each TProgressMsg to the progress
//                                                //   window (and PostCalcStop to the main window)
//         model.StartTick([w] { post(w, [=] { w->CalcTick(); }); });  // WM_CALC_TICK
//         const uint64_t run = model.RunNumber(); // to match the TRunEnd that ends it
//     }
//     // Count command while running, the progress window's Stop button, WM_CALC_STOP:
//     model.RequestStop();                       // returns at once; the end arrives as OnEnd
//     // RunEnded(e), on the GUI thread: e.RunNumber, e.ExitCode (1: e.Error, already given to
//     //   OnError), e.InitResult == 0 (e.SetupRefusal says why), e.Stopped, e.CpuTimeMs.
//     // Shutdown (closing, Exit): blocking is wanted here, the model must outlive its threads.
//     model.Stop();  model.WaitForEnd();         // or just destroy the model: it does both
//     // Only then destroy the sink and whatever the posted callbacks point at.
//
// A command-line owner (the runner) blocks instead:
//
//     model.ReadCfg(path);  model.EngineChoice = 1;  model.SetPriority(3);
//     if (auto c = CheckStart(model, dir); !c.Ok()) ...          // before making anything
//     model.SetOutDir(dir);
//     if (model.Start()) { model.StartProgress(sink, setup); model.StartTick(onTick); }
//     ...  model.Stop();                         // blocks up to 5 s for the poller's final read
//     model.WaitForEnd();                        // joins the calculation thread and both watchers
//     model.LastEnd.ExitCode, model.LastEnd.InitResult, model.CpuTimeMs() // after WaitForEnd
//
// Stop or RequestStop: RequestStop on a GUI thread (it never waits); Stop where the caller must
// know the files are closed before it goes on (the runner, shutdown). Both keep a request made
// while the calculation is still starting and honour it right after the engine's set-up.
//
// How a run ends (TRunEnd, given to OnEnd and kept in LastEnd): ExitCode 1 - the library or a
// symbol could not be bound, or the engine raised an error (Error holds the message, also given
// to OnError); ExitCode 0 with InitResult 0 - the engine's set-up refused the model and the run
// was skipped (SetupRefusal says why); ExitCode 0 with InitResult 1 - the run ended at EndTime or
// on a stop request (Stopped).
//
// The poller must be started for every run: the calculation thread waits for its final read
// (RunSignals.h) before it releases the engine, at most 5 s when no poller watches. A GUI owner
// need not call WaitForEnd between runs: the threads end within milliseconds of the poller's last
// message, and the next Start waits for them (after a library that failed to load, for the
// watchers' 5-s wait for a start, the poller then posting PostCalcStop).
//
// Threads and callbacks: OnEnd and OnError run on the calculation thread (OnError also on the
// owner's thread for a failed stop request); the sink's methods and the tick callback run on the
// watcher threads. None of them may wait for the owner's thread (post to it instead): the owner's
// Start, Stop, WaitForEnd and the destructor wait for those threads, and with callbacks that only
// post none of them can deadlock. OnEnd comes once per Start that returned true, after the
// engine's bindings are released and the library unloaded, and after the poller's last message
// of a run whose engine started (the poller's PostCalcStop of a run that never started comes up
// to 5 s later). The sink and the tick callback must stay valid until WaitForEnd (or the next
// Start, or the destructor) has returned.
//
// The destructor stops a running calculation and waits for the calculation thread and both
// watchers: the events and the engine bindings they use live in this object. An engine that does
// not honour the stop request keeps the destructor waiting until it returns, because freeing the
// model under a running engine would crash.
#pragma once

#include "model/CfgFile.h"
#include "model/ModelParams.h"
#include "model/calc/EngineBinding.h"
#include "model/calc/Event.h"
#include "model/calc/RunSignals.h"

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

// Message for an output directory that does not fit the engine's directory argument.
std::string OutDirTooLongMessage(const std::string& dir);

// The nice value of priority index 0..5 ("Критический" .. "Низкий"); false outside 0..5.
bool NiceOfPriorityIndex(int32_t index, int& nice);

// The library a start loads: "Kelvaro_alt" for engine choice 0, "Kelvaro_eng" for 1, else the
// current name (before the first start "Kelvaro.dll").
std::string LibNameForChoice(int32_t engineChoice, const char* currentLibName);

// How one calculation ended, handed to OnEnd and kept in TBurstModel::LastEnd.
// Why a run broke off before its final time, as the engine reports it (engines without the
// report give None).
enum class TRunFault {
    None,
    WriteFailed, // a result file could not be created, written or closed: nothing more is saved
    NotFinite,   // the solution stopped being finite: the model is far outside its range
};

struct TRunEnd {
    uint64_t RunNumber = 0; // TBurstModel::RunNumber() of the Start this run came from
    int32_t InitResult = 0; // the engine set-up's result; 0 also when it was never called
    int ExitCode = 0;       // 0 the thread ended normally, 1 it ended on an error
    std::string Error;      // ExitCode 1: the error's message (also given to OnError)
    // ExitCode 0 and InitResult 0: why the engine's set-up refused the parameter set (an
    // English sentence of the engine core; see SetupRefusalReason in StartChecks.h).
    std::string SetupRefusal;
    bool Stopped = false;   // a stop was requested during this run
    float RunResult = 0;    // the run function's result: energy delivered, J
    int64_t CpuTimeMs = 0;  // user + kernel CPU time of the calculation thread, ms
    int64_t UserTimeMs = 0; // user CPU time, ms
    std::string LibName;    // the library this run loaded
    std::string OutDir;     // the directory the engine wrote into, ending in '/'
    TRunFault Fault = TRunFault::None;
    // WriteFailed: the file's path, ": " and the system's reason ("No space left on device").
    // NotFinite: the model time reached, us, with a decimal point.
    std::string FaultText;
};

class TBurstModel {
public:
    TBurstModel();
    ~TBurstModel();
    TBurstModel(const TBurstModel&) = delete;
    TBurstModel& operator=(const TBurstModel&) = delete;

    // The current parameter set. Start copies it: the run uses the copy (RunParams()), so this
    // set may change while a calculation runs.
    TModelParams Params;
    // Directory for the engine's result files, always ending in '/' once set; initially "./".
    // At most MaxOutDirLength characters (EngineBinding.h).
    char OutDir[OutDirCapacity];
    // Base name of the engine library; set by Start from EngineChoice (0 "Kelvaro_alt",
    // 1 "Kelvaro_eng"; any other choice leaves it, initially "Kelvaro.dll").
    char LibName[20];
    // Directory searched first for the library; empty: the program's own directory.
    std::string LibDir;
    // Threads of one calculation: 0 the engine chooses (auto), 1..N at most that many. Given
    // to an engine that offers the choice (ENGINE_SETTHREADS_NAME); others run on one thread.
    int32_t ThreadCount = 0;
    int32_t EngineChoice = 1;  // 0 the alternative build, 1 the engine
    int32_t PriorityIndex = 4; // 0..5, see NiceOfPriorityIndex

    // Receives the message of an error on the calculation thread (a library or symbol that
    // cannot be bound, an error raised by the engine) and of a failed stop request (on the
    // thread that asked). Must only post and return. Start takes a copy for its run. Without a
    // handler the message is written to standard error.
    std::function<void(const std::string&)> OnError;
    // The end of a run: called on the calculation thread exactly once per Start that returned
    // true, after the bindings are released and the library unloaded. Must only post and
    // return (the owner may be blocked in Stop, WaitForEnd or the destructor meanwhile). Start
    // takes a copy for its run.
    std::function<void(const TRunEnd&)> OnEnd;

    // How the last calculation ended; read it only after WaitForEnd (a GUI owner uses the copy
    // given to OnEnd instead).
    TRunEnd LastEnd;

    // The cfg file (see CfgFile.h): ReadCfg returns 0, 1 or 2; a failed read changes nothing.
    int ReadCfg(const std::string& path) { return Model::ReadCfg(path, Params); }
    Base::TFileWriteResult WriteCfg(const std::string& path) const {
        return Model::WriteCfg(path, Params);
    }

    // Starts a calculation of a copy of Params into OutDir. Waits first for the previous
    // calculation thread and its watchers to end, so two calculations never overlap (call it
    // when IsRunning() is false). Returns false without starting anything when OutDir is too
    // long (the message goes to OnError); OnEnd is then not called.
    bool Start();
    // Serial number of the last Start that returned true (1 for the first); 0 before any.
    uint64_t RunNumber() const { return RunCount; }
    // The parameter set of the last Start, as the engine was given it.
    const TModelParams& RunParams() const { return RunCopy; }
    // Asks a running engine to stop and returns at once, for a GUI thread. A request made while
    // the calculation is still starting is kept and honoured as soon as the engine is set up.
    // The end of the run arrives as OnEnd. A stop function that cannot be bound goes to OnError.
    void RequestStop();
    // RequestStop, then waits at most 5 s for the poller's final read; true when that read
    // came. For owners that must know the files are closed before going on: the runner and the
    // shutdown path.
    bool Stop();
    // True while the engine is bound and calculating.
    bool IsRunning() const { return Signals.IsRunning(); }
    // The last run's figures, final once it has ended. CPU time, ms: the calculation thread's
    // user + kernel time plus that of the engine's own worker threads (when the engine reports
    // it); user CPU time of the calculation thread, ms; the run function's result (energy, J;
    // 0 at each start).
    int64_t CpuTimeMs() const { return Signals.CpuTimeMs(); }
    int64_t UserTimeMs() const { return UserMs.load(); }
    float RunResult() const { return Energy.load(); }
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

    // The protocol with the watchers, for reading only (tests: the state a run leaves behind).
    const TRunSignals& RunSignals() const { return Signals; }

private:
    // What Start copies for its run besides the parameter set: the calculation thread reads
    // only these.
    struct TRunInput {
        std::string LibName;
        std::string LibDir;
        char OutDir[OutDirCapacity] = {};
        int32_t ThreadCount = 0;
        std::function<void(const std::string&)> OnError;
        std::function<void(const TRunEnd&)> OnEnd;
    };

    void CountThread();
    void EndRun(TRunEnd& end);
    void ApplyPriority(int32_t index);
    void ReportError(const std::string& message);
    void JoinAll();

    std::thread CalcThread;
    std::thread ProgressWatcher;
    std::thread TickWatcher;
    std::atomic<bool> StopRequested{false};
    TRunSignals Signals;
    std::atomic<int64_t> UserMs{0};
    std::atomic<float> Energy{0};
    TModelParams RunCopy;
    TRunInput Run;
    uint64_t RunCount = 0;
    TEvent StartGate;
    TEvent TidKnown;
    std::mutex TidMutex; // guards CalcTid against the thread's end
    pid_t CalcTid = 0;
};

} // namespace Model
