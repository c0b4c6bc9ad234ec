#include "graph/PlotPicture.h"
#include "graph/Scope.h"

#include <QString>

namespace Graph {

bool SavePlotPicture(TScope& scope, const TColorScheme& scheme, const std::string& fileName) {
    const TColorScheme kept = scope.ColorScheme();
    const int width = scope.Width();
    const int height = scope.Height();
    scope.SetColorScheme(scheme);
    scope.SetSize(PictureWidth, PictureHeight);
    scope.Draw();
    const bool saved = scope.Bitmap().save(QString::fromStdString(fileName), "BMP");
    scope.SetColorScheme(kept);
    scope.SetSize(width, height);
    return saved;
}

} // namespace Graph
