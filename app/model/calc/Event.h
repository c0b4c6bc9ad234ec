// A manual-reset event: once Set it stays signalled, releasing every waiter, until Reset.
// Safe to use from any number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Model {

class TEvent {
public:
    TEvent() = default; // non-signalled
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is signalled or timeoutMs have passed; true when signalled.
    // A negative time-out waits without limit.
    bool Wait(int32_t timeoutMs);
    bool IsSet() const;

private:
    mutable std::mutex Mutex;
    std::condition_variable Changed;
    bool Signalled = false;
};

} // namespace Model
