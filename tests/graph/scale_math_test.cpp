/*
 * These tests check the number helpers behind plot axes and table text: the power-of-1000
 * multiplier, tick steps, rounding and clamped truncation, the engine's three-digit-exponent form,
 * a four-digit general form, and the box zoom's step. Each test is a table of inputs with exact
 * expected results, so a change to any rounding rule shows up as a named failing input.
 */
#include "graph/NumberFormat.h"

using namespace Graph;
#include "graph/ScaleMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Graph;

// The multiplier brings a positive finite value into the range 10 to 10000. For example, 5 times
// 1000 gives 5000 and 10001 times 0.001 gives 10.001. Zero, negative and infinite values give 1.
TEST(ScaleMath, ScaleMultiplierIsAnExactPowerOf1000) {
    struct Case {
        double v, expected;
    } cases[] = {
        {5.0, 1000.0},
        {9.999, 1000.0},
        {10.0, 1.0},
        {30.0, 1.0},
        {10000.0, 1.0},
        {10001.0, 0.001},
        {5e6, 0.001},
        {2e7, 1e-6},
        {0.005, 1e6},
        {1e-7, 1e9},
        {0.0, 1.0},
        {-3.0, 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleMultiplier(c.v), c.expected) << c.v;
}

// The expected steps are 1, 2, 5 or 25 times a power of ten. For example, 175 over 8 gives 20, 140
// over 8 gives 10, and 320 over 8 gives 25. Zero, negative or NaN spans give 1.
TEST(ScaleMath, NiceStepPicksOneTwoFiveAndTwentyFive) {
    struct Case {
        double x;
        int n, expected;
    } cases[] = {
        {300, 7, 25},     {50000, 7, 5000}, {5000, 2, 2500},      {0, 3, 1},
        {3, 3, 2},        {16, 8, 2},       {32, 8, 5},           {80, 8, 10},
        {160, 8, 20},     {320, 8, 25},     {400, 8, 50},         {800, 8, 100},
        {350, 8, 25},     {175, 8, 20},     {140, 8, 10},         {70, 8, 5},
        {35000, 8, 2500}, {-20, 3, 1},      {std::nan(""), 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NiceStep(c.x, c.n), c.expected) << c.x << "/" << c.n;
}

// Halves move toward positive infinity in these cases, so 12.5 gives 13 and -1.25 gives -1.2.
TEST(ScaleMath, RoundToRoundsTheFractionKeepingTheSign) {
    EXPECT_DOUBLE_EQ(RoundTo(0.7499999, 3), 0.75);
    EXPECT_DOUBLE_EQ(RoundTo(249.96, 1), 250.0);
    EXPECT_DOUBLE_EQ(RoundTo(-1.25, 1), -1.2);
    EXPECT_DOUBLE_EQ(RoundTo(12.5, 0), 13.0);
}

// Truncation goes toward zero. Values out of range clamp to the type's limits, and NaN gives 0.
TEST(ScaleMath, TruncationClampsInsteadOfOverflowing) {
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncToInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
    EXPECT_EQ(TruncToInt64(1e300), std::numeric_limits<std::int64_t>::max());
}

// The width is 13 with a right-aligned three-decimal mantissa and a signed three-digit exponent.
// The value 9.9996 rounds up to 10.000 and is renormalised to 1.000E+001, while infinity and NaN
// are padded words.
TEST(NumberFormat, Exp3MatchesTheEngineTableForm) {
    struct Case {
        double v;
        const char* expected;
    } cases[] = {
        {-1234.0, "  -1.234E+003"},
        {1e-6, "   1.000E-006"},
        {0.0, "   0.000E+000"},
        {1.5e300, "   1.500E+300"},
        {9.9996, "   1.000E+001"},
        {-2.5e-12, "  -2.500E-012"},
        {std::numeric_limits<double>::infinity(), "          INF"},
        {std::nan(""), "          NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatExp3(c.v, 13), c.expected);
}

// This form keeps four significant digits and at least two exponent digits. The value 2500 stays
// fixed but 25000 does not, and 9999.6 rounds up to 10000, giving 1E+04.
TEST(NumberFormat, GeneralFormWithFourDigits) {
    struct Case {
        double v;
        const char* expected;
    } cases[] = {
        {0.25, "0.25"},       {2500, "2500"},    {25000, "2.5E+04"}, {1e-6, "1E-06"},
        {0.00002, "0.00002"}, {1, "1"},          {0.0, "0"},         {-0.5, "-0.5"},
        {12.345678, "12.35"}, {9999.6, "1E+04"}, {1e120, "1E+120"},  {0.001, "0.001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGeneral(c.v, 4, 2), c.expected) << c.v;
}

// The box zoom's division: the smallest whole step over a power of 1000 that holds the value.
TEST(ScaleMath, StepHoldingTakesTheSmallestNiceStepAtOrAbove) {
    // The chosen value is Step divided by Mult. For example, 2.2 gives 2500/1000 = 2.5 and 0.45
    // gives 500/1000 = 0.5. The value 1e-9 is raised to 1/1e6, the lower bound passed in, and NaN
    // gives 1 over 1.
    struct Case {
        double perDivision;
        int step;
        double mult;
    } cases[] = {
        {5, 5000, 1000},   {2.2, 2500, 1000},      {6.25, 10000, 1000},
        {20, 20, 1},       {20.0000000001, 20, 1},                 // a hair over a step is the step
        {21, 25, 1},       {0.45, 500, 1000},      {1e-9, 1, 1e6}, // held at the limit
        {1e9, 1000, 1e-6}, {std::nan(""), 1, 1},
    };
    for (const Case& c : cases) {
        const TScaleStep s = StepHolding(c.perDivision, 1e-6, 1e6);
        EXPECT_EQ(s.Step, c.step) << c.perDivision;
        EXPECT_EQ(s.Mult, c.mult) << c.perDivision;
    }
}
