// An engine library loaded with dlopen and bound by its exported names, as the program does.
#pragma once

#include "model/ModelParams.h"

#include <cstdint>
#include <string>

using namespace Model;

namespace EngineTest {

// Owns one dlopen handle; copying is deleted so the library is closed exactly once.
class TLoadedEngine {
public:
    // Loads build/bin/<name>.so; Loaded() says whether that worked, Error() why not.
    explicit TLoadedEngine(const std::string& name);
    ~TLoadedEngine();
    TLoadedEngine(const TLoadedEngine&) = delete;
    TLoadedEngine& operator=(const TLoadedEngine&) = delete;

    bool Loaded() const { return Init != nullptr; }
    const std::string& Error() const { return LoadError; }
    static std::string PathOf(const std::string& name);

    // These calls go through the bound pointers without checks, so make them only when Loaded() is
    // true.
    int Setup(const TModelParams& p, const std::string& dir) const;
    // Returns the engine's result value, which the tests read as the channel energy.
    double Run() const { return Count(); }
    void Stop() const { StopCount(); }
    void SetThreads(std::int32_t threads) const { SetThreadsFn(threads); }
    std::int64_t WorkerCpu() const { return WorkerCpuFn(); }

    std::int32_t Var() const;
    float Var1() const;
    std::int32_t Var2() const;
    std::int32_t Var3() const;

private:
    void* Handle = nullptr;
    std::string LoadError;
    // Takes seven parameter addresses and the result directory, in the order Setup passes them.
    std::int32_t (*Init)(const double*, const double*, const double*, const double*, const double*,
                         const double*, const double*, const char*) = nullptr;
    double (*Count)() = nullptr;
    void (*StopCount)() = nullptr;
    void (*SetThreadsFn)(std::int32_t) = nullptr;
    std::int64_t (*WorkerCpuFn)() = nullptr;
    // These point into the loaded library's own variables and are valid only while Handle stays
    // open.
    std::int32_t* VarPtr = nullptr;
    float* Var1Ptr = nullptr;
    std::int32_t* Var2Ptr = nullptr;
    std::int32_t* Var3Ptr = nullptr;
};

} // namespace EngineTest
