// The main window with a large project while a study runs: a project of many calculations (each
// a directory with a cfg copy and a run-state.txt, a few with small result tables; none of them
// computed) is opened, and a two-point study of the model runs from its study window on this
// machine. Measured:
//   - the command that opens the study window and starts its first point, timed alone;
//   - the GUI thread's longest stall while the study runs after that: a timer that should fire
//     every 5 ms records the gaps between its firings; the stall is a gap less the 5 ms asked
//     for. The points' directories appearing refill the calculations list meanwhile, as they
//     would;
//   - the calculations list's refill (TCalcsList::fill) with all the entries, done several times
//     with nothing changed and several times from an empty list (as when the project opens);
//   - where the longest stalls went: the longest events the GUI thread handled while the study
//     ran, each with its receiver and the event's type (a stall with no such event is time the
//     thread did not get a core).
//
//     kelvaro-bench-study-gui [--calcs N] [--repeat N] [--model FILE.cfg] [--end-time SECONDS]
//                             [--shots DIR] [--front N]
// Offscreen works (QT_QPA_PLATFORM=offscreen); the figures are medians and maxima. With --shots
// nothing is timed: a five-point study runs instead, and the main window with its study window
// is photographed while it runs, once stopped and once finished (run it under a display). With
// --front N a study is started N times from its dialog over another window of the work area
// (every other time maximised), and each time whether its window came to the front is printed
// (run it under a window manager: xvfb-run sh -c "openbox & kelvaro-bench-study-gui --front 7").
#include "BenchApp.h"
#include "main/CalcsList.h"
#include "main/MainForm.h"
#include "main/StudyCommands.h"
#include "model/CfgFile.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"
#include "project/calcdir/RunStateFile.h"
#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"
#include "study/form/StudyProgress.h"
#include "study/ui/StudyDialog.h"
#include "study/ui/StudyWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using Bench::Median;
using Bench::Settle;
using Bench::TSilentDialogs;

// Times every event the GUI thread handles at the outermost level while Recording is set.
class TTimedApp : public QApplication {
public:
    using QApplication::QApplication;

    struct TSlowEvent {
        double Ms = 0;
        QString What;
    };
    bool Recording = false;
    std::vector<TSlowEvent> Longest; // the longest few, longest first

    bool notify(QObject* receiver, QEvent* e) override {
        if (!Recording || Depth > 0) {
            ++Depth;
            const bool r = QApplication::notify(receiver, e);
            --Depth;
            return r;
        }
        const QString what = Describe(receiver, e);
        QElapsedTimer t;
        t.start();
        ++Depth;
        const bool r = QApplication::notify(receiver, e);
        --Depth;
        Keep({t.nsecsElapsed() / 1e6, what});
        return r;
    }

private:
    static QString Describe(QObject* receiver, QEvent* e) {
        QString what = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty()) what += " " + receiver->objectName();
        if (QObject* parent = receiver->parent())
            what += QStringLiteral(" in ") + parent->metaObject()->className();
        return what + QStringLiteral(", event %1").arg(int(e->type()));
    }
    void Keep(TSlowEvent slow) {
        constexpr std::size_t Kept = 5;
        if (Longest.size() == Kept && slow.Ms <= Longest.back().Ms) return;
        Longest.push_back(std::move(slow));
        std::sort(Longest.begin(), Longest.end(),
                  [](const TSlowEvent& a, const TSlowEvent& b) { return a.Ms > b.Ms; });
        if (Longest.size() > Kept) Longest.pop_back();
    }
    int Depth = 0;
};

struct TOptions {
    int Calcs = 1000;
    int Repeat = 7;
    QString Model = QStringLiteral(KELVARO_BIN_DIR "/Models/DefModel.cfg");
    double EndTime = 0; // s; 0 keeps the model's
    QString Shots;
    int Front = 0; // tries of a new study in front of another window; 0: none
};

bool ParseArgs(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--calcs") && more)
            o.Calcs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--repeat") && more)
            o.Repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--model") && more)
            o.Model = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--end-time") && more)
            o.EndTime = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--shots") && more)
            o.Shots = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--front") && more)
            o.Front = std::max(1, std::atoi(argv[++i]));
        else
            return false;
    }
    return true;
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Calculations as earlier runs left them: the cfg copy and a finished run-state.txt; every
// fiftieth with a small result table and every hundredth stopped half-way, so the list marks
// some.
bool MakeCalcs(const QString& projectDir, int count, const Model::TModelParams& params) {
    Project::TRunStateRecord done = Project::RunningRecord();
    done.Started = std::time(nullptr) - 3600;
    done.ModelTimeUs = params.Time.EndTime * 1e6;
    for (int i = 0; i < count; ++i) {
        const QString dir = projectDir + QStringLiteral("/Расчет %1").arg(i + 1, 4, 10, QChar('0'));
        if (!QDir().mkpath(dir)) return false;
        Model::WriteCfg((dir + "/model.cfg").toStdString(), params);
        Project::TRunStateRecord r = done;
        r.State = i % 100 == 7 ? Project::TRunStateKind::Stopped : Project::TRunStateKind::Finished;
        if (r.State == Project::TRunStateKind::Stopped) r.ModelTimeUs /= 2;
        if (!Project::WriteRunState(dir.toStdString(), r)) return false;
        if (i % 50 == 0) {
            QFile table(dir + "/U.dat");
            if (!table.open(QIODevice::WriteOnly)) return false;
            table.write("t,us\tU,kV\n");
            for (int k = 0; k <= 20; ++k)
                table.write(QByteArray::number(k * 0.5) + '\t' + QByteArray::number(300 - k) +
                            '\n');
        }
    }
    return true;
}

// The refill's wall time, ms; empty first: the list is built anew as when the project opens.
double TimedFill(Main::TCalcsList& calcs, bool emptyFirst) {
    if (emptyFirst) calcs.tree().clear();
    QElapsedTimer t;
    t.start();
    calcs.fill();
    return t.nsecsElapsed() / 1e6;
}

void Shot(QWidget& w, const QString& dir, const char* name) {
    Settle(300);
    Bench::Shot(&w, dir, name);
}

// The whole screen as the window manager stacks the windows (under xcb; offscreen: blank).
void ScreenShot(const QString& dir, const char* name) {
    Settle(300);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QString file = dir + "/" + name;
        if (!screen->grabWindow(0).save(file))
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    }
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// The study window as a person sees it: running, stopped, finished.
int TakeShots(Main::TMainForm& window, const Project::TAppConfig& project,
              const Model::TModelParams& params, const QString& dir) {
    QDir().mkpath(dir);
    const Study::TStudyMade made =
        Study::CreateStudy(project.Path, "Напряжение", "model.cfg", params,
                           {Study::TVariedParam{"gen.U", {16000, 18000, 20000, 22000, 24000}}});
    Study::TStudyWindow* study =
        made.Error.empty() ? window.studies().open(QStringLiteral("Напряжение")) : nullptr;
    if (!study || !study->Start()) {
        std::fprintf(stderr, "the study did not start\n");
        return 1;
    }
    const auto progress = [&] {
        for (const QTableWidgetItem* item : study->Table()->findItems(
                 QStringLiteral(" мкс"), Qt::MatchContains | Qt::MatchRecursive))
            if (item->text().contains(QStringLiteral(" из "))) return true;
        return false;
    };
    const auto failed = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        return 1;
    };
    const auto ended = [&] { return !study->Running(); };
    if (!WaitUntil(progress, 60000)) return failed("no point showed its progress in a minute");
    Shot(window, dir, "study-running.png");
    ScreenShot(dir, "screen-study-running.png");
    study->Stop();
    if (!WaitUntil(ended, 20000)) return failed("the points did not stop in 20 s");
    Shot(window, dir, "study-stopped.png");
    if (!study->Resume()) return failed("the study did not resume");
    if (!WaitUntil(ended, 600000)) return failed("the study did not end in 10 min");
    Shot(window, dir, "study-finished.png");
    Shot(*study->parentWidget(), dir, "study-finished-window.png");
    study->Button(QStringLiteral("CompareButton"))->click();
    Shot(window, dir, "compare.png");
    ScreenShot(dir, "screen-compare.png");
    window.showHelp();
    if (auto* help = window.findChild<QWidget*>(QStringLiteral("HelpWindow"))) {
        ScreenShot(dir, "screen-help.png");
        std::printf("help window %dx%d at %d,%d on a screen of %dx%d\n", help->width(),
                    help->height(), help->x(), help->y(), help->screen()->size().width(),
                    help->screen()->size().height());
    }
    window.close();
    return 0;
}

// The study dialog shown for real when asked to, filled in and accepted a moment after it opens,
// as a person would; every other form is cancelled.
class TStudyDialogs : public Bench::TSilentDialogs {
public:
    bool Real = false;
    QString ShotDir; // the dialog's picture, as it opened, goes here
    int Exec(QDialog& dialog) override {
        auto* study = dynamic_cast<Study::TStudyDialog*>(&dialog);
        if (!Real || !study) return 0;
        QTimer::singleShot(700, study, [this, study] {
            Bench::Shot(study, ShotDir, "study-dialog.png");
            study->ParamRow(0).Steps->setCurrentIndex(int(Study::EStepKind::List));
            study->ParamRow(0).List->setText(QStringLiteral("16"));
            study->OkButton()->click();
        });
        return dialog.exec();
    }
};

// A new study from its dialog while another window of the work area is active (every other try
// maximised): whether the study's window is then the active one and in front, a moment after
// the window manager had its say.
int CheckFront(Main::TMainForm& window, TStudyDialogs& dialogs, int tries, const QString& dir) {
    if (!dir.isEmpty()) QDir().mkpath(dir);
    dialogs.ShotDir = dir;
    int front = 0;
    for (int i = 0; i < tries; ++i) {
        auto* other = window.mdiArea()->addSubWindow(new QLabel(QStringLiteral("Другое окно")));
        other->setAttribute(Qt::WA_DeleteOnClose);
        if (i % 2)
            other->showMaximized();
        else
            other->show();
        window.mdiArea()->setActiveSubWindow(other);
        Settle(300);
        const QList<Study::TStudyWindow*> before = window.studies().windows();
        dialogs.Real = true;
        window.action(QStringLiteral("NewStudyAction"))->trigger();
        dialogs.Real = false;
        Settle(1500);
        Study::TStudyWindow* study = nullptr;
        for (Study::TStudyWindow* s : window.studies().windows())
            if (!before.contains(s)) study = s;
        QMdiSubWindow* sub = study ? qobject_cast<QMdiSubWindow*>(study->parentWidget()) : nullptr;
        const bool inFront = sub && window.mdiArea()->activeSubWindow() == sub &&
                             window.mdiArea()->subWindowList(QMdiArea::StackingOrder).last() == sub;
        std::printf("try %d (%s): %s\n", i + 1, i % 2 ? "maximised" : "normal",
                    inFront ? "in front" : "behind");
        if (!dir.isEmpty())
            ScreenShot(dir, qPrintable(QStringLiteral("screen-new-study-%1.png").arg(i + 1)));
        front += inFront ? 1 : 0;
        if (study) {
            study->Stop();
            WaitUntil([study] { return !study->Running(); }, 20000);
            sub->close();
        }
        other->close();
        Settle(1100); // the next study's default name is another second's
    }
    std::printf("a new study window in front %d of %d times\n", front, tries);
    return 0;
}

void PrintFills(const char* what, const std::vector<double>& ms, int entries) {
    std::printf("list refill, %s (%d entries): median %.1f ms, max %.1f ms over %zu fills\n", what,
                entries, Median(ms), Max(ms), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    TTimedApp app(argc, argv);
    TOptions o;
    if (!ParseArgs(argc, argv, o)) {
        std::fprintf(stderr, "usage: kelvaro-bench-study-gui [--calcs N] [--repeat N] "
                             "[--model FILE.cfg] [--end-time S] [--shots DIR]\n");
        return 2;
    }

    // A scratch program directory with the build's engines, runner, model and guide.
    QTemporaryDir prog;
    const QString dir = prog.path();
    Model::TModelParams params{};
    const std::optional<QString> model =
        Bench::MakeProgramDir(dir, {"Kelvaro_eng.so", "Kelvaro_alt.so", "kelvaro-run", "help"},
                              o.Model, o.EndTime, params);
    const std::optional<Project::TAppConfig> granite = Bench::MakeGraniteProject(dir);
    if (!model || !granite) return 1;
    const Project::TAppConfig& project = *granite;
    QElapsedTimer making;
    making.start();
    if (!MakeCalcs(QString::fromStdString(project.Path), o.Calcs, params)) {
        std::fprintf(stderr, "cannot make the calculations in %s\n", project.Path.c_str());
        return 1;
    }
    std::printf("project of %d calculations made in %.1f s\n", o.Calcs, making.elapsed() / 1e3);
    Project::TAppSettings settings(dir);
    settings.LastProject = QString::fromStdString(project.FullFileName());
    settings.LastModel = *model;
    settings.CountFuncNum = 1;
    settings.FormWidth = 1100;
    settings.FormHeight = 720;
    settings.Save(dir + "/Main.ini");

    TStudyDialogs dialogs;
    Main::TMainForm window(dir, dialogs);
    QElapsedTimer opening;
    opening.start();
    window.showAtStart();
    const double windowMs = opening.nsecsElapsed() / 1e6;
    Settle(500);
    Main::TCalcsList& calcs = window.calcs();
    std::printf("window opened with the project in %.1f ms; the list shows %d entries\n", windowMs,
                calcs.tree().topLevelItemCount());
    if (o.Front > 0) return CheckFront(window, dialogs, o.Front, o.Shots);
    if (!o.Shots.isEmpty()) return TakeShots(window, project, params, o.Shots);

    std::vector<double> same, anew;
    for (int i = 0; i < o.Repeat; ++i) {
        same.push_back(TimedFill(calcs, false));
        Settle(20);
        anew.push_back(TimedFill(calcs, true));
        Settle(20);
    }

    // The event loop's pulse.
    QElapsedTimer clock;
    qint64 last = 0;
    std::vector<double> gaps; // ms
    bool measuring = false;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring) gaps.push_back((now - last) / 1e6);
        last = now;
    });
    clock.start();
    pulse.start(5);
    Settle(50);

    // Two points a little either side of the default model's voltage, V.
    const double low = 18000, high = 22000;
    const Study::TStudyMade made =
        Study::CreateStudy(project.Path, "Напряжение", "model.cfg", params,
                           {Study::TVariedParam{"gen.U", {low, high}}});
    if (!made.Error.empty()) {
        std::fprintf(stderr, "no study: %s\n", made.Error.c_str());
        return 1;
    }

    // The command itself (the study window appears, its first point starts) is timed on its
    // own, like any command; the pulse measures what follows while the points run.
    QElapsedTimer run;
    run.start();
    const qint64 beforeStart = clock.nsecsElapsed();
    Study::TStudyWindow* study = window.studies().open(QStringLiteral("Напряжение"));
    const double openMs = (clock.nsecsElapsed() - beforeStart) / 1e6;
    if (!study || !study->Start()) {
        std::fprintf(stderr, "the study did not start\n");
        return 1;
    }
    const double startMs = (clock.nsecsElapsed() - beforeStart) / 1e6 - openMs;
    last = clock.nsecsElapsed();
    measuring = true;
    app.Recording = true;
    WaitUntil([&] { return !study->Running(); }, 600000);
    measuring = false;
    app.Recording = false;
    const double wall = run.elapsed() / 1e3;
    Settle(300); // the last refill of the list

    QStringList ends;
    for (const Study::TStudyPoint& p : study->Current().Points)
        ends << Study::PointStateText(p.State);
    std::printf("study of 2 points (gen.U %.0f and %.0f V): %.1f s wall, points %s; its window "
                "opened in %.1f ms, its first point started in %.1f ms\n",
                low, high, wall, qPrintable(ends.join(", ")), openMs, startMs);
    std::vector<double> stalls;
    for (double g : gaps)
        stalls.push_back(std::max(0.0, g - 5));
    const auto over50 =
        std::count_if(stalls.begin(), stalls.end(), [](double s) { return s > 50; });
    std::printf("GUI thread during the study: stall median %.2f ms, max %.1f ms over %zu pulses of "
                "5 ms; stalls over 50 ms: %td\n",
                Median(stalls), Max(stalls), stalls.size(), over50);
    for (const TTimedApp::TSlowEvent& slow : app.Longest)
        std::printf("  longest events: %.1f ms %s\n", slow.Ms, qPrintable(slow.What));

    std::vector<double> sameAfter, anewAfter;
    for (int i = 0; i < o.Repeat; ++i) {
        sameAfter.push_back(TimedFill(calcs, false));
        Settle(20);
        anewAfter.push_back(TimedFill(calcs, true));
        Settle(20);
    }
    const int before = o.Calcs, after = calcs.tree().topLevelItemCount();
    PrintFills("nothing changed, before the study", same, before);
    PrintFills("from empty, before the study", anew, before);
    PrintFills("nothing changed, after the study", sameAfter, after);
    PrintFills("from empty, after the study", anewAfter, after);
    window.close();
    return 0;
}
