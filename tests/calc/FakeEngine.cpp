// A stand-in for the engine library with the same seven exports and a step loop the tests
// control, so the calculation thread and its watchers are tested apart from the physics.
// The test keeps the library open while it runs, so the controls below keep their values across
// the model's own loads and unloads. Every shared value is accessed atomically, as in the engine.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

#define FAKE_VISIBLE __attribute__((visibility("default")))
#define FAKE_EXPORT extern "C" FAKE_VISIBLE

template <class T> T Load(T& v) {
    return std::atomic_ref<T>(v).load(std::memory_order_acquire);
}
template <class T> void Store(T& v, T x) {
    std::atomic_ref<T>(v).store(x, std::memory_order_release);
}
template <class T> void Add(T& v, T x) {
    std::atomic_ref<T>(v).fetch_add(x);
}

extern "C" {
// The engine's four progress variables.
FAKE_VISIBLE int32_t VAR = 0;
FAKE_VISIBLE float VAR1 = 0;
FAKE_VISIBLE int32_t VAR2 = 0;
#ifndef FAKE_WITHOUT_VAR3
FAKE_VISIBLE int32_t VAR3 = 0;
#endif

// Controls, set by the test.
FAKE_VISIBLE int32_t FAKE_STEPS = 1000;       // steps of a run without a stop
FAKE_VISIBLE int32_t FAKE_HOLD_AT_STEP = -1;  // the run waits after publishing this step...
FAKE_VISIBLE int32_t FAKE_HOLD_IN_INIT = 0;   // ...or the set-up waits before its end...
FAKE_VISIBLE int32_t FAKE_RELEASE = 0;        // ...until this becomes non-zero
FAKE_VISIBLE int32_t FAKE_INIT_RESULT = 1;    // what the set-up returns
FAKE_VISIBLE int32_t FAKE_THROW_AT_STEP = -1; // the run raises an exception at this step
// Observations, read by the test.
FAKE_VISIBLE int32_t FAKE_INIT_CALLS = 0;
FAKE_VISIBLE int32_t FAKE_RUN_CALLS = 0;
FAKE_VISIBLE int32_t FAKE_STOP_CALLS = 0;
FAKE_VISIBLE int32_t FAKE_STEPS_DONE = 0;
FAKE_VISIBLE int32_t FAKE_HOLDING = 0;         // 1 while a hold is in force
FAKE_VISIBLE double FAKE_FIRST_FIELDS[7] = {}; // first field of each group as received
FAKE_VISIBLE char FAKE_DIR[300] = {};          // the directory argument as received
}

namespace {

unsigned char StopFlag = 0;

void HoldUntilReleased() {
    Store(FAKE_HOLDING, 1);
    while (Load(FAKE_RELEASE) == 0 && Load(StopFlag) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    Store(FAKE_HOLDING, 0);
}

} // namespace

FAKE_EXPORT int32_t BURST_mp_INITFUNC(const double* gen, const double* mat, const double* trmat,
                                      const double* wire, const double* time, const double* grid,
                                      const double* other, const char* outdir) {
    Add(FAKE_INIT_CALLS, 1);
    Store(FAKE_STEPS_DONE, 0);
    if (Load(FAKE_HOLD_IN_INIT) != 0) {
        Store(FAKE_HOLDING, 1);
        while (Load(FAKE_RELEASE) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        Store(FAKE_HOLDING, 0);
    }
    // Read at the end of the set-up, so a test can change the caller's values during a hold.
    const double* groups[7] = {gen, mat, trmat, wire, time, grid, other};
    for (int i = 0; i < 7; ++i)
        FAKE_FIRST_FIELDS[i] = groups[i][0];
    std::strncpy(FAKE_DIR, outdir, sizeof FAKE_DIR - 1);
    // As in the engine, the set-up's last act clears a stop request made before it.
    Store(StopFlag, static_cast<unsigned char>(0));
    return Load(FAKE_INIT_RESULT);
}

FAKE_EXPORT double BURST_mp_BURSTCOUNT() {
    Add(FAKE_RUN_CALLS, 1);
    const int32_t steps = Load(FAKE_STEPS);
    float wch = 0;
    for (int32_t step = 1; step <= steps; ++step) {
        // One step: the stop flag is tested after the time advance, before publishing.
        if (Load(StopFlag) != 0) break;
        wch = 0.5f * static_cast<float>(step);
        Store(VAR, (step - 1) / 10); // 0.1 us per step, the previous step's time
        Store(VAR1, wch);
        Store(VAR2, 5 + step);
#ifndef FAKE_WITHOUT_VAR3
        Store(VAR3, step / 101);
#endif
        Store(FAKE_STEPS_DONE, step);
        if (step == Load(FAKE_HOLD_AT_STEP)) HoldUntilReleased();
        if (step == Load(FAKE_THROW_AT_STEP)) throw std::runtime_error("fake engine failure");
    }
    return wch;
}

FAKE_EXPORT void BURST_mp_STOPCOUNT() {
    Store(StopFlag, static_cast<unsigned char>(1));
    Add(FAKE_STOP_CALLS, 1);
}
