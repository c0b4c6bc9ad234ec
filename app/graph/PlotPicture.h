// The picture of a plot as the graph window saves it: 640 x 480 in the image colour scheme,
// whatever the window's size, as a BMP file.
#pragma once

#include "graph/ColorScheme.h"

#include <string>

namespace Graph {

class TScope;

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

// Draws the plot at 640 x 480 in `scheme` and saves it as BMP; the plot's own colours and size
// come back afterwards (the caller redraws). False when the file could not be written.
bool SavePlotPicture(TScope& scope, const TColorScheme& scheme, const std::string& fileName);

} // namespace Graph
