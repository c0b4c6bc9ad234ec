// The fake engine's controls and observations, for tests that run the model on it.
#pragma once

#include "model/calc/Dll.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// The fake engine held open by the test, so its controls survive the model's loads.
class TFakeEngine {
public:
    explicit TFakeEngine(const char* name = "fake_engine") : Lib(name) {
        for (const char* control :
             {"FAKE_INIT_CALLS", "FAKE_RUN_CALLS", "FAKE_STOP_CALLS", "FAKE_STEPS_DONE",
              "FAKE_HOLDING", "FAKE_HOLD_IN_INIT", "FAKE_RELEASE"})
            Set(control, 0);
        Set("FAKE_STEPS", 1000);
        Set("FAKE_HOLD_AT_STEP", -1);
        Set("FAKE_INIT_RESULT", 1);
        Set("FAKE_THROW_AT_STEP", -1);
    }
    int32_t Get(const char* name) const {
        return std::atomic_ref<int32_t>(*static_cast<int32_t*>(Lib.GetVar(name))).load();
    }
    void Set(const char* name, int32_t value) const {
        std::atomic_ref<int32_t>(*static_cast<int32_t*>(Lib.GetVar(name))).store(value);
    }
    // Waits (bounded) until the named observation reaches at least value.
    bool WaitUntil(const char* name, int32_t value) const {
        for (int i = 0; i < 30000; ++i) {
            if (Get(name) >= value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    const double* FirstFields() const {
        return static_cast<const double*>(Lib.GetVar("FAKE_FIRST_FIELDS"));
    }
    const char* Dir() const { return static_cast<const char*>(Lib.GetVar("FAKE_DIR")); }

private:
    Model::Dll::TDll Lib;
};
