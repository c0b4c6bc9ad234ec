// The graph window's file work without the window: graph data files and text exports written so
// that a failed write never leaves a cut-short file (a temporary file in the same directory is
// renamed over the old one), loading a graph data file all-or-nothing, and the extra exports
// (PNG, SVG, CSV) at the window's size.
//
//     if (!SaveGraphFile(scope, path)) ...report...
//     if (!LoadGraphFile(scope, path)) ...the plot is untouched; report...
#pragma once

#include "graph/ColorScheme.h"

#include <QString>

class QImage;

namespace Graph {

class TScope;

// The plot as a graph data file; false when the file could not be written (an old file stays).
bool SaveGraphFile(const TScope& scope, const QString& path);
// The plot as the text table of the engine's result files; false as above.
bool SaveDatFile(const TScope& scope, const QString& path);
// The plotted curves as CSV: a header of legends with units in brackets, then one row per point
// index (the abscissa of the longest curve, empty cells where a curve has ended).
bool SaveCsvFile(const TScope& scope, const QString& path);
// Reads a graph data file into a staging plot of the same size and colours; only when the file
// is taken does it replace `scope`'s curves and scales. False: `scope` is unchanged.
bool LoadGraphFile(TScope& scope, const QString& path);

// The plot drawn at its own size in `scheme`, at `ratio` device pixels per plot pixel.
QImage RenderPlot(const TScope& scope, const TColorScheme& scheme, double ratio);
bool SavePlotPng(const TScope& scope, const TColorScheme& scheme, const QString& path);
bool SavePlotSvg(const TScope& scope, const TColorScheme& scheme, const QString& path);

// The caption a loaded file gives its window: the name without directory, cut before its first
// "." ("a.b.gdt" -> "a"); a name without a dot is kept whole rather than giving no caption.
QString CaptionFromFileName(const QString& path);

} // namespace Graph
