#include "model/calc/RemainingTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Model {

namespace {

constexpr std::size_t MinMarks = 4;    // model times to measure the cost and the front over
constexpr double RecentShare = 0.25;   // of the elapsed time, which they are measured over
constexpr std::size_t MaxMarks = 4096; // a long run keeps every other old mark beyond

// Elapsed ms per cell and microsecond over marks [from, to]; 0 when they span no cells.
template <class TMarks> double CellCost(const TMarks& marks, std::size_t from, std::size_t to) {
    double cellUs = 0; // cells x us, by the trapezoid rule
    for (std::size_t i = from; i < to; ++i)
        cellUs +=
            (marks[i].Cells + marks[i + 1].Cells) / 2 * (marks[i + 1].TimeUs - marks[i].TimeUs);
    return cellUs > 0 ? (marks[to].Ms - marks[from].Ms) / cellUs : 0;
}

} // namespace

TRemainingTime::TRemainingTime(double endTimeUs) : EndUs(endTimeUs) {}

bool TRemainingTime::Sample(int64_t elapsedMs, double timeUs, int64_t cells) {
    const std::optional<int64_t> before = Shown_;
    if (std::isfinite(timeUs) && (Marks.empty() || timeUs > Marks.back().TimeUs)) {
        Marks.push_back({static_cast<double>(elapsedMs), timeUs, static_cast<double>(cells)});
        if (Marks.size() > MaxMarks) {
            std::vector<TMark> kept;
            for (std::size_t i = 0; i < Marks.size(); ++i)
                if (i % 2 == 0 || i + 1 == Marks.size()) kept.push_back(Marks[i]);
            Marks = std::move(kept);
        }
    }
    const std::optional<double> ms = Estimate(static_cast<double>(elapsedMs));
    Shown_.reset();
    if (ms) Shown_ = static_cast<int64_t>(std::llround(*ms));
    return before != Shown_;
}

std::optional<double> TRemainingTime::Estimate(double elapsedMs) const {
    if (!(EndUs > 0) || Marks.size() < MinMarks || elapsedMs < EarliestMs) return std::nullopt;
    const TMark& last = Marks.back();
    if (last.TimeUs < EarliestFraction * EndUs) return std::nullopt;
    if (last.TimeUs >= EndUs) return 0.0;

    // The recent quarter of the elapsed time, or the last marks when they are fewer there: the
    // cost of a cell grows while the channel widens, and the machine's other work comes and goes.
    std::size_t from = Marks.size() - MinMarks;
    while (from > 0 && Marks[from - 1].Ms >= elapsedMs * (1 - RecentShare))
        --from;
    const double cost = CellCost(Marks, from, Marks.size() - 1); // ms per cell and us
    if (!(cost > 0)) return std::nullopt;
    // The front's growth, cells per us.
    const double front =
        std::max(0.0, (last.Cells - Marks[from].Cells) / (last.TimeUs - Marks[from].TimeUs));

    // The cost over the model time left, L, of the cells as they grow: cost x (cells + front x).
    const double left = EndUs - last.TimeUs;
    const double total = cost * (last.Cells * left + front * left * left / 2);
    return std::max(0.0, total - (elapsedMs - last.Ms));
}

std::string RemainingText(int64_t ms) {
    const int64_t s = std::max<int64_t>(0, (ms + 500) / 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return std::string("Осталось: около ") + buf;
}

} // namespace Model
