/*
 * Loads one engine build as a shared library and binds its exported functions and progress
 * variables by symbol name. The constructor opens the library and resolves every symbol. It sets
 * the init pointer only when all of them resolved, so Loaded() covers the whole binding. Setup,
 * Run and the other calls then go straight through the bound pointers. The Var readers poll the
 * library's variables with relaxed atomic loads, so they can be read while the engine is running.
 */
#include "tests/engine/LoadedEngine.h"

#include <dlfcn.h>

#include <atomic>

namespace EngineTest {

std::string TLoadedEngine::PathOf(const std::string& name) {
    return std::string(KELVARO_BIN_DIR) + "/" + name + ".so";
}

TLoadedEngine::TLoadedEngine(const std::string& name) {
    // RTLD_NOW makes a missing dependency fail here rather than at the first call. RTLD_LOCAL
    // keeps this build's symbols private, so two builds exporting the same names can be loaded at
    // once.
    Handle = dlopen(PathOf(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr) {
        LoadError = dlerror();
        return;
    }
    // Records every unresolved name instead of stopping at the first, so Error() lists them all.
    const auto bind = [&](const char* symbol) {
        void* p = dlsym(Handle, symbol);
        if (p == nullptr) LoadError += std::string("missing ") + symbol + "; ";
        return p;
    };
    auto init = reinterpret_cast<decltype(Init)>(bind("BURST_mp_INITFUNC"));
    Count = reinterpret_cast<decltype(Count)>(bind("BURST_mp_BURSTCOUNT"));
    StopCount = reinterpret_cast<decltype(StopCount)>(bind("BURST_mp_STOPCOUNT"));
    SetThreadsFn = reinterpret_cast<decltype(SetThreadsFn)>(bind("BURST_mp_SETTHREADS"));
    WorkerCpuFn = reinterpret_cast<decltype(WorkerCpuFn)>(bind("BURST_mp_WORKERCPU"));
    VarPtr = static_cast<std::int32_t*>(bind("VAR"));
    Var1Ptr = static_cast<float*>(bind("VAR1"));
    Var2Ptr = static_cast<std::int32_t*>(bind("VAR2"));
    Var3Ptr = static_cast<std::int32_t*>(bind("VAR3"));
    // The other pointers may be partly bound after a failure; Loaded() stays false.
    if (LoadError.empty()) Init = init;
}

TLoadedEngine::~TLoadedEngine() {
    // Skipped when dlopen failed.
    if (Handle != nullptr) dlclose(Handle);
}

int TLoadedEngine::Setup(const TModelParams& p, const std::string& dir) const {
    return Init(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress, dir.c_str());
}

std::int32_t TLoadedEngine::Var() const {
    return std::atomic_ref<std::int32_t>(*VarPtr).load(std::memory_order_relaxed);
}
float TLoadedEngine::Var1() const {
    return std::atomic_ref<float>(*Var1Ptr).load(std::memory_order_relaxed);
}
std::int32_t TLoadedEngine::Var2() const {
    return std::atomic_ref<std::int32_t>(*Var2Ptr).load(std::memory_order_relaxed);
}
std::int32_t TLoadedEngine::Var3() const {
    return std::atomic_ref<std::int32_t>(*Var3Ptr).load(std::memory_order_relaxed);
}

} // namespace EngineTest
