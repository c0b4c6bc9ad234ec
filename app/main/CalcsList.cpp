#include "main/CalcsList.h"
#include "main/core/Session.h"

#include "main/MenuKey.h"
#include "main/ResultsPanel.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"
#include "project/CalcOps.h"
#include "project/ui/TrashQuestion.h"
#include "project/ui/Trees.h"
#include "results/ResultListing.h"

#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>

namespace Main {

// The list works in the project's terms: its directory, its calculations and their trees.
using namespace Project;

namespace {

using Widgets::TBusyCursor;
using TOwnChange = QScopedValueRollback<bool>;

} // namespace

TCalcsList::TCalcsList(const TWindowBasics& basics, const TCalcsNeeds& needs,
                       const TAppConfig& config, Widgets::TDialogs& dialogs, TSession& session,
                       TResultsPanel& results)
    : Basics(basics), Needs(needs), Config(config), Dialogs(dialogs), Session(session),
      Results(results), Tree(new QTreeWidget), Watcher(new QFileSystemWatcher(this)),
      Refresh(new QTimer(this)), RunPoll(new QTimer(this)) {
    Tree->setObjectName(QStringLiteral("CalcsTreeView"));
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(false);
    Tree->setItemsExpandable(false);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setMinimumHeight(TAppSettings::MinCalcsTreeHeight);
    Tree->installEventFilter(this);
    Tree->viewport()->installEventFilter(this);

    connect(Tree, &QTreeWidget::itemSelectionChanged, this, &TCalcsList::selectionChanged);
    connect(Tree, &QTreeWidget::customContextMenuRequested, this, &TCalcsList::showPopup);
    connect(Tree, &QTreeWidget::itemChanged, this, &TCalcsList::entryChanged);
    // The end comes after the editor's own tidying. A rename committed or refused has ended
    // already, and the next one may have begun before this end is delivered: it ends only the
    // rename whose editor closed.
    connect(Tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        QTimer::singleShot(0, this, [this, serial = RenameSerial] {
            if (serial == RenameSerial) endRename();
        });
    });

    Refresh->setSingleShot(true);
    Refresh->setInterval(300);
    connect(Watcher, &QFileSystemWatcher::directoryChanged, Refresh, qOverload<>(&QTimer::start));
    connect(Refresh, &QTimer::timeout, this, &TCalcsList::projectDirChanged);
    // A run of another copy or of the runner ends with a rewrite of its run-state file inside
    // its calculation's directory, which the project directory's watch does not see.
    RunPoll->setObjectName(QStringLiteral("RunStatePoll"));
    RunPoll->setInterval(1000);
    connect(RunPoll, &QTimer::timeout, this, &TCalcsList::projectDirChanged);
}

// ---------------------------------------------------------------------------------------------
// What the list shows

const QString& TCalcsList::currentCalc() const {
    return Session.currentCalc();
}

QString TCalcsList::runningCalc() const {
    return Needs.RunActive() ? Session.calcName() : QString();
}

QString TCalcsList::selectedName() const {
    const QList<QTreeWidgetItem*> items = Tree->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text(0);
}

QTreeWidgetItem* TCalcsList::entryNamed(const QString& name) const {
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->text(0) == name) return Tree->topLevelItem(i);
    return nullptr;
}

void TCalcsList::tickCurrent() {
    const TOwnChange own(OwnEntries, true);
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree->topLevelItem(i);
        item->setCheckState(0, TickFor(item->text(0), Session.currentCalc()));
    }
}

void TCalcsList::fill() {
    if (!Config.Opened) {
        RunPoll->stop();
        const TOwnChange own(OwnSelection, true);
        Tree->clear();
        return;
    }
    const QString selected = selectedName();
    bool running = false;
    {
        const TOwnChange own(OwnSelection, true);
        running = FillCalcsTree(*Tree, QString::fromStdString(Config.Path));
    }
    // Looked at again every second while some calculation runs, not at all once none does.
    if (!running)
        RunPoll->stop();
    else if (!RunPoll->isActive())
        RunPoll->start();
    tickCurrent();
    if (!Session.currentCalc().isEmpty() && !entryNamed(Session.currentCalc())) {
        forgetCurrent();
        Basics.UpdateMenus();
        return;
    }
    // An entry deleted under the selection leaves the list without one; the current
    // calculation stays what it was.
    if (!selected.isEmpty() && selectedName().isEmpty()) {
        if (QTreeWidgetItem* again = entryNamed(selected)) {
            const TOwnChange own(OwnSelection, true);
            Tree->setCurrentItem(again);
        }
    }
    Basics.UpdateMenus();
}

void TCalcsList::forgetCurrent() {
    // The current calculation's directory was renamed or deleted by another program. No other
    // calculation is made current behind the user's back (its model would replace the one the
    // user has): nothing is current, nothing selected, the results tree is empty, the model
    // stays as it is.
    const QString name = Session.currentCalc();
    Session.forgetCurrentCalc();
    {
        const TOwnChange own(OwnSelection, true);
        Tree->clearSelection();
        Tree->setCurrentItem(nullptr);
    }
    Results.clear();
    Basics.Log(QStringLiteral("Расчет ") + name +
               QStringLiteral(" удален или переименован вне программы"));
}

void TCalcsList::select(const QString& name, TModelQuestion question) {
    const QScopedValueRollback<bool> asked(ModelAsked, question == TModelQuestion::Asked);
    if (QTreeWidgetItem* item = entryNamed(name)) Tree->setCurrentItem(item);
}

void TCalcsList::clear() {
    RunPoll->stop();
    {
        const TOwnChange own(OwnSelection, true);
        Tree->clear();
    }
    Session.projectClosed();
}

// ---------------------------------------------------------------------------------------------
// The current calculation

void TCalcsList::selectionChanged() {
    if (OwnSelection) return;
    const QList<QTreeWidgetItem*> items = Tree->selectedItems();
    if (!items.isEmpty()) {
        const QString name = items.front()->text(0);
        // The question's event loop may have refilled the list: the entry is found again.
        QTreeWidgetItem* item = mayReplaceModel(name) ? entryNamed(name) : nullptr;
        if (item)
            makeCurrent(*item);
        else
            selectCurrentAgain();
    }
    Basics.UpdateMenus();
}

bool TCalcsList::mayReplaceModel(const QString& name) {
    if (!Config.Opened || ModelAsked) return true;
    // A calculation without a cfg copy becomes current without touching the model.
    const QString cfg = Session.firstCfgOf(name);
    return cfg.isEmpty() || Needs.QuerySaveBefore(cfg);
}

void TCalcsList::selectCurrentAgain() {
    const TOwnChange own(OwnSelection, true);
    if (QTreeWidgetItem* current = entryNamed(Session.currentCalc())) {
        Tree->setCurrentItem(current);
    } else {
        Tree->clearSelection();
        Tree->setCurrentItem(nullptr);
    }
}

void TCalcsList::makeCurrent(QTreeWidgetItem& item) {
    if (!Config.Opened) return;
    const QString name = item.text(0);
    Session.makeCalcCurrent(name);
    tickCurrent();
    TBusyCursor busy;
    const QString cfg = Session.firstCfgOf(name);
    if (!cfg.isEmpty()) Needs.LoadCfg(cfg);
    // The message of a cfg file that cannot be read runs a nested event loop: the tree is
    // filled afresh afterwards, from names only.
    Results.refresh();
}

void TCalcsList::entryChanged(QTreeWidgetItem* item) {
    if (OwnEntries) return;
    const bool edited = RenameIndex.isValid() && Tree->itemFromIndex(RenameIndex) == item;
    switch (
        Rename.entryChanged({item->text(0), item->checkState(0), edited}, Session.currentCalc())) {
    case TEntryChange::Ignore:
        return;
    case TEntryChange::RestoreBox: {
        // A box shows which calculation is current, so a click on it goes back and selects its
        // calculation as a click on the row does. The selection waits until the view has
        // finished with the click: it may ask about the model.
        {
            const TOwnChange own(OwnEntries, true);
            item->setCheckState(0, TickFor(item->text(0), Session.currentCalc()));
        }
        QTimer::singleShot(0, this, [this, name = item->text(0)] { select(name); });
        return;
    }
    case TEntryChange::Commit: {
        const QString oldName = Rename.oldName();
        const QString newName = item->text(0);
        commitRename(oldName, newName);
        return;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Rename

void TCalcsList::renameSelected() {
    const QList<QTreeWidgetItem*> items = Tree->selectedItems();
    if (items.isEmpty()) return;
    QTreeWidgetItem* item = items.front();
    if (!Rename.begin(item->text(0), runningCalc())) return;
    ++RenameSerial;
    RenameIndex = QPersistentModelIndex(Tree->indexFromItem(item));
    {
        const TOwnChange own(OwnEntries, true);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    Basics.UpdateMenus();
    Tree->editItem(item);
}

void TCalcsList::endRename() {
    if (!Rename.end()) return;
    {
        const TOwnChange own(OwnEntries, true);
        for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = Tree->topLevelItem(i);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    }
    RenameIndex = QPersistentModelIndex();
    Basics.UpdateMenus();
}

void TCalcsList::commitRename(const QString& oldName, const QString& newName) {
    const bool running = Needs.RunActive() && oldName == Session.calcName();
    const TRenameOutcome r =
        RenameCalc(Config.Path, oldName.toStdString(), newName.toStdString(), running);
    // The entry that was edited, found again after the message's nested event loop.
    const QPersistentModelIndex index = RenameIndex;
    if (!r.Message.empty())
        Dialogs.Inform(&Basics.Window, QString::fromStdString(r.Message),
                       QString::fromStdString(r.Caption), Widgets::TMsgIcon::Information);
    if (!r.LogLine.empty()) Basics.Log(QString::fromStdString(r.LogLine));
    QTreeWidgetItem* item = index.isValid() ? Tree->itemFromIndex(index) : nullptr;
    if (!item) item = entryNamed(oldName);
    const TRenameEffect effect = RenameEffect(r, oldName, newName);
    {
        const TOwnChange own(OwnEntries, true);
        if (effect.ResDir) Session.calcRenamed(oldName, newName, *effect.ResDir);
        if (item) item->setText(0, effect.EntryText);
    }
    if (effect.ResDir) Needs.ShowModelName(); // the path under the model's name
    endRename();
}

// ---------------------------------------------------------------------------------------------
// Delete

void TCalcsList::deleteSelected() {
    const QString name = selectedName();
    if (name.isEmpty() || Rename.editing()) return;
    const Widgets::TMessageRequest question =
        Widgets::ConfirmQuestion(QString::fromStdString(DeleteCalcQuestion(name.toStdString())),
                                 QString::fromUtf8(DeleteCalcCaption));
    if (Dialogs.Message(&Basics.Window, question) != Widgets::TMsgButton::Ok) return;
    if (!mayDeleteUnderModel(name)) return;

    const bool running = Needs.RunActive() && name == Session.calcName();
    TDeleteOutcome d;
    {
        TBusyCursor busy;
        d = DeleteCalc(Config.Path, name.toStdString(), running);
    }
    if (d.Result == TDeleteResult::TrashUnavailable) {
        // Nothing is gone yet: only a second, explicit Yes deletes without a way back.
        if (!AskDeleteForGood(Dialogs, &Basics.Window)) return;
        TBusyCursor busy;
        d = DeleteCalc(Config.Path, name.toStdString(), running, TDeleteMode::Permanently);
    }
    {
        TBusyCursor busy;
        const bool gone = DeleteTookCalc(d.Result);
        // The next entry becomes current, or the previous one when it was the last.
        if (QTreeWidgetItem* item = entryNamed(name); item && gone) {
            const int row =
                RowAfterDelete(Tree->indexOfTopLevelItem(item), Tree->topLevelItemCount());
            if (row >= 0) {
                const QString next = Tree->topLevelItem(row)->text(0);
                select(next, TModelQuestion::Asked);
                Session.showResultsOf(next);
            }
        }
        // The only calculation deleted here: no calculation is current any more.
        if (gone) Session.calcDeleted(name);
        fill();
        Results.fill();
    }
    if (!d.Message.empty())
        Dialogs.Inform(&Basics.Window, QString::fromStdString(d.Message),
                       QString::fromStdString(d.Caption), Widgets::TMsgIcon::Warning);
    if (!d.LogLine.empty()) Basics.Log(QString::fromStdString(d.LogLine));
    Basics.UpdateMenus();
}

bool TCalcsList::mayDeleteUnderModel(const QString& name) {
    // The entry after the deleted one (or before it) becomes current, and its cfg copy replaces
    // the model; with none to follow, a model whose file goes with the directory is asked about.
    QTreeWidgetItem* item = entryNamed(name);
    const int row =
        item ? RowAfterDelete(Tree->indexOfTopLevelItem(item), Tree->topLevelItemCount()) : -1;
    const QString nextCfg =
        row >= 0 ? Session.firstCfgOf(Tree->topLevelItem(row)->text(0)) : QString();
    if (!nextCfg.isEmpty()) return Needs.QuerySaveBefore(nextCfg);
    const bool fileGoes = QFileInfo(Session.modelFileName()).path() == Session.calcDir(name);
    return !fileGoes || Needs.QuerySave();
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys, pop-up menu, the project directory

void TCalcsList::showPopup(const QPoint& pos) {
    if (!Tree->itemAt(pos)) return;
    Basics.UpdateMenus();
    Popup->popup(Tree->viewport()->mapToGlobal(pos));
}

bool TCalcsList::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Tree && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Delete && !Rename.editing() && !selectedName().isEmpty()) {
            deleteSelected();
            Tree->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_F2 && !Rename.editing() && !selectedName().isEmpty()) {
            renameSelected();
            return true;
        }
        if (IsMenuKey(*key) && !Rename.editing()) {
            showPopup(MenuPointOf(*Tree));
            return true;
        }
        // The space bar would toggle a box that only the selection sets.
        if (key->key() == Qt::Key_Space && !Rename.editing()) return true;
    }
    if (watched == Tree->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        // Over empty space nothing happens; over an entry any button selects it.
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (!Tree->itemAt(mouse->position().toPoint())) return true;
    }
    return QObject::eventFilter(watched, e);
}

void TCalcsList::watch(const QString& projectDir) {
    unwatch();
    Watcher->addPath(projectDir);
}

void TCalcsList::unwatch() {
    if (!Watcher->directories().isEmpty()) Watcher->removePaths(Watcher->directories());
    RunPoll->stop();
}

void TCalcsList::projectDirChanged() {
    // Calculations made meanwhile (for instance by kelvaro-run --project) join the list; a
    // rename in progress is not disturbed.
    if (!Config.Opened || Rename.editing()) return;
    if (!QFileInfo(QString::fromStdString(Config.Path)).isDir()) return;
    fill();
}

} // namespace Main
