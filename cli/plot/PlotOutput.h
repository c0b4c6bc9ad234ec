// Writing a plot in the form its output file's extension asks for.
#pragma once

#include <string>

namespace Graph {
class TScope;
}

namespace Cli {

// .png, .bmp (drawn at width x height, `scale` device pixels per pixel), .svg (vector),
// .gdt (graph data file), .dat (text table). An empty text means success; otherwise the text
// names the file and the system's reason, and an old file of that name is left as it was.
std::string WritePlotOutput(Graph::TScope& scope, const std::string& fileName, int width,
                            int height, double scale);

} // namespace Cli
