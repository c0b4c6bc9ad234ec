// Fixed-notation numbers as printf's "%W.Pf" writes them in the "C" locale, whatever the
// process locale is: the report is a file format and always carries a decimal point.
#pragma once

#include <string>

namespace Model {

// value with `decimals` digits after the point, right-aligned in at least `width` characters
// (a wider number is not cut). Non-finite values come out as the C library prints them
// ("nan", "-nan", "inf", "-inf").
std::string PrintfFixed(double value, int width, int decimals);

} // namespace Model
