/*
 * Formats numbers with a chosen decimal mark and reads numbers back from files whatever the C
 * library's locale, through std::to_chars and std::from_chars, which ignore the locale. The user's
 * mark is read once through a private locale object and then cached. Formatting writes with a
 * point first; for text meant for people, WithDecimalMark then swaps the point for the mark.
 */
#include "base/DecimalMark.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Base {

namespace {

TDecimalMark ReadSystemMark() {
    // The user's numeric locale as the environment names it, without touching the process's
    // own locale (the engine and the readers rely on the C locale's point).
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    // An environment that names a locale the system lacks fails here and counts as the point.
    if (user == static_cast<locale_t>(nullptr)) return TDecimalMark::Point;
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const TDecimalMark mark = DecimalMarkOf(radix ? radix : ".");
    freelocale(user);
    return mark;
}

template <typename T> std::string ShortestText(T value, TDecimalMark mark) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[64];
    // With no format or precision, to_chars writes the shortest text that parses back to the same
    // value of T, so the float overload gives "0.1" for 0.1f.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return WithDecimalMark(std::string(buf, r.ptr), mark);
}

} // namespace

TDecimalMark DecimalMarkOf(std::string_view separator) {
    return separator == "," ? TDecimalMark::Comma : TDecimalMark::Point;
}

TDecimalMark SystemDecimalMark() {
    static const TDecimalMark mark = ReadSystemMark();
    return mark;
}

char DecimalChar(TDecimalMark mark) {
    return mark == TDecimalMark::Comma ? ',' : '.';
}

std::string WithDecimalMark(std::string text, TDecimalMark mark) {
    std::replace(text.begin(), text.end(), '.', DecimalChar(mark));
    return text;
}

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) return ShortestText(value, TDecimalMark::Point);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string RoundTripText(double value, TDecimalMark mark) {
    return ShortestText(value, mark);
}

std::string RoundTripText(float value, TDecimalMark mark) {
    return ShortestText(value, mark);
}

std::optional<double> FileNumber(std::string_view text) {
    constexpr std::size_t MaxNumberChars = 64;
    if (text.empty() || text.size() > MaxNumberChars) return std::nullopt;
    char buf[MaxNumberChars];
    std::copy(text.begin(), text.end(), buf);
    const std::size_t n = text.size();
    char* const end = buf + n;
    // Only a text with exactly one comma and no point has its comma read as the mark: "46,600"
    // becomes 46.6, while "1,234.5" keeps its comma and fails because from_chars stops before the
    // end.
    if (std::count(buf, end, ',') == 1 && std::find(buf, end, '.') == end)
        *std::find(buf, end, ',') = '.';
    double value = 0;
    const auto r = std::from_chars(buf, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return value;
}

} // namespace Base
