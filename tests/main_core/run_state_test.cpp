// Where the count command's run stands, without a window: which end belongs to the last start,
// when the stop line is due, and when the run counts as running for the count command.
#include "main/core/RunState.h"

#include <gtest/gtest.h>

using namespace Main;

namespace {

Model::TRunEnd EndOf(std::uint64_t runNumber) {
    Model::TRunEnd end;
    end.RunNumber = runNumber;
    end.InitResult = 1;
    return end;
}

} // namespace

TEST(RunState, StartStopLineEnd) {
    TRunState run;
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_FALSE(run.StopDue());
    EXPECT_FALSE(run.Active(false));
    // Threads of a run that ended may still be finishing: the count command waits for them.
    EXPECT_TRUE(run.Active(true));

    run.Started(1);
    EXPECT_EQ(run.Phase(), TRunPhase::Running);
    EXPECT_TRUE(run.StopDue());
    // Still starting: the engine is not running yet, the run is.
    EXPECT_TRUE(run.Active(false));

    // The progress window's last values came: over for the user before the end is reported.
    run.StopWritten();
    EXPECT_EQ(run.Phase(), TRunPhase::Ending);
    EXPECT_FALSE(run.StopDue());
    EXPECT_FALSE(run.Active(false));

    Model::TRunEnd end = EndOf(1);
    end.Stopped = true;
    EXPECT_TRUE(run.Ended(end));
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_TRUE(run.LastEnd().Stopped);
    EXPECT_EQ(run.LastEnd().RunNumber, 1u);
}

TEST(RunState, AnEarlierStartsLateEndIsNotTheRunsEnd) {
    TRunState run;
    run.Started(1);
    run.StopWritten();
    run.Started(2);
    EXPECT_FALSE(run.Ended(EndOf(1)));
    EXPECT_EQ(run.Phase(), TRunPhase::Running);
    EXPECT_EQ(run.LastEnd().RunNumber, 0u);
    EXPECT_TRUE(run.Ended(EndOf(2)));
    EXPECT_EQ(run.LastEnd().RunNumber, 2u);
}

TEST(RunState, AnEndWithoutTheStopLineLeavesItDue) {
    // A progress window closed during the run never reports the stop: the end writes it.
    TRunState run;
    run.Started(3);
    EXPECT_TRUE(run.Ended(EndOf(3)));
    EXPECT_EQ(run.Phase(), TRunPhase::Idle);
    EXPECT_TRUE(run.StopDue());
    EXPECT_FALSE(run.Active(false));
    run.StopWritten();
    EXPECT_FALSE(run.StopDue());
}
