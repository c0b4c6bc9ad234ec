// The colours of a plot. A plot starts dark; a graph window installs its light screen scheme,
// and pictures are drawn in the image scheme (the screen scheme on white).
#pragma once

#include <QRgb>

#include <array>

namespace Graph {

struct TColorScheme {
    QRgb Font;                  // labels and legend text
    QRgb Background;            // the whole bitmap, and the cell behind every text
    QRgb Grid;                  // dotted grid lines
    QRgb Axes;                  // axis lines and ticks
    QRgb ZeroLine;              // dotted line at Y = 0
    std::array<QRgb, 6> Curves; // curve key k is drawn in Curves[k mod 6]
};

// A hidden curve's swatch and legend.
constexpr QRgb HiddenCurveColor = 0xFF808080;

TColorScheme EngineColorScheme();
TColorScheme ScreenColorScheme();
TColorScheme ImageColorScheme();

} // namespace Graph
