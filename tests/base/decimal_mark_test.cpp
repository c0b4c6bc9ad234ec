// The decimal mark of texts for people: the locale decides, numbers keep their precision and
// are written the same whatever the C library's own locale.
#include "base/DecimalMark.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>

using namespace Base;

TEST(DecimalMark, NumbersWithEitherMark) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        TDecimalMark mark;
        const char* expected;
    } cases[] = {
        {35.7, TDecimalMark::Point, "35.7"},    {35.7, TDecimalMark::Comma, "35,7"},
        {0.1, TDecimalMark::Comma, "0,1"},      {-2.5e-7, TDecimalMark::Point, "-2.5e-07"},
        {1e300, TDecimalMark::Comma, "1e+300"}, {30, TDecimalMark::Comma, "30"},
        {nan, TDecimalMark::Comma, "nan"},      {inf, TDecimalMark::Point, "inf"},
        {-inf, TDecimalMark::Comma, "-inf"},
    };
    for (const Case& c : cases) {
        const std::string text = RoundTripText(c.value, c.mark);
        EXPECT_EQ(text, c.expected) << c.value;
        if (std::isfinite(c.value) && c.mark == TDecimalMark::Point) {
            double back = 0; // read as a program reads it, whatever the C library's locale
            std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(back, c.value);
        }
    }
    // A float is written as precisely as it is held, not as the double it widens to.
    EXPECT_EQ(RoundTripText(0.1f, TDecimalMark::Point), "0.1");
    EXPECT_EQ(RoundTripText(48.75f, TDecimalMark::Comma), "48,75");
}

TEST(DecimalMark, FixedTextKeepsThePointUnderACommaLocale) {
    const char* had = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    EXPECT_EQ(FixedText(35.66, 1), "35.7");
    EXPECT_EQ(WithDecimalMark(FixedText(18, 1), TDecimalMark::Comma), "18,0");
    EXPECT_EQ(FixedText(-0.04, 1), "-0.0");
    if (had) std::setlocale(LC_ALL, "C");
}

// Files of ours are read with a point in every locale; one comma in a field of one number is
// an earlier version's decimal mark. Anything else is not a number.
TEST(DecimalMark, FileNumbersReadTheSameInEveryLocale) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"46.600", 46.6},    {"46,600", 46.6}, {"-0,5", -0.5},  {"2.5e-05", 2.5e-5},
        {"2,5e-05", 2.5e-5}, {"100", 100.0},   {"46,6,00", {}}, {"46.6,00", {}},
        {"1,000.5", {}},     {",", {}},        {"", {}},        {" 46.6", {}},
        {"46.6 ", {}},       {"+1", {}},       {"0x1p3", {}},   {"46 600", {}},
    };
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        const char* had = std::setlocale(LC_ALL, locale);
        for (const auto& c : cases)
            EXPECT_EQ(FileNumber(c.text), c.value) << "'" << c.text << "' under " << locale;
        if (had) std::setlocale(LC_ALL, "C");
    }
}

TEST(DecimalMark, SeparatorOfTheLocale) {
    EXPECT_EQ(DecimalMarkOf(","), TDecimalMark::Comma);
    EXPECT_EQ(DecimalMarkOf("."), TDecimalMark::Point);
    EXPECT_EQ(DecimalMarkOf("\xD9\xAB"), TDecimalMark::Point); // the Arabic mark: no comma
    EXPECT_EQ(DecimalChar(TDecimalMark::Comma), ',');
}

// The user's locale is read from the environment in a process of its own, since the mark is
// read once per process.
TEST(DecimalMarkDeathTest, SystemMarkFollowsTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    locale_t russian = newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(nullptr));
    if (russian == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "no ru_RU.UTF-8 locale";
    freelocale(russian);
    auto markUnder = [](const char* locale) {
        setenv("LC_ALL", locale, 1);
        std::exit(SystemDecimalMark() == TDecimalMark::Comma ? 0 : 1);
    };
    EXPECT_EXIT(markUnder("ru_RU.UTF-8"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(markUnder("C"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(markUnder("xx_NOWHERE"), ::testing::ExitedWithCode(1), "");
}
