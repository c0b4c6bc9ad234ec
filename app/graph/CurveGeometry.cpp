/*
 * Maps the visible X range to point indices, taking the points as evenly spaced by their mean
 * step: the X at the axis column and at the right edge, less the first X and divided by the step,
 * give First and Last, and Stride is about Last per pixel of span.
 */
#include "graph/CurveGeometry.h"
#include "graph/ScaleMath.h"

using namespace Results;

namespace Graph {

TCurveWalk CurveWalk(const TPointsVector& points, double xScale, int xOrigin, int axisColumn,
                     int width) {
    TCurveWalk walk;
    const std::int64_t n = static_cast<std::int64_t>(points.size());
    const double plotWidth = static_cast<double>(width) - axisColumn;
    const double a = static_cast<double>(axisColumn) - xOrigin;
    const float d = (points[n - 1].X - points[0].X) / static_cast<float>(n - 1);
    walk.DataStep = d;
    std::int64_t first = 0;
    std::int64_t last = 0;
    // Equal first and last X give a zero step, and First and Last then stay 0.
    if (d != 0.0f) {
        first = TruncToInt64((a / xScale - points[0].X) / d);
        last = TruncToInt64(((a + plotWidth) / xScale - points[0].X) / d);
    }
    const double span = a + plotWidth;
    const std::int64_t stride = span > 0.0 ? TruncToInt64((last + span) / span) : 1;
    walk.Stride = stride < 1 ? 1 : stride;
    if (last >= n || last < 0) last = n - 1;
    if (first < 0) first = 0;
    walk.First = first;
    walk.Last = last;
    return walk;
}

} // namespace Graph
