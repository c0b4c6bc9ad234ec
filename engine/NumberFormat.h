// The number format of the result files: "%W.3E" with an exponent of three digits
// (" -1.234E+003"), independent of the C library's locale and exponent width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Engine {

// Widths of a field in the tables and in the stress profiles.
inline constexpr int TableFieldWidth = 12;
inline constexpr int ProfileFieldWidth = 13;

// Writes value right-aligned in width characters (width <= 31) plus a terminator into out,
// which must hold at least width + 1 characters; returns the number of characters written
// (more than width only if the value does not fit). Values that are not finite print as the C
// library prints them ("INF", "-NAN", ...).
int FormatE3(char* out, double value, int width);

// Converts toward zero as the x86 conversion does: a value out of the int32 range (or not a
// number) gives the "integer indefinite" value INT32_MIN instead of undefined behaviour.
std::int32_t TruncToInt32(double v);

} // namespace Engine
