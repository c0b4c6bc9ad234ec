// Number texts of the plots and the text export, made without the C library's locale: under a
// decimal-comma locale the tables must still read back with a point.
#pragma once

#include <string>

namespace Graph {

// printf's "%{width}.3E" with an exponent of at least three digits, the engine's table form:
// -1234 in 13 characters is "  -1.234E+003". Infinities and NaN read "INF", "-INF", "NAN".
std::string FormatExp3(double v, int width);

// The general form with `precision` significant digits: fixed-point while the integer part has
// at most `precision` digits and |v| >= 0.00001, otherwise scientific with an exponent of at
// least `minExponentDigits` digits ("2.5E+04"); trailing zeros dropped. Decimal point '.'.
std::string FormatGeneral(double v, int precision, int minExponentDigits);

} // namespace Graph
