// A progress sink that records the poller's messages and lets a test wait for them.
#pragma once

#include "model/calc/Progress.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

using namespace Model;

class TRecordingSink : public TProgressSink {
public:
    void Post(TProgressMsg msg) override {
        std::lock_guard lock(Mutex);
        Messages.push_back(std::move(msg));
        Changed.notify_all();
    }
    void PostCalcStop() override {
        std::lock_guard lock(Mutex);
        ++Stops;
        Changed.notify_all();
    }
    // Waits until pred(messages) holds; false if it still does not after a generous bound.
    bool WaitFor(const std::function<bool(const std::vector<TProgressMsg>&)>& pred) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, std::chrono::seconds(30), [&] { return pred(Messages); });
    }
    std::vector<TProgressMsg> Taken() {
        std::lock_guard lock(Mutex);
        return Messages;
    }
    void Clear() {
        std::lock_guard lock(Mutex);
        Messages.clear();
        Stops = 0;
    }
    int StopCount() {
        std::lock_guard lock(Mutex);
        return Stops;
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TProgressMsg> Messages;
    int Stops = 0;
};

// The last message with this id, or null.
inline const TProgressMsg* LastOf(const std::vector<TProgressMsg>& msgs, int32_t id) {
    for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
        if (it->Msg == id) return &*it;
    return nullptr;
}
