// Automatic scaling, the zoom steps, spreading one curve's scale, panning and resizing.
#include "graph/ScaleMath.h"
#include "graph/Scope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Results;

namespace Graph {

namespace {

// A multiplier scaled by a power of 1000 lands on the exact power again, so that later
// comparisons with the limits 10^-6 and 10^6 hold; a value that is no power stays as it is.
double ScaledMultiplier(double m, double factor) {
    const double scaled = m * factor;
    const double power = PowerOf1000(PowerOf1000Exponent(scaled));
    return std::fabs(scaled - power) <= 1e-9 * power ? power : scaled;
}

// A pixel scale the drawing can use.
bool Measurable(double pixelsPerUnit) {
    return pixelsPerUnit > 0.0 && std::isfinite(pixelsPerUnit);
}

// The X multiplier's range, as the X buttons keep it.
constexpr double XMultMin = 1e-6;
constexpr double XMultMax = 1e6;

} // namespace

void TScope::FitXScale(int key, double xMax) {
    const auto it = CurveMap.find(key);
    if (it == CurveMap.end()) return;
    double m = 0.0;
    for (const TPoints& p : it->second)
        if (std::isfinite(p.X) && p.X > m) m = p.X;
    if (xMax != 0.0) m = xMax;
    if (m != 0.0) {
        XMultiplier = ScaleMultiplier(m * 0.1);
        XStepValue = NiceStep(m * XMultiplier, 7);
    }
}

void TScope::FitYScale(int key) {
    const auto it = CurveMap.find(key);
    if (it == CurveMap.end()) return;
    TcurveSettings& s = SettingsMap[key];
    // Values that are not finite (a damaged or diverged column) would make every scale
    // meaningless; they are left out of the fit.
    double top = 0.0;
    double bottom = 0.0;
    for (const TPoints& p : it->second) {
        if (!std::isfinite(p.Y)) continue;
        if (p.Y > top) top = p.Y;
        if (p.Y < bottom) bottom = p.Y;
    }
    int c1 = 0;
    int c2 = 0;
    if (top != 0.0) {
        s.YMult = ScaleMultiplier(top);
        c1 = NiceStep(s.YMult * top, 3);
    }
    if (bottom != 0.0 && bottom * -2.0 > top) {
        s.YMult = ScaleMultiplier(-bottom);
        c2 = NiceStep(s.YMult * -bottom, 2);
    }
    s.YStep = c2 < c1 ? c1 : c2;
    if (s.YStep == 0) s.YStep = 1;
}

void TScope::FitXScaleToAll() {
    // The largest X of every curve, from 0: the fitted axis starts at the Y axis.
    double m = 0.0;
    for (const auto& [key, points] : CurveMap)
        for (const TPoints& p : points)
            if (std::isfinite(p.X) && p.X > m) m = p.X;
    if (m == 0.0) return;
    const TScaleStep step = StepHolding(m / XDivisions, XMultMin, XMultMax);
    XMultiplier = step.Mult;
    XStepValue = step.Step;
}

void TScope::ResetScale() {
    FitXScaleToAll();
    for (const auto& [key, points] : CurveMap)
        FitYScale(key);
    ResetOrigin();
}

void TScope::ResetOrigin() {
    XOriginPx = AxisColumn;
    YOriginPx = AxisRowPx - AxisRowPx / 4;
    UpdateYOriginFrac();
    XOriginFraction = 0.0;
}

void TScope::ZoomYIn(int key) {
    const auto it = SettingsMap.find(key);
    if (it == SettingsMap.end()) return;
    TcurveSettings& s = it->second;
    if (s.YStep < 8) {
        s.YMult = ScaledMultiplier(s.YMult, 1000.0);
        s.YStep = TruncToInt(s.YStep * 1000.0);
    }
    s.YStep = NiceStep(7.0 * s.YStep, 8);
}

void TScope::ZoomYOut(int key) {
    const auto it = SettingsMap.find(key);
    if (it == SettingsMap.end()) return;
    TcurveSettings& s = it->second;
    if (s.YStep > 4000) {
        s.YMult = ScaledMultiplier(s.YMult, 0.001);
        s.YStep = TruncToInt(s.YStep * 0.001);
    }
    s.YStep = NiceStep(16.0 * s.YStep, 8);
}

void TScope::ZoomYInAll() {
    for (const auto& [key, s] : SettingsMap)
        ZoomYIn(key);
}

void TScope::ZoomYOutAll() {
    for (const auto& [key, s] : SettingsMap)
        ZoomYOut(key);
}

void TScope::ZoomXIn() {
    if (!(XMultiplier < 1e6)) return;
    if (XStepValue < 10) {
        XMultiplier = ScaledMultiplier(XMultiplier, 1000.0);
        XStepValue = TruncToInt(XStepValue * 1000.0);
    }
    const double s0 = XStepValue;
    XStepValue = NiceStep(8.0 * s0, 10);
    // Keeps the data X that sits on the Y axis where it is.
    XOriginFraction = XOriginFraction / (XStepValue / s0);
    PlaceXOrigin();
}

void TScope::ZoomXOut() {
    if (!(XMultiplier > 1e-6)) return;
    if (XStepValue > 3000) {
        XMultiplier = ScaledMultiplier(XMultiplier, 0.001);
        XStepValue = TruncToInt(XStepValue * 0.001);
    }
    const double s0 = XStepValue;
    XStepValue = NiceStep(20.0 * s0, 10);
    XOriginFraction = XOriginFraction / (XStepValue / s0);
    PlaceXOrigin();
}

void TScope::ZoomXAt(int pixelX, bool in) {
    const int plotWidth = WidthPx - AxisColumn;
    const double before = XPixelsPerUnit();
    const double x = (pixelX - double(XOriginPx)) / before;
    if (in)
        ZoomXIn();
    else
        ZoomXOut();
    if (plotWidth <= 0 || !std::isfinite(x)) return;
    SetXOrigin(TruncToInt(RoundTo(pixelX - x * XPixelsPerUnit(), 0)));
}

void TScope::ZoomYAt(int pixelY, bool in, int key) {
    double ratio = 0.0; // new pixels per unit over old, of the curve the pointer holds
    bool ratioOfVisible = false;
    for (auto& [k, s] : SettingsMap) {
        if (key >= 0 && k != key) continue;
        const TcurveSettings before = s;
        const double k0 = YPixelsPerUnit(s);
        if (in)
            ZoomYIn(k);
        else
            ZoomYOut(k);
        const double k1 = YPixelsPerUnit(s);
        if (!Measurable(k1)) {
            s = before;
            continue;
        }
        const bool visible = s.Visible != 0;
        if (Measurable(k0) && (ratio == 0.0 || (visible && !ratioOfVisible))) {
            ratio = k1 / k0;
            ratioOfVisible = visible;
        }
    }
    if (ratio == 0.0) return;
    // The data Y under the pointer is (YOrigin - pixelY) / k0; it stays on its row.
    SetYOrigin(TruncToInt(RoundTo(pixelY + (double(YOriginPx) - pixelY) * ratio, 0)));
}

bool TScope::ZoomToBox(QPoint a, QPoint b, int key) {
    const int left = std::max(std::min(a.x(), b.x()), AxisColumn);
    const int right = std::min(std::max(a.x(), b.x()), WidthPx);
    const int top = std::max(std::min(a.y(), b.y()), 0);
    const int bottom = std::min(std::max(a.y(), b.y()), AxisRowPx);
    if (right - left < MinZoomBox || bottom - top < MinZoomBox) return false;
    ZoomXToColumns(left, right);
    ZoomYToRows(top, bottom, key);
    return true;
}

void TScope::ZoomXToColumns(int left, int right) {
    const double k0 = XPixelsPerUnit();
    if (!Measurable(k0)) return;
    const double from = (left - double(XOriginPx)) / k0;
    const double to = (right - double(XOriginPx)) / k0;
    const TScaleStep step = StepHolding((to - from) / XDivisions, XMultMin, XMultMax);
    XMultiplier = step.Mult;
    XStepValue = step.Step;
    const double middle = AxisColumn + (WidthPx - AxisColumn) / 2.0;
    SetXOrigin(TruncToInt(RoundTo(middle - (from + to) / 2.0 * XPixelsPerUnit(), 0)));
}

// Curves share the row of Y = 0 but not their scales. Each curve first takes the smallest step
// that holds the box; then, while their boxes cannot all be in view about one origin, the most
// magnified curve steps out as "\/" does. The origin centres the boxes together.
void TScope::ZoomYToRows(int top, int bottom, int key) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct TFit {
        int Key;
        double PixelsPerUnitBefore;
        double Ratio; // pixels per unit now over before
    };
    std::vector<TFit> fits;
    for (auto& [k, s] : SettingsMap) {
        if (key >= 0 && k != key) continue;
        const double k0 = YPixelsPerUnit(s);
        if (!Measurable(k0)) continue;
        const TScaleStep step = StepHolding((bottom - top) / k0 / YDivisions, 0.0, inf);
        TcurveSettings zoomed = s;
        zoomed.YStep = step.Step;
        zoomed.YMult = step.Mult;
        if (!Measurable(YPixelsPerUnit(zoomed))) continue;
        s = zoomed;
        if (key < 0 && s.Visible == 0) continue; // not drawn: takes the step, not the place
        fits.push_back({k, k0, YPixelsPerUnit(s) / k0});
    }
    if (fits.empty()) return;
    const double topAbove =
        double(YOriginPx) - top; // box edges, pixels above Y = 0 before the zoom
    const double bottomAbove = double(YOriginPx) - bottom;
    const auto lowestOrigin = [&] {
        double v = -inf;
        for (const TFit& f : fits)
            v = std::max(v, topAbove * f.Ratio);
        return v;
    };
    const auto highestOrigin = [&] {
        double v = inf;
        for (const TFit& f : fits)
            v = std::min(v, AxisRowPx + bottomAbove * f.Ratio);
        return v;
    };
    // Every ratio at or below the smallest always fits, so this ends; the bound is a guard.
    for (int i = 0; i < 64 && lowestOrigin() > highestOrigin(); ++i) {
        TFit& most = *std::max_element(fits.begin(), fits.end(), [](const TFit& a, const TFit& b) {
            return a.Ratio < b.Ratio;
        });
        const TcurveSettings before = SettingsMap[most.Key];
        ZoomYOut(most.Key);
        const double k1 = YPixelsPerUnit(SettingsMap[most.Key]);
        if (!Measurable(k1)) {
            SettingsMap[most.Key] = before;
            break;
        }
        most.Ratio = k1 / most.PixelsPerUnitBefore;
    }
    SetYOrigin(TruncToInt(RoundTo((lowestOrigin() + highestOrigin()) / 2.0, 0)));
}

double TScope::XPixelsPerUnit() const {
    return (WidthPx - AxisColumn) * XMultiplier / (XStepValue * static_cast<double>(XDivisions));
}

double TScope::YPixelsPerUnit(const TcurveSettings& s) const {
    return AxisRowPx / (s.YStep * static_cast<double>(YDivisions)) * s.YMult;
}

void TScope::SpreadYScale(int key) {
    const auto it = SettingsMap.find(key);
    if (it == SettingsMap.end()) return;
    const std::int32_t step = it->second.YStep;
    const double mult = it->second.YMult;
    for (auto& [k, s] : SettingsMap) {
        s.YStep = step;
        s.YMult = mult;
    }
}

void TScope::SetSize(int width, int height) {
    WidthPx = width;
    HeightPx = height;
    ResizeBitmap();
    AxisRowPx = height - LabelStrip;
    PlaceYOrigin();
    PlaceXOrigin();
}

void TScope::SetXOrigin(int x) {
    XOriginPx = x > AxisColumn ? AxisColumn : x;
    UpdateXOriginFrac();
}

void TScope::SetYOrigin(int y) {
    YOriginPx = y;
    UpdateYOriginFrac();
}

void TScope::PlaceXOrigin() {
    XOriginPx = TruncToInt(RoundTo((WidthPx - AxisColumn) * XOriginFraction, 0) + AxisColumn);
}

void TScope::PlaceYOrigin() {
    YOriginPx = TruncToInt(RoundTo(AxisRowPx * YOriginFraction, 0));
}

// A plot no wider than the legend strip, or exactly 45 rows high, has no extent to measure a
// fraction against; the fraction then keeps its value.
void TScope::UpdateXOriginFrac() {
    if (WidthPx != AxisColumn)
        // In doubles: a box zoom far from zero may put the origin at the end of the int range.
        XOriginFraction = (static_cast<double>(XOriginPx) - AxisColumn) / (WidthPx - AxisColumn);
}

void TScope::UpdateYOriginFrac() {
    if (AxisRowPx != 0) YOriginFraction = static_cast<double>(YOriginPx) / AxisRowPx;
}

void TScope::ResizeBitmap() {
    // A window can be made smaller than a bitmap can be; the bitmap keeps at least one pixel.
    const int w = std::max(1, TruncToInt(std::max(WidthPx, 1) * PixelRatio));
    const int h = std::max(1, TruncToInt(std::max(HeightPx, 1) * PixelRatio));
    Image = QImage(w, h, QImage::Format_RGB32);
    Image.setDevicePixelRatio(PixelRatio);
}

void TScope::SetDevicePixelRatio(double ratio) {
    PixelRatio = ratio > 0.0 && std::isfinite(ratio) ? ratio : 1.0;
    ResizeBitmap();
}

} // namespace Graph
