#include "model/report/PrintfFixed.h"

#include <charconv>
#include <cmath>

namespace Model {

std::string PrintfFixed(double value, int width, int decimals) {
    // 309 integer digits of the largest double, a sign, a point and the decimals.
    char buf[512];
    std::to_chars_result r{};
    if (std::isfinite(value))
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    else
        r = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, r.ptr);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

} // namespace Model
