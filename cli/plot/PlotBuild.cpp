/*
 * Turns FILE:COLUMN sources into curves on a scope, and can put all curves on one Y scale.
 * BuildPlotFromColumns checks every source before it adds any curve: the file must exist,
 * FindColumn must resolve the column, and the axis kind must match the first source's. Only after
 * all checks pass does it read the columns and add them in order. The X axis is set from the first
 * curve. ShareLargestYScale works on whatever curves the scope already holds.
 */
#include "cli/plot/PlotBuild.h"

#include "graph/Scope.h"
#include "results/ResultReader.h"

#include <filesystem>

using namespace Graph;
using namespace Results;

namespace Cli {

namespace {

// Column index of `column` in the file's names (line 1), or a number given as the column.
std::string FindColumn(const TCurveSource& source, int& index, std::string& name) {
    const std::vector<std::string> names = ReadHeaderFields(source.File, 1);
    if (names.empty()) return source.File + ": not a result table (it has no column names)";
    // A name is looked up first, so a column whose name is all digits is found by that name before
    // the text is read as a number.
    if (const int named = ColumnIndex(names, source.Column); named >= 0) {
        if (named == 0)
            return source.File + ": '" + source.Column +
                   "' is the abscissa of the table; choose one of the other columns";
        index = named;
        name = names[static_cast<std::size_t>(named)];
        return {};
    }
    const bool digits = source.Column.find_first_not_of("0123456789") == std::string::npos;
    // At most five digits keeps the number well inside int. In a table of five names, "12" fails
    // the range test below and falls through to the listing error.
    if (digits && source.Column.size() < 6) {
        const int number = std::stoi(source.Column);
        if (number >= 1 && number < static_cast<int>(names.size())) {
            index = number;
            name = names[static_cast<std::size_t>(number)];
            return {};
        }
    }
    // The listing starts at index 1, so the abscissa is not offered. Names are separated by single
    // spaces.
    std::string list;
    for (std::size_t i = 1; i < names.size(); ++i)
        list += (i > 1 ? " " : "") + names[i];
    return source.File + ": no column '" + source.Column + "' (its columns: " + list + ")";
}

const char* AxisKindName(TAxisKind kind) {
    return kind == TAxisKind::Distance ? "distance" : "time";
}

} // namespace

std::string BuildPlotFromColumns(TScope& scope, const std::vector<TCurveSource>& columns,
                                 double xMax, std::vector<std::string>& warnings) {
    std::vector<int> indices;
    // The columns under their names: one picked by its number is headed by the name it has.
    std::vector<TCurveSource> named = columns;
    // Holds the first source's axis kind; each later source must ShareXAxis with it.
    TAxisKind kind = TAxisKind::Time;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TCurveSource& c = columns[i];
        std::error_code ec;
        if (!std::filesystem::is_regular_file(c.File, ec)) return c.File + ": no such file";
        int index = 0;
        // The resolved header name overwrites named[i].Column, so a column given as "2" gets its
        // real name in the legend.
        if (std::string error = FindColumn(c, index, named[i].Column); !error.empty()) return error;
        indices.push_back(index);
        const TAxisKind k = ReadAxisKind(c.File);
        if (i == 0) {
            kind = k;
        } else if (!ShareXAxis(k, kind)) {
            return c.File + ":" + c.Column + " is plotted against " + AxisKindName(k) + ", but " +
                   columns[0].File + ":" + columns[0].Column + " against " + AxisKindName(kind) +
                   "; one picture has one kind of X axis";
        }
    }

    const std::vector<std::string> legends = CurveLegends(named);
    for (std::size_t i = 0; i < named.size(); ++i) {
        const TCurveSource& c = named[i];
        TColumn column = ReadColumn(c.File, indices[i]);
        const std::size_t rows = column.Points.size();
        // A short column is still added; it only earns a warning.
        if (rows < 3)
            warnings.push_back(c.File + ":" + c.Column + " has " + std::to_string(rows) +
                               " rows; a curve needs three to be drawn");
        const int key = scope.NextCurveKey();
        scope.PutCurve(key, std::move(column.Points), true, legends[i], column.Units, 0);
        // The X axis is set and fitted once, after the first curve is in place.
        if (i == 0) {
            scope.SetXAxis(kind);
            scope.FitXScale(0, xMax);
        }
    }
    return {};
}

// Compares YStep / YMult across the scope's settings. For example, 2/1 against 5/10 gives 2
// against 0.5, so the first wins. On a tie, the strict comparison keeps the one met first. With no
// settings, widest stays -1 and nothing is spread.
void ShareLargestYScale(TScope& scope) {
    int widest = -1;
    double largest = 0;
    for (const auto& [key, s] : scope.Settings()) {
        const double perDivision = s.YStep / s.YMult;
        if (widest < 0 || perDivision > largest) {
            widest = key;
            largest = perDivision;
        }
    }
    if (widest >= 0) scope.SpreadYScale(widest);
}

} // namespace Cli
