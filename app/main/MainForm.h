// The main window of the desktop program: menus, tool bar, the calculations list and results
// tree on the left, the work area with the graph and progress windows, the log and the status
// bar. It owns the one open project (TAppConfig) and the one model object (TBurstModel) for the
// program's whole life, carries out the project, model, count and window commands, and reads
// "Main.ini" at start and writes it at the end.
//
//     Widgets::TQtDialogs dialogs;                      // tests: Widgets::TScriptedDialogs
//     Main::TMainForm w(programDir, dialogs);      // reads Main.ini, opens the last project
//     w.showAtStart();                                // shown normal or maximised as saved
//
// The program directory holds the engine libraries, Models/DefModel.cfg, help/ and, when it is
// writable, Main.ini and Projects/ (else those go to the user's XDG directories). Every question
// and file dialog goes through the dialog seam given to the constructor.
#pragma once

#include "main/GraphWindows.h"
#include "main/MainActions.h"
#include "main/ModelCommands.h"
#include "main/ProjectCommands.h"
#include "main/ProjectCopies.h"
#include "main/ResultsDrag.h"
#include "main/RunControl.h"
#include "main/WindowBasics.h"
#include "main/core/MenuState.h"
#include "main/core/Session.h"
#include "model/calc/BurstModel.h"
#include "project/AppConfig.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;

class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {
class TAppSettings;
} // namespace Project

namespace Main {

class TCalcsList;
class TStudyCommands;
class TResultsPanel;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    TMainForm(const QString& programDir, Widgets::TDialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shows the window maximised when Main.ini says so, else at its saved geometry.
    void showAtStart();

    // What tests and the screenshot tool look at.
    QStringList logLines() const;
    QString statusText(int panel) const;
    QTreeWidget* calcsTree() const;
    QTreeWidget* resultsTree() const { return ResultsTree; }
    // The calculations list and the results tree of the left panel.
    TCalcsList& calcs() const { return *Calcs; }
    TResultsPanel& results() const { return *Results; }
    QMdiArea* mdiArea() const { return Mdi; }
    QAction* action(const QString& name) const; // by the command's name, e.g. "CountAction"
    const Project::TAppConfig& config() const { return Config; }
    Model::TBurstModel* model() const { return Burst.get(); }
    // The program's current state: the project, the calculations, the model file, the paths.
    const TSession& session() const { return Session; }
    TSession& session() { return Session; }
    // The count command's run: its state, the progress window, the count command itself.
    TRunControl& run() const { return *Run; }
    // Another copy of the program on the project: the lock and what is known of the disk.
    TProjectCopies& copies() const { return *Copies; }
    // The command table the menus, the tool bar and the enabled states are made from.
    const TMainActions& actions() const { return Actions; }

    // Commands, also reachable from tests without a mouse.
    TProjectCommands& projectCommands() { return *ProjectCmds; }
    TModelCommands& modelCommands() { return *ModelCmds; }
    TStudyCommands& studies() { return *StudyCmds; }
    void closeAllChildren();
    void tileHorizontally();
    void tileVertically();
    void showHelp();
    void showAbout();

    // What the window's parts (lists, commands, run, graph windows) call back into: the enabled
    // states, the log, the status bar's model and project panels.
    void updateMenus();
    void log(const QString& line);
    void setModelPanel(const QString& text);
    void setProjectPanel();

    // The graph windows with their records and files, and the results tree's drag.
    TGraphWindows& graphs() { return *Graphs; }
    TResultsDrag& resultsDrag() { return *Drag; }

    bool shuttingDown() const { return ShuttingDown; } // the run's end then changes nothing

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Construction, in the order the constructor runs it.
    TWindowBasics basics();
    void makeParts(); // the lists, commands, run and copies, each with what it uses
    void createActions();
    void createMenus();
    void createToolBar();
    void createLeftPanel();
    void createWorkArea(); // the graph and progress windows' area beside the panel, the log below
    void createStatusBar();
    void fitLeastSizeToScreen();
    void readSettings();
    void startUp();
    void writeSettings();

    TMainState currentState() const;
    void compareSelected(); // the comparison window, from the selected calculation
    void rebuildWindowMenu();

    // Shutdown: everything after the questions have allowed the close.
    void shutDown();

    void setUpGraphs(); // the drag and the graph windows, after the menus and the trees exist
    std::unique_ptr<TResultsDrag> Drag;
    std::unique_ptr<TGraphWindows> Graphs;

    TSession Session; // refers to Config below, first used once both are built
    Widgets::TDialogs& Dialogs;
    Project::TAppConfig Config;
    std::unique_ptr<Model::TBurstModel> Burst;
    std::unique_ptr<Project::TAppSettings> Settings;
    TProjectCommands* ProjectCmds = nullptr; // child QObject
    TModelCommands* ModelCmds = nullptr;     // child QObject
    TStudyCommands* StudyCmds = nullptr;     // child QObject
    std::unique_ptr<TResultsPanel> Results;
    std::unique_ptr<TCalcsList> Calcs;
    std::unique_ptr<TRunControl> Run;
    std::unique_ptr<TProjectCopies> Copies;
    bool InitMax = false;
    bool ShuttingDown = false;
    bool SettingsWritten = false;

    QMdiArea* Mdi = nullptr;
    QToolBar* ToolBar = nullptr;
    QWidget* LeftPanel = nullptr;
    QSplitter* LeftSplitter = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* BottomSplitter = nullptr;
    QTreeWidget* ResultsTree = nullptr; // the results panel's
    QPlainTextEdit* Memo = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QMenu* WindowMenu = nullptr;
    QMenu* RecentMenu = nullptr;

    TMainActions Actions;
};

} // namespace Main
