// The main window of the desktop program: menus, tool bar, the calculations list and results
// tree on the left, the work area with the graph and progress windows, the log and the status
// bar. It owns the one open project (TAppConfig) and the one model object (TBurstModel) for the
// program's whole life, carries out the project, model, count and window commands, and reads
// "Main.ini" at start and writes it at the end.
//
//     Model::TQtDialogs dialogs;                      // tests: Model::TScriptedDialogs
//     Main::TMainForm w(programDir, dialogs);      // reads Main.ini, opens the last project
//     w.showAtStart();                                // shown normal or maximised as saved
//
// The program directory holds the engine libraries, Models/DefModel.cfg, help/ and, when it is
// writable, Main.ini and Projects/ (else those go to the user's XDG directories). Every question
// and file dialog goes through the dialog seam given to the constructor.
#pragma once

#include "main/ProjectCopies.h"
#include "main/RunControl.h"
#include "main/core/MenuState.h"
#include "model/calc/BurstModel.h"
#include "project/AppConfig.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPersistentModelIndex>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

class QAction;
class QLabel;
class QMdiArea;

class QMenu;
class QMimeData;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QFileSystemWatcher;
class QTimer;

namespace Model {
class TDialogs;
} // namespace Model

namespace Graph {
class TCursorMover;
class TGraphForm;
class TGraphMessage;
struct TResultColumn;
struct TResultNodeDrag;
} // namespace Graph

namespace Project {
class TAppSettings;
} // namespace Project

namespace Main {

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    TMainForm(const QString& programDir, Model::TDialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shows the window maximised when Main.ini says so, else at its saved geometry.
    void showAtStart();

    // What tests and the screenshot tool look at.
    QStringList logLines() const;
    QString statusText(int panel) const;
    QTreeWidget* calcsTree() const { return CalcsTree; }
    QTreeWidget* resultsTree() const { return ResultsTree; }
    QMdiArea* mdiArea() const { return Mdi; }
    QAction* action(const QString& name) const; // by the command's name, e.g. "CountAction"
    const Project::TAppConfig& config() const { return Config; }
    Model::TBurstModel* model() const { return Model_.get(); }
    const QString& modelFileName() const { return ModelFileName; }
    const QString& resDir() const { return ResDir; }
    const QString& projectsDir() const { return ProjectsDir; }
    const QString& lastProject() const { return LastProject; }
    const QString& calcName() const { return CalcName; }
    const QString& settingsFile() const;
    bool modelSaved() const { return ModelSaved; }
    bool modelLoaded() const { return ModelLoaded; }
    bool treeExpanded() const { return TreeExpanded; }
    int cfgTabIndex() const { return CfgTabIndex; }
    // The count command's run: its state, the progress window, the count command itself.
    TRunControl& run() const { return *Run; }
    // Another copy of the program on the project: the lock and what is known of the disk.
    TProjectCopies& copies() const { return *Copies; }
    // The enabled state last applied by updateMenus.
    const TMainEnabled& enabledState() const { return Enabled; }

    // Commands, also reachable from tests without a mouse.
    void newProject();
    void loadProject();
    bool saveProject();
    bool closeProject();
    void newModel();
    void editModel();
    void loadModel();
    bool saveModel(); // false when the dialog was cancelled or the file could not be written
    void params();
    void renameCalc(); // opens the label editor on the selected calculation
    void deleteCalc();
    void expandAll();
    void collapseAll();
    void closeAllChildren();
    void tileHorizontally();
    void tileVertically();
    void showHelp();
    void showAbout();

    // Carries out a rename of calculation oldName to newName, as the label editor does when
    // its text is committed: the checks, the messages, the log line, the list's text.
    void commitCalcRename(const QString& oldName, const QString& newName);
    // Brings the calculations list in step with the project directory, selects `name`.
    void fillCalcsTree();
    void fillTree();
    void updateTree(bool expand);
    void selectCalc(const QString& name);
    // Loads a project file into the open project (start-up, Load command, recent projects).
    void loadProjectFile(const QString& fileName);

    // ---- Graphs (MainFormGraphs.cpp) ------------------------------------------------------
    // The results tree's graph commands on its selected node: a column into graph `graphId`
    // (-1: a new graph), every column of a file in its own graph, or all in one graph.
    void leafShowGraph(std::int32_t graphId = -1);
    void nodeShowGraphs();
    void allCurvesInOneGraph();
    // The open graph window with that id (closed windows waiting for deletion never match).
    Graph::TGraphForm* findGraphWindow(std::int32_t graphId) const;
    QString graphCaption(std::int32_t graphId) const; // empty when no such window is open
    QMenu* resultsPopup() const { return ResultsPopup; }
    QMenu* graphMenu() const { return GraphMenu; } // the "График" submenu
    // What a drag of that results-tree node carries (a column, or a file with its columns).
    QMimeData* resultNodeMimeData(const QTreeWidgetItem& item) const;
    // A graph restored from a damaged data file: shown empty, its file left alone at a save
    // until the plot is changed.
    bool graphFileKept(std::int32_t graphId) const { return KeptGraphFiles.count(graphId) > 0; }
    // ---- end of graphs ----------------------------------------------------------------------

    // What the window's parts (the run) call back into.
    void log(const QString& line);
    void updateMenus();
    bool shuttingDown() const { return ShuttingDown; }
    bool renaming() const { return CalcRenaming; }
    // The run made calculation `name`: it joins the list, selected, its results in `resDir`.
    void showStartedCalc(const QString& name, const QString& resDir);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Construction, in the order the constructor runs it.
    void createActions();
    void createMenus();
    void createToolBar();
    void createLeftPanel();
    void createStatusBar();
    void readSettings();
    void startUp();
    void writeSettings();

    QAction* makeAction(const char* name, const QString& caption, const QString& hint);
    TMainState currentState() const;
    void rebuildWindowMenu();
    void rebuildRecentMenu();
    void setModelPanel(const QString& text);
    void setProjectPanel();
    QString dataDir() const; // where Projects and the user's Models live
    bool programDirWritable() const;

    // Project internals.
    bool confirmCloseProject();
    bool querySaveProject();
    bool saveGraphs();
    void restoreGraphs();

    // Model internals.
    void loadModelCfg(const QString& path);
    bool saveModelCfg(const QString& path);
    bool queryModelSave(); // the unsaved-model question at close; false: stay open

    // Trees.
    void calcSelectionChanged();
    void makeCalcCurrent(QTreeWidgetItem* item);
    void calcsContextMenu(const QPoint& pos);
    void resultsContextMenu(const QPoint& pos);
    void calcItemChanged(QTreeWidgetItem* item, int column);
    void endRename();
    QString selectedCalcName() const;
    QString calcDirOf(const QString& name) const;
    void projectDirChanged();
    void forgetCurrentCalc(); // the current calculation vanished from the project directory

    // Shutdown: everything after the questions have allowed the close.
    void shutDown();

    // The other copy's graphs come in through the graph functions below.
    friend class TProjectCopies;

    // ---- Graphs (MainFormGraphs.cpp) ------------------------------------------------------
    void setUpGraphs();      // after the menus and the trees exist
    void fillResultsPopup(); // the results tree's pop-up menu with its "График" submenu
    void showResultsPopup(const QPoint& pos);
    std::int32_t graphFromColumn(const Graph::TResultNodeDrag& node,
                                 const Graph::TResultColumn& column, std::int32_t graphId);
    std::int32_t openGraph(const QString& name, const QString& file, int column);
    void addCurveToGraph(std::int32_t graphId, const QString& name, int column,
                         const QString& file);
    Graph::TGraphForm* newGraphWindow(std::int32_t graphId, const QString& caption);
    QMdiSubWindow* graphSubWindow(std::int32_t graphId) const;
    void rebuildGraphMenu();
    void curvesss();
    void graphsChanged(); // the plotted marks and the "График" submenu follow the records
    void graphMessage(const Graph::TGraphMessage& m);
    void nodeDropped(const Graph::TGraphMessage& m);
    void placeRestoredGraph(QMdiSubWindow& sub, const Project::TGraphParams& record) const;
    bool writeGraph(std::int32_t graphId);
    std::optional<Graph::TResultNodeDrag> nodeOf(const QTreeWidgetItem* item) const;
    std::optional<Graph::TResultNodeDrag> selectedNode() const;
    bool resultsTreeMouse(QEvent* e); // true: the event was taken (a drag started)
    void endTreeDrag();
    bool treeHeld(); // the button pressed on the results tree is still held

    std::unique_ptr<Graph::TCursorMover> CursorMover;
    QMenu* GraphMenu = nullptr;
    // Left button held on the results tree: the once-a-second refresh waits, so the node a
    // drag carries stays what the user pressed on.
    bool TreeDragPending = false;
    bool TreeDragRunning = false; // inside the drag's own event loop
    bool TickDeferred = false;
    QPoint TreeDragStart;
    std::unique_ptr<Graph::TResultNodeDrag> TreeDragNode;
    std::set<std::int32_t> KeptGraphFiles;
    // ---- end of graphs ----------------------------------------------------------------------

    const QString ProgramDir;
    Model::TDialogs& Dialogs;
    Project::TAppConfig Config;
    std::unique_ptr<Model::TBurstModel> Model_;
    std::unique_ptr<Project::TAppSettings> Settings;
    std::unique_ptr<TRunControl> Run;
    std::unique_ptr<TProjectCopies> Copies;

    QString ModelFileName;
    QString ResDir;
    QString ProjectsDir;
    QString LastProject;
    QString CalcName;    // the last started calculation
    QString CurrentCalc; // the calculation whose box is ticked
    QString RenameOld;   // the name being renamed
    QPersistentModelIndex RenameIndex;
    int CfgTabIndex = 0;
    bool ModelSaved = true;
    bool ModelLoaded = false;
    bool TreeExpanded = false;
    bool CalcRenaming = false;
    bool InitMax = false;
    bool ShuttingDown = false;
    bool SettingsWritten = false;
    bool ChangingSelection = false;
    bool CheckGuard = false;
    TMainEnabled Enabled;

    QMdiArea* Mdi = nullptr;
    QToolBar* ToolBar = nullptr;
    QWidget* LeftPanel = nullptr;
    QSplitter* LeftSplitter = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* BottomSplitter = nullptr;
    QTreeWidget* CalcsTree = nullptr;
    QTreeWidget* ResultsTree = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QMenu* WindowMenu = nullptr;
    QMenu* RecentMenu = nullptr;
    QMenu* CalcsPopup = nullptr;
    QMenu* ResultsPopup = nullptr;
    QFileSystemWatcher* ProjectWatcher = nullptr;
    QTimer* ProjectRefresh = nullptr;

    QAction* NewProjectAction = nullptr;
    QAction* LoadProjectAction = nullptr;
    QAction* SaveProjectAction = nullptr;
    QAction* CloseProjectAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* NewModelAction = nullptr;
    QAction* SaveModelAction = nullptr;
    QAction* LoadModelAction = nullptr;
    QAction* EditModelAction = nullptr;
    QAction* CountAction = nullptr;
    QAction* ParamsAction = nullptr;
    QAction* WindowCascade = nullptr;
    QAction* WindowTileHorizontal = nullptr;
    QAction* WindowTileVertical = nullptr;
    QAction* ChildrenClose = nullptr;
    QAction* AboutAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* ExpandAllAction = nullptr;
    QAction* CollapseAllAction = nullptr;
    QAction* LeafShowGraphAction = nullptr;
    QAction* NodeShowGraphsAction = nullptr;
    QAction* AllCurvesInOneGraphAction = nullptr;
    QAction* RenameCalcAction = nullptr;
    QAction* DelCalcAction = nullptr;
};

} // namespace Main
