// Curves and column names from the engine's result tables.
//
// A result table is text: line 1 holds the column names, line 2 their units, every further line
// one row of numbers ("%12.3E", three-digit exponent). Column 0 is the abscissa: time ("t") or
// distance ("R"). Only lines that end in a LF are read: a last line without one is a row (or a
// header line) cut off while it was written, and its fields are not values. Every function opens
// the file afresh and closes it before it returns; nothing is cached. None of them throws or
// reports: a file that cannot be opened gives an empty result.
//
// How a graph window makes a curve of column c of a file (c >= 1):
//     const TColumn column = ReadColumn(file, c);
//     if (plot has curves && !ShareXAxis(column.Axis, plot's kind)) refuse;
//     put column.Points with column.Units;
// and the results tree lists the columns of a file with ResultColumnNames (ResultListing.h).
//
// Texts (names, units) come back as UTF-8. The engine writes ASCII, which passes unchanged; a
// hand-made table may hold Windows-1251 (the program's 8-bit code page) or UTF-8, and both come
// back as UTF-8.
//
// File names are narrow strings passed to the C library as they are (UTF-8 on Linux).
#pragma once

#include "results/AxisKind.h"
#include "results/Points.h"

#include <string>
#include <string_view>
#include <vector>

namespace Results {

// One column of a table, ready to become a curve.
struct TColumn {
    TPointsVector Points; // X from column 0, Y from the column (see ReadColumnPoints)
    std::string Units;    // line 2's field of the column; empty when there is none
    TAxisKind Axis = TAxisKind::Time;
};

// Column `column` (from 1; 0 is the abscissa) of a table with its units and axis kind. A file
// that cannot be read gives no points, no units and the time axis.
TColumn ReadColumn(const std::string& fileName, int column);

// One point per data row (line 3 on): X from column xColumn, Y from column yColumn (columns
// count from 0). A row that lacks a column, or whose field is not a number, repeats that value
// of the previous row (0 before the first row); an empty line therefore repeats the previous
// point. Lines of any length are read whole, a trailing CR is dropped, and numbers are read with
// a decimal point whatever the C locale of the program is.
TPointsVector ReadColumnPoints(const std::string& fileName, int xColumn, int yColumn);

// The fields of line `line` (1: names, 2: units; any line from 1 on may be asked for), in order,
// as the file holds them apart from the code page. Empty when the file has fewer lines, or for a
// line number below 1.
std::vector<std::string> ReadHeaderFields(const std::string& fileName, int line);

// The index of the column called `name` among the names of line 1 (0 is the abscissa), or -1.
int ColumnIndex(const std::vector<std::string>& names, std::string_view name);

// The units text of a column: field `column` of line 2, or an empty text when there is none.
std::string ReadColumnUnits(const std::string& fileName, int column);

// Distance when the first field of line 1 is exactly "R"; anything else means time.
TAxisKind ReadAxisKind(const std::string& fileName);

} // namespace Results
