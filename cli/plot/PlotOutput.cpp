#include "cli/plot/PlotOutput.h"

#include "graph/Scope.h"

#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <algorithm>
#include <filesystem>

using namespace Graph;

namespace Cli {

namespace {

std::string Extension(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string WriteSvg(TScope& scope, const std::string& fileName) {
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(fileName));
    svg.setSize(QSize(scope.Width(), scope.Height()));
    svg.setViewBox(QRect(0, 0, scope.Width(), scope.Height()));
    svg.setTitle(QStringLiteral("Kelvaro plot"));
    QPainter painter;
    if (!painter.begin(&svg)) return fileName + ": cannot be written";
    scope.DrawOn(painter);
    if (!painter.end()) return fileName + ": cannot be written";
    return {};
}

} // namespace

std::string WritePlotOutput(TScope& scope, const std::string& fileName, int width, int height,
                            double scale) {
    const std::string ext = Extension(fileName);
    if (ext == ".gdt")
        return scope.WriteGraphFile(fileName) ? std::string() : fileName + ": cannot be written";
    if (ext == ".dat")
        return scope.WriteDatFile(fileName) ? std::string() : fileName + ": cannot be written";
    if (ext != ".png" && ext != ".bmp" && ext != ".svg")
        return fileName + ": unknown output type '" + ext +
               "' (use .png, .bmp, .svg, .gdt or .dat)";

    scope.SetColorScheme(ImageColorScheme());
    scope.SetDevicePixelRatio(ext == ".svg" ? 1.0 : scale);
    scope.SetSize(width, height);
    if (ext == ".svg") return WriteSvg(scope, fileName);
    scope.Draw();
    const char* format = ext == ".png" ? "PNG" : "BMP";
    if (!scope.Bitmap().save(QString::fromStdString(fileName), format))
        return fileName + ": cannot be written";
    return {};
}

} // namespace Cli
