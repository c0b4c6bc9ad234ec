#include "main/core/RunState.h"

namespace Main {

void TRunState::Started(std::uint64_t runNumber) {
    RunNumber = runNumber;
    EndAwaited = true;
    StopLogged = false;
}

bool TRunState::Ended(const Model::TRunEnd& end) {
    if (end.RunNumber != RunNumber) return false;
    EndAwaited = false;
    LastEnd_ = end;
    return true;
}

TRunPhase TRunState::Phase() const {
    if (!EndAwaited) return TRunPhase::Idle;
    return StopLogged ? TRunPhase::Ending : TRunPhase::Running;
}

} // namespace Main
