/*
 * Writes and reads a point's progress line: space-separated key=value items for time, end time,
 * cell, Wch and state. Parsing takes items in any order and requires state.
 */
#include "study/PointProgress.h"

#include "study/StudyPoints.h"

#include <charconv>

namespace Study {

namespace {

// The whole text must be an integer: "12x" and an empty text both fail.
bool Whole(std::string_view text, std::int64_t& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

std::string FormatPointProgress(const TPointProgress& p) {
    return "t=" + std::to_string(p.TimeUs) + " t_end=" + RoundTripText(p.EndTimeUs) +
           " cell=" + std::to_string(p.Cell) + " Wch=" + std::to_string(p.WchJ) +
           " state=" + p.State + "\n";
}

std::optional<TPointProgress> ParsePointProgress(std::string_view line) {
    TPointProgress p;
    // Only a state= item can make State non-empty, so a line without one is refused below.
    p.State.clear();
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        const std::string_view pair = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        const std::size_t eq = pair.find('=');
        // An item without '=', such as the empty one two spaces leave, is skipped. Unknown keys
        // are ignored, and a later duplicate key overwrites an earlier one.
        if (eq == std::string_view::npos) continue;
        const std::string_view key = pair.substr(0, eq), value = pair.substr(eq + 1);
        bool ok = true;
        if (key == "t")
            ok = Whole(value, p.TimeUs);
        else if (key == "t_end")
            ok = ParseFiniteNumber(value, p.EndTimeUs);
        else if (key == "cell")
            ok = Whole(value, p.Cell);
        else if (key == "Wch")
            ok = Whole(value, p.WchJ);
        else if (key == "state")
            p.State = std::string(value);
        if (!ok) return std::nullopt;
    }
    if (p.State.empty()) return std::nullopt;
    return p;
}

} // namespace Study
