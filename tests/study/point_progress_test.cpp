// The progress line a point's run writes for its owner, and how the queue shares the cores.
#include "study/PointProgress.h"
#include "study/StudyQueue.h"

#include <gtest/gtest.h>

using namespace Project;
using namespace Study;

TEST(PointProgress, LinesReadBackAndDamagedOnesAreRefused) {
    const TPointProgress p{12, 30.5, 184, 4512, "broken-off"};
    const std::string line = FormatPointProgress(p);
    EXPECT_EQ(line, "t=12 t_end=30.5 cell=184 Wch=4512 state=broken-off\n");
    EXPECT_EQ(ParsePointProgress(std::string_view(line).substr(0, line.size() - 1)), p);
    // A later runner may add keys; the owner reads on.
    EXPECT_EQ(ParsePointProgress("t=1 t_end=4 cell=2 Wch=3 state=running cpu=7")->TimeUs, 1);
    for (const char* bad : {"", "t=1 t_end=4 cell=2 Wch=3", "t=x state=running",
                            "t=1 t_end=nan state=running", "Wch=1.5 state=running"})
        EXPECT_FALSE(ParsePointProgress(bad)) << bad;
}

TEST(StudyQueue, SpareCoresGoToTheLastPoints) {
    struct {
        int Cpus, Remaining, Threads;
    } const cases[] = {
        {2, 8, 1}, {2, 2, 1}, {2, 1, 2}, {8, 3, 2}, {8, 8, 1}, {4, 1, 4}, {128, 1, 64}, {2, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointThreads(c.Cpus, c.Remaining), c.Threads)
            << c.Cpus << " CPUs, " << c.Remaining << " remaining";
}
