/*
 * Formats doubles for the result files and converts doubles to int32 without undefined behaviour;
 * FormatE3 builds its field from the to_chars output.
 */
#include "engine/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Engine {

int FormatE3(char* out, double value, int width) {
    if (!std::isfinite(value))
        return std::snprintf(out, static_cast<std::size_t>(width) + 1, "%*.3E", width, value);

    // to_chars rounds exactly like printf but never looks at the locale; it gives a two-digit
    // exponent, which is widened to three here.
    char digits[32];
    const auto res =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 3);
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', res.ptr - digits));
    const int mantissaLen = static_cast<int>(e - digits);
    const char expSign = e[1];
    const char* expDigits = e + 2;
    const int expLen = static_cast<int>(res.ptr - expDigits);

    char field[32];
    int n = 0;
    std::memcpy(field, digits, mantissaLen);
    n += mantissaLen;
    field[n++] = 'E';
    field[n++] = expSign;
    // Pads the exponent to three digits: -1234 becomes -1.234e+03, then -1.234E+003, eleven
    // characters, so a width of 12 adds one space.
    for (int i = expLen; i < 3; ++i)
        field[n++] = '0';
    std::memcpy(field + n, expDigits, expLen);
    n += expLen;

    // A field longer than width is written whole, not cut.
    const int pad = n < width ? width - n : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, field, n);
    out[pad + n] = '\0';
    return pad + n;
}

std::int32_t TruncToInt32(double v) {
    // The bounds lie one past the int32 range on both sides, so any value that truncates into
    // range passes; NaN fails both tests.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<std::int32_t>(v);
    return INT32_MIN;
}

} // namespace Engine
