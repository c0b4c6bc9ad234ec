// The library's interface: three functions, four variables, the optional fault report and the
// optional thread choice and worker CPU time, nothing else visible. The run state lives here, in
// static storage, zero when the library is loaded.
#include "engine/EngineInterface.h"
#include "engine/EngineRun.h"
#include "engine/EngineSetup.h"
#include "engine/EngineState.h"
#include "engine/StepPipeline.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// The directory argument lands in the state's path buffers.
static_assert(Engine::PathBufferSize == ENGINE_DIR_ARG_SIZE);

// The progress variables (EngineInterface.h).
std::int32_t VAR = 0;
float VAR1 = 0;
std::int32_t VAR2 = 0;
std::int32_t VAR3 = 0;

namespace {

unsigned char StopFlag = 0;
Engine::TEngineState State;
// Threads of the next runs: 0 automatic (the value of a freshly loaded library).
std::int32_t Threads = 0;

const Engine::TEngineLink Link{&VAR, &VAR1, &VAR2, &VAR3, &StopFlag};

} // namespace

std::int32_t BURST_mp_INITFUNC(const double* gen, const double* mat, const double* trmat,
                               const double* wire, const double* time, const double* grid,
                               const double* other, const char* outdir) {
    const Engine::EEngineSetup result =
        Engine::SetupEngine(State, gen, mat, trmat, wire, time, grid, other, outdir, Link);
    return result == Engine::EEngineSetup::Ok ? 1 : 0;
}

double BURST_mp_BURSTCOUNT() {
    return Engine::RunEngine(
        State, Link, std::atomic_ref<std::int32_t>(Threads).load(std::memory_order_relaxed));
}

void BURST_mp_STOPCOUNT() {
    std::atomic_ref<unsigned char>(StopFlag).store(1, std::memory_order_relaxed);
}

// Why the last run broke off before its final time, asked after BURST_mp_BURSTCOUNT returns:
// 0 it did not (it reached the final time or was stopped), 1 a result file could not be
// created, written or closed (text: the file's path, ": " and the system's reason), 2 the
// solution stopped being finite (text: the model time reached, us). The text is copied into
// `text` (NUL-terminated, cut to `capacity`). Callers that do not know this function simply
// never ask.
std::int32_t BURST_mp_RUNFAULT(char* text, std::int32_t capacity) {
    if (text != nullptr && capacity > 0) {
        std::size_t n = std::strlen(State.FaultText);
        if (n >= static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity) - 1;
        std::memcpy(text, State.FaultText, n);
        text[n] = '\0';
    }
    return State.Fault;
}

// How many threads the following runs use; the result files do not depend on it.
//   0 (the default of a freshly loaded library): automatic. As many threads as the processor
//     has and the wave front's chain of material nodes can feed, only where they are measured
//     to be faster than one thread; one thread on a busy machine, more again when it pays.
//   1: one thread, the serial loop.
//   N > 1: N threads (at most 16) wherever the steps can be pipelined, one thread elsewhere.
//   Negative values count as 0.
// Call it before BURST_mp_INITFUNC; it stays in force for every later run (BURST_mp_INITFUNC
// does not reset it) until called again. The worker threads are created by BURST_mp_BURSTCOUNT
// on the calling thread, so they inherit its scheduling priority (on Linux each thread has its
// own nice value and a new thread copies its creator's), and they have ended when it returns.
void BURST_mp_SETTHREADS(std::int32_t threads) {
    std::atomic_ref<std::int32_t>(Threads).store(threads < 0 ? 0 : threads,
                                                 std::memory_order_relaxed);
}

// CPU time of the worker threads, in units of 100 ns, summed over every run since the library
// was loaded: the CPU time of the calling thread (getrusage(RUSAGE_THREAD)) does not include it.
// A worker's time is added when it ends, so after BURST_mp_BURSTCOUNT has returned the value
// includes that run; the caller takes the difference across a run.
std::int64_t BURST_mp_WORKERCPU() {
    return Engine::WorkerCpuTime();
}
