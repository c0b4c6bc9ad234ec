// The results tree of the main window's left panel: one node per result file of the current
// calculation, its columns as children, each column marked when a graph of the project plots
// it, and the "expand all" / "collapse all" state the refreshes keep.
//
//     TResultsPanel results(updateMenus, config, session);  // makes its tree; the window places it
//     results.refresh();          // a calculation became current, or a tick of the running one
//     results.updateMarks(false); // the graphs changed: the marks follow, the menus too
//     results.expandAll();        // the command of the same name
//
// The tree's pop-up menu and its drag are the graph windows' work; the panel only fills it.
#pragma once

#include <QObject>

#include <functional>

class QString;
class QTreeWidget;

namespace Project {
class TAppConfig;
} // namespace Project

namespace Main {

class TSession;

class TResultsPanel : public QObject {
    Q_OBJECT

public:
    // `session`: whose results are shown, and the last "expand all" / "collapse all";
    // `updateMenus`: the window's enabled states, which follow the marks.
    TResultsPanel(std::function<void()> updateMenus, const Project::TAppConfig& config,
                  TSession& session);

    QTreeWidget& tree() const { return *Tree; }

    // The tree in step with the result directory; empty without a project or a calculation.
    void fill();
    // The plotted marks after the project's graphs; with expand, also every file node opened
    // or closed as the last "expand all" / "collapse all" said. The menus follow.
    void updateMarks(bool expand);
    // Both: the tree afresh from the disk, its marks after the graphs.
    void refresh();
    void clear();

    void expandAll();
    void collapseAll();

private:
    std::function<void()> UpdateMenus;
    const Project::TAppConfig& Config;
    TSession& Session;
    QTreeWidget* Tree; // placed in the window's left panel, which owns it
};

} // namespace Main
