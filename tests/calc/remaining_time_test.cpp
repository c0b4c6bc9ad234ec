// The remaining-time estimate: when it shows, what it shows, as the progress window feeds it.
#include "model/calc/RemainingTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Model;

namespace {

struct TLook {
    int64_t ElapsedMs;
    double Done;
    std::optional<int64_t> Shown; // after this look
};

struct TCase {
    const char* Name;
    std::vector<TLook> Looks;
};

} // namespace

TEST(RemainingTime, ShowsOnceTwoEstimatesAgree) {
    const std::vector<TCase> cases = {
        // A steady run, 100 s in all: 5 s gives 95 s, 10 s gives 90 s (95 - 5): shown at 10 s,
        // refreshed every 5 s, looks between left alone.
        {"steady",
         {{1000, 0.01, std::nullopt},
          {5000, 0.05, std::nullopt},
          {7000, 0.07, std::nullopt},
          {10000, 0.10, 90000},
          {12000, 0.12, 90000},
          {15000, 0.15, 85000}}},
        // A slow set-up, then the pace: 5 s says 245 s, 10 s says 40 s - no agreement; 15 s
        // says 35 s against 40 - 5: shown.
        {"slow start",
         {{5000, 0.02, std::nullopt}, {10000, 0.20, std::nullopt}, {15000, 0.30, 35000}}},
        // Within 20 %: 100 s aged to 95 s against 80 s (15.8 %) agree; against 70 s do not.
        {"just within", {{5000, 5000.0 / 105000, std::nullopt}, {10000, 10000.0 / 90000, 80000}}},
        {"just outside",
         {{5000, 5000.0 / 105000, std::nullopt}, {10000, 10000.0 / 80000, std::nullopt}}},
        // Not before 10 s, however steady: the looks at 5 s and 6 s make one estimate.
        {"not before 10 s",
         {{5000, 0.5, std::nullopt}, {6000, 0.6, std::nullopt}, {10000, 0.999, std::nullopt}}},
        // No model time yet: nothing, and it starts again from the next estimate.
        {"no model time",
         {{5000, 0, std::nullopt}, {10000, 0.1, std::nullopt}, {15000, 0.15, 85000}}},
        // Done: nothing remains.
        {"at the end", {{5000, 0.5, std::nullopt}, {10000, 1.0, 0}}},
    };
    for (const TCase& c : cases) {
        TRemainingTime remaining;
        for (const TLook& look : c.Looks) {
            remaining.Sample(look.ElapsedMs, look.Done);
            EXPECT_EQ(remaining.Shown(), look.Shown) << c.Name << " at " << look.ElapsedMs;
        }
    }
}

TEST(RemainingTime, TextToTheWholeSecond) {
    EXPECT_EQ(RemainingText(40000), "Осталось: около 00:00:40");
    EXPECT_EQ(RemainingText(39600), "Осталось: около 00:00:40");
    EXPECT_EQ(RemainingText(3723000), "Осталось: около 01:02:03");
    EXPECT_EQ(RemainingText(90000000), "Осталось: около 25:00:00");
    EXPECT_EQ(RemainingText(-5), "Осталось: около 00:00:00");
}
