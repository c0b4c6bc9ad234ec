#include "graph/Readout.h"

#include "graph/CurveSettings.h"
#include "graph/NumberFormat.h"
#include "graph/Scope.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Graph {

std::string ReadoutUnit(std::string_view unit) {
    static const std::pair<std::string_view, std::string_view> russian[] = {
        {"mks", "мкс"}, {"kA", "кА"}, {"kV", "кВ"},  {"kJ", "кДж"},
        {"MPa", "МПа"}, {"mm", "мм"}, {"Ohm", "Ом"},
    };
    const auto first = unit.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    unit = unit.substr(first, unit.find_last_not_of(' ') - first + 1);
    for (const auto& [latin, cyrillic] : russian)
        if (unit == latin) return std::string(cyrillic);
    return std::string(unit);
}

std::string ReadoutNumber(double v, Base::TDecimalMark mark) {
    return Base::WithDecimalMark(FormatGeneral(v, 4, 2), mark);
}

int NearestPoint(const Results::TPointsVector& points, double x) {
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = std::fabs(points[i].X - x);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

std::string ReadoutText(Results::TAxisKind axis, double x, std::string_view legend, double y,
                        std::string_view unit, Base::TDecimalMark mark) {
    // The engine writes time in microseconds and distances in millimetres.
    const bool distance = axis == Results::TAxisKind::Distance;
    std::string text = distance ? "x = " : "t = ";
    text += ReadoutNumber(x, mark) + (distance ? " мм" : " мкс");
    text += "  ";
    text += legend;
    text += " = " + ReadoutNumber(y, mark);
    const std::string u = ReadoutUnit(unit);
    if (!u.empty()) text += " " + u;
    return text;
}

std::string CurveReadout(const TScope& plot, int key, int pixelX) {
    const auto curve = plot.Curves().find(key);
    if (curve == plot.Curves().end() || !(plot.XScale() > 0.0)) return {};
    const double x = (pixelX - plot.XOrigin()) / plot.XScale();
    const int i = NearestPoint(curve->second, x);
    if (i < 0) return {};
    const Results::TPoints& p = curve->second[static_cast<std::size_t>(i)];
    const TcurveSettings s = plot.GetSettings(key);
    return ReadoutText(plot.XAxis(), p.X, LegendText(s), p.Y, UnitsText(s),
                       Base::SystemDecimalMark());
}

} // namespace Graph
