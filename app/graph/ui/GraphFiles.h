// The graph window's file work without the window: graph data files, text exports and pictures
// written whole or not at all (Base::WriteWholeFile: a failed write leaves the old file as it
// was and tells the system's reason), loading a graph data file all-or-nothing, and the extra
// exports (PNG, SVG, CSV) at the window's size.
//
//     if (const auto r = SaveGraphFile(scope, path); !r) ...report r.Reason()...
//     if (!LoadGraphFile(scope, path)) ...the plot is untouched; report...
#pragma once

#include "base/DecimalMark.h"
#include "base/FileWriter.h"
#include "graph/ColorScheme.h"

#include <QSize>
#include <QString>

class QImage;

namespace Graph {

class TScope;

using Base::TFileWriteResult;

// The plot as a graph data file; on failure an old file stays as it was.
TFileWriteResult SaveGraphFile(const TScope& scope, const QString& path);
// The plot as the text table of the engine's result files; as above.
TFileWriteResult SaveDatFile(const TScope& scope, const QString& path);
// The plotted curves as CSV with the separator and decimal mark that go with `mark`: a header of
// legends with units in brackets, then one row per point index (the abscissa of the longest
// curve, empty cells where a curve has ended).
TFileWriteResult SaveCsvFile(const TScope& scope, const QString& path, Base::TDecimalMark mark);
// Reads a graph data file into a staging plot of the same size and colours; only when the file
// is taken does it replace `scope`'s curves and scales. False: `scope` is unchanged.
bool LoadGraphFile(TScope& scope, const QString& path);

// The sizes a PNG export offers: the plot as large as in its window, 1280 x 960 or 1920 x 1440
// plot pixels; each at scale 1 or 2 image pixels per plot pixel.
enum class TPngSize { Window, Large, Larger };
struct TPngChoice {
    TPngSize Size = TPngSize::Window;
    int Scale = 1; // 1 or 2
};
// The plot's size for a choice, in plot pixels; `window` is its size in the window.
QSize PngPlotSize(TPngSize size, QSize window);
// The picture's size in image pixels: the plot's size times the scale.
QSize PngPixelSize(const TPngChoice& choice, QSize window);

// The plot drawn in `scheme` at `ratio` device pixels per plot pixel, at its own size or, when
// `size` is given, laid out anew at that size.
QImage RenderPlot(const TScope& scope, const TColorScheme& scheme, double ratio,
                  QSize size = QSize());
TFileWriteResult SavePlotPng(const TScope& scope, const TColorScheme& scheme, const QString& path,
                             const TPngChoice& choice);
TFileWriteResult SavePlotSvg(const TScope& scope, const TColorScheme& scheme, const QString& path);

// The caption a loaded file gives its window: the name without directory, cut before its first
// "." ("a.b.gdt" -> "a"); a name without a dot is kept whole rather than giving no caption.
QString CaptionFromFileName(const QString& path);

} // namespace Graph
