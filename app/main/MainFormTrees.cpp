// The main window's two trees: the calculations list (selection makes a calculation current,
// rename, delete, pop-up menu) and the results tree (filling, plotted marks, expand and
// collapse), and their refresh while a calculation runs or the project directory changes.
#include "main/MainForm.h"
#include "project/CalcOps.h"
#include "project/ui/TrashQuestion.h"
#include "project/ui/Trees.h"
#include "results/ResultListing.h"

#include "model/calc/BurstModel.h"
#include "model/ui/BusyCursor.h"
#include "model/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

using Model::TBusyCursor;

QTreeWidgetItem* FindTopLevel(QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
    return nullptr;
}

// The first cfg file of a calculation directory in name order, or an empty text.
QString FirstCfgFile(const QString& dir) {
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : dir + QLatin1Char('/') + names.front();
}

// The directory of a calculation's result files.
QString ResultDirIn(const QString& calcDir) {
    return calcDir + QLatin1Char('/') + QLatin1String(Results::ResultDirName);
}

} // namespace

QString TMainForm::calcDirOf(const QString& name) const {
    return QString::fromStdString(Config.Path) + QLatin1Char('/') + name;
}

QString TMainForm::selectedCalcName() const {
    if (!CalcsTree) return {};
    const QList<QTreeWidgetItem*> items = CalcsTree->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
}

void TMainForm::fillCalcsTree() {
    if (!Config.Opened) {
        ChangingSelection = true;
        CalcsTree->clear();
        ChangingSelection = false;
        return;
    }
    const QString selected = selectedCalcName();
    ChangingSelection = true;
    FillCalcsTree(*CalcsTree, QString::fromStdString(Config.Path));
    ChangingSelection = false;
    // The tick of the current calculation follows its name.
    CheckGuard = true;
    for (int i = 0; i < CalcsTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = CalcsTree->topLevelItem(i);
        item->setCheckState(0, item->text(0) == CurrentCalc ? Qt::Checked : Qt::Unchecked);
    }
    CheckGuard = false;
    if (!CurrentCalc.isEmpty() && !FindTopLevel(CalcsTree, CurrentCalc)) {
        forgetCurrentCalc();
        updateMenus();
        return;
    }
    // An entry deleted under the selection leaves the list without one; the current
    // calculation stays what it was.
    if (!selected.isEmpty() && selectedCalcName().isEmpty()) {
        if (QTreeWidgetItem* again = FindTopLevel(CalcsTree, selected)) {
            ChangingSelection = true;
            CalcsTree->setCurrentItem(again);
            ChangingSelection = false;
        }
    }
    updateMenus();
}

void TMainForm::forgetCurrentCalc() {
    // The current calculation's directory was renamed or deleted by another program. No other
    // calculation is made current behind the user's back (its model would replace the one the
    // user has): nothing is current, nothing selected, the results tree is empty, the model
    // stays as it is.
    const QString name = CurrentCalc;
    CurrentCalc.clear();
    ResDir.clear();
    ChangingSelection = true;
    CalcsTree->clearSelection();
    CalcsTree->setCurrentItem(nullptr);
    ChangingSelection = false;
    ResultsTree->clear();
    log(QStringLiteral("Расчет ") + name +
        QStringLiteral(" удален или переименован вне программы"));
}

void TMainForm::fillTree() {
    if (!Config.Opened || ResDir.isEmpty()) {
        ResultsTree->clear();
        return;
    }
    FillResultsTree(*ResultsTree, ResDir);
}

void TMainForm::updateTree(bool expand) {
    UpdatePlottedMarks(
        *ResultsTree,
        [this](const QString& column) { return Config.HasCurve(column.toStdString()); }, expand,
        TreeExpanded);
    updateMenus();
}

void TMainForm::expandAll() {
    TreeExpanded = true;
    updateTree(true);
}

void TMainForm::collapseAll() {
    TreeExpanded = false;
    updateTree(true);
}

void TMainForm::selectCalc(const QString& name) {
    if (QTreeWidgetItem* item = FindTopLevel(CalcsTree, name)) CalcsTree->setCurrentItem(item);
}

void TMainForm::calcSelectionChanged() {
    if (ChangingSelection) return;
    const QList<QTreeWidgetItem*> items = CalcsTree->selectedItems();
    if (!items.isEmpty()) makeCalcCurrent(items.front());
    updateMenus();
}

void TMainForm::makeCalcCurrent(QTreeWidgetItem* item) {
    if (!Config.Opened) return;
    const QString name = item->text(0);
    CurrentCalc = name;
    CheckGuard = true;
    for (int i = 0; i < CalcsTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = CalcsTree->topLevelItem(i);
        other->setCheckState(0, other == item ? Qt::Checked : Qt::Unchecked);
    }
    CheckGuard = false;
    ResDir = ResultDirIn(calcDirOf(name));
    TBusyCursor busy;
    const QString cfg = FirstCfgFile(calcDirOf(name));
    if (!cfg.isEmpty()) loadModelCfg(cfg);
    // The message of a cfg file that cannot be read runs a nested event loop: the tree is
    // filled afresh afterwards, from names only.
    fillTree();
    updateTree(false);
}

void TMainForm::calcItemChanged(QTreeWidgetItem* item, int) {
    if (CheckGuard) return;
    // A box shows which calculation is current; a click does not change it.
    const Qt::CheckState wanted =
        item->text(0) == CurrentCalc && !CalcRenaming ? Qt::Checked : Qt::Unchecked;
    if (!CalcRenaming && item->checkState(0) != wanted) {
        CheckGuard = true;
        item->setCheckState(0, wanted);
        CheckGuard = false;
        return;
    }
    if (CalcRenaming && RenameIndex.isValid() && CalcsTree->itemFromIndex(RenameIndex) == item &&
        item->text(0) != RenameOld) {
        const QString oldName = RenameOld;
        const QString newName = item->text(0);
        commitCalcRename(oldName, newName);
    }
}

void TMainForm::renameCalc() {
    const QList<QTreeWidgetItem*> items = CalcsTree->selectedItems();
    if (items.isEmpty() || CalcRenaming) return;
    QTreeWidgetItem* item = items.front();
    // The running calculation's directory is the engine's output: it keeps its name.
    if (Run->active() && item->text(0) == CalcName) return;
    CalcRenaming = true;
    RenameOld = item->text(0);
    RenameIndex = QPersistentModelIndex(CalcsTree->indexFromItem(item));
    CheckGuard = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    CheckGuard = false;
    updateMenus();
    CalcsTree->editItem(item);
}

void TMainForm::endRename() {
    if (!CalcRenaming) return;
    CalcRenaming = false;
    CheckGuard = true;
    for (int i = 0; i < CalcsTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = CalcsTree->topLevelItem(i);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    CheckGuard = false;
    RenameIndex = QPersistentModelIndex();
    updateMenus();
}

void TMainForm::commitCalcRename(const QString& oldName, const QString& newName) {
    const bool running = Run->active() && oldName == CalcName;
    const TRenameOutcome r =
        RenameCalc(Config.Path, oldName.toStdString(), newName.toStdString(), running);
    // The entry that was edited, found again after the message's nested event loop.
    const QPersistentModelIndex index = RenameIndex;
    if (!r.Message.empty())
        Dialogs.Inform(this, QString::fromStdString(r.Message), QString::fromStdString(r.Caption),
                       Model::TMsgIcon::Information);
    if (!r.LogLine.empty()) log(QString::fromStdString(r.LogLine));
    QTreeWidgetItem* item = index.isValid() ? CalcsTree->itemFromIndex(index) : nullptr;
    if (!item) item = FindTopLevel(CalcsTree, oldName);
    CheckGuard = true;
    if (r.Result == TRenameResult::Renamed) {
        ResDir = QString::fromStdString(r.NewResDir);
        if (CurrentCalc == oldName) CurrentCalc = newName;
        if (item) item->setText(0, newName);
    } else if (item) {
        item->setText(0, oldName);
    }
    CheckGuard = false;
    endRename();
}

void TMainForm::deleteCalc() {
    const QString name = selectedCalcName();
    if (name.isEmpty() || CalcRenaming) return;
    const Model::TMessageRequest question =
        Model::ConfirmQuestion(QString::fromStdString(DeleteCalcQuestion(name.toStdString())),
                               QString::fromUtf8(DeleteCalcCaption));
    if (Dialogs.Message(this, question) != Model::TMsgButton::Ok) return;

    const bool running = Run->active() && name == CalcName;
    TDeleteOutcome d;
    {
        TBusyCursor busy;
        d = DeleteCalc(Config.Path, name.toStdString(), running);
    }
    if (d.Result == TDeleteResult::TrashUnavailable) {
        // Nothing is gone yet: only a second, explicit Yes deletes without a way back.
        if (!AskDeleteForGood(Dialogs, this)) return;
        TBusyCursor busy;
        d = DeleteCalc(Config.Path, name.toStdString(), running, TDeleteMode::Permanently);
    }
    {
        TBusyCursor busy;
        const bool gone = d.Result == TDeleteResult::Trashed ||
                          d.Result == TDeleteResult::Deleted || d.Result == TDeleteResult::Failed;
        // The next entry becomes current, or the previous one when it was the last.
        if (QTreeWidgetItem* item = FindTopLevel(CalcsTree, name); item && gone) {
            const int row = CalcsTree->indexOfTopLevelItem(item);
            QTreeWidgetItem* next = CalcsTree->topLevelItem(row + 1);
            if (!next && row > 0) next = CalcsTree->topLevelItem(row - 1);
            if (next) {
                CalcsTree->setCurrentItem(next);
                ResDir = ResultDirIn(calcDirOf(next->text(0)));
            }
        }
        // The only calculation deleted here: no calculation is current any more.
        if (gone && CurrentCalc == name) CurrentCalc.clear();
        fillCalcsTree();
        fillTree();
    }
    if (!d.Message.empty())
        Dialogs.Inform(this, QString::fromStdString(d.Message), QString::fromStdString(d.Caption),
                       Model::TMsgIcon::Warning);
    if (!d.LogLine.empty()) log(QString::fromStdString(d.LogLine));
    updateMenus();
}

void TMainForm::calcsContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = CalcsTree->itemAt(pos);
    if (!item) return;
    updateMenus();
    CalcsPopup->popup(CalcsTree->viewport()->mapToGlobal(pos));
}

void TMainForm::resultsContextMenu(const QPoint& pos) {
    showResultsPopup(pos);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (ResultsTree && watched == ResultsTree->viewport() && resultsTreeMouse(e)) return true;
    if (watched == CalcsTree && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Delete && !CalcRenaming && !selectedCalcName().isEmpty()) {
            deleteCalc();
            CalcsTree->setFocus();
            return true;
        }
        // The space bar would toggle a box that only the selection sets.
        if (key->key() == Qt::Key_Space && !CalcRenaming) return true;
    }
    if (watched == CalcsTree->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        // Over empty space nothing happens; over an entry any button selects it.
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (!CalcsTree->itemAt(mouse->position().toPoint())) return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::projectDirChanged() {
    // Calculations made meanwhile (for instance by kelvaro-run --project) join the list; a
    // rename in progress is not disturbed.
    if (!Config.Opened || CalcRenaming) return;
    if (!QFileInfo(QString::fromStdString(Config.Path)).isDir()) return;
    fillCalcsTree();
}

} // namespace Main
