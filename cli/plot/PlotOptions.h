// The command line of kelvaro-plot.
#pragma once

#include "graph/CurveLegends.h"

#include <string>
#include <vector>

namespace Cli {

using Graph::TCurveSource;

struct TPlotOptions {
    std::vector<TCurveSource> Columns; // FILE:COLUMN arguments, in order
    std::string GraphFile;             // --gdt FILE
    std::string Output;                // -o FILE
    int Width = 640;
    int Height = 480;
    double Scale = 1.0; // device pixels per plot pixel of a PNG or BMP
    double XMax = 0.0;  // abscissa the X scale is fitted to; 0: the first curve's largest
    bool SameY = false; // every curve on the Y scale of the widest one
    bool Help = false;
};

// Parses argv[1..]; an empty text means success, otherwise the text says what is wrong.
std::string ParsePlotOptions(const std::vector<std::string>& args, TPlotOptions& options);

// Refuses an output that is one of the files read (the same file on disk, whatever the path:
// "./T.dat", a symbolic or a hard link), so that a table is never replaced by its own plot.
// An empty text means the output is none of them.
std::string OutputOverInput(const TPlotOptions& options);

extern const std::string PlotUsage;

} // namespace Cli
