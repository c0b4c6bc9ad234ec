#include "model/calc/BurstModel.h"

#include "model/calc/CpuTime.h"
#include "model/calc/Dll.h"
#include "model/calc/EngineBinding.h"
#include "model/calc/Progress.h"
#include "model/calc/StartChecks.h"
#include "model/calc/TickThread.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace Model {

namespace {

constexpr int32_t EventTimeoutMs = 5000;

} // namespace

std::string OutDirTooLongMessage(const std::string& dir) {
    return "Слишком длинный путь каталога результатов (больше " + std::to_string(MaxOutDirLength) +
           " символов): " + dir;
}

bool NiceOfPriorityIndex(int32_t index, int& nice) {
    // "Критический" .. "Низкий": the six levels of the settings dialog.
    static constexpr int Nice[6] = {-15, -10, -5, 0, 5, 10};
    if (index < 0 || index > 5) return false;
    nice = Nice[index];
    return true;
}

std::string LibNameForChoice(int32_t engineChoice, const char* currentLibName) {
    if (engineChoice == 0) return "Kelvaro_alt";
    if (engineChoice == 1) return "Kelvaro_eng";
    return currentLibName;
}

TBurstModel::TBurstModel() : Params(BurstModelDefaults()), RunCopy(Params) {
    std::memset(OutDir, 0, sizeof OutDir);
    std::strcpy(OutDir, "./");
    std::memset(LibName, 0, sizeof LibName);
    std::strcpy(LibName, "Kelvaro.dll");
}

TBurstModel::~TBurstModel() {
    // The threads use this object's events and bindings: they must all have ended first.
    StopRequested.store(true);
    if (IsRunning()) Stop();
    JoinAll();
}

bool TBurstModel::SetOutDir(const std::string& dir) {
    std::string withSlash = dir;
    if (withSlash.empty() || withSlash.back() != '/') withSlash += '/';
    if (withSlash.size() > static_cast<std::size_t>(MaxOutDirLength) ||
        withSlash.find('\0') != std::string::npos)
        return false;
    std::memset(OutDir, 0, sizeof OutDir);
    std::memcpy(OutDir, withSlash.data(), withSlash.size());
    return true;
}

void TBurstModel::ReportError(const std::string& message) {
    if (OnError)
        OnError(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

bool TBurstModel::Start() {
    JoinAll();
    if (strnlen(OutDir, sizeof OutDir) > static_cast<std::size_t>(MaxOutDirLength)) {
        ReportError(OutDirTooLongMessage(std::string(OutDir, strnlen(OutDir, sizeof OutDir))));
        return false;
    }
    Energy.store(0);
    const std::string lib = LibNameForChoice(EngineChoice, LibName);
    std::snprintf(LibName, sizeof LibName, "%s", lib.c_str());
    // The run's own copies: the owner may change the originals while it runs.
    RunCopy = Params;
    Run.LibName = LibName;
    Run.LibDir = LibDir;
    Run.ThreadCount = ThreadCount;
    std::memcpy(Run.OutDir, OutDir, sizeof OutDir);
    Run.OnError = OnError;
    Run.OnEnd = OnEnd;
    ++RunCount;
    StopRequested.store(false);
    // The calculation thread resets the signals too; resetting them before it exists keeps a
    // stop request or a watcher from seeing the previous run's signals in the meantime.
    Signals.Reset();
    StartGate.Reset();

    // The thread waits at the gate until its priority is applied, as a suspended thread would.
    TidKnown.Reset();
    CalcThread = std::thread([this] {
        {
            std::lock_guard lock(TidMutex);
            CalcTid = gettid();
        }
        TidKnown.Set();
        StartGate.Wait(-1);
        CountThread();
        std::lock_guard lock(TidMutex);
        CalcTid = 0;
    });
    TidKnown.Wait(-1);
    ApplyPriority(PriorityIndex);
    StartGate.Set();
    return true;
}

void TBurstModel::ApplyPriority(int32_t index) {
    int nice = 0;
    if (!NiceOfPriorityIndex(index, nice)) return;
    std::lock_guard lock(TidMutex);
    // Raising above normal needs privilege; a refusal leaves the thread as it is.
    if (CalcTid != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(CalcTid), nice);
}

void TBurstModel::SetPriority(int32_t index) {
    PriorityIndex = index;
    ApplyPriority(index);
}

pid_t TBurstModel::CalcThreadTid() {
    std::lock_guard lock(TidMutex);
    return CalcTid;
}

void TBurstModel::RequestStop() {
    // Kept for a calculation that is still starting: it is honoured right after the set-up,
    // which would otherwise clear an engine stop flag set before it.
    StopRequested.store(true);
    if (!IsRunning()) return;
    try {
        // A reference of its own to the module the calculation thread has loaded: the module
        // stays mapped while its stop function runs, even if the run ends meanwhile.
        Dll::TDll lib(Run.LibName, Run.LibDir);
        TEngineBinding::StopIn(lib);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

bool TBurstModel::Stop() {
    RequestStop();
    return Signals.WaitFinalRead(EventTimeoutMs);
}

void TBurstModel::StartProgress(TProgressSink& sink, const TProgressSetup& setup) {
    if (ProgressWatcher.joinable()) ProgressWatcher.join();
    Signals.AttachPoller();
    ProgressWatcher = std::thread([this, &sink, setup] { ProgressThread(Signals, setup, sink); });
}

void TBurstModel::StartTick(std::function<void()> onTick) {
    if (TickWatcher.joinable()) TickWatcher.join();
    TickWatcher = std::thread([this, tick = std::move(onTick)] { TickThread(Signals, tick); });
}

void TBurstModel::JoinAll() {
    for (std::thread* t : {&CalcThread, &ProgressWatcher, &TickWatcher})
        if (t->joinable()) t->join();
}

void TBurstModel::WaitForEnd() {
    JoinAll();
}

void TBurstModel::EndRun(TRunEnd& end) {
    end.Stopped = StopRequested.load();
    end.RunResult = Energy.load();
    LastEnd = end;
    if (end.ExitCode != 0) {
        if (Run.OnError)
            Run.OnError(end.Error);
        else
            std::fprintf(stderr, "%s\n", end.Error.c_str());
    }
    if (Run.OnEnd) Run.OnEnd(end);
}

namespace {

// Asks an engine that offers the report why its run broke off.
void ReadRunFault(const TEngineBinding& engine, TRunEnd& end) {
    TEngineRunFaultFunc* const fault = engine.RunFault();
    if (fault == nullptr) return;
    char text[512] = {};
    const int32_t kind = fault(text, sizeof text);
    if (kind == 1) end.Fault = TRunFault::WriteFailed;
    if (kind == 2) end.Fault = TRunFault::NotFinite;
    if (end.Fault == TRunFault::None) return;
    // The engine appends its own '/' to the directory it was given: "dir//file".
    std::string path = text;
    for (std::size_t at; (at = path.find("//")) != std::string::npos;)
        path.erase(at, 1);
    end.FaultText = path;
}

// The engine's thread choice and the CPU time of its worker threads, where it offers them.
class TWorkerCpu {
public:
    TWorkerCpu(const TEngineBinding& engine, int32_t threads) : Read(engine.WorkerCpu()) {
        if (TEngineSetThreadsFunc* const set = engine.SetThreads()) set(threads);
        if (Read) Start = Read();
    }
    // Whole milliseconds, each reading truncated first as the calculation thread's are.
    int64_t SinceStartMs() const { return Read ? Read() / 10000 - Start / 10000 : 0; }

private:
    TEngineWorkerCpuFunc* Read = nullptr;
    int64_t Start = 0;
};

} // namespace

void TBurstModel::CountThread() {
    TRunEnd end;
    end.RunNumber = RunCount;
    end.LibName = Run.LibName;
    end.OutDir = Run.OutDir;
    const TDirArg dirArg = MakeDirArg(end.OutDir);

    Signals.Prepare();
    std::optional<Dll::TDll> lib;
    bool bound = false;
    bool finished = false;
    // Lets the poller take its final values, then drops the bindings: the library may be
    // unloaded only after this.
    auto finish = [&] {
        finished = true;
        Signals.End();
    };
    try {
        lib.emplace(Run.LibName, Run.LibDir);
        const TEngineBinding engine(*lib);
        Signals.Begin(engine.Vars());
        bound = true;

        const TThreadCpuTimes cpuStart = ReadThreadCpuTimes();
        const TWorkerCpu workers(engine, Run.ThreadCount);
        // The run's copy: the engine copies every value during its set-up.
        const TModelParams& p = RunCopy;
        end.InitResult = engine.Init(p, dirArg);
        if (end.InitResult != 0) {
            // A stop asked for before the set-up was cleared by it: ask again.
            if (StopRequested.load()) engine.Stop();
            Energy.store(static_cast<float>(engine.Run()));
            ReadRunFault(engine, end);
        }
        const TCpuTimeMs cpu = CpuTimeBetween(cpuStart, ReadThreadCpuTimes());
        UserMs.store(cpu.UserMs);
        Signals.SetCpuTimeMs(cpu.CpuMs + workers.SinceStartMs());
        end.CpuTimeMs = Signals.CpuTimeMs();
        end.UserTimeMs = cpu.UserMs;

        finish();
        lib.reset();
        if (end.InitResult == 0) end.SetupRefusal = SetupRefusalReason(p, Run.OutDir);
        EndRun(end);
        return;
    } catch (const std::exception& e) {
        end.Error = e.what();
    } catch (...) {
        end.Error = "Ошибка расчета: неизвестное исключение";
    }
    if (bound && !finished) finish();
    lib.reset();
    end.ExitCode = 1;
    Signals.MarkOver();
    EndRun(end);
}

} // namespace Model
