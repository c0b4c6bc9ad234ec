// The tick thread: lets the owner refresh its view of the running calculation's files.
#pragma once

#include <functional>

namespace Model {

class TRunSignals;

// Waits at most 5 s for the engine to start; while it runs calls onTick once a second; then
// calls onTick once more and ends. Started by TBurstModel::StartTick.
void TickThread(TRunSignals& run, const std::function<void()>& onTick);

} // namespace Model
