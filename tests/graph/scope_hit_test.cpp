// Hit tests against what was actually drawn: the pixels of a curve's line must hit it.
#include "graph/Scope.h"

#include <gtest/gtest.h>

using namespace Graph;

namespace {

TPointsVector Wave(int n, float xMax, float amplitude) {
    TPointsVector points;
    // The even points lie on the line from 0 to amplitude at xMax and the odd ones at 0.4 of it,
    // so the line zigzags upward; for n = 40 and xMax 300, point 1 sits at X 7.69 and Y 1.03 for
    // amplitude 100.
    for (int i = 0; i < n; ++i) {
        const float x = xMax * i / (n - 1);
        points.push_back({x, amplitude * (i % 2 == 0 ? 1.0f : 0.4f) * x / xMax});
    }
    return points;
}

TPointsVector Ramp(int n, float xMax, float yMax) {
    TPointsVector points;
    // A straight line from (0, 0) to (xMax, yMax); with n = 2 it gives the two-point curves that
    // these tests expect to be neither drawn nor given a legend place.
    for (int i = 0; i < n; ++i)
        points.push_back({xMax * i / (n - 1), yMax * i / (n - 1)});
    return points;
}

} // namespace

TEST(ScopeHit, LegendBandsFollowTheDrawableCurves) {
    TScope s;
    s.PutCurve(0, Ramp(3, 1, 1), true, "a", "u", 1);
    s.PutCurve(1, Ramp(2, 1, 1), true, "two points", "u", 1); // no legend place
    s.PutCurve(3, Ramp(3, 1, 1), true, "b", "u", 1);
    s.PutCurve(4, Ramp(3, 1, 1), true, "c", "u", 1);
    s.HideCurve(4); // still found by its legend
    struct Case {
        int x, y, expected;
    } cases[] = {
        {50, 11, 0},   {50, 34, 0}, {50, 10, -1}, {50, 35, -1}, {50, 51, 3},  {50, 91, 4},
        {50, 140, -1}, {11, 20, 0}, {10, 20, -1}, {79, 20, 0},  {80, 20, -1}, {120, 20, -1},
    };
    // Place 0's band covers rows 11 to 34 and columns 11 to 79, and the places lie 40 rows apart,
    // so row 51 finds key 3 and row 91 finds key 4.
    for (const Case& c : cases)
        EXPECT_EQ(s.HitLegend(c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(s.LegendIndex(3), 1);
    EXPECT_EQ(s.LegendIndex(4), 2);
    EXPECT_EQ(s.LegendTop(4), 89);
}

TEST(ScopeHit, PixelsOfADrawnLineHitItsCurve) {
    TScope s;
    s.SetColorScheme(ImageColorScheme());
    s.SetSize(640, 480);
    s.PutCurve(0, Wave(40, 300, 100), true, "zigzag", "kA", 0);
    s.PutCurve(1, Ramp(5000, 300, -50), true, "dense", "kV", 0);
    // Fits X to curve 0's largest abscissa, 300.
    s.FitXScale(0, 0);
    s.Draw();
    const QImage& img = s.Bitmap();
    int checked = 0;
    for (int key = 0; key < 2; ++key) {
        const QRgb color = ImageColorScheme().Curves[key];
        for (int x = 95; x < 630; x += 7) {
            // Only the topmost pixel of the curve's colour in each sampled column is checked.
            for (int y = 0; y < 430; ++y) {
                if ((img.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) continue;
                const int hit = s.HitCurve(x, y);
                // Where the two lines cross, the first curve in key order wins.
                EXPECT_TRUE(hit == key || hit == 0) << key << " at " << x << "," << y;
                ++checked;
                break;
            }
        }
    }
    // Guards against a pass in which hardly any pixels of either colour were found.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(s.HitCurve(400, 20), -1); // empty plot area above both
    EXPECT_EQ(s.HitCurve(0, 300), -1);  // outside the bitmap's columns
    EXPECT_EQ(s.HitCurve(640, 300), -1);
}

TEST(ScopeHit, HiddenAndUndrawableCurvesAreNotHit) {
    TScope s;
    s.SetSize(640, 480);
    s.PutCurve(0, Ramp(100, 300, 100), true, "ramp", "u", 0);
    s.PutCurve(1, Ramp(100, 300, 100), true, "same ramp", "u", 0);
    s.PutCurve(2, {{5, 1}, {5, 2}, {5, 3}}, true, "no X step", "u", 0);
    s.PutCurve(3, Ramp(2, 300, 100), true, "two points", "u", 0);
    s.FitXScale(0, 0);
    s.Draw();
    const TcurveSettings set = s.GetSettings(0);
    const int x = 300;
    // The row of curve 0's line at column 300, since its Y is its X times 100 / 300.
    const int y =
        static_cast<int>(s.YOrigin() - set.YScale * (x - s.XOrigin()) / s.XScale() * 100.0 / 300.0);
    EXPECT_EQ(s.HitCurve(x, y), 0);
    s.HideCurve(0);
    // Curves 0 and 1 share one line, so hiding 0 hands the pixel to 1.
    EXPECT_EQ(s.HitCurve(x, y), 1); // passes over the hidden one
    s.HideCurve(1);
    EXPECT_EQ(s.HitCurve(x, y), -1);
    // The hidden curve is still found through its legend band.
    EXPECT_EQ(s.HitLegend(50, 20), 0);
}
