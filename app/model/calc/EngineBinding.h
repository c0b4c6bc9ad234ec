// The engine's interface (engine/EngineInterface.h) bound on the application side, for every
// caller: the calculation thread, the start checks, the grid study and the benches.
//  - TEngineBinding: a loaded engine library's three functions, its four progress variables and
//    its optional exports, looked up in one fixed order so that the first missing symbol is the
//    one every caller reports;
//  - MakeDirArg: the 260-byte directory argument;
//  - CallWithGroups: the seven parameter groups in the engine's order (time before grid);
//  - TInProcessEngine: the engine core run in this process, with its own progress variables.
//
// Usage:
//     Dll::TDll lib("Kelvaro_eng");                  // throws Dll::EDllError
//     const TEngineBinding engine(lib);              // throws Dll::EDllProcError
//     if (engine.Init(params, MakeDirArg(outDir)) == 1) energy = engine.Run();
//     // watchers read engine.Vars() with std::atomic_ref (relaxed)
//
//     TInProcessEngine e;                            // the grid study, the engine bench
//     if (e.Setup(params, dir) == Engine::EEngineSetup::Ok) e.Run(threads);
#pragma once

#include "engine/EngineInterface.h"
#include "model/ModelParams.h"
#include "model/calc/Dll.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
struct TEngineState;
struct TEngineLink;
enum class EEngineSetup : int;
} // namespace Engine

namespace Model {

// The directory argument: the output directory, ending in '/', then exactly OutDirPadding
// blanks (the engine squeezes them out) in OutDirCapacity bytes with the NUL. So the directory
// holds at most MaxOutDirLength characters, its final '/' included.
inline constexpr int OutDirCapacity = ENGINE_DIR_ARG_SIZE;
inline constexpr int OutDirPadding = ENGINE_DIR_ARG_PADDING;
inline constexpr int MaxOutDirLength = OutDirCapacity - 1 - OutDirPadding; // 238

using TDirArg = std::array<char, OutDirCapacity>;

// The argument for `outDir` (ending in '/'); a longer directory is cut to MaxOutDirLength.
TDirArg MakeDirArg(const std::string& outDir);

// Calls f with the seven parameter groups of `p` in the engine's argument order, then `rest`.
template <class F, class... TRest>
decltype(auto) CallWithGroups(const TModelParams& p, F&& f, TRest&&... rest) {
    return f(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density, &p.Time.PrintPeriodTime,
             &p.Grid.LengthTrMat, &p.Other.ChPress, static_cast<TRest&&>(rest)...);
}

// The four progress variables of a bound engine. The engine writes them while it runs: read
// them with std::atomic_ref (relaxed).
struct TEngineVars {
    int32_t* Time = nullptr;     // VAR: model time of the previous step, whole microseconds
    float* Energy = nullptr;     // VAR1: energy delivered to the load, J
    int32_t* Nodes = nullptr;    // VAR2: active node count
    int32_t* Hundreds = nullptr; // VAR3: hundreds of steps
    bool Complete() const { return Time && Energy && Nodes && Hundreds; }
};

class TEngineBinding {
public:
    // Binds, in this order, the run, stop and set-up functions and the variables VAR, VAR2,
    // VAR3, VAR1; throws Dll::EDllProcError naming the first one missing. Then looks up the
    // optional exports. The library must stay loaded while the binding is used.
    explicit TEngineBinding(const Dll::TDll& lib);

    // The set-up: 1 ready to run, 0 refused. The engine copies every value.
    int32_t Init(const TModelParams& p, const TDirArg& dir) const;
    // The run: the energy delivered to the load, J.
    double Run() const { return RunFunc(); }
    void Stop() const { StopFunc(); }
    const TEngineVars& Vars() const { return Bound; }

    // Optional exports, null where an older engine lacks them.
    TEngineRunFaultFunc* RunFault() const { return RunFaultFunc; }
    TEngineSetThreadsFunc* SetThreads() const { return SetThreadsFunc; }
    TEngineWorkerCpuFunc* WorkerCpu() const { return WorkerCpuFunc; }

    // The stop function alone, for a stop request from another thread than the run's.
    static void StopIn(const Dll::TDll& lib);

private:
    TEngineRunFunc* RunFunc = nullptr;
    TEngineStopFunc* StopFunc = nullptr;
    TEngineInitFunc* InitFunc = nullptr;
    TEngineVars Bound;
    TEngineRunFaultFunc* RunFaultFunc = nullptr;
    TEngineSetThreadsFunc* SetThreadsFunc = nullptr;
    TEngineWorkerCpuFunc* WorkerCpuFunc = nullptr;
};

// The engine core run in this process, on this thread: its own state (large: on the heap),
// progress variables and stop flag.
class TInProcessEngine {
public:
    TInProcessEngine();
    ~TInProcessEngine();
    TInProcessEngine(const TInProcessEngine&) = delete;
    TInProcessEngine& operator=(const TInProcessEngine&) = delete;

    // The set-up into `dir` as given (no padding: the core reads it as a plain path).
    Engine::EEngineSetup Setup(const TModelParams& p, const std::string& dir);
    // The whole run on `threads` (0 automatic, 1 serial, N at most N); the energy, J.
    double Run(int threads);

    Engine::TEngineState& State() { return *S; }
    const Engine::TEngineLink& Link() const { return *L; }
    // VAR2 as last published; read on the thread that runs the steps.
    int32_t Nodes() const;

private:
    std::unique_ptr<Engine::TEngineState> S;
    int32_t Time = 0, NodeCount = 0, Hundreds = 0;
    float Energy = 0;
    unsigned char StopFlag = 0;
    std::unique_ptr<Engine::TEngineLink> L;
};

} // namespace Model
