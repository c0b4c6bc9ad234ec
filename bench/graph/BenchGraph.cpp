// Draw runs on every mouse move over a graph, and a column is read each time a curve is
// opened: both are timed here. Prints the median and spread of many runs.
//
//   kelvaro-bench-graph [draws] [reads]     (defaults 300 and 60)
#include "graph/Scope.h"
#include "results/ResultReader.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Graph;
using namespace Results;

// Fontconfig keeps its caches to the end of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

using Clock = std::chrono::steady_clock;

struct TFigures {
    double Median, Low, High; // milliseconds: median, 10th and 90th percentile
};

template <class F> TFigures Time(int runs, F&& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10]};
}

// Ten curves of 10 000 points over 300 microseconds, each of its own shape and scale.
void FillPlot(TScope& scope) {
    for (int k = 0; k < 10; ++k) {
        TPointsVector points(10000);
        for (int i = 0; i < 10000; ++i) {
            const float t = i * 0.03f;
            points[i] = {t, static_cast<float>((k + 1) * 10.0 * std::exp(-t / (40.0 + 10 * k)) *
                                               std::sin(t / (5.0 + k)))};
        }
        scope.PutCurve(k, std::move(points), true, "Curve " + std::to_string(k), "kA", 0);
    }
    scope.FitXScale(0, 0);
}

// A result table of the engine's kind: 9 columns of "%12.3E", three-digit exponents.
std::string WriteTable(int rows) {
    const std::string file =
        (std::filesystem::temp_directory_path() / "kelvaro_bench_301.dat").string();
    std::ofstream out(file, std::ios::binary);
    const char* names[] = {"t", "rCh", "IGit", "UzGit", "ULGit", "UrCh", "WrGit", "dWdTch", "Wch"};
    const char* units[] = {"mks", "Ohm", "kA", "kV", "kV", "kV", "kJ", "kJ", "kJ"};
    char buf[64];
    for (const char* n : names)
        out << std::string(12 - std::strlen(n), ' ') << n;
    out << "\r\n";
    for (const char* u : units)
        out << std::string(12 - std::strlen(u), ' ') << u;
    out << "\r\n";
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 9; ++c) {
            const double v = c == 0 ? i * 0.03 : c * 1234.5 * std::sin(i * 0.001 * c) + 1e-9;
            std::snprintf(buf, sizeof buf, "%.3E", v);
            std::string s(buf); // the engine's three-digit exponent
            const auto e = s.find('E');
            s = s.substr(0, e + 2) + "0" + s.substr(e + 2);
            out << std::string(12 - s.size(), ' ') << s;
        }
        out << "\r\n";
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    const int draws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int reads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);

    TScope scope;
    scope.SetColorScheme(ScreenColorScheme());
    scope.SetSize(640, 480);
    FillPlot(scope);
    scope.Draw(); // fonts and caches warm
    const TFigures whole = Time(draws, [&] { scope.Draw(); });
    scope.ZoomXIn();
    scope.ZoomXIn();
    scope.SetXOrigin(-400);
    const TFigures zoomed = Time(draws, [&] { scope.Draw(); });

    const std::string table = WriteTable(10000);
    std::size_t points = 0;
    const TFigures column = Time(reads, [&] { points = ReadColumnPoints(table, 0, 2).size(); });
    std::filesystem::remove(table);

    std::printf("draw 640x480, 10 curves x 10000 points, whole range: median %.3f ms "
                "(10%%..90%% %.3f..%.3f), %d draws\n",
                whole.Median, whole.Low, whole.High, draws);
    std::printf("draw 640x480, 10 curves x 10000 points, zoomed in and panned: median %.3f ms "
                "(10%%..90%% %.3f..%.3f), %d draws\n",
                zoomed.Median, zoomed.Low, zoomed.High, draws);
    std::printf("read column IGit of a 10000-row, 9-column result table (%zu points): median "
                "%.3f ms (10%%..90%% %.3f..%.3f), %d reads\n",
                points, column.Median, column.Low, column.High, reads);
    std::printf("goals: draw under 5 ms, column read under 10 ms\n");
    return 0;
}
