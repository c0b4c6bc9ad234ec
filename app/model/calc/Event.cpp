/*
 * The event is a mutex-guarded flag plus a condition variable. Set notifies after it releases the
 * lock. Waits use predicates, so spurious wake-ups are ignored and an event that is already set
 * returns at once.
 */
#include "model/calc/Event.h"

#include <chrono>

namespace Model {

void TEvent::Set() {
    {
        std::lock_guard lock(Mutex);
        Signalled = true;
    }
    Changed.notify_all();
}

void TEvent::Reset() {
    std::lock_guard lock(Mutex);
    Signalled = false;
}

bool TEvent::Wait(int32_t timeoutMs) {
    std::unique_lock lock(Mutex);
    if (timeoutMs < 0) {
        Changed.wait(lock, [this] { return Signalled; });
        return true;
    }
    return Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return Signalled; });
}

bool TEvent::IsSet() const {
    std::lock_guard lock(Mutex);
    return Signalled;
}

} // namespace Model
