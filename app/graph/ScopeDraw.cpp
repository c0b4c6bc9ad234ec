// Drawing: background, axes, grid, ticks, X labels and unit, zero line, and every curve with
// its legend entry. Runs on every mouse move over a graph, so only the visible index range of
// each curve is walked, with a stride of about one point per pixel column.
#include "graph/CurveGeometry.h"
#include "graph/NumberFormat.h"
#include "graph/ScaleMath.h"
#include "graph/Scope.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QPolygonF>

#include <cmath>

using namespace Results;

namespace Graph {

namespace {

// Pixel positions further out than this are clipped (keeping the line's slope) before they
// become integers: a curve zoomed far in must neither overflow nor slow the rasteriser.
constexpr double PixelLimit = 16777216.0;

QString LocalizedNumber(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return s;
}

// An X label: up to 15 significant digits, the shortest form, the user's decimal separator.
QString AxisLabel(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// The unit of the X labels for the label multiplier 1000^exponent: the engine writes time in
// microseconds and distances in millimetres.
const char* XUnitName(int exponent, bool distance) {
    static const char* const distanceNames[] = {"km", "m", "mm", "mkm", "nm"};
    static const char* const timeNames[] = {"S", "mS", "mkS", "nS", "fS"};
    if (exponent < -2 || exponent > 2) return nullptr;
    return (distance ? distanceNames : timeNames)[exponent + 2];
}

// Text with its top-left corner at (left, top), its cell filled with the background first.
void DrawCellText(QPainter& p, int left, int top, const QString& text, QRgb color,
                  QRgb background) {
    const QFontMetrics fm(p.font());
    p.fillRect(QRect(left, top, fm.horizontalAdvance(text), fm.height()), QColor(background));
    p.setPen(QColor(color));
    p.drawText(left, top + fm.ascent(), text);
}

bool Inside(double x, double y) {
    return std::fabs(x) < PixelLimit && std::fabs(y) < PixelLimit;
}

// Liang-Barsky clipping of a segment to the square |x|, |y| < PixelLimit.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 + PixelLimit, PixelLimit - x1, y1 + PixelLimit, PixelLimit - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const double sx = x1;
    const double sy = y1;
    x1 = sx + t0 * dx;
    y1 = sy + t0 * dy;
    x2 = sx + t1 * dx;
    y2 = sy + t1 * dy;
    return true;
}

// Collects a polyline of curve points in pixels; points that are not finite break the line,
// points beyond the pixel limit are drawn as clipped segments of their own. On the plot's own
// bitmap the positions are truncated to whole pixels; on a finer device (a high-DPI image, an
// SVG file) they keep their fractions, so the line is as smooth as the device allows.
class TPolylineBuilder {
public:
    TPolylineBuilder(QPainter& painter, bool wholePixels, double thinShift = 0)
        : Painter(painter), WholePixels(wholePixels), ThinShift(thinShift) {}

    void Add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            Flush();
            HavePrevious = false;
            return;
        }
        const bool inside = Inside(x, y);
        if (HavePrevious && inside && PreviousInside) {
            Line.append(PixelOf(x, y));
        } else {
            if (HavePrevious) {
                Flush();
                double x1 = PrevX, y1 = PrevY, x2 = x, y2 = y;
                if (ClipSegment(x1, y1, x2, y2)) Painter.drawLine(PixelOf(x1, y1), PixelOf(x2, y2));
            }
            // A polyline starts with a move to its first point.
            if (inside) Line.append(PixelOf(x, y));
        }
        HavePrevious = true;
        PreviousInside = inside;
        PrevX = x;
        PrevY = y;
    }

    void Flush() {
        if (Line.size() > 1) {
            if (WholePixels) {
                Painter.drawPolyline(Line.toPolygon());
            } else {
                Painter.drawPolyline(Line);
                if (ThinShift != 0) {
                    Painter.translate(ThinShift, ThinShift);
                    Painter.drawPolyline(Line);
                    Painter.translate(-ThinShift, -ThinShift);
                }
            }
        }
        Line.clear();
    }

private:
    QPointF PixelOf(double x, double y) const {
        if (WholePixels) return QPointF(TruncToInt(x), TruncToInt(y));
        return QPointF(x, y);
    }

    QPainter& Painter;
    const bool WholePixels;
    const double ThinShift; // logical offset of the second thin line, 0 for one line
    QPolygonF Line;
    bool HavePrevious = false;
    bool PreviousInside = false;
    double PrevX = 0.0;
    double PrevY = 0.0;
};

} // namespace

QFont TScope::PlotFont(bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    font.setBold(bold);
    return font;
}

void TScope::Draw() {
    QPainter painter(&Image);
    DrawOn(painter);
}

void TScope::DrawOn(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(PlotFont(false));
    // A window too low for a plot shows only its background and the two axis lines.
    if (DrawAxes(painter))
        for (const auto& [key, points] : CurveMap)
            DrawCurve(painter, key);
    painter.restore();
}

bool TScope::DrawAxes(QPainter& p) {
    const int plotWidth = WidthPx - AxisColumn;
    XScalePx = plotWidth / (XStepValue * 10.0 / XMultiplier);
    const double dy = AxisRowPx * 0.125;

    p.fillRect(QRect(0, 0, WidthPx, HeightPx), QColor(Colors.Background));
    p.setPen(QPen(QColor(Colors.Axes), 1));
    p.drawLine(0, AxisRowPx, WidthPx, AxisRowPx);
    p.drawLine(AxisColumn, 0, AxisColumn, HeightPx);
    if (!(dy > 0.0)) return false;

    const QPen tickPen(QColor(Colors.Axes), 1);
    const QPen gridPen(QColor(Colors.Grid), 1, Qt::DotLine);

    // The Y grid is anchored at Y = 0: its lowest line lies on the X axis or at most one
    // division above it. A far-panned origin is first brought near in one jump.
    const double c = static_cast<double>(AxisRowPx) - YOriginPx;
    double gy = 0.0;
    if (std::fabs(c) > 1000.0 * dy) gy = -std::floor(c / dy) * dy;
    while (c + gy > dy)
        gy -= dy;
    while (c + gy < 0.0)
        gy += dy;
    for (double v = gy; v < gy + AxisRowPx; v += dy) {
        const int r = TruncToInt(YOriginPx - v);
        p.setPen(tickPen);
        p.drawLine(AxisColumn - 3, r, AxisColumn + 3, r);
        if (ShowGridLines) {
            p.setPen(gridPen);
            p.drawLine(AxisColumn + 3, r, WidthPx, r);
        }
    }

    const TXGrid grid = XGrid();
    for (double u = grid.First; grid.Step > 0.0 && u < grid.First + plotWidth; u += grid.Step) {
        const int col = TruncToInt(u + XOriginPx);
        p.setPen(tickPen);
        p.drawLine(col, AxisRowPx - 3, col, AxisRowPx + 3);
        if (ShowGridLines) {
            p.setPen(gridPen);
            p.drawLine(col, AxisRowPx - 3, col, 0);
        }
    }
    for (const TAxisLabel& label : XLabels())
        DrawCellText(p, label.Cell.left(), label.Cell.top(), label.Text, Colors.Font,
                     Colors.Background);
    p.setPen(QPen(QColor(Colors.ZeroLine), 1, Qt::DotLine));
    p.drawLine(AxisColumn + 3, YOriginPx, WidthPx + 3, YOriginPx);

    // The unit sits just right of the first label; a multiplier that is no whole power of 1000
    // (or one beyond the table) has no name.
    const int unitExponent = PowerOf1000Exponent(grid.LabelMult);
    const double unitPower = PowerOf1000(unitExponent);
    const char* unit = XUnitName(unitExponent, DistanceAxis());
    if (grid.Step > 0.0 && unit && std::fabs(grid.LabelMult - unitPower) <= 1e-9 * unitPower) {
        const int firstLabelChars = static_cast<int>(XLabelText(grid, grid.First).size());
        DrawCellText(p, TruncToInt(XOriginPx + grid.First + 3.0 * firstLabelChars + 3.0),
                     AxisRowPx + 5, QString::fromLatin1(unit), Colors.Font, Colors.Background);
    }
    return true;
}

TScope::TXGrid TScope::XGrid() const {
    TXGrid grid;
    const int plotWidth = WidthPx - AxisColumn;
    grid.Step = plotWidth * 0.1;
    const double scale = plotWidth / (XStepValue * 10.0 / XMultiplier);
    grid.Scale = scale;
    // The X grid is anchored at data X = 0: the first line is the first multiple of the step
    // strictly right of the Y axis, counted from the X origin.
    if (grid.Step > 0.0) {
        const double a = static_cast<double>(AxisColumn) - XOriginPx;
        if (std::fabs(a) > 1000.0 * grid.Step) grid.First = std::floor(a / grid.Step) * grid.Step;
        while (grid.First > a)
            grid.First -= grid.Step;
        while (grid.First <= a)
            grid.First += grid.Step;
    }
    // Labels above 99 switch to the next coarser unit (250 mkS reads 0.25 mS).
    const bool coarser = RoundTo(grid.First / scale * XMultiplier, 1) > 99.0;
    grid.LabelMult = coarser ? XMultiplier * 0.001 : XMultiplier;
    return grid;
}

QString TScope::XLabelText(const TXGrid& grid, double u) {
    return AxisLabel(RoundTo(u / grid.Scale * grid.LabelMult, 3));
}

std::vector<TScope::TAxisLabel> TScope::XLabels() const {
    std::vector<TAxisLabel> labels;
    const TXGrid grid = XGrid();
    if (!(grid.Step > 0.0) || !(AxisRowPx * 0.125 > 0.0)) return labels;
    const QFontMetrics fm(PlotFont(false));
    const int plotWidth = WidthPx - AxisColumn;
    for (double u = grid.First; u < grid.First + plotWidth; u += grid.Step) {
        const int col = TruncToInt(u + XOriginPx);
        const QString text = XLabelText(grid, u);
        // Centred on its line at about 3 pixels a character; a label that would run over the
        // bitmap's edge (the one on the plot's right edge) is left out, not cut.
        const QRect cell(col - 3 * static_cast<int>(text.size()), AxisRowPx + 5,
                         fm.horizontalAdvance(text), fm.height());
        if (cell.left() < 0 || cell.left() + cell.width() > WidthPx) continue;
        labels.push_back({text, cell});
    }
    return labels;
}

void TScope::DrawCurve(QPainter& p, int key) {
    const auto found = CurveMap.find(key);
    if (found == CurveMap.end()) return;
    const TPointsVector& points = found->second;
    if (points.size() < 3) return;
    TcurveSettings& s = SettingsMap[key];

    const TCurveWalk walk = CurveWalk(points, XScalePx, XOriginPx, AxisColumn, WidthPx);
    const double divisor = s.YStep * 8.0 / s.YMult;
    if (divisor != 0.0) s.YScale = AxisRowPx / divisor;

    const bool active = s.Active != 0;
    const QFont font = PlotFont(active);
    p.setFont(font);
    QRgb lineColor = HiddenCurveColor;
    QRgb textColor = HiddenCurveColor;
    if (s.Visible) {
        lineColor = Colors.Curves[static_cast<std::size_t>(key) % Colors.Curves.size()];
        textColor = Colors.Font;
    }
    const QPaintDevice* device = p.device();
    const bool image = device && device->devType() == QInternal::Image;
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    QPen pen(QColor(lineColor), active ? 3 : 1);
    // On a high-DPI image a one-pixel line is drawn as two lines of one device pixel, one of
    // them shifted by a device pixel: the same thickness as a scaled pen, but on the raster
    // engine's thin-line path; a scaled pen sends every segment through the general stroker,
    // about ten times slower, and the plot is redrawn on every mouse move.
    double thinShift = 0;
    if (image && ratio > 1.0 && !active) {
        pen.setCosmetic(true);
        thinShift = 1.0 / ratio;
    }
    p.setPen(pen);

    const std::int64_t n = static_cast<std::int64_t>(points.size());
    if (s.Visible && walk.First <= walk.Last && walk.First < n) {
        const bool wholePixels = image && ratio == 1.0;
        TPolylineBuilder line(p, wholePixels, thinShift);
        auto add = [&](std::int64_t i) {
            line.Add(points[i].X * XScalePx + XOriginPx, YOriginPx - s.YScale * points[i].Y);
        };
        std::int64_t i = walk.First;
        for (;;) {
            add(i);
            if (walk.Stride > walk.Last - i) break;
            i += walk.Stride;
        }
        // The last index in view is the point at or before the right edge; one more point
        // carries the line to the edge, or a sparse curve zoomed in between two of its points
        // would show nothing.
        if (i < n - 1) add(walk.Stride > n - 1 - i ? n - 1 : i + walk.Stride);
        line.Flush();
    }

    // Legend entry: swatch, value per division with the units, and the name above.
    const QFontMetrics fm(font);
    const QString scaleText = LocalizedNumber(FormatGeneral(s.YStep / s.YMult, 4, 2)) +
                              QStringLiteral(" x ") + QString::fromStdString(UnitsText(s));
    const int w = fm.horizontalAdvance(scaleText);
    const int j = LegendIndex(key);
    const int swatchRow = LegendPitch * j + 15;
    p.drawLine(AxisColumn - 10, swatchRow, AxisColumn - 30, swatchRow);
    DrawCellText(p, AxisColumn - w - 10, LegendPitch * j + 25, scaleText, textColor,
                 Colors.Background);

    QString name = QString::fromStdString(LegendText(s));
    const int left = LegendLeft(key);
    if (left < 4) name = name.left(8) + QStringLiteral("...");
    DrawCellText(p, left, LegendTop(key), name, textColor, Colors.Background);

    p.setFont(PlotFont(false));
    p.setPen(QPen(QColor(Colors.Font), 1));
}

} // namespace Graph
