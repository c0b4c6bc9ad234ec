// The main window during a calculation: a timer that should fire every 5 ms records the largest
// gap between its firings, which is the longest time the GUI thread was kept from its event
// loop (tree refresh, progress messages, the start itself). With --shots DIR the window is
// photographed with a project, while the calculation runs, at its end (results tree opened)
// and the progress window alone.
//
//     kelvaro-bench-main [--model FILE.cfg] [--end-time SECONDS] [--shots DIR]
// Run it under a display (xvfb-run -a) for pictures a person would see; offscreen works too.
#include "BenchApp.h"
#include "main/CalcsList.h"
#include "main/MainForm.h"
#include "main/ResultsPanel.h"
#include "model/CfgFile.h"
#include "model/calc/BurstModel.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

using Bench::Settle;
using Bench::Shot;
using Bench::TSilentDialogs;

struct TOptions {
    QString Model = QStringLiteral(KELVARO_BIN_DIR "/Models/DefModel.cfg");
    double EndTime = 0; // seconds; 0 keeps the model's
    QString Shots;
};

bool ParseArgs(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--model") && more)
            o.Model = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--end-time") && more)
            o.EndTime = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--shots") && more)
            o.Shots = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TOptions o;
    if (!ParseArgs(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: kelvaro-bench-main [--model FILE.cfg] [--end-time S] [--shots DIR]\n");
        return 2;
    }

    // A scratch program directory with the build's engines, the model and the guide.
    QTemporaryDir prog;
    const QString dir = prog.path();
    Model::TModelParams params{};
    const std::optional<QString> model = Bench::MakeProgramDir(
        dir, {"Kelvaro_eng.so", "Kelvaro_alt.so", "help"}, o.Model, o.EndTime, params);
    // A project with one earlier calculation, opened at start-up as the last project.
    const std::optional<Project::TAppConfig> made = Bench::MakeGraniteProject(dir);
    if (!model || !made) return 1;
    const Project::TAppConfig& project = *made;
    Project::TAppSettings settings(dir);
    settings.LastProject = QString::fromStdString(project.FullFileName());
    settings.LastModel = *model;
    settings.CountFuncNum = 1;
    settings.FormWidth = 1100;
    settings.FormHeight = 720;
    settings.FormLeft = 20;
    settings.FormTop = 20;
    settings.Save(dir + "/Main.ini");

    TSilentDialogs dialogs;
    Main::TMainForm window(dir, dialogs);
    window.showAtStart();
    Settle(500);
    Shot(&window, o.Shots, "main-project.png");

    // The event loop's pulse.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, over50 = 0, beats = 0;
    bool measuring = false;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring) {
            const qint64 gap = now - last;
            longest = std::max(longest, gap);
            if (gap > 50'000'000) ++over50;
            ++beats;
        }
        last = now;
    });
    clock.start();
    pulse.start(5);
    Settle(50);

    measuring = true;
    QElapsedTimer run;
    run.start();
    const qint64 beforeStart = clock.nsecsElapsed();
    window.run().count();
    const qint64 startCost = clock.nsecsElapsed() - beforeStart;
    bool shotRunning = o.Shots.isEmpty();
    while (!window.logLines().contains(QStringLiteral("Stop caculations."))) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!shotRunning && run.elapsed() > 3000) {
            measuring = false;
            Shot(&window, o.Shots, "main-running.png");
            measuring = true;
            last = clock.nsecsElapsed();
            shotRunning = true;
        }
        if (run.elapsed() > 600000) break;
    }
    measuring = false;
    const double wall = run.elapsed() / 1000.0;

    std::printf("run of %s: %.1f s wall, %d result files in the tree\n",
                qPrintable(QFileInfo(o.Model).fileName()), wall,
                window.resultsTree()->topLevelItemCount());
    std::printf("GUI thread: count command %.1f ms; longest event-loop stall %.1f ms over %lld "
                "pulses of 5 ms; stalls over 50 ms: %lld\n",
                startCost / 1e6, longest / 1e6, beats, over50);

    if (!o.Shots.isEmpty()) {
        window.results().expandAll();
        if (window.resultsTree()->topLevelItemCount() > 0) {
            QTreeWidgetItem* file = window.resultsTree()->topLevelItem(0);
            if (file->childCount() > 0) window.resultsTree()->setCurrentItem(file->child(0));
        }
        Settle(300);
        Shot(&window, o.Shots, "main-end.png");
        Shot(window.run().progressWindow(), o.Shots, "progress-end.png");
    }
    window.close();
    return 0;
}
