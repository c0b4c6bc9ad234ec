#include "graph/NumberFormat.h"

#include "engine/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Graph {

namespace {

std::string NonFinite(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "-NAN" : "NAN";
    return v < 0 ? "-INF" : "INF";
}

std::string RightAligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// v in scientific form with `decimals` digits after the point: its sign, its significant
// digits and its decimal exponent.
struct TScientific {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

TScientific Scientific(double v, int decimals) {
    char buf[64];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    TScientific s;
    const char* p = buf;
    if (*p == '-') {
        s.Negative = true;
        ++p;
    }
    for (; p != result.ptr && *p != 'e'; ++p)
        if (*p != '.') s.Digits.push_back(*p);
    if (p != result.ptr)
        s.Exponent = std::atoi(std::string(p + 1, static_cast<const char*>(result.ptr)).c_str());
    return s;
}

std::string ExponentText(int exponent, int minDigits) {
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, minDigits - digits.size(), '0');
    return std::string("E") + (exponent < 0 ? '-' : '+') + digits;
}

void DropTrailingZeros(std::string& digits, std::size_t keep) {
    while (digits.size() > keep && digits.back() == '0')
        digits.pop_back();
}

} // namespace

std::string FormatExp3(double v, int width) {
    // The export's tables look exactly like the engine's.
    char field[64];
    const int n = Engine::FormatE3(field, v, width < 31 ? width : 31);
    return RightAligned(std::string(field, static_cast<std::size_t>(n)), width);
}

std::string FormatGeneral(double v, int precision, int minExponentDigits) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (v == 0.0) return "0";
    TScientific s = Scientific(v, precision - 1);
    std::string text = s.Negative ? "-" : "";
    if (s.Exponent < precision && std::fabs(v) >= 0.00001) {
        std::string digits = s.Digits;
        if (s.Exponent >= 0) {
            const std::size_t point = static_cast<std::size_t>(s.Exponent) + 1;
            DropTrailingZeros(digits, point);
            text += digits.substr(0, point);
            if (digits.size() > point) text += "." + digits.substr(point);
        } else {
            DropTrailingZeros(digits, 1);
            text += "0." + std::string(static_cast<std::size_t>(-s.Exponent - 1), '0') + digits;
        }
        return text;
    }
    DropTrailingZeros(s.Digits, 1);
    text += s.Digits.substr(0, 1);
    if (s.Digits.size() > 1) text += "." + s.Digits.substr(1);
    return text + ExponentText(s.Exponent, minExponentDigits);
}

} // namespace Graph
