/*
 * Writes the scope in the form the output's extension names. .gdt and .dat are written by the
 * scope from its data. .png, .bmp and .svg are drawn in the image colour scheme at the size asked
 * for.
 */
#include "cli/plot/PlotOutput.h"

#include "graph/PlotPicture.h"
#include "graph/Scope.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

using namespace Graph;

namespace Cli {

namespace {

std::string Extension(const std::string& fileName) {
    // The extension is lowercased, so "PLOT.PNG" is accepted. A name without an extension gives an
    // empty text and is refused as an unknown type.
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The message for an output that was not written; an old file of that name is left as it was.
std::string Written(const std::string& fileName, const Base::TFileWriteResult& result) {
    if (result) return {};
    return fileName + ": cannot be written: " + result.Reason();
}

} // namespace

std::string WritePlotOutput(TScope& scope, const std::string& fileName, int width, int height,
                            double scale) {
    const std::string ext = Extension(fileName);
    if (ext == ".gdt") return Written(fileName, scope.WriteGraphFile(fileName));
    if (ext == ".dat") return Written(fileName, scope.WriteDatFile(fileName));
    if (ext != ".png" && ext != ".bmp" && ext != ".svg")
        return fileName + ": unknown output type '" + ext +
               "' (use .png, .bmp, .svg, .gdt or .dat)";

    // Colours, pixel ratio and size are all set before the SVG save or the Draw. SVG is always
    // drawn at ratio 1, so scale affects only PNG and BMP.
    scope.SetColorScheme(ImageColorScheme());
    scope.SetDevicePixelRatio(ext == ".svg" ? 1.0 : scale);
    scope.SetSize(width, height);
    if (ext == ".svg") return Written(fileName, SaveSvgWhole(scope, fileName, "Kelvaro plot"));
    scope.Draw();
    return Written(fileName,
                   SaveImageWhole(scope.Bitmap(), ext == ".png" ? "PNG" : "BMP", fileName));
}

} // namespace Cli
