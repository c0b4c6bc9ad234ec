// The decimal mark of numbers meant for people: the progress window's time line, the log's run
// lines, the graph readout and the CSV tables all take the locale's decimal separator, so that a
// comma locale reads "35,7" everywhere and the C locale "35.7". Files the program reads back
// (run-state.txt, graph data, result tables) keep their point whatever the locale.
//
//     const Base::TDecimalMark mark = Base::SystemDecimalMark(); // once, at the seam
//     label = Base::WithDecimalMark(Base::FixedText(35.7, 1), mark); // "35,7" or "35.7"
//     std::string cell = Base::RoundTripText(0.1f, mark);             // "0,1" or "0.1"
//     std::string field = Base::FixedText(46.6, 3);        // a file's "46.600" in every locale
//     std::optional<double> t = Base::FileNumber("46,600"); // 46.6: an earlier version's comma
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Base {

enum class TDecimalMark { Point, Comma };

// The mark of a locale whose decimal separator is `separator`: a comma gives the comma, any
// other separator the point.
TDecimalMark DecimalMarkOf(std::string_view separator);
// The mark of the user's locale (LC_ALL, LC_NUMERIC, LANG), read from the system on the first
// call and kept; a locale the system lacks counts as the point.
TDecimalMark SystemDecimalMark();
char DecimalChar(TDecimalMark mark);

// `text`, a number written with a point, with the decimal mark instead.
std::string WithDecimalMark(std::string text, TDecimalMark mark);
// `value` with `decimals` digits after the point ("35.7"), whatever the C library's locale.
std::string FixedText(double value, int decimals);
// The shortest text that reads back to the same value ("0.1" for 0.1f, not 0.100000001), with
// the decimal mark; "nan", "inf" and "-inf" for values that are not finite.
std::string RoundTripText(double value, TDecimalMark mark);
std::string RoundTripText(float value, TDecimalMark mark);

// A number read back from a file of ours, whatever the C library's locale: the whole text is
// the number, written with a point. A field that holds one number alone may instead carry one
// comma, which can only be the decimal mark that a comma locale gave earlier versions
// ("46,600"). Nothing for any other text.
std::optional<double> FileNumber(std::string_view text);

} // namespace Base
