// The remaining wall-clock time of a run, estimated from the cost still to come. A step of the
// engine costs in proportion to the cells in use, and these grow with the wave front, so the run
// slows as it goes: a constant pace (elapsed x what is left / what is done) promises far too
// little. The estimate follows the run's own samples instead:
//   - the front: the cells in use grow by about the same count per microsecond of model time, so
//     the cells still to come are extrapolated from the recent growth;
//   - the cost of a cell over a microsecond: measured over the recent quarter of the elapsed
//     time (it grows while the channel widens, and the machine's other work comes and goes);
//   - the remaining time is that cost summed over the model time still to come, less the time
//     spent since the model time last moved (the engine counts it in whole microseconds).
// Nothing is shown before 5 s have passed and 10 % of the model time is done: the first seconds
// (the engine's set-up, the wire stage without a wave) say little about the cost to come.
//
//     TRemainingTime remaining(endTimeUs);                 // a new run
//     if (remaining.Sample(elapsedMs, timeUs, cells))      // any rate; true: the shown one changed
//         label = remaining.Shown() ? RemainingText(*remaining.Shown()) : "";
//
// No clock of its own: the caller gives the times, so tests feed recorded runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Model {

class TRemainingTime {
public:
    static constexpr int64_t EarliestMs = 5000;     // no estimate is shown before
    static constexpr double EarliestFraction = 0.1; // of the model time, nor before that is done

    explicit TRemainingTime(double endTimeUs = 0);

    // One look at the run at elapsedMs after its start: the model time reached (us) and the
    // cells in use. True when the estimate shown changed (made, refreshed or dropped).
    bool Sample(int64_t elapsedMs, double timeUs, int64_t cells);
    // The remaining time shown, ms; nothing until there is enough of the run to go by.
    const std::optional<int64_t>& Shown() const { return Shown_; }
    double EndTimeUs() const { return EndUs; } // the model's end time it was made for

private:
    // The first look at each new model time.
    struct TMark {
        double Ms = 0;     // elapsed, ms
        double TimeUs = 0; // model time, us
        double Cells = 0;  // cells in use
    };
    std::optional<double> Estimate(double elapsedMs) const;

    double EndUs = 0; // the model's end time, us
    std::vector<TMark> Marks;
    std::optional<int64_t> Shown_;
};

// "Осталось: около hh:mm:ss", to the whole second (the hours are not wrapped).
std::string RemainingText(int64_t ms);

} // namespace Model
