/*
 * Turns cells and tables into CSV text: numbers keep a point until Field writes them under the
 * chosen mark and quotes any field holding the separator, a quote or a line break, and Text joins
 * each row's fields with the matching separator.
 */
#include "results/CsvTable.h"

namespace Results {

TCsvCell TCsvCell::Number(double value) {
    TCsvCell cell(Base::RoundTripText(value, Base::TDecimalMark::Point));
    cell.IsNumber = true;
    return cell;
}

TCsvCell TCsvCell::Number(float value) {
    TCsvCell cell(Base::RoundTripText(value, Base::TDecimalMark::Point));
    cell.IsNumber = true;
    return cell;
}

std::string TCsvCell::Field(Base::TDecimalMark mark) const {
    const std::string text = IsNumber ? Base::WithDecimalMark(Value, mark) : Value;
    // The trailing NUL ends the list, which find_first_of reads as a C string.
    const char special[] = {CsvSeparator(mark), '"', '\n', '\r', '\0'};
    if (text.find_first_of(special) == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

char CsvSeparator(Base::TDecimalMark mark) {
    return mark == Base::TDecimalMark::Comma ? ';' : ',';
}

std::string TCsvTable::Text(Base::TDecimalMark mark) const {
    std::string out;
    auto line = [&](const std::vector<TCsvCell>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += CsvSeparator(mark);
            out += cells[i].Field(mark);
        }
        out += '\n';
    };
    line(Header);
    for (const auto& row : Rows)
        line(row);
    return out;
}

} // namespace Results
