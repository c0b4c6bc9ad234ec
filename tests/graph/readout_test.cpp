// The pointer readout: units in Russian, numbers with the locale's decimal mark, the nearest
// point, and
// the pointer's column turned into data X through the plot's own scale.
#include "graph/Readout.h"
#include "graph/Scope.h"

#include <gtest/gtest.h>

using namespace Graph;

// Surrounding spaces are trimmed before lookup. Only exact known spellings are translated, so "KA"
// and the compound "kA/mm" pass through unchanged, and a blank unit becomes empty.
TEST(Readout, UnitsReadInRussian) {
    struct Case {
        const char* unit;
        const char* expected;
    } cases[] = {
        {"mks", "мкс"}, {"kA", "кА"},  {"kV", "кВ"},       {"kJ", "кДж"}, {"MPa", "МПа"},
        {"mm", "мм"},   {"Ohm", "Ом"}, {"  kA ", "кА"},    {"MW", "MW"},  {"", ""},
        {"   ", ""},    {"KA", "KA"},  {"kA/mm", "kA/mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadoutUnit(c.unit), c.expected) << '"' << c.unit << '"';
}

// Values keep four significant digits with trailing zeros dropped, so 152.34 gives "152,3". The
// value 1234.6 rounds to 1235 in fixed form, while 12346 switches to an exponent form with a
// two-digit exponent. The input 3.42f is a float, and four digits hide its binary error.
TEST(Readout, NumbersHaveFourDigitsAndTheDecimalMark) {
    using Base::TDecimalMark;
    struct Case {
        double v;
        TDecimalMark mark;
        const char* expected;
    } cases[] = {
        {3.42f, TDecimalMark::Comma, "3,42"},        {152.3, TDecimalMark::Comma, "152,3"},
        {152.34, TDecimalMark::Comma, "152,3"},      {0.0, TDecimalMark::Comma, "0"},
        {-2.5, TDecimalMark::Comma, "-2,5"},         {1234.6, TDecimalMark::Comma, "1235"},
        {12346.0, TDecimalMark::Comma, "1,235E+04"}, {0.0123, TDecimalMark::Comma, "0,0123"},
        {100.0, TDecimalMark::Comma, "100"},         {152.34, TDecimalMark::Point, "152.3"},
        {12346.0, TDecimalMark::Point, "1.235E+04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadoutNumber(c.v, c.mark), c.expected) << c.v;
}

// The result is an index into the points, clamped to the ends. A tie at 0.5 goes to the lower
// index, and 3 is the midpoint between X 2 and 4, so 2.9 gives index 2 and 3.1 gives index 3. An
// empty vector gives -1.
TEST(Readout, NearestPointByX) {
    const TPointsVector points = {{0, 10}, {1, 11}, {2, 12}, {4, 14}};
    struct Case {
        double x;
        int expected;
    } cases[] = {
        {-5, 0}, {0.4, 0}, {0.5, 0}, {0.6, 1}, {2.9, 2}, {3.1, 3}, {100, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestPoint(points, c.x), c.expected) << c.x;
    EXPECT_EQ(NearestPoint({}, 1.0), -1);
}

// The axis kind chooses the label, t with мкс or x with мм. A blank unit is dropped together with
// the space before it.
TEST(Readout, TextOfTimeAndDistance) {
    using Base::TDecimalMark;
    EXPECT_EQ(
        ReadoutText(Results::TAxisKind::Time, 3.42f, "IGit", 152.3, "kA", TDecimalMark::Comma),
        "t = 3,42 мкс  IGit = 152,3 кА");
    EXPECT_EQ(
        ReadoutText(Results::TAxisKind::Distance, 12.5, "P", 0.75, "MPa", TDecimalMark::Comma),
        "x = 12,5 мм  P = 0,75 МПа");
    EXPECT_EQ(
        ReadoutText(Results::TAxisKind::Distance, 12.5, "P", 0.75, "MPa", TDecimalMark::Point),
        "x = 12.5 мм  P = 0.75 МПа");
    EXPECT_EQ(ReadoutText(Results::TAxisKind::Time, 1, "N", 2, " ", TDecimalMark::Comma),
              "t = 1 мкс  N = 2");
}

// The column is XOrigin + 20·XScale, rounded. The point at X 20 is i = 40, whose Y is 80. Column
// -10000 clamps to the first point, and curve 1 was never put, so its readout is empty.
TEST(Readout, PointerColumnGoesThroughThePlotScale) {
    TScope s;
    s.SetSize(590, 360); // 500 pixels of plot width
    TPointsVector points;
    for (int i = 0; i <= 100; ++i)
        points.push_back({i * 0.5f, i * 2.0f});
    s.PutCurve(0, points, true, "IGit", "kA", 0);
    s.FitXScale(0, 0);
    s.Draw();
    ASSERT_GT(s.XScale(), 0.0);
    const double xAt = 20.0; // data X of the pointer
    const int column = static_cast<int>(s.XOrigin() + xAt * s.XScale() + 0.5);
    EXPECT_EQ(CurveReadout(s, 0, column), "t = 20 мкс  IGit = 80 кА");
    EXPECT_EQ(CurveReadout(s, 0, -10000), "t = 0 мкс  IGit = 0 кА");
    EXPECT_EQ(CurveReadout(s, 1, column), ""); // no such curve
}
