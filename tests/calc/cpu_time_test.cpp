/*
 * Checks that CPU-time readings in 100-ns units (10000 per millisecond) are each cut to whole
 * milliseconds before subtracting, and that the six priority indices map to nice values.
 */
#include "model/calc/BurstModel.h"
#include "model/calc/CpuTime.h"

#include <gtest/gtest.h>

using namespace Model;

TEST(CpuTime, EachReadingIsTruncatedToWholeMsBeforeTheSubtraction) {
    struct Case {
        int64_t start, end, ms;
    };
    const Case cases[] = {
        {19999, 20001, 1}, // 2 units apart, yet 2 ms - 1 ms
        {10000, 29999, 1}, // almost 2 ms apart, yet 2 ms - 1 ms
        {0, 9999, 0},      {0, 10000, 1}, {123456789, 123456789, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeMsBetween(c.start, c.end), c.ms) << c.start << " -> " << c.end;

    // User readings 10000 and 59999 give 1 ms and 5 ms, so 4 ms; kernel readings 19999 and 20001
    // give 1 ms and 2 ms, so 1 ms. CPU time is the sum, 5 ms.
    const TCpuTimeMs t = CpuTimeBetween({19999, 10000}, {20001, 59999});
    EXPECT_EQ(t.UserMs, 4);
    EXPECT_EQ(t.CpuMs, 5);
}

TEST(PriorityIndex, SixLevelsMapToNiceValues) {
    const int expected[6] = {-15, -10, -5, 0, 5, 10};
    for (int32_t i = 0; i < 6; ++i) {
        int nice = 99;
        EXPECT_TRUE(NiceOfPriorityIndex(i, nice));
        EXPECT_EQ(nice, expected[i]);
    }
    // An index outside 0..5 returns false and leaves the output untouched.
    for (int32_t i : {-1, 6, 7}) {
        int nice = 99;
        EXPECT_FALSE(NiceOfPriorityIndex(i, nice)) << i;
        EXPECT_EQ(nice, 99);
    }
}
