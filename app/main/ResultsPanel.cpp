#include "main/ResultsPanel.h"

#include "main/MainForm.h"
#include "project/AppConfig.h"
#include "project/ui/Trees.h"

#include <QTreeWidget>

namespace Main {

TResultsPanel::TResultsPanel(TMainForm& main, const Project::TAppConfig& config,
                             const QString& resDir)
    : Main(main), Config(config), ResDir(resDir), Tree(new QTreeWidget) {
    Tree->setObjectName(QStringLiteral("TreeView"));
    Tree->setHeaderHidden(true);
    Tree->setIndentation(17);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setMinimumHeight(120);
}

void TResultsPanel::fill() {
    if (!Config.Opened || ResDir.isEmpty()) {
        Tree->clear();
        return;
    }
    Project::FillResultsTree(*Tree, ResDir);
}

void TResultsPanel::updateMarks(bool expand) {
    Project::UpdatePlottedMarks(
        *Tree, [this](const QString& column) { return Config.HasCurve(column.toStdString()); },
        expand, Expanded);
    Main.updateMenus();
}

void TResultsPanel::refresh() {
    fill();
    updateMarks(false);
}

void TResultsPanel::clear() {
    Tree->clear();
}

void TResultsPanel::expandAll() {
    Expanded = true;
    updateMarks(true);
}

void TResultsPanel::collapseAll() {
    Expanded = false;
    updateMarks(true);
}

} // namespace Main
