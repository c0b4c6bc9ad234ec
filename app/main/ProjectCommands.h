// The project file commands of the main window: new, load, save and close, the recent projects
// menu, the question about unsaved changes, and opening the last project at the start. They
// change the session (the open project, the last project, the projects directory) and ask the
// window to refresh its lists, graphs and lock.
//
//     auto* projects = new TProjectCommands(basics, views, session, dialogs, settings); // a child
//     connect(saveAction, &QAction::triggered, projects, &TProjectCommands::save);
//     if (!projects->querySave()) ...stay open...        // at close
//
// Every question goes through the dialog seam, so tests script the answers.
#pragma once

#include "main/WindowBasics.h"

#include <QObject>
#include <QString>

#include <functional>

class QMenu;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {
class TAppSettings;
} // namespace Project

namespace Main {

class TCalcsList;
class TProjectCopies;
class TResultsPanel;
class TSession;

// What shows the open project, and what must agree before it goes.
struct TProjectViews {
    TCalcsList& Calcs;
    TResultsPanel& Results;
    TProjectCopies& Copies;
    std::function<void()> RestoreGraphs;    // the project's graph windows reopened
    std::function<bool()> SaveGraphs;       // false: the project is not saved
    std::function<bool()> QueryStopStudies; // false: a study runs on and the project stays
    std::function<void()> StopStudies;
    std::function<bool()> QueryModelSave;  // false: the user keeps the model
    std::function<void()> CloseAllWindows; // the work area's windows
    std::function<void()> ShowProject;     // the status bar's project panel
};

class TProjectCommands : public QObject {
    Q_OBJECT

public:
    TProjectCommands(const TWindowBasics& basics, const TProjectViews& views, TSession& session,
                     Widgets::TDialogs& dialogs, Project::TAppSettings& settings);

    void create(); // "Новый": closes the open project, asks for the new one's name and place
    void load();   // "Загрузить": the open dialog, then the chosen project
    bool save();   // false: cancelled, or the project file was not written
    bool close();  // false: the user kept the project open
    // Loads a project file into the open project (at the start, Load, recent projects).
    void loadFile(const QString& fileName);
    // The unsaved-changes question (at close of the program or of the project); false: stay.
    bool querySave();
    // The projects directory settled, the last project opened, both logged.
    void openAtStart();
    // The recent projects that still exist, numbered; "(нет)" when none does.
    void fillRecentMenu(QMenu& menu);

private:
    bool confirmClose();
    // The open project's questions, then the changed model's, before another project takes its
    // place (whose first calculation replaces the model); false: everything stays.
    bool closeForAnother();
    void closeNow();
    void openRecent(const QString& file);

    const TWindowBasics Basics;
    const TProjectViews V;
    TSession& Session;
    Widgets::TDialogs& Dialogs;
    Project::TAppSettings& Settings;
};

} // namespace Main
