// The main window's parameter studies: "Модель → Серия расчетов…" (the dialog, the study made
// from the model in memory, its window started), the submenu of the open project's studies
// (each reopens in its window with its states read from its points' run-state files), and the
// question before the project or the program closes while a study runs here (a study sent to a
// cluster runs on there and asks nothing).
//
//     TStudyCommands studies(basics, needs, config, session, mdi, model, dialogs);
//     connect(newStudyAction, &QAction::triggered, &studies, &TStudyCommands::newStudy);
//     connect(studiesMenu, &QMenu::aboutToShow, [&] { studies.fillMenu(*studiesMenu); });
//     if (!studies.queryStop()) return;                      // before a close; true: go on
#pragma once

#include "main/WindowBasics.h"
#include "study/ui/StudyWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMdiArea;
class QMenu;

namespace Model {
class TBurstModel;
} // namespace Model

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {
class TAppConfig;
} // namespace Project

namespace Main {

class TSession;

// What the studies need beside the window: the count command's run and the calculations list.
struct TStudyNeeds {
    std::function<bool()> RunActive;                // a calculation runs in the window
    std::function<void(const QString&)> SelectCalc; // makes a point's calculation current
};

inline constexpr const char* StudyRunningQuestion =
    "Серия расчетов выполняется. Остановить её? Незавершенные расчеты можно будет продолжить.";

class TStudyCommands : public QObject {
    Q_OBJECT
public:
    // `model`: the window's model object, empty once the window has shut down.
    TStudyCommands(const TWindowBasics& basics, const TStudyNeeds& needs,
                   const Project::TAppConfig& config, const TSession& session, QMdiArea& mdi,
                   const std::unique_ptr<Model::TBurstModel>& model, Widgets::TDialogs& dialogs);

    // The dialog, then the study made and started in its window.
    void newStudy();
    // The studies of the open project, by name; each item opens its window.
    void fillMenu(QMenu& menu);
    QStringList studyNames() const;
    // The study's window, made (and shown) when it is not open yet; nullptr when the study
    // file cannot be read, after a message naming the file, the line and the fault.
    Study::TStudyWindow* open(const QString& name);
    QList<Study::TStudyWindow*> windows() const;
    // A study runs on this machine from this program.
    bool localRunning() const;
    // Before the project or the program closes: a study running here is stopped when the user
    // answers Да, from that moment on (its unfinished points stay for a resume). False: stay
    // open, the study going on.
    bool queryStop();
    // Stops the local studies once a close is sure, giving their points a few seconds to
    // record where they stood; the event loop runs meanwhile. Nothing runs when it returns.
    void stopAll();

private:
    bool askStop();
    // A study's failure, told at once, or kept while stopAll runs and told after it.
    void failed(const QString& text);
    void showHeldFailures();
    // Stops the running points and waits, the event loop going on, until they have ended.
    void waitForStops();
    static QList<QPointer<Study::TStudyWindow>> guarded(const QList<Study::TStudyWindow*>& list);
    Study::TStudyWindow* show(const QString& studyDir);
    Study::TStudyWindow::TServices services();

    const TWindowBasics Basics;
    const TStudyNeeds Needs;
    const Project::TAppConfig& Config;
    const TSession& Session;
    QMdiArea& Mdi;
    const std::unique_ptr<Model::TBurstModel>& Burst;
    Widgets::TDialogs& Dialogs;
    bool HoldFailures = false;
    QStringList HeldFailures;
};

} // namespace Main
