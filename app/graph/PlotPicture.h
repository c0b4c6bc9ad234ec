// The picture of a plot as the graph window saves it: 640 x 480 in the image colour scheme,
// whatever the window's size, as a BMP file.
#pragma once

#include "base/FileWriter.h"
#include "graph/ColorScheme.h"

#include <string>

class QImage;

namespace Graph {

class TScope;

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

// Draws the plot at 640 x 480 in `scheme` and saves it as BMP; the plot's own colours and size
// come back afterwards (the caller redraws). The file is written whole or not at all.
Base::TFileWriteResult SavePlotPicture(TScope& scope, const TColorScheme& scheme,
                                       const std::string& fileName);

// An image encoded in `format` ("PNG", "BMP") and written whole or not at all; an encoder that
// gives up writes nothing and says so.
Base::TFileWriteResult SaveImageWhole(const QImage& image, const char* format,
                                      const std::string& fileName);

// The plot drawn as vector graphics at its own size into memory, then written whole or not at all.
// A title, when given, goes into the SVG's <title>.
Base::TFileWriteResult SaveSvgWhole(TScope& scope, const std::string& fileName,
                                    const std::string& title = {});

} // namespace Graph
