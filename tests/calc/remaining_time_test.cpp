// The remaining-time estimate: when it shows, and how close it comes on real runs replayed.
#include "model/calc/RemainingTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Model;

namespace {

// A progress trace recorded once from a real run (the runner's progress lines with the wall time
// they came at, every other or fourth kept): "end_time_us=E end_ms=M" (the model's end time and
// when the run ended), then "ms t cells" per look.
struct TTrace {
    double EndTimeUs = 0;
    int64_t EndMs = 0;
    struct TLook {
        int64_t Ms;
        double TimeUs;
        int64_t Cells;
    };
    std::vector<TLook> Looks;
};

// The numbers are read with a decimal point whatever the locale the tests run in.
TTrace ReadTrace(const std::string& name) {
    TTrace trace;
    std::ifstream in(std::string(KELVARO_SOURCE_DIR) + "/tests/calc/data/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const bool end = line.rfind("end_time_us=", 0) == 0;
        if (end)
            for (char& c : line)
                if (c == '=' || std::isalpha(static_cast<unsigned char>(c)) || c == '_') c = ' ';
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        TTrace::TLook look{};
        if (end)
            fields >> trace.EndTimeUs >> trace.EndMs;
        else if (fields >> look.Ms >> look.TimeUs >> look.Cells)
            trace.Looks.push_back(look);
    }
    return trace;
}

} // namespace

// Replayed real runs, the default model (30.5 us) and one of 100 us: nothing is shown before
// 5 s and 10 % of the model time, and soon after; from a quarter of the run on, every estimate is
// within 25 % of the time that really remained, or within a second of it (the window shows whole
// seconds; in the last seconds one whole microsecond of model time takes most of a second). A
// constant pace misses by half and more here: the steps slow as
// the front takes in more cells.
TEST(RemainingTime, RecordedRunsAreEstimatedWithin25Percent) {
    for (const char* name : {"progress_default.txt", "progress_100us.txt"}) {
        SCOPED_TRACE(name);
        const TTrace trace = ReadTrace(name);
        ASSERT_GT(trace.Looks.size(), 20u);
        ASSERT_GT(trace.EndMs, 0);
        TRemainingTime remaining(trace.EndTimeUs);
        int checked = 0;
        std::optional<double> sinceAllowed; // model time from which an estimate may show, us
        for (const TTrace::TLook& look : trace.Looks) {
            remaining.Sample(look.Ms, look.TimeUs, look.Cells);
            const bool early = look.Ms < TRemainingTime::EarliestMs ||
                               look.TimeUs < TRemainingTime::EarliestFraction * trace.EndTimeUs;
            if (!remaining.Shown()) {
                // Once it may show, the next few model times are enough to go by.
                if (!early && !sinceAllowed) sinceAllowed = look.TimeUs;
                EXPECT_TRUE(early || look.TimeUs < *sinceAllowed + 4)
                    << "nothing shown at " << look.Ms << " ms";
                continue;
            }
            EXPECT_FALSE(early) << "shown at " << look.Ms << " ms, t = " << look.TimeUs;
            if (look.Ms < trace.EndMs / 4) continue;
            const double real = static_cast<double>(trace.EndMs - look.Ms);
            EXPECT_NEAR(static_cast<double>(*remaining.Shown()), real,
                        std::max(0.25 * real, 1000.0))
                << "at " << look.Ms << " ms, t = " << look.TimeUs << " us";
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

// A run whose cells and pace stay the same is estimated exactly; what cannot be estimated shows
// nothing, and a run at its end time has nothing left.
TEST(RemainingTime, SteadyRunsAndRunsWithoutAnEstimate) {
    // 1 s per us at 1000 cells, 100 us in all.
    const auto steady = [](double endTimeUs, int64_t cells, int64_t lastMs) {
        TRemainingTime r(endTimeUs);
        for (int64_t ms = 0; ms <= lastMs; ms += 1000)
            r.Sample(ms, static_cast<double>(ms / 1000), cells);
        return r.Shown();
    };
    EXPECT_EQ(steady(100, 1000, 40000), 60000);
    EXPECT_EQ(steady(100, 1000, 4000), std::nullopt) << "before 5 s";
    EXPECT_EQ(steady(100, 0, 40000), std::nullopt) << "no cells to go by";
    EXPECT_EQ(steady(0, 1000, 40000), std::nullopt) << "no end time";
    EXPECT_EQ(steady(300, 1000, 20000), std::nullopt) << "before 10 % of the model time";
    EXPECT_EQ(steady(30, 1000, 40000), 0) << "past the end time";

    // Between two whole microseconds the time since the last one counts as spent.
    TRemainingTime r(100);
    for (int64_t ms = 0; ms <= 40000; ms += 1000)
        r.Sample(ms, static_cast<double>(ms / 1000), 1000);
    r.Sample(40400, 40, 1000);
    EXPECT_EQ(r.Shown(), 59600);
}

TEST(RemainingTime, TextToTheWholeSecond) {
    EXPECT_EQ(RemainingText(40000), "Осталось: около 00:00:40");
    EXPECT_EQ(RemainingText(39600), "Осталось: около 00:00:40");
    EXPECT_EQ(RemainingText(3723000), "Осталось: около 01:02:03");
    EXPECT_EQ(RemainingText(90000000), "Осталось: около 25:00:00");
    EXPECT_EQ(RemainingText(-5), "Осталось: около 00:00:00");
}
