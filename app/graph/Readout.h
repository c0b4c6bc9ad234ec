// The readout of a curve under the pointer: the abscissa and the value of the curve's point
// nearest to it, each with its unit, as the main window's status panel shows them while the
// pointer moves over a graph ("t = 3,42 мкс  IGit = 152,3 кА"), with the locale's decimal mark.
//
//     const std::string text = Graph::CurveReadout(plot, activeKey, pointer.x());
//     if (text.empty()) ...no active curve or no points: the panel shows nothing...
#pragma once

#include "base/DecimalMark.h"
#include "results/AxisKind.h"
#include "results/Points.h"

#include <string>
#include <string_view>

namespace Graph {

class TScope;

// The unit label of a result column as a Russian reader expects it ("kA" reads "кА"); labels
// without a Russian form stay as written, blanks around them dropped.
std::string ReadoutUnit(std::string_view unit);

// A readout number: four significant digits, trailing zeros dropped, with the decimal mark.
std::string ReadoutNumber(double v, Base::TDecimalMark mark);

// The index of the point whose X lies nearest x (the first of equals); -1 without points.
int NearestPoint(const Results::TPointsVector& points, double x);

// "t = <x> мкс  <legend> = <y> <unit>" for a time axis, "x = <x> мм ..." for a distance axis.
std::string ReadoutText(Results::TAxisKind axis, double x, std::string_view legend, double y,
                        std::string_view unit, Base::TDecimalMark mark);

// The readout of curve `key` at bitmap column pixelX after the plot's last drawing; empty when
// the plot has no curve under the key or the curve has no points. Numbers take the user's
// decimal mark (Base::SystemDecimalMark).
std::string CurveReadout(const TScope& plot, int key, int pixelX);

} // namespace Graph
