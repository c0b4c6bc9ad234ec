// The number format of the result files: three exponent digits, fixed widths, exact rounding,
// non-finite values as the C library prints them, no dependence on the locale.
#include "engine/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using Engine::FormatE3;

namespace {

std::string Format(double v, int width) {
    char out[40];
    const int n = FormatE3(out, v, width);
    EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
    return out;
}

struct TFormatCase {
    double Value;
    const char* Table;   // 12 characters
    const char* Profile; // 13 characters
};

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

const TFormatCase FormatCases[] = {
    {-1234, " -1.234E+003", "  -1.234E+003"},
    {1234, "  1.234E+003", "   1.234E+003"},
    {1e-6, "  1.000E-006", "   1.000E-006"},
    {0.0, "  0.000E+000", "   0.000E+000"},
    {-0.0, " -0.000E+000", "  -0.000E+000"},
    {12.57, "  1.257E+001", "   1.257E+001"},
    {0.1717, "  1.717E-001", "   1.717E-001"},
    {9.9996, "  1.000E+001", "   1.000E+001"}, // rounding carries into the exponent
    {2.0625, "  2.062E+000", "   2.062E+000"}, // an exact tie rounds to even, as printf does
    {1.0005, "  1.000E+000", "   1.000E+000"}, // 1.0005 is stored just below the tie
    {-2.5e123, " -2.500E+123", "  -2.500E+123"},
    {1e-300, "  1.000E-300", "   1.000E-300"},
    {4.9406564584124654e-324, "  4.941E-324", "   4.941E-324"}, // smallest subnormal
    {1.7976931348623157e308, "  1.798E+308", "   1.798E+308"},
    {Inf, "         INF", "          INF"},
    {-Inf, "        -INF", "         -INF"},
    {NaN, "         NAN", "          NAN"},
    {-NaN, "        -NAN", "         -NAN"},
};

TEST(NumberFormat, TablesAndProfilesHaveFixedWidthsAndThreeExponentDigits) {
    for (const TFormatCase& c : FormatCases) {
        EXPECT_EQ(Format(c.Value, 12), c.Table) << c.Value;
        EXPECT_EQ(Format(c.Value, 13), c.Profile) << c.Value;
    }
}

TEST(NumberFormat, RoundsLikeTheCLibrary) {
    // Over many magnitudes the mantissa and exponent agree with printf's correctly rounded
    // "%.3E"; only the exponent width differs.
    for (double v = 1.2345678e-250; v < 1e250; v *= 7.3303) {
        for (const double x : {v, -v}) {
            char ref[40];
            std::snprintf(ref, sizeof ref, "%.3E", x);
            std::string expected = ref;
            const std::size_t e = expected.find('E');
            if (expected.size() - e == 4) // two exponent digits: widen to three
                expected.insert(e + 2, "0");
            expected.insert(0, 12 - expected.size(), ' ');
            ASSERT_EQ(Format(x, 12), expected) << x;
        }
    }
}

TEST(NumberFormat, IgnoresACommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "ru_RU.utf8") == nullptr)
        GTEST_SKIP() << "no Russian locale installed";
    const std::string formatted = Format(-1234.5678, 12);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(formatted, " -1.235E+003");
}

} // namespace
