/*
 * Computes the study window's status texts and time estimates from a study's points, with no
 * widgets involved. Point states map to fixed words. The counts put every state other than
 * running, waiting and finished into Unfinished. The remaining-time functions simulate a run that
 * is pointsAtOnce places wide.
 */
#include "study/form/StudyProgress.h"

#include "study/StudySlurm.h"
#include "study/form/ClusterRun.h"

#include <algorithm>
#include <cmath>

namespace Study {

using Study::EPointState;

// A point is worth resuming when PointsToResend lists it and it is not Refused, since the same
// base would refuse it again.
bool CanResume(const Study::TStudy& study) {
    const std::vector<int> sent = PointsToResend(study);
    return std::any_of(sent.begin(), sent.end(), [&](int i) {
        return study.Points[std::size_t(i)].State != EPointState::Refused;
    });
}

QString PointStateText(EPointState state) {
    switch (state) {
    case EPointState::Waiting:
        return QStringLiteral("ожидает");
    case EPointState::Running:
        return QStringLiteral("выполняется");
    case EPointState::Finished:
        return QStringLiteral("завершен");
    case EPointState::Stopped:
        return QStringLiteral("остановлен");
    case EPointState::BrokenOff:
        return QStringLiteral("прерван");
    case EPointState::Failed:
        return QStringLiteral("не выполнен");
    case EPointState::Refused:
        return QStringLiteral("отклонен");
    case EPointState::Lost:
        return QStringLiteral("потерян");
    case EPointState::Missing:
        return QStringLiteral("нет каталога");
    }
    // Reached only for a value that is none of the enumerators, and gives an empty text.
    return {};
}

QString PointReasonText(const std::string& reason) {
    if (reason == Study::CancelledBeforeStart) return QStringLiteral("отменен до начала");
    return QString::fromStdString(reason);
}

TStudyCounts CountPoints(const Study::TStudy& study) {
    TStudyCounts c;
    for (const Study::TStudyPoint& p : study.Points) {
        if (p.State == EPointState::Running)
            ++c.Running;
        else if (p.State == EPointState::Waiting)
            ++c.Waiting;
        else if (p.State == EPointState::Finished)
            ++c.Done;
        else
            ++c.Unfinished;
    }
    return c;
}

QString CountsText(const TStudyCounts& c) {
    QString text = QStringLiteral("Готово: %1, выполняется: %2, ожидает: %3")
                       .arg(c.Done)
                       .arg(c.Running)
                       .arg(c.Waiting);
    if (c.Unfinished > 0) text += QStringLiteral(", не завершено: %1").arg(c.Unfinished);
    return text;
}

std::optional<double> EstimateRemaining(double elapsed, int ended, int left, int atOnce) {
    if (ended < 1 || left < 1 || elapsed <= 0) return std::nullopt;
    // The elapsed time covers points run side by side, so one point's time is elapsed × places in
    // use ÷ ended. For example, 100 s with 4 ended, 6 left and 2 at once gives 100 × 2 ÷ 4 = 50 s
    // per point, ceil(6 ÷ 2) = 3 batches, and 150 s in all.
    const double perPoint = elapsed * std::max(1, std::min(atOnce, ended + left)) / ended;
    const double batches = std::ceil(double(left) / std::max(1, atOnce));
    return perPoint * batches;
}

std::optional<double> StudyRemaining(double elapsed, int ended,
                                     const std::vector<TRunningLeft>& running, int waiting,
                                     int atOnce) {
    const int left = static_cast<int>(running.size()) + waiting;
    if (left < 1) return std::nullopt;
    // With one point left, EstimateRemaining returns exactly one point's time. Before any point
    // has ended, the fallback is the mean total time of the running points that have their own
    // estimate.
    std::optional<double> perPoint = EstimateRemaining(elapsed, ended, 1, atOnce);
    if (!perPoint) {
        double sum = 0;
        int known = 0;
        for (const TRunningLeft& r : running)
            if (r.LeftSeconds) {
                sum += r.ElapsedSeconds + *r.LeftSeconds;
                ++known;
            }
        if (known > 0) perPoint = sum / known;
    }
    // When each place comes free: the running points first, then the waiting ones in turn.
    std::vector<double> freeAt;
    for (const TRunningLeft& r : running) {
        // A running point without its own estimate needs the per-point time; without either, the
        // total cannot be known.
        if (!r.LeftSeconds && !perPoint) return std::nullopt;
        freeAt.push_back(r.LeftSeconds ? *r.LeftSeconds
                                       : std::max(0.0, *perPoint - r.ElapsedSeconds));
    }
    if (waiting > 0 && !perPoint) return std::nullopt;
    // The extra slots up to atOnce are idle places that are free at once, and atOnce ≤ 0 counts as
    // one place. Each waiting point goes to the earliest free place. With 2 at once, one running
    // point with 30 s left and 3 waiting at 50 s, the slots go [30,0] → [30,50] → [80,50] →
    // [80,100], giving 100 s.
    freeAt.resize(std::max<std::size_t>(freeAt.size(), std::size_t(std::max(1, atOnce))), 0.0);
    for (int i = 0; i < waiting; ++i)
        *std::min_element(freeAt.begin(), freeAt.end()) += *perPoint;
    return *std::max_element(freeAt.begin(), freeAt.end());
}

QString DurationText(double seconds) {
    // Negative times show as 0, and the value is rounded to whole seconds. The hour form drops the
    // seconds, so 3930 s gives "1 ч 05 мин".
    const long long s = std::llround(std::max(0.0, seconds));
    if (s >= 3600)
        return QStringLiteral("%1 ч %2 мин").arg(s / 3600).arg((s % 3600) / 60, 2, 10, QChar('0'));
    if (s >= 60) return QStringLiteral("%1 мин %2 с").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
    return QStringLiteral("%1 с").arg(s);
}

} // namespace Study
