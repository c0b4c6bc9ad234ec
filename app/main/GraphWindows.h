// The main window's graph windows and the project's graph records kept in step with them:
// columns of the results tree opened as graphs or added to open ones (by the tree's pop-up menu
// with its "График" submenu, a double click, Enter, or a drop on a graph window; once a graph
// shows two calculations its legends name them), what the graph windows signal as they change,
// the graph data files written with the project and the windows reopened when a project is
// loaded.
//
//     TGraphWindows graphs(basics, needs, config, ledger, dialogs, *mdi, *resultsTree, drag,
//                          actions);
//     graphs.showResultsPopup(pos);                 // the results tree's context menu
//     graphs.leafShowGraph(-1);                     // the selected column in a new graph
//     if (!graphs.saveGraphs()) ...the project is not saved...
//     graphs.restoreGraphs();                       // after a project is loaded
//
// Each graph window it makes is connected to it: the window's close is taken at once (the record
// goes before the window does), its other signals once the window's own handler has finished.
#pragma once

#include "graph/CurveLegends.h"
#include "main/WindowBasics.h"
#include "main/core/KeptGraphFiles.h"
#include "project/AppConfig.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPoint;
class QTreeWidget;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {
class TDiskLedger;
} // namespace Project

namespace Graph {
class TCursorMover;
class TGraphForm;
struct TResultColumn;
struct TResultNodeDrag;
} // namespace Graph

namespace Main {

class TMainActions;
class TResultsDrag;

// What the graphs need of the window's left panel.
struct TGraphNeeds {
    std::function<QString()> SelectedCalc; // the calculations list's selection; empty: none
    std::function<void()> MarksChanged;    // the results tree's plotted marks follow the records
};

class TGraphWindows : public QObject {
public:
    // Everything given must outlive this object; `drag` tells which results-tree node is
    // selected; `actions` holds the commands of the results tree's pop-up menu, which this
    // object fills, and their handlers.
    TGraphWindows(const TWindowBasics& basics, const TGraphNeeds& needs,
                  Project::TAppConfig& config, Project::TDiskLedger& ledger,
                  Widgets::TDialogs& dialogs, QMdiArea& mdi, QTreeWidget& resultsTree,
                  const TResultsDrag& drag, const TMainActions& actions);
    ~TGraphWindows() override;

    // The results tree's pop-up menu at `pos` (viewport pixels), with its "График" submenu.
    void showResultsPopup(const QPoint& pos);
    QMenu* resultsPopup() const { return ResultsPopup; }
    QMenu* graphMenu() const { return GraphMenu; } // the "График" submenu

    // The results tree's graph commands on its selected node: a column into graph `graphId`
    // (-1: a new graph), every column of a file in its own graph, or all in one graph.
    void leafShowGraph(std::int32_t graphId = -1);
    void nodeShowGraphs();
    void allCurvesInOneGraph();

    // The open graph window with that id (closed windows waiting for deletion never match).
    Graph::TGraphForm* findGraphWindow(std::int32_t graphId) const;
    QMdiSubWindow* graphSubWindow(std::int32_t graphId) const;
    QString graphCaption(std::int32_t graphId) const; // empty when no such window is open
    // A new, empty graph window in the work area, shown.
    Graph::TGraphForm* newGraphWindow(std::int32_t graphId, const QString& caption);
    // A reopened graph put where its record says, inside the work area.
    void placeRestoredGraph(QMdiSubWindow& sub, const Project::TGraphParams& record) const;

    // What a graph window signals: the records, the plotted marks and the submenu follow it.
    void graphClosed(std::int32_t graphId);
    void curveDeleted(std::int32_t graphId, int curveKey);
    void nodeDropped(std::int32_t graphId, const Graph::TResultNodeDrag& node);
    void curveCopied(std::int32_t graphId, int curveKey);
    void legendChanged(std::int32_t graphId, int curveKey);
    void graphsChanged(); // the plotted marks and the "График" submenu follow the records
    void allClosed();     // every graph window was closed: no records, nothing kept

    // The graph windows' places and data files with the project; false: a file was not
    // written (the user was told) or its overwrite was refused.
    bool saveGraphs();
    // The project's graph windows reopened from their data files.
    void restoreGraphs();
    // The graphs restored from damaged data files: shown empty, their files left alone at a
    // save until the plot is changed.
    TKeptGraphFiles& keptFiles() { return KeptFiles; }
    const TKeptGraphFiles& keptFiles() const { return KeptFiles; }

protected:
    // Enter on a column of the results tree opens it as a graph, as a double click does; the
    // Menu key and Shift+F10 open the tree's pop-up menu on its current node.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillResultsPopup();
    void rebuildGraphMenu();
    std::int32_t graphFromColumn(const Graph::TResultNodeDrag& node,
                                 const Graph::TResultColumn& column, std::int32_t graphId);
    std::int32_t openGraph(const QString& name, const QString& file, int column);
    void addCurveToGraph(std::int32_t graphId, const QString& name, int column,
                         const QString& file);
    // A column's curve went into graph `graphId` under `key`: the legends of the graph follow
    // the calculations it now shows.
    void curveFromColumn(std::int32_t graphId, int key, const QString& file, const QString& name);
    void relabel(std::int32_t graphId);
    void logGraphRecords(); // every graph with its curves, into the log
    bool writeGraph(std::int32_t graphId);

    const TWindowBasics Basics;
    const TGraphNeeds Needs;
    Project::TAppConfig& Config;
    Project::TDiskLedger& Ledger;
    Widgets::TDialogs& Dialogs;
    QMdiArea& Mdi;
    QTreeWidget& ResultsTree;
    const TResultsDrag& Drag;
    const TMainActions& Actions; // the window's commands; the graphs place theirs in the menus
    QAction& LeafShowGraph;      // shown for a column of the results tree
    QAction& NodeShowGraphs;     // shown for a file
    QAction& AllCurvesInOneGraph;
    std::unique_ptr<Graph::TCursorMover> CursorMover;
    QMenu* ResultsPopup = nullptr; // a child of the window
    QMenu* GraphMenu = nullptr;
    TKeptGraphFiles KeptFiles;
    std::map<std::int32_t, Graph::TGraphLegends> Legends; // per graph id
};

} // namespace Main
