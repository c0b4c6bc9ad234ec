// One point of a curve as the plots hold it: single precision, as read from a result column.
#pragma once

#include <vector>

namespace Results {

struct TPoints {
    float X;
    float Y;
};

using TPointsVector = std::vector<TPoints>;

} // namespace Results
