// Filling a plot for kelvaro-plot exactly as a graph window fills it.
#pragma once

#include "graph/CurveLegends.h"

#include <string>
#include <vector>

namespace Graph {
class TScope;
}

namespace Cli {

using Graph::TCurveSource;

// The columns become curves as a graph window adds them: the first under key 0 with the axis
// kind of its file and the X scale fitted to it, each further one under the next free key with
// its own fitted Y scale. An empty text means success; otherwise the plot may be partly
// filled and the text names the file or column at fault. Warnings (curves too short to draw)
// are appended to `warnings`.
// xMax, when not 0, is handed to the X fit in place of the first curve's largest abscissa.
std::string BuildPlotFromColumns(Graph::TScope& scope, const std::vector<TCurveSource>& columns,
                                 double xMax, std::vector<std::string>& warnings);

// Every curve on the Y scale of the curve whose division stands for the largest value, so that
// all of them fit and can be compared by eye.
void ShareLargestYScale(Graph::TScope& scope);

} // namespace Cli
