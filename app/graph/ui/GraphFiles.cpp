#include "graph/ui/GraphFiles.h"

#include "graph/PlotPicture.h"
#include "graph/Scope.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace Graph {

namespace {

TFileWriteResult WriteWhole(const QString& path, std::string_view bytes) {
    return Model::WriteWholeFile(path.toStdString(), bytes);
}

// A number as the C library would read it back, whatever the user's locale.
std::string Number(float v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvHeading(const std::string& name, const std::string& units) {
    return CsvField(units.empty() ? name : name + " [" + units + "]");
}

} // namespace

TFileWriteResult SaveGraphFile(const TScope& scope, const QString& path) {
    return scope.WriteGraphFile(path.toStdString());
}

TFileWriteResult SaveDatFile(const TScope& scope, const QString& path) {
    return scope.WriteDatFile(path.toStdString());
}

TFileWriteResult SaveCsvFile(const TScope& scope, const QString& path) {
    const TCurveMap& curves = scope.Curves();
    // The abscissa column is that of the first longest curve, as in the text export.
    const Results::TPointsVector* axis = nullptr;
    for (const auto& [key, points] : curves)
        if (!axis || points.size() > axis->size()) axis = &points;
    std::string out = scope.XAxis() == Results::TAxisKind::Distance ? "R [mm]" : "t [mks]";
    for (const auto& [key, settings] : scope.Settings())
        out += "," + CsvHeading(LegendText(settings), UnitsText(settings));
    out += '\n';
    const std::size_t rows = axis ? axis->size() : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        out += Number((*axis)[i].X);
        for (const auto& [key, points] : curves) {
            out += ',';
            if (i < points.size()) out += Number(points[i].Y);
        }
        out += '\n';
    }
    return WriteWhole(path, out);
}

bool LoadGraphFile(TScope& scope, const QString& path) {
    TScope staging;
    staging.SetColorScheme(scope.ColorScheme());
    staging.SetDevicePixelRatio(scope.Bitmap().devicePixelRatio());
    staging.SetSize(scope.Width(), scope.Height());
    if (staging.ReadGraphFile(path.toStdString()) != 1) return false;
    scope = std::move(staging);
    return true;
}

QImage RenderPlot(const TScope& scope, const TColorScheme& scheme, double ratio) {
    TScope copy = scope;
    copy.SetColorScheme(scheme);
    QImage image(std::max(1, static_cast<int>(scope.Width() * ratio)),
                 std::max(1, static_cast<int>(scope.Height() * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(scheme.Background);
    QPainter painter(&image);
    copy.DrawOn(painter);
    return image;
}

TFileWriteResult SavePlotPng(const TScope& scope, const TColorScheme& scheme, const QString& path) {
    return SaveImageWhole(RenderPlot(scope, scheme, 1.0), "PNG", path.toStdString());
}

TFileWriteResult SavePlotSvg(const TScope& scope, const TColorScheme& scheme, const QString& path) {
    TScope copy = scope;
    copy.SetColorScheme(scheme);
    return SaveSvgWhole(copy, path.toStdString());
}

QString CaptionFromFileName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace Graph
