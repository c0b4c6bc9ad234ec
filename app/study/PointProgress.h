// The progress line a point's run writes for its owner on the descriptor --progress-fd names:
// one line of blank-separated key=value pairs, at most every 0.5 s while the run goes, and a last
// one with the end state.
//
//     t=12 t_end=30.5 cell=184 Wch=4512 state=running
//
//     t      model time reached, us (whole microseconds, as the engine counts them)
//     t_end  the model's end time, us
//     cell   the channel front's cell
//     Wch    energy delivered to the channel so far, J (whole joules)
//     state  running, finished, stopped, broken-off, failed or refused
//
//     const std::string line = FormatPointProgress(p);        // the run, with its '\n'
//     if (auto p = ParsePointProgress(line)) show(*p);        // the owner; unknown keys skipped
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Study {

inline constexpr int PointProgressPeriodMs = 500;

struct TPointProgress {
    std::int64_t TimeUs = 0;
    double EndTimeUs = 0;
    std::int64_t Cell = 0;
    std::int64_t WchJ = 0;
    std::string State = "running"; // one word: no blanks
    bool operator==(const TPointProgress&) const = default;
};

std::string FormatPointProgress(const TPointProgress& progress);
// One line without its line break; nothing when a known key holds no number or state is
// missing. Keys it does not know are skipped, so later runners may add some.
std::optional<TPointProgress> ParsePointProgress(std::string_view line);

} // namespace Study
