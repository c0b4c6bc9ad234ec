#include "model/calc/TickThread.h"

#include "model/calc/RunSignals.h"

#include <chrono>

namespace Model {

void TickThread(TRunSignals& run, const std::function<void()>& onTick) {
    // Wait at most 5 s for the engine to start, but not for a run that is already over: a
    // short run can end before this thread first looks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    bool started = false;
    while (!started && !run.IsOver() && std::chrono::steady_clock::now() < deadline)
        started = run.WaitStarted(20);
    if (started) {
        while (run.IsRunning()) {
            onTick();
            // A second between ticks; the end of the run cuts the wait short so that the last
            // tick shows the closed files at once.
            run.WaitOver(1000);
        }
    }
    onTick();
}

} // namespace Model
