// Which points of a curve fall in the visible X range and how densely they are walked: the
// drawing and the curve hit test must agree on both.
#pragma once

#include "results/Points.h"

#include <cstdint>

namespace Graph {

// The curve point of the result reader: plots hold the columns as read.
using Results::TPoints;
using Results::TPointsVector;

struct TCurveWalk {
    double DataStep = 0;     // mean X step of the points, taken as evenly spaced
    std::int64_t First = 0;  // first index in view, clamped to the curve
    std::int64_t Last = 0;   // last index in view, clamped to the curve
    std::int64_t Stride = 1; // about one point per pixel column when the points are dense
};

// For a curve of at least two points drawn with xScale pixels per X unit, the X origin at
// column xOrigin, the Y axis at axisColumn and the bitmap width `width`.
TCurveWalk CurveWalk(const Results::TPointsVector& points, double xScale, int xOrigin,
                     int axisColumn, int width);

} // namespace Graph
