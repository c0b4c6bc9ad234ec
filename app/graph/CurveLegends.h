// Legends for curves taken from result files. A picture of one calculation names its curves by
// their columns; when several calculations are compared, each legend starts with the part of
// its calculation directory's name that tells it from the others, all within the 19 characters
// a legend holds.
#pragma once

#include <string>
#include <vector>

namespace Cli {

struct TCurveSource {
    std::string File;   // the result file, as given
    std::string Column; // the column's name
};

// One legend per source, in order, as UTF-8.
std::vector<std::string> CurveLegends(const std::vector<TCurveSource>& sources);

// The calculation a result file belongs to: the directory above its result directory
// (Results::ResultDirName), or the file's own directory when it does not lie in one.
std::string CalculationName(const std::string& file);

} // namespace Cli
