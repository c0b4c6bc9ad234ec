// The study window's figures without its widgets: a point's state in the program's words, the
// counts above the rows (done, running, waiting), and the remaining time estimated from the
// points this run has ended.
//
//     const TStudyCounts c = CountPoints(queue.Study());
//     const auto left = EstimateRemaining(runSeconds, c.Ended() - endedAtStart,
//                                         c.Running + c.Waiting, cpus);
//     header->setText(CountsText(c) + "  " + DurationText(elapsed) + "  " +
//                     (left ? DurationText(*left) : "—"));
#pragma once

#include "project/study/StudyFile.h"

#include <QString>
#include <optional>
#include <string>

namespace Studies {

// "ожидает", "выполняется", "завершен", "остановлен", "прерван", "не выполнен", "отклонен",
// "потерян", "нет каталога".
QString PointStateText(Project::EPointState state);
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
TStudyCounts CountPoints(const Project::TStudy& study);

// "Готово: 3, выполняется: 2, ожидает: 5", and ", не завершено: 1" when points ended without
// finishing: a stopped point is not done, though a resume is what runs it again.
QString CountsText(const TStudyCounts& counts);

// The time still needed for the left points (running and waiting): the mean time of the
// points ended in elapsedSeconds, spread over the points run at once. Nothing before a point has
// ended or when none remain.
std::optional<double> EstimateRemaining(double elapsedSeconds, int endedPoints, int leftPoints,
                                        int pointsAtOnce);

// "1 ч 05 мин", "12 мин 30 с", "45 с".
QString DurationText(double seconds);

} // namespace Studies
