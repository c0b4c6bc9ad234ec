// The calculations list of the main window's left panel: one entry per calculation directory of
// the project, the box of the current calculation ticked. Selecting an entry makes it current
// (its model is loaded, its results fill the results panel); an entry is renamed in place with
// the label editor, or deleted (to the trash where there is one). The project directory is
// watched, so calculations made by other programs join the list; while a calculation of the
// list runs (in this window, another copy or the runner), the list is refilled every second, so
// its mark follows the end of the run within that time.
//
//     TCalcsList calcs(basics, needs, config, dialogs, session, results);  // makes its tree
//     calcs.watch(projectDir);  calcs.fill();  calcs.select("B");    // B is current
//     calcs.select("C", TModelQuestion::Asked);  // the command asked about the model already
//     calcs.renameSelected();   // the label editor; its committed text renames the directory
//     calcs.deleteSelected();   // asks first
//     calcs.clear();  calcs.unwatch();                                // the project closed
//
// Making a calculation current loads its cfg copy over the model: a changed model is asked
// about first (TModelCommands::querySaveBefore); kept, the selection goes back to the current
// calculation and nothing else changes.
//
// The rename follows TCalcRename (main/core/CalcsRules.h): Idle -> Editing when the editor
// opens, back to Idle when it closes or the rename is done. The list's own changes of its
// selection and of its entries are not taken for the user's.
#pragma once

#include "main/WindowBasics.h"
#include "main/core/CalcsRules.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QMenu;
class QPoint;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {
class TAppConfig;
} // namespace Project

namespace Main {

class TResultsPanel;

// What the list needs beside the window: whether the count command runs, and the model
// questions of a change of the current calculation (TModelCommands answers them).
struct TCalcsNeeds {
    std::function<bool()> RunActive;
    std::function<bool(const QString& cfg)> QuerySaveBefore; // false: the user keeps the model
    std::function<bool()> QuerySave;                         // likewise
    std::function<void(const QString& cfg)> LoadCfg;
    std::function<void()> ShowModelName; // the status bar's model panel from the session
};
class TSession;

// Whether selecting a calculation asks about a changed model first: a command that asked
// already (opening a project, deleting a calculation) selects without a second question.
enum class TModelQuestion { Ask, Asked };

class TCalcsList : public QObject {
    Q_OBJECT

public:
    // `session`: which calculation is current and whose results are shown; the list changes
    // it when a calculation becomes current, is renamed or deleted.
    TCalcsList(const TWindowBasics& basics, const TCalcsNeeds& needs,
               const Project::TAppConfig& config, Widgets::TDialogs& dialogs, TSession& session,
               TResultsPanel& results);

    QTreeWidget& tree() const { return *Tree; }
    // The menu shown on a right click on an entry (rename, delete).
    void setPopup(QMenu* popup) { Popup = popup; }

    // The calculation whose box is ticked; empty when none is.
    const QString& currentCalc() const;
    QString selectedName() const; // empty when nothing is selected
    bool renaming() const { return Rename.editing(); }

    // Brings the list in step with the project directory; the selection and the tick stay.
    void fill();
    // Selects the entry `name`, which makes it current, as a click does.
    void select(const QString& name, TModelQuestion question = TModelQuestion::Ask);
    // The project is gone: the list empty, nothing current.
    void clear();
    // The project directory whose changes refill the list; unwatch: none.
    void watch(const QString& projectDir);
    void unwatch();

    // Opens the label editor on the selected calculation.
    void renameSelected();
    // Carries out a rename of calculation oldName to newName, as the label editor does when
    // its text is committed: the checks, the messages, the log line, the list's text.
    void commitRename(const QString& oldName, const QString& newName);
    // Asks, then deletes the selected calculation's directory.
    void deleteSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString runningCalc() const; // empty when nothing runs
    QTreeWidgetItem* entryNamed(const QString& name) const;
    void tickCurrent(); // every box after the current calculation's name
    void forgetCurrent();
    void selectionChanged();
    bool mayReplaceModel(const QString& name); // false: the user keeps the model
    void selectCurrentAgain();
    bool mayDeleteUnderModel(const QString& name); // false: the user keeps the model
    void makeCurrent(QTreeWidgetItem& item);
    void entryChanged(QTreeWidgetItem* item);
    void endRename();
    void showPopup(const QPoint& pos);
    void projectDirChanged();

    const TWindowBasics Basics;
    const TCalcsNeeds Needs;
    const Project::TAppConfig& Config;
    Widgets::TDialogs& Dialogs;
    TSession& Session;
    TResultsPanel& Results;
    QTreeWidget* Tree; // placed in the window's left panel, which owns it
    QMenu* Popup = nullptr;
    QFileSystemWatcher* Watcher;
    QTimer* Refresh; // a burst of directory changes refills the list once
    QTimer* RunPoll; // refills the list while a calculation in it runs

    TCalcRename Rename;
    QPersistentModelIndex RenameIndex; // the edited entry, while Editing
    unsigned RenameSerial = 0;         // of the last rename begun
    // The list's own changes under way: its selection, its entries' texts, boxes and flags.
    bool OwnSelection = false;
    bool OwnEntries = false;
    bool ModelAsked = false; // a command's selection, after its own question
};

} // namespace Main
