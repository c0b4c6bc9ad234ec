/*
 * Builds the results tree widget and keeps it in step with the session's result directory and the
 * configuration's curves. fill rebuilds it from disk, and updateMarks redraws the plotted marks
 * and then the menus. The expand and collapse commands store the choice in the session before
 * applying it again.
 */
#include "main/ResultsPanel.h"

#include "main/core/Session.h"
#include "project/AppConfig.h"
#include "project/ui/Trees.h"

#include <QTreeWidget>

#include <utility>

namespace Main {

TResultsPanel::TResultsPanel(std::function<void()> updateMenus, const Project::TAppConfig& config,
                             TSession& session)
    : UpdateMenus(std::move(updateMenus)), Config(config), Session(session), Tree(new QTreeWidget) {
    Tree->setObjectName(QStringLiteral("TreeView"));
    Tree->setHeaderHidden(true);
    Tree->setIndentation(17);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setMinimumHeight(120);
}

void TResultsPanel::fill() {
    // When no project is open or no result directory is set, the tree is emptied instead of
    // filled.
    if (!Config.Opened || Session.resDir().isEmpty()) {
        Tree->clear();
        return;
    }
    Project::FillResultsTree(*Tree, Session.resDir());
}

void TResultsPanel::updateMarks(bool expand) {
    Project::UpdatePlottedMarks(
        *Tree, [this](const QString& column) { return Config.HasCurve(column.toStdString()); },
        expand, Session.treeExpanded());
    UpdateMenus();
}

void TResultsPanel::refresh() {
    fill();
    // With false, a refresh keeps the nodes the user opened or closed by hand.
    updateMarks(false);
}

void TResultsPanel::clear() {
    Tree->clear();
}

void TResultsPanel::expandAll() {
    Session.setTreeExpanded(true);
    updateMarks(true);
}

void TResultsPanel::collapseAll() {
    Session.setTreeExpanded(false);
    updateMarks(true);
}

} // namespace Main
