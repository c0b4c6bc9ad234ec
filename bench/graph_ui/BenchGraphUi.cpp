// A graph window redraws its plot and repaints on every pan step and every mouse move over the
// legend strip: this times one such redraw-and-paint of a 1000 x 700 window holding ten curves
// of 10 000 points, and prints the median and spread.
//
//   kelvaro-bench-graph-ui [runs] [pixel ratio]     (defaults 300 and 1)
//   kelvaro-bench-graph-ui --grab FILE.png [pixel ratio]
//       instead saves a 520 x 380 window with two curves as a person would see it
#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphForm.h"
#include "widgets/Dialogs.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Fontconfig keeps its caches to the end of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

template <class F> void Time(const char* what, int runs, F&& work) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-20s median %.3f ms  (10%% %.3f, 90%% %.3f)\n", what, ms[ms.size() / 2],
                ms[ms.size() / 10], ms[ms.size() * 9 / 10]);
}

// Two curves as a discharge shows them: a damped current and the voltage across the gap.
int Grab(const char* file) {
    Widgets::TQtDialogs dialogs;
    Graph::TQtCursorMover mover;
    Graph::TGraphForm form(0, " Graph 0", nullptr, dialogs, mover);
    form.resize(520, 380);
    Graph::TPointsVector current, voltage;
    for (int i = 0; i <= 3000; ++i) {
        const float t = i * 0.1f; // mks
        current.push_back({t, static_cast<float>(42.0 * std::exp(-t / 90.0) * std::sin(t / 14.0))});
        voltage.push_back({t, static_cast<float>(28.0 * std::exp(-t / 60.0) * std::cos(t / 14.0))});
    }
    form.Scope().PutCurve(0, std::move(current), true, "I", "kA", 0);
    form.Scope().PutCurve(1, std::move(voltage), true, "U", "kV", 0);
    form.Scope().FitXScale(0, 0);
    form.SetActCurveIndex(1);
    form.Scope().SetActive(1);
    form.show();
    form.UpdateGraph();
    QApplication::processEvents();
    const QImage image = form.grab().toImage();
    std::printf("%s: %d x %d device pixels\n", file, image.width(), image.height());
    return image.save(QString::fromLocal8Bit(file)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool grab = argc > 2 && std::string(argv[1]) == "--grab";
    const int ratioArg = grab ? 3 : 2;
    if (argc > ratioArg) qputenv("QT_SCALE_FACTOR", argv[ratioArg]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (grab) return Grab(argv[2]);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    Widgets::TQtDialogs dialogs;
    Graph::TQtCursorMover mover;
    Graph::TGraphForm form(0, " Graph 0", nullptr, dialogs, mover);
    form.resize(1000, 700);
    for (int k = 0; k < 10; ++k) {
        Graph::TPointsVector points(10000);
        for (int i = 0; i < 10000; ++i) {
            const float t = i * 0.03f;
            points[i] = {t, static_cast<float>((k + 1) * 10.0 * std::exp(-t / (40.0 + 10 * k)) *
                                               std::sin(t / (5.0 + k)))};
        }
        form.Scope().PutCurve(k, std::move(points), true, "Curve " + std::to_string(k), "kA", 0);
    }
    form.Scope().FitXScale(0, 0);
    form.show();
    QApplication::processEvents();

    std::printf("1000 x 700 window, 10 curves x 10000 points, pixel ratio %.1f, %d runs:\n",
                form.devicePixelRatioF(), runs);
    Time("redraw and paint", runs, [&] {
        form.UpdateGraph();
        form.repaint(); // paints at once, as the next event-loop turn would
    });
    Time("plot drawing alone", runs, [&] { form.Scope().Draw(); });
    return 0;
}
