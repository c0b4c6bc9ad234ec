// The remaining wall-clock time of a run, estimated from how far its model time has got. The
// progress window looks at the run now and then and shows the estimate once it has settled:
// every 5 s an estimate is made (elapsed time x what is left / what is done); it is shown once
// two estimates 5 s apart agree within 20 % (the earlier one less the 5 s that passed), at the
// earliest after 10 s, and from then on refreshed every 5 s. The first seconds of a run (the
// engine's set-up, the wave's first cells) say little about its pace.
//
//     TRemainingTime remaining;                        // a new run
//     if (remaining.Sample(elapsedMs, timeUs / endTimeUs))   // any rate; acts every 5 s
//         if (remaining.Shown()) label = RemainingText(*remaining.Shown());
//
// No clock of its own: the caller gives the times, so tests feed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Model {

class TRemainingTime {
public:
    static constexpr int64_t PeriodMs = 5000;    // between two estimates
    static constexpr int64_t EarliestMs = 10000; // no estimate is shown before
    static constexpr double AgreeFraction = 0.2; // two estimates agree within

    // One look at the run at elapsedMs after its start, with fractionDone of its model time
    // computed (0..1). True when the estimate shown changed (made, refreshed or dropped).
    bool Sample(int64_t elapsedMs, double fractionDone);
    // The remaining time shown, ms; nothing until the estimates have settled.
    const std::optional<int64_t>& Shown() const { return Shown_; }

private:
    int64_t NextAtMs = PeriodMs;
    std::optional<int64_t> LastEstimateMs; // the estimate made at LastAtMs
    int64_t LastAtMs = 0;
    std::optional<int64_t> Shown_;
};

// "Осталось: около hh:mm:ss", to the whole second (the hours are not wrapped).
std::string RemainingText(int64_t ms);

} // namespace Model
