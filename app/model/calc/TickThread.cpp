#include "model/calc/TickThread.h"

#include "model/calc/BurstModel.h"

#include <chrono>

namespace Model {

void TickThread(TBurstModel& model, const std::function<void()>& onTick) {
    // Wait at most 5 s for the engine to start, but not for a run that is already over: a
    // short run can end before this thread first looks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    bool started = false;
    while (!started && !model.RunEndedEvent.IsSet() && std::chrono::steady_clock::now() < deadline)
        started = model.StartedEvent.Wait(20);
    if (started) {
        while (model.Running.load() != 0) {
            onTick();
            // A second between ticks; the end of the run cuts the wait short so that the last
            // tick shows the closed files at once.
            model.RunEndedEvent.Wait(1000);
        }
    }
    onTick();
}

} // namespace Model
