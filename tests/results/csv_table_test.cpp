// CSV tables as a spreadsheet of the user's locale reads them: separator and decimal mark go
// together, awkward cells are quoted, numbers read back exactly.
#include "results/CsvTable.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Results;
using Base::TDecimalMark;

TEST(CsvTable, SeparatorAndMarkFollowTheLocale) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        TCsvCell cell;
        const char* point; // the field in a point locale
        const char* comma; // and in a comma locale
    } cases[] = {
        {TCsvCell::Number(2.5), "2.5", "2,5"},
        {TCsvCell::Number(0.1f), "0.1", "0,1"},
        {TCsvCell::Number(-1e-5), "-1e-05", "-1e-05"},
        {TCsvCell::Number(nan), "nan", "nan"},
        {TCsvCell::Number(-inf), "-inf", "-inf"},
        {TCsvCell(), "", ""},
        {"IGit [kA]", "IGit [kA]", "IGit [kA]"},
        {"I, ток", "\"I, ток\"", "I, ток"},
        {"a;b", "a;b", "\"a;b\""},
        {"U \"шина\"", "\"U \"\"шина\"\"\"", "\"U \"\"шина\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\""},
        {"cr\r", "\"cr\r\"", "\"cr\r\""},
        {"2.5", "2.5", "2.5"}, // a text that looks like a number stays as written
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cell.Field(TDecimalMark::Point), c.point) << c.point;
        EXPECT_EQ(c.cell.Field(TDecimalMark::Comma), c.comma) << c.comma;
    }
}

TEST(CsvTable, HeaderAndRowsWithEmptyCells) {
    TCsvTable table({"t [mks]", "I, ток [kA]", "U [kV]"});
    table.AddRow({TCsvCell::Number(0.5f), TCsvCell::Number(1.25f), TCsvCell::Number(-0.5f)});
    table.AddRow({TCsvCell::Number(1.0f), TCsvCell::Number(2.5f), {}});
    EXPECT_EQ(table.Text(TDecimalMark::Point),
              "t [mks],\"I, ток [kA]\",U [kV]\n0.5,1.25,-0.5\n1,2.5,\n");
    EXPECT_EQ(table.Text(TDecimalMark::Comma),
              "t [mks];I, ток [kA];U [kV]\n0,5;1,25;-0,5\n1;2,5;\n");
    EXPECT_EQ(TCsvTable({"x"}).Text(TDecimalMark::Comma), "x\n");
}
