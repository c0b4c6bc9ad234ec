// The study window's figures without its widgets: a point's state in the program's words, the
// counts above the rows (done, running, waiting), and the remaining time: each running point's
// own estimate (the progress window's, model/calc/RemainingTime.h, fed from its progress pipe),
// then the waiting points at the pace of the points seen so far.
//
//     const TStudyCounts c = CountPoints(queue.Study());
//     std::vector<TRunningLeft> running = {{pointSeconds, clock.Shown() / 1000.0}, ...};
//     const auto left = StudyRemaining(runSeconds, c.Ended() - endedAtStart, running,
//                                      c.Waiting, cpus);
//     header->setText(CountsText(c) + "  " + DurationText(elapsed) + "  " +
//                     (left ? DurationText(*left) : "—"));
#pragma once

#include "study/StudyFile.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace Study {

// "ожидает", "выполняется", "завершен", "остановлен", "прерван", "не выполнен", "отклонен",
// "потерян", "нет каталога".
QString PointStateText(Study::EPointState state);
// A point's reason as the program shows it: the runner's words as the study file keeps them, but
// "отменен до начала" for a cluster task cancelled before it started.
QString PointReasonText(const std::string& reason);

struct TStudyCounts {
    int Done = 0; // points finished
    int Running = 0;
    int Waiting = 0;
    int Unfinished = 0; // points that ended without finishing: stopped, refused, lost, ...
    int Ended() const { return Done + Unfinished; }
    bool operator==(const TStudyCounts&) const = default;
};
TStudyCounts CountPoints(const Study::TStudy& study);

// Whether a resume has a point to run: one waiting (not in a cluster's queue, where it runs when
// its task starts), stopped, lost or failed. Refused points are checked again on a resume, but
// the same base refuses them again: they alone leave Продолжить nothing to do.
bool CanResume(const Study::TStudy& study);

// "Готово: 3, выполняется: 2, ожидает: 5", and ", не завершено: 1" when points ended without
// finishing: a stopped point is not done, though a resume is what runs it again.
QString CountsText(const TStudyCounts& counts);

// The time still needed for the left points (running and waiting): the mean time of the
// points ended in elapsedSeconds, spread over the points run at once. Nothing before a point has
// ended or when none remain.
std::optional<double> EstimateRemaining(double elapsedSeconds, int endedPoints, int leftPoints,
                                        int pointsAtOnce);

// A running point: how long it has run and its own estimate of what it still needs, s (nothing
// until its estimate shows).
struct TRunningLeft {
    double ElapsedSeconds = 0;
    std::optional<double> LeftSeconds;
};

// The time still needed for the running and the waiting points, s, run pointsAtOnce at a time:
// each running point takes what its estimate says, each waiting one the time of a point (of
// the points ended in elapsedSeconds, as EstimateRemaining reckons it, or else the mean of the
// running points' elapsed plus remaining times) on the first place to come free. Nothing while a
// time is needed and not known, or when no point remains.
std::optional<double> StudyRemaining(double elapsedSeconds, int endedPoints,
                                     const std::vector<TRunningLeft>& running, int waitingPoints,
                                     int pointsAtOnce);

// "1 ч 05 мин", "12 мин 30 с", "45 с".
QString DurationText(double seconds);

} // namespace Study
