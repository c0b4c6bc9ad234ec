// Legends for curves taken from result files. A graph of one calculation names its curves by
// their columns; when several calculations are compared, each legend starts with the part of
// its calculation directory's name that tells it from the others, then ":" and the column
// ("18.55_1:IGit"), all within the 19 characters a legend holds.
//
// A picture drawn at once from a list of columns:
//     const std::vector<std::string> legends = Graph::CurveLegends({{file1, "IGit"}, ...});
// A graph window whose curves arrive one by one:
//     Graph::TGraphLegends legends;
//     legends.Add(key, file, "IGit");  // after the curve went into the plot as "IGit"
//     legends.Relabel(plot);           // every curve the user has not renamed follows
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Graph {

class TScope;

struct TCurveSource {
    std::string File;   // the result file, as given
    std::string Column; // the column's name
};

// One legend per source, in order, as UTF-8.
std::vector<std::string> CurveLegends(const std::vector<TCurveSource>& sources);

// The calculation a result file belongs to: the directory above its result directory
// (Results::ResultDirName), or the file's own directory when it does not lie in one.
std::string CalculationName(const std::string& file);

// The curves of one graph window that came from result columns, with the calculation each
// belongs to and the legend it was given. Curves it does not know (loaded from a graph file,
// copied from another window) keep their legends and do not count as a calculation.
class TGraphLegends {
public:
    // Curve `key` went into the plot from column `column` of result file `file`, named by the
    // column.
    void Add(int key, const std::string& file, const std::string& column);
    // The plot's curves were replaced (a graph file loaded): nothing is known of them.
    void Clear() { Curves.clear(); }
    // Gives every known curve of `plot` the legend its graph calls for now: the bare column
    // while one calculation is shown, the calculation's telling part and the column once there
    // are more. A legend the user has edited stays. Curves gone from the plot are forgotten.
    // Returns whether a legend changed.
    bool Relabel(TScope& plot);

private:
    struct TCurve {
        std::string Calculation;
        std::string Column;
        std::string Given; // the legend as last given: another one was typed by the user
        bool Edited = false;
    };
    std::map<int, TCurve> Curves;
};

// The legend of column `column` of a compared calculation told by `tag`: "tag:column" within
// 19 characters, the tag shortened first.
std::string CalculationLegend(const std::string& tag, const std::string& column);

} // namespace Graph
