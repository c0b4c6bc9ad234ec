// The library's interface: three functions, four variables and the optional fault report,
// nothing else visible. The run state lives here, in static storage, zero when the library is
// loaded.
#include "engine/EngineSetup.h"
#include "engine/EngineState.h"
#include "engine/TimeLoop.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#define KELVARO_VISIBLE __attribute__((visibility("default")))
#define KELVARO_EXPORT extern "C" KELVARO_VISIBLE

// The progress variables: time of the previous step (whole microseconds), delivered energy (J),
// active node count, hundreds of steps.
extern "C" {
KELVARO_VISIBLE std::int32_t VAR = 0;
KELVARO_VISIBLE float VAR1 = 0;
KELVARO_VISIBLE std::int32_t VAR2 = 0;
KELVARO_VISIBLE std::int32_t VAR3 = 0;
}

namespace {

unsigned char StopFlag = 0;
Engine::TEngineState State;

const Engine::TEngineLink Link{&VAR, &VAR1, &VAR2, &VAR3, &StopFlag};

} // namespace

KELVARO_EXPORT std::int32_t BURST_mp_INITFUNC(const double* gen, const double* mat,
                                              const double* trmat, const double* wire,
                                              const double* time, const double* grid,
                                              const double* other, const char* outdir) {
    const Engine::EEngineSetup result =
        Engine::SetupEngine(State, gen, mat, trmat, wire, time, grid, other, outdir, Link);
    return result == Engine::EEngineSetup::Ok ? 1 : 0;
}

KELVARO_EXPORT double BURST_mp_BURSTCOUNT() {
    return Engine::RunEngine(State, Link);
}

KELVARO_EXPORT void BURST_mp_STOPCOUNT() {
    std::atomic_ref<unsigned char>(StopFlag).store(1, std::memory_order_relaxed);
}

// Why the last run broke off before its final time, asked after BURST_mp_BURSTCOUNT returns:
// 0 it did not (it reached the final time or was stopped), 1 a result file could not be
// created, written or closed (text: the file's path, ": " and the system's reason), 2 the
// solution stopped being finite (text: the model time reached, us). The text is copied into
// `text` (NUL-terminated, cut to `capacity`). Callers that do not know this function simply
// never ask.
KELVARO_EXPORT std::int32_t BURST_mp_RUNFAULT(char* text, std::int32_t capacity) {
    if (text != nullptr && capacity > 0) {
        std::size_t n = std::strlen(State.FaultText);
        if (n >= static_cast<std::size_t>(capacity)) n = static_cast<std::size_t>(capacity) - 1;
        std::memcpy(text, State.FaultText, n);
        text[n] = '\0';
    }
    return State.Fault;
}
