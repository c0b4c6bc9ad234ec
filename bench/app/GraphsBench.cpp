// Graphs in the main window: how long opening a column of a long result table as a graph
// takes (the command itself, and with the window's first paint), and with --project and
// --shots a picture of the main window holding graphs of the calculations of a project.
//
//     kelvaro-bench-graphs [--rows N] [--repeat N] [--project DIR --shots DIR]
// DIR of --project is a project directory whose calculations were made, for example, by
//     kelvaro-run --project DIR --set gen.U=15000 --set time.EndTime=10e-6 Models/DefModel.cfg
// The picture shows the current IGit of every calculation in one graph and the channel
// pressure PCh in another, side by side. Run it under a display (xvfb-run -a) to see what a
// person sees; QT_SCALE_FACTOR=2 gives the high-DPI picture.
#include "BenchApp.h"
#include "graph/ui/GraphForm.h"
#include "main/CalcsList.h"
#include "main/MainForm.h"
#include "main/ResultsPanel.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"
#include "results/ResultListing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

using Bench::Median;
using Bench::Settle;
using Bench::TSilentDialogs;

struct TOptions {
    int Rows = 50000;
    int Repeat = 11;
    QString Project;
    QString Shots;
};

bool ParseArgs(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--rows") && more)
            o.Rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--repeat") && more)
            o.Repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--project") && more)
            o.Project = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--shots") && more)
            o.Shots = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    return true;
}

// One number as the engine writes it: "%12.3E" with a three-digit exponent.
QByteArray Field(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3E", v);
    QByteArray s(buf);
    const int e = s.indexOf('E');
    s = s.left(e + 2) + s.mid(e + 2).rightJustified(3, '0');
    return s.rightJustified(12);
}

// A current table of the engine's layout with `rows` time steps.
bool WriteLongTable(const QString& path, int rows) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const char* names[] = {"t", "rCh", "IGit", "UzGit", "ULGit", "UrCh", "WrGit", "dWdTch", "Wch"};
    const char* units[] = {"mks", "Ohm", "kA", "kV", "kV", "kV", "kJ", "kJ", "kJ"};
    QByteArray head, unit;
    for (int c = 0; c < 9; ++c) {
        head += QByteArray(names[c]).rightJustified(12);
        unit += QByteArray(units[c]).rightJustified(12);
    }
    f.write(head + "\n" + unit + "\n");
    for (int r = 0; r < rows; ++r) {
        const double t = r * 0.1;
        QByteArray line = Field(t);
        for (int c = 1; c < 9; ++c)
            line += Field(c * std::sin(t / 40.0 + c) * std::exp(-t / 3000.0));
        f.write(line + "\n");
    }
    return f.error() == QFile::NoError;
}

// A scratch program directory whose Main.ini opens `projectFile` at start-up.
void WriteSettings(const QString& dir, const QString& projectFile) {
    Project::TAppSettings s(dir);
    s.LastProject = projectFile;
    s.LastModel = dir + "/Models/DefModel.cfg";
    s.FormWidth = 1300;
    s.FormHeight = 860;
    s.FormLeft = 10;
    s.FormTop = 10;
    s.Save(dir + "/Main.ini");
}

QString MakeProjectFile(const QString& projectDir, const char* name) {
    const QString file = projectDir + "/" + name + ".kvpr";
    if (QFile::exists(file)) return file;
    Project::TAppConfig project;
    project.ProjectName = name;
    project.Path = projectDir.toStdString();
    project.FileName = std::string(name) + ".kvpr";
    project.SaveToFile();
    return file;
}

QTreeWidgetItem* Column(QTreeWidget* tree, const QString& file, const QString& column) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = tree->topLevelItem(i);
        if (f->text(0) != file) continue;
        for (int j = 0; j < f->childCount(); ++j)
            if (f->child(j)->text(0) == column) return f->child(j);
    }
    return nullptr;
}

int TimeOpening(const QString& dir, TSilentDialogs& dialogs, const TOptions& o) {
    const QString project = dir + "/Projects/Long";
    const QString resDir = project + "/long/" + QLatin1String(Results::ResultDirName);
    QDir().mkpath(resDir);
    const QString table = resDir + "/301_ElectricParams.dat";
    if (!WriteLongTable(table, o.Rows)) return 1;
    WriteSettings(dir, MakeProjectFile(project, "Long"));

    Main::TMainForm window(dir, dialogs);
    window.show();
    Settle(300);
    QTreeWidgetItem* item = Column(window.resultsTree(), "301_ElectricParams.dat", "IGit");
    if (!item) return 1;
    window.resultsTree()->setCurrentItem(item);
    std::vector<double> command, shown;
    for (int i = 0; i < o.Repeat; ++i) {
        QElapsedTimer t;
        t.start();
        window.graphs().leafShowGraph(-1);
        command.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents(); // the window's first paint
        shown.push_back(t.nsecsElapsed() / 1e6);
        window.closeAllChildren();
        Settle(20);
    }
    std::printf("open a column of %d rows (%.1f MB) as a graph, median of %d: %.1f ms the "
                "command, %.1f ms with the first paint\n",
                o.Rows, QFileInfo(table).size() / 1e6, o.Repeat, Median(command), Median(shown));
    return 0;
}

void TakeShots(const QString& dir, TSilentDialogs& dialogs, const TOptions& o) {
    WriteSettings(dir, MakeProjectFile(QDir(o.Project).absolutePath(), "Shots"));
    Main::TMainForm window(dir, dialogs);
    window.show();
    Settle(500);
    QTreeWidget* calcs = window.calcsTree();
    QStringList names;
    for (int i = 0; i < calcs->topLevelItemCount(); ++i)
        names << calcs->topLevelItem(i)->text(0);
    std::int32_t currents = -1, pressures = -1;
    for (const QString& name : names) {
        window.calcs().select(name);
        Settle(100);
        for (auto [file, column, id] : {std::tuple{"301_ElectricParams.dat", "IGit", &currents},
                                        std::tuple{"303_PressureParams.dat", "PCh", &pressures}}) {
            QTreeWidgetItem* item = Column(window.resultsTree(), file, column);
            if (!item) continue;
            window.resultsTree()->setCurrentItem(item);
            const std::int32_t next = window.config().NewGraphId();
            window.graphs().leafShowGraph(*id);
            if (*id < 0) *id = next;
        }
    }
    window.tileVertically();
    window.results().expandAll();
    Settle(500);
    const double ratio = window.devicePixelRatioF();
    QDir().mkpath(o.Shots);
    const QString file = o.Shots + QStringLiteral("/main-graphs-x%1.png").arg(ratio);
    if (!window.grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("picture: %s\n", qPrintable(file));
    window.closeAllChildren();
    Settle(50);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TOptions o;
    if (!ParseArgs(argc, argv, o) || o.Project.isEmpty() != o.Shots.isEmpty()) {
        std::fprintf(stderr, "usage: kelvaro-bench-graphs [--rows N] [--repeat N] "
                             "[--project DIR --shots DIR]\n");
        return 2;
    }
    QTemporaryDir prog;
    const QString dir = prog.path();
    for (const char* lib : {"Kelvaro_eng.so", "Kelvaro_alt.so"})
        QFile::link(QStringLiteral(KELVARO_BIN_DIR "/") + lib, dir + "/" + lib);
    QDir().mkpath(dir + "/Models");
    QFile::copy(QStringLiteral(KELVARO_BIN_DIR "/Models/DefModel.cfg"),
                dir + "/Models/DefModel.cfg");
    TSilentDialogs dialogs;
    if (const int failed = TimeOpening(dir, dialogs, o)) return failed;
    if (!o.Shots.isEmpty()) TakeShots(dir, dialogs, o);
    return 0;
}
