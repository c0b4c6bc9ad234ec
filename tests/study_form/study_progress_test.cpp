// The study window's counts and its estimate of the time left.
#include "study/form/StudyProgress.h"

#include <gtest/gtest.h>

using namespace Study;
using Study::EPointState;

TEST(StudyProgress, OnlyAFinishedPointIsDone) {
    Study::TStudy study;
    for (EPointState s : {EPointState::Waiting, EPointState::Running, EPointState::Running,
                          EPointState::Finished, EPointState::Refused, EPointState::Lost}) {
        Study::TStudyPoint p;
        p.State = s;
        study.Points.push_back(p);
    }
    EXPECT_EQ(CountPoints(study), (TStudyCounts{1, 2, 1, 2}));
    EXPECT_EQ(CountsText(CountPoints(study)),
              QStringLiteral("Готово: 1, выполняется: 2, ожидает: 1, не завершено: 2"));
    EXPECT_EQ(CountsText({3, 0, 0, 0}), QStringLiteral("Готово: 3, выполняется: 0, ожидает: 0"));
}

TEST(StudyProgress, RemainingTimeFollowsThePointsDoneSoFar) {
    struct Case {
        const char* name;
        double elapsed;
        int ended, remaining, atOnce;
        std::optional<double> left;
    };
    const Case cases[] = {
        {"nothing ended yet", 100, 0, 6, 2, std::nullopt},
        {"none left", 100, 6, 0, 2, std::nullopt},
        {"no time yet", 0, 2, 2, 2, std::nullopt},
        {"one at a time", 100, 2, 2, 1, 100},    // 50 s a point, two left
        {"two at once", 100, 2, 4, 2, 200},      // 100 s a pair, two pairs left
        {"uneven last batch", 60, 2, 3, 2, 120}, // 60 s a pair, a pair and one left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> left =
            EstimateRemaining(c.elapsed, c.ended, c.remaining, c.atOnce);
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

// The running points' own estimates first, then the waiting points at the time of a point on
// the first place to come free.
TEST(StudyProgress, RemainingTimeTakesTheRunningPointsOwnEstimates) {
    const std::optional<double> none;
    struct Case {
        const char* name;
        double elapsed;
        int ended;
        std::vector<TRunningLeft> running;
        int waiting, atOnce;
        std::optional<double> left;
    };
    const Case cases[] = {
        {"nothing left", 100, 3, {}, 0, 2, std::nullopt},
        {"one running", 20, 0, {{20, 30}}, 0, 2, 30},
        // A point takes 20 + 30 and 20 + 10 s: 40 s. The waiting ones follow the 10 s and the
        // 30 s one.
        {"two running, two waiting", 20, 0, {{20, 30}, {20, 10}}, 2, 2, 70},
        {"no estimate yet, nothing ended", 20, 0, {{20, none}}, 1, 2, std::nullopt},
        // 20 + 30 s a point: the one without an estimate has 30 s to go, then the waiting one.
        {"one estimate gives the time of a point", 20, 0, {{20, 30}, {20, none}}, 1, 2, 80},
        // Two ended in 100 s two at a time: 100 s a point. The running one without an estimate
        // has 70 s to go; the waiting one takes the free place.
        {"the ended points' time", 100, 2, {{30, none}}, 1, 2, 100},
        {"waiting only", 100, 2, {}, 4, 2, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> left =
            StudyRemaining(c.elapsed, c.ended, c.running, c.waiting, c.atOnce);
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

TEST(StudyProgress, DurationsReadAsHoursMinutesSeconds) {
    EXPECT_EQ(DurationText(45.4), QStringLiteral("45 с"));
    EXPECT_EQ(DurationText(750), QStringLiteral("12 мин 30 с"));
    EXPECT_EQ(DurationText(3900), QStringLiteral("1 ч 05 мин"));
    EXPECT_EQ(PointStateText(EPointState::BrokenOff), QStringLiteral("прерван"));
}

TEST(StudyProgress, ResumeNeedsAPointThatWouldRunNotOnlyRefusedOnes) {
    using S = EPointState;
    struct Case {
        const char* name;
        std::vector<S> states;
        bool resumable;
    };
    const Case cases[] = {
        {"only refused left", {S::Finished, S::Refused, S::Refused}, false},
        {"all finished", {S::Finished, S::Finished}, false},
        {"refused and stopped", {S::Refused, S::Stopped}, true},
        {"a waiting point", {S::Finished, S::Waiting}, true},
        {"lost", {S::Lost, S::Refused}, true},
        {"failed", {S::Failed}, true},
        {"broken off and missing stay", {S::BrokenOff, S::Missing, S::Refused}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Study::TStudy study;
        for (const S s : c.states) {
            Study::TStudyPoint p;
            p.Index = int(study.Points.size());
            p.State = s;
            study.Points.push_back(p);
        }
        EXPECT_EQ(CanResume(study), c.resumable);
    }
    // A waiting point in a cluster's queue runs when its task starts: nothing to send again.
    Study::TStudy queued;
    queued.Points.resize(2);
    queued.Points[0].State = S::Refused;
    queued.Points[1].Index = 1;
    queued.Points[1].JobId = "4711_1";
    EXPECT_FALSE(CanResume(queued));
}
