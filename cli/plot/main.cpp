// kelvaro-plot: pictures of results without the desktop program, for reports and for sweeps
// run with kelvaro-run.
#include "cli/plot/PlotBuild.h"
#include "cli/plot/PlotOptions.h"
#include "cli/plot/PlotOutput.h"
#include "graph/Scope.h"

#include <QGuiApplication>

#include <filesystem>
#include <iostream>

using namespace Cli;
using namespace Graph;

// Fontconfig keeps its caches to the end of the process (Qt's font database never releases
// them); the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

// Qt's own notices (a missing runtime directory and the like) are no business of the user's.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "kelvaro-plot: " << message.toStdString() << "\n";
}

int Fail(const std::string& message) {
    std::cerr << "kelvaro-plot: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TPlotOptions options;
    if (const std::string error = ParsePlotOptions(args, options); !error.empty()) {
        std::cerr << "kelvaro-plot: " << error << "\n\n" << PlotUsage;
        return 2;
    }
    if (options.Help) {
        std::cout << PlotUsage;
        return 0;
    }
    if (const std::string error = OutputOverInput(options); !error.empty()) return Fail(error);

    // Drawing text needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);

    TScope scope;
    if (!options.GraphFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options.GraphFile, ec))
            return Fail(options.GraphFile + ": no such file");
        if (scope.ReadGraphFile(options.GraphFile) != 1)
            return Fail(options.GraphFile +
                        ": not a graph data file of a known version, or a graph without curves");
    } else {
        std::vector<std::string> warnings;
        if (const std::string error =
                BuildPlotFromColumns(scope, options.Columns, options.XMax, warnings);
            !error.empty())
            return Fail(error);
        for (const std::string& w : warnings)
            std::cerr << "kelvaro-plot: warning: " << w << "\n";
    }
    if (options.XMax != 0.0 && !options.GraphFile.empty()) {
        scope.FitXScale(scope.Curves().begin()->first, options.XMax);
        scope.ResetOrigin();
    }
    if (options.SameY) ShareLargestYScale(scope);

    if (const std::string error =
            WritePlotOutput(scope, options.Output, options.Width, options.Height, options.Scale);
        !error.empty())
        return Fail(error);
    return 0;
}
