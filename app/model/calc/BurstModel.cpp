#include "model/calc/BurstModel.h"

#include "model/calc/CpuTime.h"
#include "model/calc/Dll.h"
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

// The engine's set-up: the seven groups in the order gen, mat, trmat, wire, time, grid, other
// (time before grid), then the directory argument.
using TInitFunc = int32_t (*)(double*, double*, double*, double*, double*, double*, double*, char*);
using TRunFunc = double (*)();
using TStopFunc = void (*)();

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
    if (Running.load()) Stop();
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
    RunResult.store(0);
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
    PollerAttached.store(false);
    // The calculation thread resets these too; resetting them before it exists keeps a stop
    // request or a watcher from seeing the previous run's signals in the meantime.
    FinalReadEvent.Reset();
    StartedEvent.Reset();
    RunEndedEvent.Reset();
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
    if (!Running.load()) return;
    try {
        // A reference of its own to the module the calculation thread has loaded: the module
        // stays mapped while its stop function runs, even if the run ends meanwhile.
        Dll::TDll lib(Run.LibName, Run.LibDir);
        reinterpret_cast<TStopFunc>(lib.GetFunc(StopFuncName))();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

bool TBurstModel::Stop() {
    RequestStop();
    return FinalReadEvent.Wait(EventTimeoutMs);
}

void TBurstModel::StartProgress(TProgressSink& sink, const TProgressSetup& setup) {
    if (ProgressWatcher.joinable()) ProgressWatcher.join();
    PollerAttached.store(true);
    ProgressWatcher = std::thread([this, &sink, setup] { ProgressThread(*this, setup, sink); });
}

void TBurstModel::StartTick(std::function<void()> onTick) {
    if (TickWatcher.joinable()) TickWatcher.join();
    TickWatcher = std::thread([this, tick = std::move(onTick)] { TickThread(*this, tick); });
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
    end.RunResult = RunResult.load();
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
void ReadRunFault(const Dll::TDll& lib, TRunEnd& end) {
    using TFaultFunc = int32_t (*)(char*, int32_t);
    const auto fault = reinterpret_cast<TFaultFunc>(lib.FindSymbol(RunFaultFuncName));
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
    TWorkerCpu(const Dll::TDll& lib, int32_t threads)
        : Read(reinterpret_cast<int64_t (*)()>(lib.FindSymbol(WorkerCpuFuncName))) {
        if (auto set = reinterpret_cast<void (*)(int32_t)>(lib.FindSymbol(SetThreadsFuncName)))
            set(threads);
        if (Read) Start = Read();
    }
    // Whole milliseconds, each reading truncated first as the calculation thread's are.
    int64_t SinceStartMs() const { return Read ? Read() / 10000 - Start / 10000 : 0; }

private:
    int64_t (*Read)() = nullptr;
    int64_t Start = 0;
};

} // namespace

void TBurstModel::CountThread() {
    TRunEnd end;
    end.RunNumber = RunCount;
    end.LibName = Run.LibName;
    end.OutDir = Run.OutDir;

    // The directory argument: OutDir and exactly 21 blanks (the engine squeezes them out).
    char dirArg[OutDirCapacity] = {};
    const std::size_t dirLength = strnlen(Run.OutDir, MaxOutDirLength);
    std::memcpy(dirArg, Run.OutDir, dirLength);
    std::memset(dirArg + dirLength, ' ', OutDirPadding);

    FinalReadEvent.Reset();
    StartedEvent.Reset();

    std::optional<Dll::TDll> lib;
    bool bound = false;
    bool finished = false;
    // Clears Running, lets the poller take its final values, then drops the bindings: the
    // library may be unloaded only after this.
    auto finish = [&] {
        finished = true;
        Running.exchange(0);
        RunEndedEvent.Set();
        if (!FinalReadEvent.Wait(EventTimeoutMs)) {
            // A poller that is still reading (its sink is slow) would read unloaded memory.
            while (PollerAttached.load() && !FinalReadEvent.Wait(100)) {
            }
        }
        StartedEvent.Reset();
        TimeVar.store(nullptr);
        CellVar.store(nullptr);
        IterVar.store(nullptr);
        WchVar.store(nullptr);
    };
    try {
        lib.emplace(Run.LibName, Run.LibDir);
        const auto run = reinterpret_cast<TRunFunc>(lib->GetFunc(RunFuncName));
        const auto stop = reinterpret_cast<TStopFunc>(lib->GetFunc(StopFuncName));
        const auto init = reinterpret_cast<TInitFunc>(lib->GetFunc(InitFuncName));
        auto* var = static_cast<int32_t*>(lib->GetVar("VAR"));
        auto* var2 = static_cast<int32_t*>(lib->GetVar("VAR2"));
        auto* var3 = static_cast<int32_t*>(lib->GetVar("VAR3"));
        auto* var1 = static_cast<float*>(lib->GetVar("VAR1"));
        TimeVar.store(var);
        CellVar.store(var2);
        IterVar.store(var3);
        WchVar.store(var1);

        Running.exchange(1);
        bound = true;
        StartedEvent.Set();

        const TThreadCpuTimes cpuStart = ReadThreadCpuTimes();
        const TWorkerCpu workers(*lib, Run.ThreadCount);
        // The run's copy: the engine copies every value during its set-up.
        TModelParams& p = RunCopy;
        end.InitResult =
            init(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                 &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress, dirArg);
        if (end.InitResult != 0) {
            // A stop asked for before the set-up was cleared by it: ask again.
            if (StopRequested.load()) stop();
            RunResult.store(static_cast<float>(run()));
            ReadRunFault(*lib, end);
        }
        const TCpuTimeMs cpu = CpuTimeBetween(cpuStart, ReadThreadCpuTimes());
        UserTimeMs.store(cpu.UserMs);
        CpuTimeMs.store(cpu.CpuMs + workers.SinceStartMs());
        end.CpuTimeMs = CpuTimeMs.load();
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
    TimeVar.store(nullptr);
    CellVar.store(nullptr);
    IterVar.store(nullptr);
    WchVar.store(nullptr);
    lib.reset();
    end.ExitCode = 1;
    RunEndedEvent.Set();
    EndRun(end);
}

} // namespace Model
