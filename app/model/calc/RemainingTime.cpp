#include "model/calc/RemainingTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Model {

bool TRemainingTime::Sample(int64_t elapsedMs, double fractionDone) {
    if (elapsedMs < NextAtMs) return false;
    NextAtMs = elapsedMs + PeriodMs;
    const std::optional<int64_t> before = Shown_;
    if (!(fractionDone > 0) || !std::isfinite(fractionDone)) {
        // No model time yet (or none that can be trusted): nothing to go by.
        LastEstimateMs.reset();
        Shown_.reset();
        return before != Shown_;
    }
    const double done = std::min(fractionDone, 1.0);
    const auto estimate = static_cast<int64_t>(std::llround(elapsedMs * (1 - done) / done));
    if (Shown_) {
        Shown_ = estimate;
    } else if (LastEstimateMs && elapsedMs >= EarliestMs) {
        const double aged = static_cast<double>(*LastEstimateMs - (elapsedMs - LastAtMs));
        const double larger = std::max({aged, static_cast<double>(estimate), 1.0});
        if (std::abs(aged - static_cast<double>(estimate)) <= AgreeFraction * larger)
            Shown_ = estimate;
    }
    LastEstimateMs = estimate;
    LastAtMs = elapsedMs;
    return before != Shown_;
}

std::string RemainingText(int64_t ms) {
    const int64_t s = std::max<int64_t>(0, (ms + 500) / 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return std::string("Осталось: около ") + buf;
}

} // namespace Model
