// One value of the last row of an engine result table: the model time a run reached, the
// runner's summary.
#pragma once

#include <string>

namespace Results {

enum class TTailResult {
    Ok,
    Unreadable, // missing or cannot be read
    NoColumn,   // line 1 has no column of that name
    NoRows,     // only the two header lines
    BadValue,   // the last row has no number in that column
};

// Reads the value in the named column (a name of line 1) of the last row of the table at path.
// Only the first line and the end of the file are read, so a long table costs nothing. Only
// lines that end in a LF count (Results::WholeLines).
TTailResult ReadLastRowValue(const std::string& path, const std::string& column, double& value);

} // namespace Results
