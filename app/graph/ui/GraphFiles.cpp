#include "graph/ui/GraphFiles.h"

#include "graph/Scope.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>

namespace Graph {

namespace {

// Writes `bytes` to a temporary file beside `path` and renames it over `path` only when every
// byte reached the disk, so a failed write leaves the old file (or none) instead of a cut one.
bool WriteWhole(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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

bool SaveGraphFile(const TScope& scope, const QString& path) {
    std::ostringstream out(std::ios::binary);
    scope.WriteGraphData(out);
    return WriteWhole(path, out.str());
}

bool SaveDatFile(const TScope& scope, const QString& path) {
    std::ostringstream out(std::ios::binary);
    scope.WriteDatData(out);
    return WriteWhole(path, out.str());
}

bool SaveCsvFile(const TScope& scope, const QString& path) {
    const TCurveMap& curves = scope.Curves();
    // The abscissa column is that of the first longest curve, as in the text export.
    const Project::TPointsVector* axis = nullptr;
    for (const auto& [key, points] : curves)
        if (!axis || points.size() > axis->size()) axis = &points;
    std::string out = scope.DistanceAxis() ? "R [mm]" : "t [mks]";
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

bool SavePlotPng(const TScope& scope, const TColorScheme& scheme, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!RenderPlot(scope, scheme, 1.0).save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SavePlotSvg(const TScope& scope, const TColorScheme& scheme, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    TScope copy = scope;
    copy.SetColorScheme(scheme);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(scope.Width(), scope.Height()));
        svg.setViewBox(QRect(0, 0, scope.Width(), scope.Height()));
        QPainter painter;
        if (!painter.begin(&svg)) {
            file.cancelWriting();
            return false;
        }
        copy.DrawOn(painter);
        painter.end();
    }
    return file.commit();
}

QString CaptionFromFileName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace Graph
