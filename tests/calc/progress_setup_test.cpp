/*
 * Checks what MakeProgressSetup derives from grid and time parameters, and the text and percent
 * helpers used for the progress display. Each test runs a table of cases through one function and
 * streams the case's label or input into every failure message, so a failing row names itself.
 * Grid and Time fill in the values a test does not vary. The damaged-values test feeds zero steps,
 * a huge end time and NaN to pin down the bounds of the counts.
 */
#include "model/calc/Progress.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Model;

namespace {

TGridParams Grid(double lengthTrMat, double lengthMat, double stepTrMat, double stepMat) {
    return {lengthTrMat, lengthMat, stepTrMat, stepMat};
}

// Only the end time varies between cases; the other three time values stay the same for every
// setup built here.
TTimeParams Time(double endTime) {
    return {1e-7, endTime, 1e-5, 5e-6};
}

} // namespace

TEST(ProgressSetup, CellCountsAndTexts) {
    struct Case {
        const char* what;
        TGridParams grid;
        int32_t totalCells, trCells, cellSwitch;
        float cellStepMm;
        const char* cellTotal;
        const char* distTotal;
    };
    // In every row the switch cell sits ten below the medium's cell count, e.g. 250 medium cells
    // give a switch at 240. In the first three rows TotalCells is the medium's count at the
    // material's step plus 12500 material cells, e.g. 250 + 12500 = 12750 for the default grid.
    const Case cases[] = {
        {"default grid", Grid(10000, 500000, 4e-5, 4e-5), 12750, 250, 240, 0.04f,
         "240 передающая среда", "10.0"},
        {"medium of 300 cells", Grid(12010, 500000, 4e-5, 4e-5), 12800, 300, 290, 0.04f,
         "290 передающая среда", "12.0"},
        // The whole domain counts the medium with the material's step: 250 cells, not 500.
        {"finer medium", Grid(10000, 500000, 2e-5, 4e-5), 12750, 500, 490, 0.02f,
         "490 передающая среда", "10.0"},
        // 16.5 / 1.1 is computed a hair below 15: truncation gives one cell less.
        {"quotient below the integer", Grid(16.5, 500000, 1.1e-6, 4e-5), 12500, 14, 4, 0.0011f,
         "4 передающая среда", "0.0"},
    };
    for (const Case& c : cases) {
        const TProgressSetup s = MakeProgressSetup(c.grid, Time(3e-5));
        EXPECT_EQ(s.TotalCells, c.totalCells) << c.what;
        EXPECT_EQ(s.TrCells, c.trCells) << c.what;
        EXPECT_EQ(s.CellBarMax, c.trCells) << c.what;
        EXPECT_EQ(s.CellSwitch, c.cellSwitch) << c.what;
        // The expectation is a float literal compared exactly, so the setup must store the step
        // already rounded to float.
        EXPECT_EQ(s.CellStepMm, c.cellStepMm) << c.what;
        EXPECT_EQ(s.CellTotalText, c.cellTotal) << c.what;
        EXPECT_EQ(s.DistTotalText, c.distTotal) << c.what;
        // The material step passes through the setup unchanged.
        EXPECT_EQ(s.StepMat, c.grid.StepMat) << c.what;
    }
}

TEST(ProgressSetup, TimeBarAndEndTimeText) {
    struct Case {
        double endTime;
        char separator;
        int32_t timeSteps;
        const char* endTimeText;
    };
    // The expected step counts are the end time's whole microseconds plus one: 30.5 us gives 30 +
    // 1 = 31, and 0.1 us gives 0 + 1 = 1. The end-time text drops a zero fraction (30, not 30.0)
    // and uses the separator it is given.
    const Case cases[] = {
        {3.05e-5, '.', 31, "30.5"}, {3.05e-5, ',', 31, "30,5"}, {3e-5, '.', 31, "30"},
        {3e-4, '.', 301, "300"},    {1e-7, '.', 1, "0.1"},
    };
    for (const Case& c : cases) {
        const TProgressSetup s =
            MakeProgressSetup(Grid(10000, 500000, 4e-5, 4e-5), Time(c.endTime), c.separator);
        EXPECT_EQ(s.TimeSteps, c.timeSteps) << c.endTime;
        EXPECT_EQ(s.EndTimeText, c.endTimeText) << c.endTime;
    }
    // Distances take the separator too.
    EXPECT_EQ(MakeProgressSetup(Grid(12010, 500000, 4e-5, 4e-5), Time(3e-5), ',').DistTotalText,
              "12,0");
}

TEST(ProgressSetup, DamagedValuesGiveSaturatedCountsNotUndefinedOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero step and an end time of 1e300 give quotients far beyond int32_t; the counts stop at
    // its maximum.
    const TProgressSetup zeroStep = MakeProgressSetup(Grid(10000, 500000, 0, 0), Time(1e300));
    EXPECT_EQ(zeroStep.TotalCells, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(zeroStep.TrCells, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(zeroStep.TimeSteps, std::numeric_limits<int32_t>::max());
    // With NaN everywhere there are no cells and one time step, and the switch lands at 0 - 10 =
    // -10, the same ten-below rule as in the grid cases.
    const TProgressSetup notANumber = MakeProgressSetup(Grid(nan, nan, nan, nan), Time(nan));
    EXPECT_EQ(notANumber.TotalCells, 0);
    EXPECT_EQ(notANumber.CellSwitch, -10);
    EXPECT_EQ(notANumber.TimeSteps, 1);
}

TEST(ProgressTexts, FormatMsShowsTheTimeOfDay) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    // FormatMs keeps the milliseconds within one day: 86,399,999 ms is the last millisecond of a
    // day, and 90,000,000 ms (25 h) shows as one hour.
    const Case cases[] = {
        {3'723'004, "01:02:03.004"},
        {90'000'000, "01:00:00.000"}, // 25 h wrap to the time of day
        {0, "00:00:00.000"},
        {86'399'999, "23:59:59.999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMs(c.ms), c.text) << c.ms;
    EXPECT_EQ(CountTimeText(61'001), "Время счета: 00:01:01.001");
    EXPECT_EQ(CpuTimeText(5), "Процессорное время: 00:00:00.005");
}

TEST(ProgressTexts, PercentStopsAt99UntilTheEnd) {
    struct Case {
        int64_t t;
        int32_t timeSteps, percent;
    };
    // The percent truncates: 30 of 31 steps is 96.77, shown as 96. It stays at 99 at and past the
    // last step, and zero steps give 0.
    const Case cases[] = {{30, 31, 96}, {0, 31, 0}, {31, 31, 99}, {40, 31, 99}, {5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TimePercent(c.t, c.timeSteps), c.percent) << c.t << "/" << c.timeSteps;
    EXPECT_EQ(TimeLineText(30, "30.5"), "Время 30 из 30.5 мкс");
    EXPECT_EQ(IterText(3), "Количество итераций: 3 x 100");
}
