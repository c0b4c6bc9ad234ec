// Tables as CSV text for spreadsheets: a header row and rows of cells. The separator and the
// decimal mark follow the locale, as a spreadsheet there reads them: ";" and a decimal comma
// where the locale's decimal separator is a comma, else "," and a point. A cell holding the
// separator, a quote or a line break is quoted, its quotes doubled; numbers are written in
// their shortest round-trip form. Rows end in a line feed.
//
//     Results::TCsvTable table({"t [mks]", "IGit [kA]"});
//     table.AddRow({Results::TCsvCell::Number(0.5f), Results::TCsvCell::Number(152.3f)});
//     table.AddRow({Results::TCsvCell::Number(1.0f), {}}); // an empty cell
//     Base::WriteWholeFile(path, table.Text(Base::SystemDecimalMark()));
#pragma once

#include "base/DecimalMark.h"

#include <string>
#include <utility>
#include <vector>

namespace Results {

// One cell: empty, a text, or a number (kept with its point until the table is written).
class TCsvCell {
public:
    TCsvCell() = default; // empty
    TCsvCell(std::string text) : Value(std::move(text)) {}
    TCsvCell(const char* text) : Value(text) {}
    static TCsvCell Number(double value);
    static TCsvCell Number(float value); // as precise as the float, no longer
    // The cell as it stands in a row under `mark`, quoted where it must be.
    std::string Field(Base::TDecimalMark mark) const;

private:
    std::string Value;
    bool IsNumber = false;
};

class TCsvTable {
public:
    explicit TCsvTable(std::vector<TCsvCell> header) : Header(std::move(header)) {}
    void AddRow(std::vector<TCsvCell> row) { Rows.push_back(std::move(row)); }
    std::size_t RowCount() const { return Rows.size(); }
    std::string Text(Base::TDecimalMark mark) const;

private:
    std::vector<TCsvCell> Header;
    std::vector<std::vector<TCsvCell>> Rows;
};

// The field separator that goes with a decimal mark: ";" beside the comma, else ",".
char CsvSeparator(Base::TDecimalMark mark);

} // namespace Results
