// What lies under a pixel: a legend entry or a curve's line; and where legend entries sit.
#include "graph/CurveGeometry.h"
#include "graph/Scope.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace Graph {

// Counts the curves before `key` that have more than two points, the only ones given a legend row;
// the `break` relies on the map yielding keys in ascending order. For keys 1 (5 points), 2 (2
// points) and 4, key 4 gets index 1.
int TScope::LegendIndex(int key) const {
    int index = 0;
    for (const auto& [k, points] : CurveMap) {
        if (k >= key) break;
        if (points.size() > 2) ++index;
    }
    return index;
}

int TScope::LegendTop(int key) const {
    return LegendPitch * LegendIndex(key) + 9;
}

double TScope::LegendWidth(const TcurveSettings& s) const {
    const QFontMetrics fm(PlotFont(s.Active != 0));
    return fm.horizontalAdvance(QString::fromStdString(LegendText(s)));
}

int TScope::LegendLeft(int key) const {
    const auto it = SettingsMap.find(key);
    if (it == SettingsMap.end()) return 3;
    // Right-aligns the text so it ends 20 px left of `AxisColumn`, never further left than x = 3.
    const int left = AxisColumn - static_cast<int>(LegendWidth(it->second)) - 20;
    return left <= 3 ? 3 : left;
}

int TScope::HitLegend(int x, int y) const {
    // Rows are counted as in `LegendIndex`, skipping curves of two points or fewer; row j spans y
    // from pitch·j+10 to pitch·j+35, exclusive.
    if (!(x > 10 && x < AxisColumn - 10)) return -1;
    int j = 0;
    for (const auto& [key, points] : CurveMap) {
        if (points.size() <= 2) continue;
        if (y > LegendPitch * j + 10 && y < LegendPitch * j + 35) return key;
        ++j;
    }
    return -1;
}

int TScope::HitCurve(int x, int y) const {
    // A zero X scale would make the data X below a division by zero.
    if (!(x > 0 && x < WidthPx) || XScalePx == 0.0) return -1;
    const double xm = (x - double(XOriginPx)) / XScalePx;
    for (const auto& [key, points] : CurveMap) {
        const auto s = SettingsMap.find(key);
        if (s == SettingsMap.end() || !s->second.Visible || points.size() <= 2) continue;
        const TCurveWalk walk = CurveWalk(points, XScalePx, XOriginPx, AxisColumn, WidthPx);
        if (walk.DataStep == 0.0) continue;
        const double n = static_cast<double>(points.size());
        // Assumes samples `DataStep` apart from the first X; the floor picks the sample at or left
        // of the pointer.
        const double fi = std::floor((xm - points[0].X) / walk.DataStep);
        if (!(fi >= 0.0 && fi <= n - 1.0)) continue;
        const std::size_t i = static_cast<std::size_t>(fi);
        // The segment's far end lies `Stride` samples on, clamped to the last point.
        const std::size_t i2 = static_cast<std::size_t>(
            std::min<double>(static_cast<double>(i) + static_cast<double>(walk.Stride), n - 1.0));
        const double yScale = s->second.YScale;
        const double x1 = points[i].X * XScalePx + XOriginPx;
        const double y1 = YOriginPx - yScale * points[i].Y;
        const double x2 = points[i2].X * XScalePx + XOriginPx;
        const double y2 = YOriginPx - yScale * points[i2].Y;
        const double length = std::hypot(x2 - x1, y2 - y1);
        if (!(length > 0.0)) continue;
        // Perpendicular distance in pixels from the pointer to the line through both points; the
        // first curve in key order within 3 px wins.
        const double distance =
            std::fabs((x * (y1 - y2) + y * (x2 - x1) + (y2 * x1 - y1 * x2)) / length);
        if (distance < 3.0) return key;
    }
    return -1;
}

} // namespace Graph
