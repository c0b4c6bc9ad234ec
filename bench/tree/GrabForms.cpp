// Pictures of the new-project dialog and the About box as a person sees them, at device pixel
// ratio 1 and 2, to look at after a change of their layout.
//
//     kelvaro-grab-project-forms <output directory>
#include "main/AboutBox.h"
#include "project/ui/NewProjectForm.h"
#include "project/ui/Trees.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTreeWidget>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Widgets::TQtDialogs dialogs;
    Project::TNewProjectForm form(nullptr, dialogs);
    form.SetPath(QDir::homePath() + "/Kelvaro/Projects");
    form.SetName("Project 1");
    Main::TAboutBox about;
    // The trees' pictures: a file with a column, a plotted column, both selected and not.
    QTreeWidget tree;
    tree.setObjectName("TreeIcons");
    tree.setHeaderHidden(true);
    tree.resize(220, 170);
    for (int i = 0; i < 2; ++i) {
        auto* file = new QTreeWidgetItem(&tree, {QString("Table%1.dat").arg(i)});
        file->setIcon(0, Project::TreeIcon(Project::TResultIcon::File));
        auto* column = new QTreeWidgetItem(file, {"IGit"});
        column->setIcon(0, Project::TreeIcon(Project::TResultIcon::Column));
        auto* plotted = new QTreeWidgetItem(file, {"UrCh"});
        plotted->setIcon(0, Project::TreeIcon(Project::TResultIcon::PlottedColumn));
        auto* calc = new QTreeWidgetItem(&tree, {QString("16.12.2024_10.0%1").arg(i)});
        calc->setIcon(0, Project::TreeIcon(Project::TResultIcon::Calc));
        file->setExpanded(true);
        if (i == 1) {
            file->setSelected(true);
            column->setSelected(true);
            plotted->setSelected(true);
            calc->setSelected(true);
        }
    }
    tree.setSelectionMode(QAbstractItemView::MultiSelection);
    bool ok = true;
    for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&about),
                       static_cast<QWidget*>(&tree)}) {
        w->show();
        app.processEvents();
        ok = w->grab().save(out.filePath(w->objectName() + ".png")) && ok;
    }
    return ok ? 0 : 1;
}
