// The plot engine of one graph: its curves with their display settings, the common X axis and
// every curve's own Y scale, the off-screen bitmap it draws into, and the hit tests the graph
// window's mouse handlers ask. It knows nothing of windows; callers change the model, then ask
// for Draw and show the bitmap.
//
// Scales are kept as the value of one division (a whole number in display units) times a
// display multiplier that is a power of 1000. The grid has 10 divisions across the plot and 8
// over its height; the pixel scales are derived from the steps at each drawing.
#pragma once

#include "base/FileWriter.h"
#include "graph/ColorScheme.h"
#include "graph/CurveSettings.h"
#include "results/AxisKind.h"
#include "results/Points.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace Graph {

// The curve point of the result reader: plots hold the columns as read.
using Results::TPoints;
using Results::TPointsVector;

using TCurveMap = std::map<int, Results::TPointsVector>;
using TCurveSetsMap = std::map<int, TcurveSettings>;

// Graph data file versions: the current one, and the two older ones still read.
constexpr std::int32_t GraphFileVersion = 986380;
constexpr std::int32_t GraphFileVersionNoXOrigin = 986379;
constexpr std::int32_t GraphFileVersionOldSettings = 986378;

class TScope {
public:
    static constexpr int AxisColumn = 90; // pixel column of the Y axis; the legend strip is left
    static constexpr int LabelStrip = 45; // rows below the X axis, for the X labels
    static constexpr int XDivisions = 10;
    static constexpr int YDivisions = 8;
    static constexpr int LegendPitch = 40; // rows per legend entry

    TScope();

    // Curves. Keys are small non-negative integers; every walk goes in ascending key order,
    // which is also the drawing and legend order. Per-key operations on a key without a curve
    // change nothing.
    void PutCurve(int key, Results::TPointsVector points, bool visible, std::string_view legend,
                  std::string_view units, int yStep);
    void PutCurveWithSettings(int key, Results::TPointsVector points,
                              const TcurveSettings& settings);
    void RemoveCurve(int key);
    void ClearCurves();
    int NextCurveKey() const;
    void ShowCurve(int key);
    void HideCurve(int key);
    void ClearActive();
    void SetActive(int key);
    int FirstActive() const;
    std::string GetLegend(int key) const;
    void SetLegend(int key, std::string_view legend);
    TcurveSettings GetSettings(int key) const;
    Results::TPointsVector GetPoints(int key) const;
    void SetXAxis(Results::TAxisKind kind) { XAxisKind = kind; }
    Results::TAxisKind XAxis() const { return XAxisKind; }
    // An empty plot takes a column of either kind; one with curves only a column that shares
    // its X axis (Results::ShareXAxis).
    bool TakesXAxis(Results::TAxisKind kind) const {
        return CurveMap.empty() || Results::ShareXAxis(kind, XAxisKind);
    }
    const TCurveMap& Curves() const { return CurveMap; }
    const TCurveSetsMap& Settings() const { return SettingsMap; }
    int CurveCount() const { return static_cast<int>(CurveMap.size()); }

    // Scales and geometry. FitXScale is the first fit of a new graph, from one curve (or
    // xMax when not 0); its step may fall short of the curve's end. FitXScaleToAll takes the
    // smallest step whose ten divisions from X = 0 hold the whole of every curve; ResetScale
    // (the "+-" button and Home) fits X so, every Y scale to its curve, and resets the origin.
    void FitXScale(int key, double xMax);
    void FitXScaleToAll();
    void FitYScale(int key);
    void ResetScale();
    void ResetOrigin();
    void ZoomXIn();
    void ZoomXOut();
    void ZoomYIn(int key);
    void ZoomYOut(int key);
    void ZoomYInAll();
    void ZoomYOutAll();
    // One X zoom step (in: as ZoomXIn, else ZoomXOut) that keeps the data X under bitmap column
    // pixelX in place, to the pixel, as far as data X = 0 may stay at or left of the Y axis.
    void ZoomXAt(int pixelX, bool in);
    // One Y zoom step (in: as ZoomYIn, else ZoomYOut) of curve `key`, or of every curve when
    // key < 0, that keeps the data Y under bitmap row pixelY in place. All curves share the row
    // of Y = 0, so that holds to the pixel for the zoomed curve, or for the first visible one
    // when every curve is zoomed. A curve whose scale would leave the range of numbers keeps it.
    void ZoomYAt(int pixelY, bool in, int key);
    // Zooms to the box between bitmap points `a` and `b`, cut to the plot: X, and the Y of
    // curve `key` (of every curve when key < 0), take the smallest steps whose divisions hold
    // the box, and the origins bring what was in the box to the middle of the plot, as far as
    // data X = 0 stays at or left of the Y axis. A box narrower or lower than MinZoomBox pixels
    // is a click: false, and nothing changes.
    bool ZoomToBox(QPoint a, QPoint b, int key);
    static constexpr int MinZoomBox = 5;
    void SpreadYScale(int key);
    void SetSize(int width, int height);
    void SetXOrigin(int x);
    void SetYOrigin(int y);

    int XOrigin() const { return XOriginPx; }
    int YOrigin() const { return YOriginPx; }
    int AxisRow() const { return AxisRowPx; }
    int Width() const { return WidthPx; }
    int Height() const { return HeightPx; }
    double XScale() const { return XScalePx; }
    double XMult() const { return XMultiplier; }
    int XStep() const { return XStepValue; }
    double XOriginFrac() const { return XOriginFraction; }
    double YOriginFrac() const { return YOriginFraction; }
    bool ShowGrid() const { return ShowGridLines; }

    void SetColorScheme(const TColorScheme& scheme) { Colors = scheme; }
    const TColorScheme& ColorScheme() const { return Colors; }

    // Drawing. Draw paints the whole plot into the bitmap; DrawOn paints it on any device whose
    // logical size is Width x Height (a high-DPI image, an SVG generator).
    void Draw();
    void DrawOn(QPainter& painter);
    // False when the plot has no height: then nothing but the axis lines is drawn.
    bool DrawAxes(QPainter& painter);
    void DrawCurve(QPainter& painter, int key);
    const QImage& Bitmap() const { return Image; }
    // The bitmap is made at this many device pixels per plot pixel (1 unless set).
    void SetDevicePixelRatio(double ratio);
    // The plot's small sans-serif font, about 6 pixels per character.
    static QFont PlotFont(bool bold);
    // An X label as the drawing places it: its text and its cell in bitmap coordinates.
    struct TAxisLabel {
        QString Text;
        QRect Cell;
    };
    // The X labels drawn at the present scales and size, left to right. Every one lies whole
    // inside the bitmap: a label that would run over its edge is left out (its tick and grid
    // line stay).
    std::vector<TAxisLabel> XLabels() const;

    // Hit testing, in bitmap coordinates.
    int HitLegend(int x, int y) const;
    int HitCurve(int x, int y) const;
    int LegendTop(int key) const;
    int LegendLeft(int key) const;
    int LegendIndex(int key) const;

    // Graph data file. ReadGraphFile gives 1 when the file was taken, 0 when refused (the plot
    // then holds what it held, apart from the header of a file that has no curves). Writing is
    // whole or not at all: on failure an old file keeps its bytes.
    Base::TFileWriteResult WriteGraphFile(const std::string& fileName) const;
    int ReadGraphFile(const std::string& fileName);
    void WriteGraphData(std::ostream& out) const;
    int ReadGraphData(std::istream& in, std::uint64_t size);

    // The text table of all curves, in the layout of the engine's result files; written whole
    // or not at all.
    Base::TFileWriteResult WriteDatFile(const std::string& fileName) const;
    void WriteDatData(std::ostream& out) const;

private:
    // The X grid of the present scales: its first line right of the Y axis and the distance
    // between lines (pixels from the X origin), the pixels per data unit, and the multiplier of
    // the labels (one power of 1000 coarser when the first label would exceed 99).
    struct TXGrid {
        double First = 0.0; // px
        double Step = 0.0;  // px
        double Scale = 1.0; // px per data unit
        double LabelMult = 1.0;
    };
    TXGrid XGrid() const;
    static QString XLabelText(const TXGrid& grid, double u);
    void PlaceXOrigin();
    void PlaceYOrigin();
    void UpdateXOriginFrac();
    void UpdateYOriginFrac();
    void ResizeBitmap();
    double XPixelsPerUnit() const;
    double YPixelsPerUnit(const TcurveSettings& s) const;
    void ZoomXToColumns(int left, int right);
    void ZoomYToRows(int top, int bottom, int key);
    double LegendWidth(const TcurveSettings& s) const;
    bool DistanceAxis() const { return XAxisKind == Results::TAxisKind::Distance; }

    int XOriginPx = AxisColumn;
    int YOriginPx = 0;
    int AxisRowPx = 315;
    double XScalePx = 1.0;
    double XMultiplier = 1.0;
    double YOriginFraction = 0.0;
    double XOriginFraction = 0.0;
    int WidthPx = 480;
    int HeightPx = 360;
    TColorScheme Colors;
    bool ShowGridLines = true;
    QImage Image;
    double PixelRatio = 1.0;
    TCurveMap CurveMap;
    TCurveSetsMap SettingsMap;
    Results::TAxisKind XAxisKind = Results::TAxisKind::Time;
    int XStepValue = 25;
};

} // namespace Graph
