/*
 * Writes, reads and renders plot files for a `TScope`. Graph and dat files are left to the scope's
 * own writers, and CSV text is built here from its curves and settings. A graph file is loaded
 * into a staging scope before it replaces the caller's. PNG and SVG output are drawn from a copy
 * of the scope recoloured with the given scheme, so the caller's scope keeps its colours and size.
 */
#include "graph/ui/GraphFiles.h"

#include "graph/PlotPicture.h"
#include "graph/Scope.h"
#include "results/CsvTable.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Graph {

namespace {

TFileWriteResult WriteWhole(const QString& path, std::string_view bytes) {
    return Base::WriteWholeFile(path.toStdString(), bytes);
}

std::string CsvHeading(const std::string& name, const std::string& units) {
    // With empty units the heading is the bare name; otherwise "name [units]", as in "U [V]".
    return units.empty() ? name : name + " [" + units + "]";
}

} // namespace

TFileWriteResult SaveGraphFile(const TScope& scope, const QString& path) {
    return scope.WriteGraphFile(path.toStdString());
}

TFileWriteResult SaveDatFile(const TScope& scope, const QString& path) {
    return scope.WriteDatFile(path.toStdString());
}

TFileWriteResult SaveCsvFile(const TScope& scope, const QString& path, Base::TDecimalMark mark) {
    const TCurveMap& curves = scope.Curves();
    // The abscissa column is that of the first longest curve, as in the text export.
    const Results::TPointsVector* axis = nullptr;
    // The strict `>` keeps the first curve among equally long ones as the abscissa source.
    for (const auto& [key, points] : curves)
        if (!axis || points.size() > axis->size()) axis = &points;
    std::vector<Results::TCsvCell> header = {
        scope.XAxis() == Results::TAxisKind::Distance ? "R [mm]" : "t [mks]"};
    for (const auto& [key, settings] : scope.Settings())
        header.push_back(CsvHeading(LegendText(settings), UnitsText(settings)));
    Results::TCsvTable table(std::move(header));
    // With no curves there is no axis, so the table holds the header alone.
    const std::size_t rows = axis ? axis->size() : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        std::vector<Results::TCsvCell> row = {Results::TCsvCell::Number((*axis)[i].X)};
        for (const auto& [key, points] : curves)
            row.push_back(i < points.size() ? Results::TCsvCell::Number(points[i].Y)
                                            : Results::TCsvCell());
        table.AddRow(std::move(row));
    }
    return WriteWhole(path, table.Text(mark));
}

bool LoadGraphFile(TScope& scope, const QString& path) {
    // The file is read into a separate scope with the same colours, pixel ratio and size, so a
    // failed read leaves `scope` as it was; any result other than 1 counts as failure.
    TScope staging;
    staging.SetColorScheme(scope.ColorScheme());
    staging.SetDevicePixelRatio(scope.Bitmap().devicePixelRatio());
    staging.SetSize(scope.Width(), scope.Height());
    if (staging.ReadGraphFile(path.toStdString()) != 1) return false;
    scope = std::move(staging);
    return true;
}

QSize PngPlotSize(TPngSize size, QSize window) {
    switch (size) {
    case TPngSize::Large:
        return {1280, 960};
    case TPngSize::Larger:
        return {1920, 1440};
    case TPngSize::Window:
        break;
    }
    return window;
}

QSize PngPixelSize(const TPngChoice& choice, QSize window) {
    // A scale of 2 doubles the pixel size; any other scale leaves it at 1.
    return PngPlotSize(choice.Size, window) * (choice.Scale == 2 ? 2 : 1);
}

QImage RenderPlot(const TScope& scope, const TColorScheme& scheme, double ratio, QSize size) {
    TScope copy = scope;
    copy.SetColorScheme(scheme);
    // The copy is resized only for a valid size that differs from the window's, so `Window` leaves
    // it as it is.
    if (size.isValid() && size != QSize(scope.Width(), scope.Height()))
        copy.SetSize(size.width(), size.height());
    // Device pixels are the logical size times `ratio`, at least one each way; e.g. 1280×960 at
    // ratio 2 gives 2560×1920.
    QImage image(std::max(1, static_cast<int>(copy.Width() * ratio)),
                 std::max(1, static_cast<int>(copy.Height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // The background is filled first, since `DrawOn` paints over it.
    image.fill(scheme.Background);
    QPainter painter(&image);
    copy.DrawOn(painter);
    return image;
}

TFileWriteResult SavePlotPng(const TScope& scope, const TColorScheme& scheme, const QString& path,
                             const TPngChoice& choice) {
    const QSize size = PngPlotSize(choice.Size, {scope.Width(), scope.Height()});
    const QImage image = RenderPlot(scope, scheme, choice.Scale == 2 ? 2.0 : 1.0, size);
    return SaveImageWhole(image, "PNG", path.toStdString());
}

TFileWriteResult SavePlotSvg(const TScope& scope, const TColorScheme& scheme, const QString& path) {
    // Recolouring a copy keeps the caller's scope in its own colour scheme.
    TScope copy = scope;
    copy.SetColorScheme(scheme);
    return SaveSvgWhole(copy, path.toStdString());
}

QString CaptionFromFileName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // The caption ends at the first dot, so "run.2.gph" gives "run".
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace Graph
