#include "main/StudyCommands.h"

#include "compare/ui/CompareWindow.h"
#include "main/RunControl.h"
#include "main/WindowArrange.h"
#include "main/core/Session.h"
#include "model/calc/BurstModel.h"
#include "project/AppConfig.h"
#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"
#include "study/ui/StudyDialog.h"
#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <numeric>

namespace Main {

using namespace Project;
using namespace Study;
using Study::TStudyWindow;

namespace {

const char* const StudyCaption = "Серия расчетов";
// A point that has not recorded its stop this long after SIGTERM is killed; the close waits a
// little longer than that for the kills to be reaped.
constexpr int KillAfterMs = 5000;
constexpr int StopWaitMs = KillAfterMs + 2000;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Puts a new child in front once more when its main window is activated again: a window manager
// gives the activation back only after the dialog that asked for the child has gone, and Qt then
// gives the focus back to the child that had it before the dialog, which comes to the front.
class TFrontKeeper : public QObject {
public:
    TFrontKeeper(QWidget& top, QMdiSubWindow& sub) : QObject(&top), Sub(&sub) {
        top.installEventFilter(this);
        // A window manager answers within a moment; an activation long after is the user's own.
        QTimer::singleShot(KeepFrontMs, this, &QObject::deleteLater);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && Sub)
            // After the focus is given back, which happens in the same activation.
            QTimer::singleShot(0, this, [this] {
                if (Sub && Sub->isVisible()) BringToFront(*Sub);
                deleteLater();
            });
        return false;
    }
    static void BringToFront(QMdiSubWindow& sub) {
        if (QMdiArea* area = sub.mdiArea()) area->setActiveSubWindow(&sub);
        sub.raise();
        if (QWidget* w = sub.widget()) w->setFocus(Qt::OtherFocusReason);
    }

private:
    static constexpr int KeepFrontMs = 3000;
    QPointer<QMdiSubWindow> Sub;
};

// The new child in front of the others and active. With the active child maximised it opens
// maximised too: a normal one would open behind it, out of sight.
void ShowInFront(QMdiArea& area, QMdiSubWindow& sub) {
    const QMdiSubWindow* active = area.activeSubWindow();
    if (active && active != &sub && active->isMaximized() && active->isVisible())
        sub.showMaximized();
    else
        sub.show();
    TFrontKeeper::BringToFront(sub);
    if (!area.window()->isActiveWindow()) new TFrontKeeper(*area.window(), sub);
}

} // namespace

TStudyCommands::TStudyCommands(const TWindowBasics& basics, const TStudyNeeds& needs,
                               const TAppConfig& config, const TSession& session, QMdiArea& mdi,
                               const std::unique_ptr<Model::TBurstModel>& model,
                               Widgets::TDialogs& dialogs)
    : QObject(&basics.Window), Basics(basics), Needs(needs), Config(config), Session(session),
      Mdi(mdi), Burst(model), Dialogs(dialogs) {}

TStudyWindow::TServices TStudyCommands::services() {
    TStudyWindow::TServices s;
    // Each point is checked on a model object of its own, so a calculation running on the
    // window's model is left alone; the engine choice is the window's.
    s.Check = [this](const TStudy& study, const std::vector<int>& indexes,
                     const Model::TModelParams& base) {
        Model::TBurstModel model;
        if (const Model::TBurstModel* own = Burst.get()) {
            model.LibDir = own->LibDir;
            model.EngineChoice = own->EngineChoice;
            model.PriorityIndex = own->PriorityIndex;
        }
        model.Params = base;
        return CheckPoints(model, study, indexes,
                           [](const TLaunchRefusal& r, const Model::TModelParams&) {
                               return RefusalText(r).toStdString();
                           });
    };
    s.SingleRunning = [this] { return Needs.RunActive(); };
    // The runner beside the program (the program directory is the application's own).
    s.RunnerPath = Session.programDir() + QStringLiteral("/kelvaro-run");
    const Model::TBurstModel* model = Burst.get();
    const int engine = model ? model->EngineChoice : 0;
    // The points run below the program's own priority at most "below normal", so that with
    // every core busy with points the window still gets its turn at once.
    const int priority = std::max(model ? model->PriorityIndex : 3, 4);
    s.RunnerOptions = {QStringLiteral("--engine"),
                       engine == 0 ? QStringLiteral("alt") : QStringLiteral("eng"),
                       QStringLiteral("--priority"), QString::number(priority)};
    s.Cpus = std::max(1, QThread::idealThreadCount());
    s.ConfirmStop = [this] { return askStop(); };
    s.KillAfterMs = KillAfterMs;
    return s;
}

void TStudyCommands::newStudy() {
    const TAppConfig& project = Config;
    Model::TBurstModel* model = Burst.get();
    if (!project.Opened || !model) return;
    const Model::TModelParams base = model->Params;
    TStudyWindow::TServices s = services();
    // The dialog opens at once; whether the cluster answers is found out on a worker thread.
    Study::TStudyDialog dialog(&Basics.Window, QDateTime::currentDateTime(),
                               {false, QStringLiteral("Проверяется, доступен ли кластер Slurm…")});
    Study::ProbeClusterAsync(
        &dialog, [d = &dialog](const Study::TClusterAvailability& a) { d->SetCluster(a); });
    // The dialog starts from the project's last study: its file keeps the parameters, values
    // and sbatch options, also of a study the runner made.
    if (const std::optional<TStudy> last = Study::LastStudy(project.Path))
        if (const auto choice = Study::ChoiceOfStudy(*last, dialog.locale()))
            dialog.SetChoice(*choice);
    dialog.SetCheck([&](const TStudy& study) {
        std::vector<int> all(study.Points.size());
        std::iota(all.begin(), all.end(), 0);
        return s.Check(study, all, base);
    });
    if (Dialogs.Exec(dialog) != QDialog::Accepted) return;

    QString baseFile = QFileInfo(Session.modelFileName()).fileName();
    if (baseFile.isEmpty()) baseFile = QStringLiteral("model.cfg");
    const TStudyMade made = CreateStudy(project.Path, dialog.Made().Name, baseFile.toStdString(),
                                        base, dialog.Made().Varied);
    if (!made.Error.empty()) {
        Dialogs.Inform(&Basics.Window, Q(made.Error), QString::fromUtf8(StudyCaption),
                       Widgets::TMsgIcon::Warning);
        return;
    }
    Basics.Log(QStringLiteral("Серия расчетов: ") + Q(made.Study.Name));
    TStudyWindow* w = show(Q(made.Dir));
    if (!w) return;
    // The study's owner marks the points the dialog refused, before anything runs.
    if (dialog.OnCluster())
        w->SubmitToCluster(dialog.SbatchOptions(), dialog.Refused());
    else
        w->Start(dialog.Refused());
}

QStringList TStudyCommands::studyNames() const {
    const TAppConfig& project = Config;
    if (!project.Opened) return {};
    QStringList names;
    const QDir dir(Q(project.Path) + QLatin1Char('/') + QString::fromUtf8(StudiesDirName));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(dir.filePath(name) + QLatin1Char('/') +
                              QString::fromUtf8(StudyFileName)))
            names << name;
    return names;
}

void TStudyCommands::fillMenu(QMenu& menu) {
    menu.clear();
    const QStringList names = studyNames();
    for (const QString& name : names)
        menu.addAction(name, this, [this, name] { open(name); });
    if (names.isEmpty()) menu.addAction(QStringLiteral("(нет серий)"))->setEnabled(false);
}

QList<TStudyWindow*> TStudyCommands::windows() const {
    QList<TStudyWindow*> list;
    for (QMdiSubWindow* sub : Mdi.subWindowList())
        if (auto* w = qobject_cast<TStudyWindow*>(sub->widget())) list << w;
    return list;
}

TStudyWindow* TStudyCommands::open(const QString& name) {
    const QString dir = Q(StudyDir(Config.Path, name.toStdString()));
    for (TStudyWindow* w : windows())
        if (w->StudyDir() == dir) {
            // Closed while its points were stopping, it is hidden until they end: shown again,
            // it stays.
            auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            sub->show();
            Mdi.setActiveSubWindow(sub);
            return w;
        }
    // The reader's text names the file, the line and the fault, as the runner prints it.
    if (const TStudyRead read = ReadStudyFile(dir.toStdString()); !read.Study) {
        Dialogs.Inform(&Basics.Window, QStringLiteral("Файл серии не прочитан: ") + Q(read.Error),
                       QString::fromUtf8(StudyCaption), Widgets::TMsgIcon::Warning);
        return nullptr;
    }
    return show(dir);
}

TStudyWindow* TStudyCommands::show(const QString& studyDir) {
    auto* w = new TStudyWindow(Q(Config.Path), studyDir, services());
    connect(w, &TStudyWindow::OpenCalc, this,
            [this](const QString& calc) { Needs.SelectCalc(calc); });
    connect(w, &TStudyWindow::Compare, this,
            [this, studyDir](const std::vector<std::string>& calcs) {
                auto* compare = new Compare::TCompareWindow(Q(Config.Path), calcs, Dialogs);
                // The chart's figure and parameter are kept with the study; the choice is a
                // convenience, so a file that cannot be written is left as it was.
                const std::string dir = studyDir.toStdString();
                compare->SetChoice(Compare::ReadChartChoice(dir).value_or(Compare::TChartChoice{}));
                compare->SetChoiceSink([dir](const Compare::TChartChoice& c) {
                    (void)Compare::WriteChartChoice(dir, c);
                });
                Compare::OpenInMdi(Mdi, compare);
            });
    connect(w, &TStudyWindow::Failed, this, &TStudyCommands::failed);
    connect(w, &TStudyWindow::RunningChanged, this, [this] { Basics.UpdateMenus(); });
    QMdiSubWindow* sub = Mdi.addSubWindow(w);
    // Wholly in view like every new window; its table scrolls when the area is narrower.
    PlaceNewWindow(Mdi, *sub, {900, 420}, {400, 300});
    // Opened from a dialog, the window the dialog came back to would otherwise stay in front.
    ShowInFront(Mdi, *sub);
    return w;
}

bool TStudyCommands::localRunning() const {
    const QList<TStudyWindow*> list = windows();
    return std::any_of(list.begin(), list.end(), [](TStudyWindow* w) { return w->Running(); });
}

bool TStudyCommands::askStop() {
    // Да/Нет, with Нет on Enter and Escape: a stray key leaves the study running.
    const Widgets::TMsgButton answer = Dialogs.Message(
        &Basics.Window, Widgets::RiskQuestion(QString::fromUtf8(StudyRunningQuestion),
                                              QString::fromUtf8(StudyCaption)));
    return answer == Widgets::TMsgButton::Yes;
}

bool TStudyCommands::queryStop() {
    // A study already stopping needs no answer: its close waits for it anyway.
    const QList<TStudyWindow*> list = windows();
    if (std::none_of(list.begin(), list.end(),
                     [](TStudyWindow* w) { return w->Running() && !w->Stopping(); }))
        return true;
    if (!askStop()) return false;
    // The answer stops the points at once: the questions that may follow (the project, the
    // model) run their own event loops, where a waiting point would otherwise still start.
    for (TStudyWindow* w : list)
        if (w->Running() && !w->OnCluster()) w->Stop();
    return true;
}

void TStudyCommands::stopAll() {
    if (!localRunning()) return;
    // A window may report a failure while it stops; a message box then would run its own event
    // loop in the middle of this one (where a hidden window's close may delete another), so the
    // texts wait for the end and are shown once.
    HoldFailures = true;
    // The points record where each one stood while the event loop goes on (the windows step
    // their queues, the program repaints); user input waits. One not ended by then is killed.
    // A window closed meanwhile is gone from the lists.
    waitForStops();
    HoldFailures = false;
    showHeldFailures();
}

void TStudyCommands::waitForStops() {
    // The wait may take seconds, from the program's close as from the project's.
    Widgets::TBusyCursor busy;
    QEventLoop loop;
    const QList<QPointer<TStudyWindow>> list = guarded(windows());
    for (const QPointer<TStudyWindow>& w : list)
        if (w && w->Running()) {
            connect(w, &TStudyWindow::RunningChanged, &loop, [this, &loop] {
                if (!localRunning()) loop.quit();
            });
            w->Stop();
        }
    if (localRunning()) {
        QTimer::singleShot(StopWaitMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    for (const QPointer<TStudyWindow>& w : guarded(windows()))
        if (w) w->EndNow();
}

QList<QPointer<TStudyWindow>> TStudyCommands::guarded(const QList<TStudyWindow*>& list) {
    QList<QPointer<TStudyWindow>> out;
    for (TStudyWindow* w : list)
        out << QPointer<TStudyWindow>(w);
    return out;
}

void TStudyCommands::failed(const QString& text) {
    if (HoldFailures) {
        if (!HeldFailures.contains(text)) HeldFailures << text;
        return;
    }
    Dialogs.Inform(&Basics.Window, text, QString::fromUtf8(StudyCaption),
                   Widgets::TMsgIcon::Warning);
}

void TStudyCommands::showHeldFailures() {
    if (HeldFailures.isEmpty()) return;
    const QString text = HeldFailures.join(QLatin1Char('\n'));
    HeldFailures.clear();
    Dialogs.Inform(&Basics.Window, text, QString::fromUtf8(StudyCaption),
                   Widgets::TMsgIcon::Warning);
}

} // namespace Main
