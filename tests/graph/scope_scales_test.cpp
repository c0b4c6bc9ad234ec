#include "graph/Scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace Graph;

namespace {

// Points with the given abscissae and ordinates.
TPointsVector Curve(std::initializer_list<std::pair<float, float>> xy) {
    TPointsVector points;
    for (const auto& [x, y] : xy)
        points.push_back({x, y});
    return points;
}

TPointsVector Line(int n, float xMax, float yFrom, float yTo) {
    TPointsVector points;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / (n - 1);
        points.push_back({t * xMax, yFrom + t * (yTo - yFrom)});
    }
    return points;
}

// The data X that sits on the Y axis, from the model's steps (the drawing derives XScale so).
double XOnYAxis(const TScope& s) {
    const double xScale = (s.Width() - TScope::AxisColumn) / (s.XStep() * 10.0 / s.XMult());
    return (TScope::AxisColumn - s.XOrigin()) / xScale;
}

} // namespace

TEST(ScopeCurves, NewPlotStartsWithTheDocumentedGeometry) {
    TScope s;
    EXPECT_EQ(s.Width(), 480);
    EXPECT_EQ(s.Height(), 360);
    EXPECT_EQ(s.AxisRow(), 315);
    EXPECT_EQ(s.XOrigin(), 90);
    EXPECT_EQ(s.YOrigin(), 315 - 315 / 4);
    EXPECT_EQ(s.XStep(), 25);
    EXPECT_EQ(s.XMult(), 1.0);
    EXPECT_EQ(s.XAxis(), Results::TAxisKind::Time);
    EXPECT_EQ(s.Bitmap().width(), 480);
    EXPECT_EQ(s.Bitmap().height(), 360);
}

TEST(ScopeCurves, PutCurveStoresTextsCutToTheirFieldsAndFitsY) {
    TScope s;
    s.PutCurve(0, Line(10, 300, 0, 5), true, "Давление в канале очень длинно", "МПа на метр кв", 0);
    const TcurveSettings set = s.GetSettings(0);
    EXPECT_EQ(s.GetLegend(0), "Давление в канале о"); // 19 characters
    EXPECT_EQ(UnitsText(set), "МПа на метр");         // 11 characters
    EXPECT_EQ(set.Visible, 1);
    EXPECT_EQ(set.Active, 0);
    EXPECT_EQ(set.YMult, 1000.0);
    EXPECT_EQ(set.YStep, 1000); // NiceStep(5000, 3): q = 1667.7

    s.PutCurve(0, Line(10, 300, 0, 5), false, "b", "kA", 40);
    EXPECT_EQ(s.GetSettings(0).YStep, 40);
    EXPECT_EQ(s.GetSettings(0).YMult, 1.0);
    EXPECT_EQ(s.GetSettings(0).Visible, 0);
    EXPECT_EQ(s.CurveCount(), 1);
}

TEST(ScopeCurves, NextCurveKeyIsTheSmallestFreeKey) {
    struct Case {
        std::vector<int> keys;
        int expected;
    } cases[] = {{{}, 0}, {{0, 1, 3}, 2}, {{0, 1, 2}, 3}, {{1, 2}, 0}, {{0, 5}, 1}};
    for (const Case& c : cases) {
        TScope s;
        for (int k : c.keys)
            s.PutCurve(k, Line(5, 1, 0, 1), true, "c", "u", 1);
        EXPECT_EQ(s.NextCurveKey(), c.expected);
    }
}

TEST(ScopeCurves, FlagsChangeOnlyOnDrawableCurves) {
    TScope s;
    s.PutCurve(0, Line(2, 1, 0, 1), true, "two", "u", 1);
    s.PutCurve(1, Line(3, 1, 0, 1), true, "three", "u", 1);
    s.HideCurve(0);
    s.HideCurve(1);
    s.SetActive(0);
    s.SetActive(1);
    EXPECT_EQ(s.GetSettings(0).Visible, 1);
    EXPECT_EQ(s.GetSettings(1).Visible, 0);
    EXPECT_EQ(s.GetSettings(0).Active, 0);
    EXPECT_EQ(s.FirstActive(), 1);
    s.ShowCurve(1);
    s.ClearActive();
    EXPECT_EQ(s.GetSettings(1).Visible, 1);
    EXPECT_EQ(s.FirstActive(), -1);

    s.RemoveCurve(-1);
    s.RemoveCurve(7);
    EXPECT_EQ(s.CurveCount(), 2);
    s.RemoveCurve(0);
    EXPECT_EQ(s.CurveCount(), 1);
    EXPECT_TRUE(s.GetPoints(0).empty());
}

TEST(ScopeCurves, PutCurveWithSettingsKeepsTheCopiedScaleUnlessItIsZero) {
    TScope source;
    source.PutCurve(0, Line(10, 300, 0, 5), true, "IGit", "kA", 0);
    source.SetActive(0);
    TScope target;
    target.PutCurveWithSettings(2, source.GetPoints(0), source.GetSettings(0));
    EXPECT_EQ(target.GetSettings(2).YStep, 1000);
    EXPECT_EQ(target.GetSettings(2).Active, 1);
    EXPECT_EQ(target.GetLegend(2), "IGit");

    TcurveSettings unscaled = source.GetSettings(0);
    unscaled.YStep = 0;
    unscaled.YMult = 1.0;
    target.PutCurveWithSettings(3, Line(10, 300, 0, 50), unscaled);
    EXPECT_EQ(target.GetSettings(3).YStep, 10); // fitted: NiceStep(50, 3)
}

TEST(ScopeScales, FitYScaleCases) {
    struct Case {
        float top, bottom;
        double mult;
        int step;
    } cases[] = {
        {0, -5, 1000, 2500},  // all values <= 0: the negative range decides
        {5, 0, 1000, 1000},   // q = 1667.7 lies below 2b
        {300, -100, 1, 100},  // bottom * -2 not above top: the top decides
        {300, -200, 1, 100},  // c2 = NiceStep(200, 2) = 100 beats c1 = NiceStep(300, 3) = 100
        {10, -400, 1, 200},   // bottom dominates
        {0, 0, 1, 1},         // a flat zero curve still gets a step
        {20000, 0, 0.001, 5}, // NiceStep(20, 3) = 5
    };
    for (const Case& c : cases) {
        TScope s;
        s.PutCurve(0, Curve({{0, c.top}, {1, c.bottom}, {2, 0}}), true, "c", "u", 0);
        EXPECT_EQ(s.GetSettings(0).YMult, c.mult) << c.top << " " << c.bottom;
        EXPECT_EQ(s.GetSettings(0).YStep, c.step) << c.top << " " << c.bottom;
    }
}

TEST(ScopeScales, FitXScaleFromTheLargestAbscissaOrTheGivenMaximum) {
    struct Case {
        float xMax;
        double given, mult;
        int step;
    } cases[] = {
        {300, 0, 1, 25},       // microseconds
        {50, 0, 1000, 5000},   // millimetres
        {300, 50, 1000, 5000}, // the given maximum wins
        {1e6f, 0, 0.001, 100}, // q = 143.9
    };
    for (const Case& c : cases) {
        TScope s;
        s.PutCurve(0, Curve({{-900, 1}, {c.xMax / 2, 2}, {c.xMax, 3}}), true, "c", "u", 0);
        s.FitXScale(0, c.given);
        EXPECT_EQ(s.XMult(), c.mult) << c.xMax;
        EXPECT_EQ(s.XStep(), c.step) << c.xMax;
    }
    TScope negative; // only negative abscissae: the X scale stays
    negative.PutCurve(0, Curve({{-3, 1}, {-2, 2}, {-1, 3}}), true, "c", "u", 0);
    negative.FitXScale(0, 0);
    EXPECT_EQ(negative.XStep(), 25);
}

// "+-" and Home: X holds the whole of every curve (hidden ones too) from X = 0, with the
// smallest step that does; the first fit of a new graph (FitXScale) is left as it was.
TEST(ScopeScales, ResetScaleFitsXToHoldEveryCurveWholeAndEveryY) {
    struct Case {
        std::vector<float> ends; // the largest X of each curve, in key order
        double mult;
        int step;
    } cases[] = {
        {{30.4f, 100}, 1, 10},    // microseconds: to 100, not 25 from the first curve's fit
        {{100, 30.4f}, 1, 10},    // the order of the curves does not matter
        {{30.4f}, 1000, 5000},    // one curve: 50, where its own first fit stops at 25
        {{50, 300}, 1, 50},       // 500: a step of 25 would stop at 250
        {{20, 100.0001f}, 1, 20}, // a hair over a whole step takes the next
    };
    for (const Case& c : cases) {
        TScope s;
        int key = 0;
        for (const float end : c.ends)
            s.PutCurve(key++, Line(10, end, 0, 5), true, "c", "u", 7);
        s.HideCurve(key - 1);
        s.ResetScale();
        EXPECT_EQ(s.XMult(), c.mult) << c.ends.front();
        EXPECT_EQ(s.XStep(), c.step) << c.ends.front();
        const double rightEdge = s.XStep() * double(TScope::XDivisions) / s.XMult();
        for (const float end : c.ends)
            EXPECT_GE(rightEdge, end) << c.ends.front();
    }

    TScope s;
    s.PutCurve(1, Line(10, 50, 0, 5), true, "a", "u", 7);
    s.PutCurve(4, Line(10, 300, 0, 300), true, "b", "u", 7);
    s.SetYOrigin(12);
    s.SetXOrigin(-200);
    s.ResetScale();
    EXPECT_EQ(s.GetSettings(1).YStep, 1000);
    EXPECT_EQ(s.GetSettings(4).YStep, 100);
    EXPECT_EQ(s.XOrigin(), 90);
    EXPECT_EQ(s.YOrigin(), 237);
    EXPECT_EQ(s.XOriginFrac(), 0.0);

    TScope negative; // only negative abscissae: the X scale stays
    negative.PutCurve(0, Curve({{-3, 1}, {-2, 2}, {-1, 3}}), true, "c", "u", 0);
    negative.ResetScale();
    EXPECT_EQ(negative.XStep(), 25);
    EXPECT_EQ(negative.XMult(), 1.0);
}

TEST(ScopeScales, YZoomSequencesSwitchTheMultiplier) {
    TScope s;
    s.PutCurve(0, Line(5, 1, 0, 1), true, "c", "u", 1);
    const int outSteps[] = {2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000, 10};
    for (int expected : outSteps) {
        s.ZoomYOut(0);
        EXPECT_EQ(s.GetSettings(0).YStep, expected);
    }
    EXPECT_EQ(s.GetSettings(0).YMult, 0.001); // 5000 switched to 5 before stepping to 10

    TScope in;
    in.PutCurve(0, Line(5, 1, 0, 1), true, "c", "u", 50);
    const int inSteps[] = {25, 20, 10, 5, 2500};
    for (int expected : inSteps) {
        in.ZoomYIn(0);
        EXPECT_EQ(in.GetSettings(0).YStep, expected);
    }
    EXPECT_EQ(in.GetSettings(0).YMult, 1000.0);
}

TEST(ScopeScales, YZoomOfAllCurvesAndSpreadScale) {
    TScope s;
    s.PutCurve(0, Line(5, 1, 0, 1), true, "a", "u", 10);
    s.PutCurve(2, Line(5, 1, 0, 1), false, "b", "u", 50);
    s.ZoomYOutAll();
    EXPECT_EQ(s.GetSettings(0).YStep, 20);
    EXPECT_EQ(s.GetSettings(2).YStep, 100);
    s.ZoomYInAll();
    EXPECT_EQ(s.GetSettings(0).YStep, 10);
    EXPECT_EQ(s.GetSettings(2).YStep, 50);

    s.ZoomYIn(0); // 10 -> 5
    s.ZoomYIn(0); // 5 < 8: x1000, 5000 -> 2500
    s.SpreadYScale(0);
    EXPECT_EQ(s.GetSettings(2).YStep, 2500);
    EXPECT_EQ(s.GetSettings(2).YMult, 1000.0); // hidden curves too
}

TEST(ScopeScales, XZoomStepsAndLimits) {
    TScope s;
    s.ZoomXIn();
    EXPECT_EQ(s.XStep(), 20);
    s.ZoomXOut();
    EXPECT_EQ(s.XStep(), 25);
    s.ZoomXOut();
    EXPECT_EQ(s.XStep(), 50);

    TScope in;
    for (int i = 0; i < 200; ++i)
        in.ZoomXIn();
    EXPECT_EQ(in.XMult(), 1e6); // stopped exactly at the limit
    const int step = in.XStep();
    in.ZoomXIn();
    EXPECT_EQ(in.XStep(), step);

    TScope out;
    for (int i = 0; i < 200; ++i)
        out.ZoomXOut();
    EXPECT_EQ(out.XMult(), 1e-6);
    const int outStep = out.XStep();
    out.ZoomXOut();
    EXPECT_EQ(out.XStep(), outStep);
}

TEST(ScopeScales, XZoomKeepsTheAbscissaOnTheYAxis) {
    TScope s;
    s.SetSize(1040, 760);
    s.SetXOrigin(-1500);
    const double before = XOnYAxis(s);
    const double pixel = 1.0 / ((s.Width() - 90) / (s.XStep() * 10.0 / s.XMult()));
    for (int i = 0; i < 6; ++i) {
        s.ZoomXIn();
        const double xScale = (s.Width() - 90) / (s.XStep() * 10.0 / s.XMult());
        EXPECT_NEAR(XOnYAxis(s), before, 1.0 / xScale) << "in " << i;
    }
    for (int i = 0; i < 6; ++i)
        s.ZoomXOut();
    EXPECT_NEAR(XOnYAxis(s), before, 2 * pixel);
}

TEST(ScopeScales, PanningKeepsXOriginLeftOfTheYAxis) {
    TScope s;
    s.SetXOrigin(300);
    EXPECT_EQ(s.XOrigin(), 90);
    EXPECT_EQ(s.XOriginFrac(), 0.0);
    s.SetXOrigin(-105);
    EXPECT_DOUBLE_EQ(s.XOriginFrac(), -195.0 / 390.0);
    s.SetYOrigin(-5000); // any row, also far outside the plot
    EXPECT_EQ(s.YOrigin(), -5000);
    EXPECT_DOUBLE_EQ(s.YOriginFrac(), -5000.0 / 315.0);
}

TEST(ScopeScales, ResizeRoundTripsRestoreTheOrigins) {
    struct Case {
        int x, y;
    } origins[] = {{90, 250}, {-37, 101}, {-4000, -300}, {89, 7}};
    for (const Case& c : origins) {
        TScope s;
        s.SetSize(520, 380);
        s.SetXOrigin(c.x);
        s.SetYOrigin(c.y);
        for (int i = 0; i < 5; ++i) {
            s.SetSize(1040, 760);
            s.SetSize(520, 380);
        }
        EXPECT_EQ(s.XOrigin(), c.x);
        EXPECT_EQ(s.YOrigin(), c.y);
        EXPECT_EQ(s.AxisRow(), 335);
        EXPECT_EQ(s.Bitmap().size(), QSize(520, 380));
    }
    TScope s;
    s.SetSize(520, 380);
    s.SetYOrigin(100);
    s.SetSize(1040, 760);
    EXPECT_EQ(s.YOrigin(), 213); // 100 / 335 of 715 rows
}

TEST(ScopeScales, DegenerateSizesKeepTheFractions) {
    TScope s;
    s.SetXOrigin(-100);
    const double frac = s.XOriginFrac();
    s.SetSize(90, 45); // no plot width, no plot height
    s.SetXOrigin(0);
    s.SetYOrigin(3);
    EXPECT_EQ(s.XOriginFrac(), frac);
    s.SetSize(480, 360);
    EXPECT_EQ(s.XOrigin(), -100);
    EXPECT_EQ(s.YOrigin(), 237);
}

// The wheel's zoom: one button step, then the origin moved so that the data X under the pointer
// stays on its pixel; data X = 0 never moves right of the Y axis.
TEST(ScopeScales, ZoomAtThePointerKeepsItsDataInPlace) {
    struct Case {
        int origin, pointer;
        bool in;
        int step, expectedOrigin;
    } cases[] = {
        {90, 341, true, 20, 27},     // 125.5 us: 2 -> 2.5 px/us, the origin goes left
        {90, 90, true, 20, 90},      // at the axis nothing moves
        {-410, 341, true, 20, -598}, // panned: 375.5 us stays under the pointer
        {90, 341, false, 50, 90},    // out: 0 would come right of the axis, so it stays on it
        {-410, 340, false, 50, -35}, // out, panned: 375 us at 1 px/us
        {-100, 500, false, 50, 90},  // 300 us would put 0 at 200: held on the axis
    };
    for (const auto& c : cases) {
        TScope s;
        s.SetSize(590, 360); // 500 pixels across: 2 px/us at the first step of 25 us
        s.SetXOrigin(c.origin);
        s.ZoomXAt(c.pointer, c.in);
        EXPECT_EQ(s.XStep(), c.step) << c.origin << " " << c.pointer;
        EXPECT_EQ(s.XOrigin(), c.expectedOrigin) << c.origin << " " << c.pointer;
    }
}

namespace {

// A plot 500 pixels across and 360 high (2 px/us at the first X step of 25 us), Y = 0 on row 300,
// with three curves: key 0 at 10 per division (4.5 px/unit), key 1 at 25 per division
// (1.8 px/unit) and key 2 whose multiplier is the largest power of 1000 a double holds below
// 10^308, so that one more step in would leave the range of numbers.
TScope ThreeScalePlot(bool firstHidden) {
    TScope s;
    s.SetSize(590, 405);
    s.PutCurve(0, Line(5, 100, 0, 10), !firstHidden, "a", "kA", 10);
    s.PutCurve(1, Line(5, 100, 0, 10), true, "b", "kV", 25);
    TcurveSettings huge{};
    huge.YStep = 5;
    huge.YMult = 1e306;
    huge.Visible = 1;
    s.PutCurveWithSettings(2, Line(5, 100, 0, 10), huge);
    s.SetYOrigin(300);
    return s;
}

// Pixels per data unit of a curve, from the model's steps (the drawing derives YScale so).
double YPixels(const TScope& s, int key) {
    const TcurveSettings c = s.GetSettings(key);
    return s.AxisRow() / (c.YStep * 8.0) * c.YMult;
}

} // namespace

// Shift + wheel: one Y button step for the chosen curve (or all), then the shared row of Y = 0
// moved so that the value under the pointer stays on its row for the zoomed curve, or for the
// first visible one when all are zoomed.
TEST(ScopeScales, ZoomYAtThePointerKeepsItsValueInPlace) {
    struct Case {
        int key;
        bool in, firstHidden;
        int pointer;
        int step0, step1, step2, origin;
    } cases[] = {
        {0, true, false, 120, 5, 25, 5, 480},    // 40 units under the pointer: 4.5 -> 9 px/unit
        {0, true, false, 300, 5, 25, 5, 300},    // on the zero row nothing moves
        {0, true, false, 360, 5, 25, 5, 240},    // below zero the origin goes up
        {0, false, false, 120, 20, 25, 5, 210},  // out: 4.5 -> 2.25 px/unit
        {0, false, false, 0, 20, 25, 5, 150},    // at the top of the plot
        {1, true, false, 120, 10, 20, 5, 345},   // another curve: 25 -> 20, 1.25 times
        {-1, true, false, 120, 5, 20, 5, 480},   // all: the first curve holds its value
        {-1, true, true, 120, 5, 20, 5, 345},    // all, the first hidden: the next one holds
        {2, true, false, 120, 10, 25, 5, 300},   // at the range's end: nothing changes
        {2, false, false, 120, 10, 25, 10, 210}, // but it zooms out
    };
    for (const Case& c : cases) {
        TScope s = ThreeScalePlot(c.firstHidden);
        const int reference = c.key >= 0 ? c.key : (c.firstHidden ? 1 : 0);
        const double valueBefore = (s.YOrigin() - c.pointer) / YPixels(s, reference);
        s.ZoomYAt(c.pointer, c.in, c.key);
        const auto label = ::testing::Message() << "key " << c.key << " in " << c.in << " at "
                                                << c.pointer << " hidden " << c.firstHidden;
        EXPECT_EQ(s.GetSettings(0).YStep, c.step0) << label;
        EXPECT_EQ(s.GetSettings(1).YStep, c.step1) << label;
        EXPECT_EQ(s.GetSettings(2).YStep, c.step2) << label;
        EXPECT_EQ(s.GetSettings(2).YMult, 1e306) << label;
        EXPECT_EQ(s.YOrigin(), c.origin) << label;
        if (s.YOrigin() != 300) { // the value under the pointer, to the pixel
            EXPECT_NEAR((s.YOrigin() - c.pointer) / YPixels(s, reference), valueBefore,
                        1.0 / YPixels(s, reference))
                << label;
        }
    }
}

// Ctrl + drag: the smallest steps that hold the box, and the box's contents in the middle of the
// plot; with every curve zoomed, each visible curve's box stays in view about the one origin.
TEST(ScopeScales, ZoomToBoxTakesTheSmallestHoldingStepsAndCentresTheBox) {
    struct Case {
        QPoint a, b;
        int key;
        bool zoomed;
        int xStep;
        double xMult;
        int xOrigin, step0, step1, yOrigin;
    } cases[] = {
        // 50..100 us and 20 units of curve 0: 5 us and 2.5 units per division fit exactly.
        {{190, 100}, {290, 190}, 0, true, 5000, 1000, -410, 2500, 25, 800},
        {{290, 190}, {190, 100}, 0, true, 5000, 1000, -410, 2500, 25, 800}, // drawn backwards
        // Every curve: 2.5 and 10 per division would put the boxes 4 and 2.5 times taller about
        // a zero far below them; the first steps out once so both fit.
        {{190, 100}, {290, 190}, -1, true, 5000, 1000, -410, 5000, 10000, 540},
        // Cut at the Y axis: 0..22 us at 2.5 us a division would centre with 0 right of the
        // axis, so 0 is held on it.
        {{40, 100}, {134, 190}, 0, true, 2500, 1000, 90, 2500, 25, 800},
        // A click-sized box changes nothing.
        {{190, 100}, {193, 190}, 0, false, 25, 1, 90, 10, 25, 300},
        {{190, 100}, {290, 103}, -1, false, 25, 1, 90, 10, 25, 300},
    };
    for (const Case& c : cases) {
        TScope s = ThreeScalePlot(false);
        const auto label = ::testing::Message() << "box " << c.a.x() << "," << c.a.y() << " "
                                                << c.b.x() << "," << c.b.y() << " key " << c.key;
        // The box's data values before the zoom, per curve: top and bottom.
        std::map<int, std::pair<double, double>> box;
        for (int k : {0, 1})
            box[k] = {(300 - std::min(c.a.y(), c.b.y())) / YPixels(s, k),
                      (300 - std::max(c.a.y(), c.b.y())) / YPixels(s, k)};
        EXPECT_EQ(s.ZoomToBox(c.a, c.b, c.key), c.zoomed) << label;
        EXPECT_EQ(s.XStep(), c.xStep) << label;
        EXPECT_EQ(s.XMult(), c.xMult) << label;
        EXPECT_EQ(s.XOrigin(), c.xOrigin) << label;
        EXPECT_EQ(s.GetSettings(0).YStep, c.step0) << label;
        EXPECT_EQ(s.GetSettings(1).YStep, c.step1) << label;
        EXPECT_EQ(s.YOrigin(), c.yOrigin) << label;
        for (int k : {0, 1}) {
            if (c.key >= 0 && k != c.key) continue;
            const auto [top, bottom] = box[k];
            EXPECT_GE(s.YOrigin() - top * YPixels(s, k), -0.5) << label << " curve " << k;
            EXPECT_LE(s.YOrigin() - bottom * YPixels(s, k), s.AxisRow() + 0.5)
                << label << " curve " << k;
        }
    }
}

TEST(ScopeScales, RepeatedBoxZoomsStopAtTheXLimit) {
    TScope s = ThreeScalePlot(false);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(s.ZoomToBox({300, 100}, {305, 105}, 0));
    EXPECT_EQ(s.XMult(), 1e6);
    EXPECT_EQ(s.XStep(), 1);
    EXPECT_LE(s.XOrigin(), TScope::AxisColumn);
}
