// Drawing checked on the pixels of the rendered bitmap, in the image colour scheme (white).
#include "graph/Scope.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Graph;

namespace {

const TColorScheme Scheme = ImageColorScheme();

QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}
QRgb Rgb(QRgb c) {
    return c & 0xFFFFFF;
}

TPointsVector Ramp(int n, float xMax, float yMax) {
    TPointsVector points;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / (n - 1);
        points.push_back({t * xMax, t * yMax});
    }
    return points;
}

// A 640 x 480 plot in the image scheme: X axis at row 435, X divisions of 55 pixels.
TScope PicturePlot() {
    TScope s;
    s.SetColorScheme(Scheme);
    s.SetSize(640, 480);
    return s;
}

int CountColor(const QImage& image, QRect area, QRgb color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Pixel(image, x, y) == Rgb(color)) ++count;
    return count;
}

// The darkest grey level in an area (0 black, 255 white).
int DarkestLevel(const QImage& image, QRect area) {
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

struct TPlacedText {
    QString Text;
    int Left;
    int Top;
};

// What the given texts look like drawn alone on the background with the plot font.
QImage ExpectedTexts(QSize size, const std::vector<TPlacedText>& texts, bool bold = false) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Scheme.Background);
    QPainter p(&image);
    p.setFont(TScope::PlotFont(bold));
    const QFontMetrics fm(p.font());
    for (const TPlacedText& t : texts) {
        p.fillRect(QRect(t.Left, t.Top, fm.horizontalAdvance(t.Text), fm.height()),
                   QColor(Scheme.Background));
        p.setPen(QColor(Scheme.Font));
        p.drawText(t.Left, t.Top + fm.ascent(), t.Text);
    }
    return image;
}

bool SameArea(const QImage& a, const QImage& b, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
    return true;
}

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(Saved); }

private:
    QLocale Saved = QLocale();
};

} // namespace

TEST(ScopeDraw, AxesFirstGridLinesAndZeroLine) {
    TScope s = PicturePlot();
    s.Draw();
    const QImage& img = s.Bitmap();
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(Pixel(img, x, 435), Rgb(Scheme.Axes)) << x;
    for (int y = 0; y < 480; ++y)
        ASSERT_EQ(Pixel(img, 90, y), Rgb(Scheme.Axes)) << y;

    // First X grid line: one division (55 pixels) right of the Y axis, dotted up to row 0,
    // with its tick across the axis (the grid line starts on the tick's end).
    const int gridCol = 145;
    for (int y = 433; y <= 438; ++y)
        EXPECT_EQ(Pixel(img, gridCol, y), Rgb(Scheme.Axes)) << y;
    const QRect column(gridCol, 0, 1, 432);
    EXPECT_GT(CountColor(img, column, Scheme.Grid), 100);
    EXPECT_GT(CountColor(img, column, Scheme.Background), 100);
    EXPECT_EQ(CountColor(img, column, Scheme.Grid) + CountColor(img, column, Scheme.Background),
              432);
    EXPECT_EQ(Pixel(img, 144, 200), Rgb(Scheme.Background));

    // Y origin a quarter of the plot height above the axis (row 327); the lowest Y grid line
    // one division (54.375 rows) below it, with a tick across the Y axis.
    const int gridRow = 381;
    for (int x = 87; x <= 92; ++x)
        EXPECT_EQ(Pixel(img, x, gridRow), Rgb(Scheme.Axes)) << x;
    const QRect row(94, gridRow, 40, 1);
    EXPECT_GT(CountColor(img, row, Scheme.Grid), 8);
    EXPECT_EQ(CountColor(img, row, Scheme.Grid) + CountColor(img, row, Scheme.Background), 40);
    EXPECT_EQ(CountColor(img, QRect(94, 382, 40, 1), Scheme.Grid), 0);

    // The zero line lies over the grid line of Y = 0.
    const QRect zero(94, 327, 40, 1);
    EXPECT_GT(CountColor(img, zero, Scheme.ZeroLine), 8);
    EXPECT_EQ(CountColor(img, zero, Scheme.Grid), 0);
}

TEST(ScopeDraw, PlotThirtyPixelsHighShowsOnlyBackgroundAndAxes) {
    TScope s = PicturePlot();
    s.PutCurve(0, Ramp(100, 300, 10), true, "IGit", "kA", 0);
    s.SetSize(640, 30);
    s.Draw();
    const QImage& img = s.Bitmap();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(Pixel(img, x, y), x == 90 ? Rgb(Scheme.Axes) : Rgb(Scheme.Background))
                << x << "," << y;
}

TEST(ScopeDraw, LegendSwatchesColoursHiddenGreyAndTwoPointCurves) {
    TScope s = PicturePlot();
    s.PutCurve(0, Ramp(2, 300, 10), true, "two", "kA", 0);    // drawn nowhere
    s.PutCurve(1, Ramp(50, 300, 10), true, "IGit", "kA", 0);  // legend place 0
    s.PutCurve(2, Ramp(50, 300, -10), true, "UrCh", "kV", 0); // place 1, hidden
    s.PutCurve(9, Ramp(50, 300, -8), true, "PCh", "MPa", 0);  // place 2, active
    s.HideCurve(2);
    s.SetActive(9);
    s.FitXScale(1, 0);
    s.Draw();
    const QImage& img = s.Bitmap();

    const QRgb second = Scheme.Curves[1];
    const QRgb violet = Scheme.Curves[9 % 6];
    for (int x = 72; x <= 80; ++x) {
        EXPECT_EQ(Pixel(img, x, 15), Rgb(second)) << x;
        EXPECT_EQ(Pixel(img, x, 55), Rgb(HiddenCurveColor)) << x;
        for (int y = 94; y <= 96; ++y)
            EXPECT_EQ(Pixel(img, x, y), Rgb(violet)) << x;          // 3 wide
        EXPECT_EQ(Pixel(img, x, 135), Rgb(Scheme.Background)) << x; // no fourth entry
    }
    EXPECT_EQ(Pixel(img, 76, 14), Rgb(Scheme.Background));
    EXPECT_EQ(Pixel(img, 76, 16), Rgb(Scheme.Background));

    const QRect plotArea(94, 0, 546, 432);
    EXPECT_EQ(CountColor(img, img.rect(), Scheme.Curves[0]), 0); // the two-point curve
    EXPECT_EQ(CountColor(img, plotArea, HiddenCurveColor), 0);   // the hidden curve's line
    EXPECT_GT(CountColor(img, plotArea, second), 200);
    EXPECT_GT(CountColor(img, plotArea, violet), 600);

    // The hidden curve's name and scale text are grey, the others black.
    EXPECT_LT(DarkestLevel(img, QRect(3, 9, 55, 30)), 0x40);
    EXPECT_GE(DarkestLevel(img, QRect(3, 49, 55, 30)), 0x70);
    EXPECT_LT(DarkestLevel(img, QRect(3, 89, 55, 30)), 0x40);
    EXPECT_EQ(s.LegendIndex(9), 2);
    EXPECT_EQ(s.LegendTop(9), 89);
}

TEST(ScopeDraw, TooWideLegendIsShortenedFromColumnThree) {
    const QString name = QStringLiteral("WWWWWWWWWWWWWWWWWWW");
    TScope s = PicturePlot();
    s.PutCurve(0, Ramp(50, 300, 10), true, name.toStdString(), "kA", 0);
    s.Draw();
    EXPECT_EQ(s.LegendLeft(0), 3);
    const QImage expected =
        ExpectedTexts(s.Bitmap().size(), {{QStringLiteral("WWWWWWWW..."), 3, 9}});
    EXPECT_TRUE(SameArea(s.Bitmap(), expected, QRect(0, 0, 60, 15)));

    TScope shortName = PicturePlot();
    shortName.PutCurve(0, Ramp(50, 300, 10), true, "IGit", "kA", 0);
    const int width = QFontMetrics(TScope::PlotFont(false)).horizontalAdvance("IGit");
    EXPECT_EQ(shortName.LegendLeft(0), 90 - width - 20);
    shortName.SetActive(0);
    const int bold = QFontMetrics(TScope::PlotFont(true)).horizontalAdvance("IGit");
    EXPECT_EQ(shortName.LegendLeft(0), 90 - bold - 20);
}

TEST(ScopeDraw, ScaleTextUsesTheUsersDecimalSeparator) {
    LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    TScope s = PicturePlot();
    s.PutCurve(0, Ramp(50, 300, 10), true, "IGit", "kA", 250);
    TcurveSettings set = s.GetSettings(0);
    set.YMult = 1000.0;
    s.PutCurveWithSettings(0, Ramp(50, 300, 10), set);
    s.Draw();
    const QString text = QStringLiteral("0,25 x kA");
    const int w = QFontMetrics(TScope::PlotFont(false)).horizontalAdvance(text);
    const QImage expected = ExpectedTexts(s.Bitmap().size(), {{text, 90 - w - 10, 25}});
    EXPECT_TRUE(SameArea(s.Bitmap(), expected, QRect(0, 25, 80, 12)));
}

TEST(ScopeDraw, XLabelsAndUnitNames) {
    LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        double xMax;
        bool distance;
        std::vector<QString> labels; // the first three
        const char* unit;            // nullptr: no unit name
    } cases[] = {
        {2000, false, {"0,25", "0,5", "0,75"}, "mS"}, // XStep 250: the labels switch to ms
        {300, false, {"25", "50", "75"}, "mkS"},
        {50, true, {"5", "10", "15"}, "mm"},          // XMult 1000, labels back at 1
        {5e4, true, {"5", "10", "15"}, "m"},          // XStep 5000
        {0.5, true, {"50", "100", "150"}, "mkm"},     //
        {1e9, false, {"0,1", "0,2", "0,3"}, nullptr}, // XMult 10^-6, first label above 99
    };
    for (const Case& c : cases) {
        TScope s = PicturePlot();
        s.PutCurve(0, Ramp(2, 1, 1), true, "x", "u", 1);
        s.SetXAxis(c.distance ? Results::TAxisKind::Distance : Results::TAxisKind::Time);
        s.FitXScale(0, c.xMax);
        s.Draw();
        // Labels centred on the grid columns 145, 200, 255, ..., 585 (3 pixels per character);
        // the unit just right of the first. The line on the right edge (column 640) has no
        // label: it would be cut in half.
        std::vector<TPlacedText> texts;
        std::vector<QString> all = c.labels;
        for (int i = 3; i < 9; ++i) {
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            const double step = locale.toDouble(c.labels[1]) - locale.toDouble(c.labels[0]);
            all.push_back(locale.toString(step * (i + 1), 'g', 15));
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int col = 145 + 55 * static_cast<int>(i);
            texts.push_back({all[i], col - 3 * static_cast<int>(all[i].size()), 440});
        }
        if (c.unit)
            texts.push_back(
                {QString::fromLatin1(c.unit), 145 + 3 * static_cast<int>(all[0].size()) + 3, 440});
        const QImage expected = ExpectedTexts(s.Bitmap().size(), texts);
        EXPECT_TRUE(SameArea(s.Bitmap(), expected, QRect(91, 439, 549, 41)))
            << "xMax " << c.xMax << ", XMult " << s.XMult() << ", XStep " << s.XStep();
    }
}

// Every X label lies whole inside the bitmap, whatever the width, the fit and the panning: on
// screen, on a high-DPI bitmap and in the exported picture's 640 x 480. Only a label that
// would run over an edge is left out.
TEST(ScopeDraw, XLabelsAreWholeOrLeftOut) {
    LocaleGuard russian(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        int width;
        double ratio;
        int pan; // X origin, 90 = data 0 on the Y axis
    } cases[] = {
        {640, 1, 90},  {640, 2, 90}, {481, 1, 90}, {777, 2, 90},
        {1000, 1, 90}, {640, 1, 47}, {777, 1, 61},
    };
    for (const Case& c : cases) {
        TScope s;
        s.SetColorScheme(Scheme);
        s.SetDevicePixelRatio(c.ratio);
        s.SetSize(c.width, 480);
        s.PutCurve(0, Ramp(50, 30.4f, 1), true, "a", "u", 1);
        s.PutCurve(1, Ramp(50, 100, 1), true, "b", "u", 1);
        s.ResetScale(); // ten divisions of 10 us: the last line lies on the right edge
        s.SetXOrigin(c.pan);
        const std::vector<TScope::TAxisLabel> labels = s.XLabels();
        ASSERT_GE(labels.size(), 8u) << c.width;
        const QFontMetrics fm(TScope::PlotFont(false));
        for (const TScope::TAxisLabel& l : labels) {
            EXPECT_GE(l.Cell.left(), 0) << c.width << " " << l.Text.toStdString();
            EXPECT_LE(l.Cell.left() + fm.horizontalAdvance(l.Text), c.width)
                << c.width << " " << l.Text.toStdString();
        }
        if (c.pan == 90) {
            EXPECT_EQ(labels.front().Text, "10") << c.width;
            EXPECT_EQ(labels.back().Text, "90") << c.width; // "100" on the edge is left out
        }
        // What is drawn is what the layout says: from the second label to the right edge the
        // strip below the axis holds those labels and nothing else (no part of "100").
        if (c.ratio != 1) continue;
        s.Draw();
        std::vector<TPlacedText> texts;
        for (std::size_t i = 1; i < labels.size(); ++i)
            texts.push_back({labels[i].Text, labels[i].Cell.left(), labels[i].Cell.top()});
        const int from = labels[1].Cell.left() - 1;
        EXPECT_TRUE(SameArea(s.Bitmap(), ExpectedTexts(s.Bitmap().size(), texts),
                             QRect(from, s.AxisRow() + 4, c.width - from, 480 - s.AxisRow() - 4)))
            << c.width << " " << c.pan;
    }
}

TEST(ScopeDraw, OriginPannedFarAwayStillDrawsTheGridOverThePlot) {
    TScope s = PicturePlot();
    s.SetYOrigin(-5000000);
    s.SetXOrigin(-2000000000);
    s.Draw();
    const QImage& img = s.Bitmap();
    EXPECT_EQ(CountColor(img, img.rect(), Scheme.ZeroLine), 0);
    int gridRows = 0;
    for (int y = 0; y < 432; ++y)
        if (Pixel(img, 87, y) == Rgb(Scheme.Axes)) ++gridRows; // the Y ticks
    EXPECT_GE(gridRows, 7);                                    // the eighth may lie on the X axis
    int gridCols = 0;
    for (int x = 91; x < 640; ++x)
        if (Pixel(img, x, 433) == Rgb(Scheme.Axes)) ++gridCols; // the X ticks
    EXPECT_GE(gridCols, 9);
}

TEST(ScopeDraw, LineToAPointFarOutsideKeepsItsSlope) {
    // Three points 10^8 units apart, zoomed in so the view lies between the first two: the
    // line from the first point must run across the whole plot at its true slope.
    TScope s = PicturePlot();
    s.PutCurve(0, {{0, 0}, {1e8f, 5e7f}, {2e8f, 1e8f}}, true, "far", "u", 50);
    s.FitXScale(0, 350); // XStep 50: 1.1 pixels per unit
    s.Draw();
    const double yScale = s.GetSettings(0).YScale;
    const QRgb color = Scheme.Curves[0];
    for (int x = 100; x < 640; x += 37) {
        const double data = (x - s.XOrigin()) / s.XScale();
        const int row = static_cast<int>(s.YOrigin() - yScale * data * 0.5);
        bool found = false;
        for (int y = row - 1; y <= row + 1; ++y)
            if (y >= 0 && y < 480 && Pixel(s.Bitmap(), x, y) == Rgb(color)) found = true;
        EXPECT_TRUE(found) << "column " << x << ", row " << row;
    }
}

TEST(ScopeDraw, HighDpiBitmapKeepsTheLogicalLayout) {
    TScope s = PicturePlot();
    s.SetDevicePixelRatio(2.0);
    s.Draw();
    const QImage& img = s.Bitmap();
    ASSERT_EQ(img.size(), QSize(1280, 960));
    EXPECT_EQ(Pixel(img, 410, 870), Rgb(Scheme.Axes));
    EXPECT_EQ(Pixel(img, 180, 600), Rgb(Scheme.Axes));
    EXPECT_EQ(Pixel(img, 410, 860), Rgb(Scheme.Background));
}
