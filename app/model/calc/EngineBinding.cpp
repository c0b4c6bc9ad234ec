/*
 * Binds the engine on the application side in two ways: TEngineBinding gets a loaded library's
 * functions and variables through TDll lookups, and TInProcessEngine runs the linked engine core
 * with a link pointing at its own members.
 */
#include "model/calc/EngineBinding.h"

#include "engine/EngineRun.h"
#include "engine/EngineSetup.h"
#include "engine/EngineState.h"

#include <algorithm>
#include <cstring>

namespace Model {

TDirArg MakeDirArg(const std::string& outDir) {
    TDirArg arg{};
    // Cutting the copy at MaxOutDirLength keeps room for the padding and at least one trailing
    // byte, zeroed by arg{}, as the NUL.
    const std::size_t n = std::min(outDir.size(), static_cast<std::size_t>(MaxOutDirLength));
    std::memcpy(arg.data(), outDir.data(), n);
    std::memset(arg.data() + n, ' ', OutDirPadding);
    return arg;
}

namespace {

template <class F> F* Func(const Dll::TDll& lib, const char* name) {
    return reinterpret_cast<F*>(lib.GetFunc(name));
}

template <class F> F* Optional(const Dll::TDll& lib, const char* name) {
    return reinterpret_cast<F*>(lib.FindSymbol(name));
}

template <class T> T* Var(const Dll::TDll& lib, const char* name) {
    return static_cast<T*>(lib.GetVar(name));
}

} // namespace

TEngineBinding::TEngineBinding(const Dll::TDll& lib) {
    RunFunc = Func<TEngineRunFunc>(lib, ENGINE_RUN_NAME);
    StopFunc = Func<TEngineStopFunc>(lib, ENGINE_STOP_NAME);
    InitFunc = Func<TEngineInitFunc>(lib, ENGINE_INIT_NAME);
    Bound.Time = Var<int32_t>(lib, ENGINE_TIME_VAR_NAME);
    Bound.Nodes = Var<int32_t>(lib, ENGINE_NODES_VAR_NAME);
    Bound.Hundreds = Var<int32_t>(lib, ENGINE_HUNDREDS_VAR_NAME);
    Bound.Energy = Var<float>(lib, ENGINE_ENERGY_VAR_NAME);
    // The optional lookups come after the required ones, so they run only once every required
    // symbol was found; each missing one stays null.
    RunFaultFunc = Optional<TEngineRunFaultFunc>(lib, ENGINE_RUNFAULT_NAME);
    SetThreadsFunc = Optional<TEngineSetThreadsFunc>(lib, ENGINE_SETTHREADS_NAME);
    WorkerCpuFunc = Optional<TEngineWorkerCpuFunc>(lib, ENGINE_WORKERCPU_NAME);
}

int32_t TEngineBinding::Init(const TModelParams& p, const TDirArg& dir) const {
    return CallWithGroups(p, InitFunc, dir.data());
}

// Looks the stop function up again in the library, so a thread that has only the library and no
// binding can still stop the run.
void TEngineBinding::StopIn(const Dll::TDll& lib) {
    Func<TEngineStopFunc>(lib, ENGINE_STOP_NAME)();
}

TInProcessEngine::TInProcessEngine()
    : S(std::make_unique<Engine::TEngineState>()),
      L(std::make_unique<Engine::TEngineLink>(
          Engine::TEngineLink{&Time, &Energy, &NodeCount, &Hundreds, &StopFlag})) {}

TInProcessEngine::~TInProcessEngine() = default;

Engine::EEngineSetup TInProcessEngine::Setup(const TModelParams& p, const std::string& dir) {
    return CallWithGroups(
        p, [this](auto... args) { return Engine::SetupEngine(*S, args...); }, dir.c_str(), *L);
}

double TInProcessEngine::Run(int threads) {
    return Engine::RunEngine(*S, *L, threads);
}

int32_t TInProcessEngine::Nodes() const {
    return NodeCount;
}

} // namespace Model
