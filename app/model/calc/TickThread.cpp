#include "TickThread.h"

#include "BurstModel.h"

void TickThread(TBurstModel& model, const std::function<void()>& onTick) {
    if (model.StartedEvent.Wait(5000)) {
        while (model.Running.load() != 0) {
            onTick();
            // A second between ticks; the end of the run cuts the wait short so that the last
            // tick shows the closed files at once.
            model.RunEndedEvent.Wait(1000);
        }
    }
    onTick();
}
