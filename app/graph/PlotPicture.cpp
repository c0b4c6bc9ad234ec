#include "graph/PlotPicture.h"
#include "graph/Scope.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <string_view>

namespace Graph {

Base::TFileWriteResult SaveImageWhole(const QImage& image, const char* format,
                                      const std::string& fileName) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return Base::TFileWriteResult::Failure(std::string("the ") + format +
                                               " encoder could not encode the picture");
    return Base::WriteWholeFile(
        fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Base::TFileWriteResult SaveSvgWhole(TScope& scope, const std::string& fileName,
                                    const std::string& title) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(scope.Width(), scope.Height()));
        svg.setViewBox(QRect(0, 0, scope.Width(), scope.Height()));
        if (!title.empty()) svg.setTitle(QString::fromStdString(title));
        QPainter painter;
        if (!painter.begin(&svg))
            return Base::TFileWriteResult::Failure("the SVG picture could not be drawn");
        scope.DrawOn(painter);
        if (!painter.end())
            return Base::TFileWriteResult::Failure("the SVG picture could not be drawn");
    }
    return Base::WriteWholeFile(
        fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Base::TFileWriteResult SavePlotPicture(TScope& scope, const TColorScheme& scheme,
                                       const std::string& fileName) {
    const TColorScheme kept = scope.ColorScheme();
    const int width = scope.Width();
    const int height = scope.Height();
    scope.SetColorScheme(scheme);
    scope.SetSize(PictureWidth, PictureHeight);
    scope.Draw();
    const Base::TFileWriteResult saved = SaveImageWhole(scope.Bitmap(), "BMP", fileName);
    scope.SetColorScheme(kept);
    scope.SetSize(width, height);
    return saved;
}

} // namespace Graph
