// The calculations list's rules without widgets: the rename of an entry as a small state machine
// (when the label editor may open, what a change of an entry means meanwhile, when it is over),
// what the list holds after the directory's rename came back, and which entry becomes current
// after a delete.
//
//     TCalcRename rename;
//     if (!rename.begin(selected, runningCalc)) return;   // Idle -> Editing, then open the editor
//     switch (rename.entryChanged({text, box, isEditedEntry}, current)) {  // on itemChanged
//     case TEntryChange::Ignore: break;
//     case TEntryChange::RestoreBox: box = TickFor(text, current); break;
//     case TEntryChange::Commit:                   // rename rename.oldName() -> text on disk,
//         effect = RenameEffect(outcome, old, text, current);   // show effect.EntryText ...
//     }
//     if (rename.end()) ...the entries are no longer editable...   // Editing -> Idle
#pragma once

#include "project/CalcOps.h"

#include <QString>

#include <optional>

namespace Main {

// Where the rename of a calculation stands.
enum class TRenameState {
    Idle,    // no label editor is open: the boxes follow the current calculation
    Editing, // the label editor was opened on one entry; a new text of it is a rename
};

// What a change of an entry (its text, its box or its flags) means to the list.
enum class TEntryChange {
    Ignore,     // nothing to do
    RestoreBox, // a click on a box: it goes back, only the selection makes a calculation current
    Commit,     // the edited entry got a new text: its directory is renamed
};

// One entry of the list as the tree reports its change.
struct TEntry {
    QString Text;
    Qt::CheckState Box = Qt::Unchecked;
    bool Edited = false; // the entry the label editor was opened on
};

class TCalcRename {
public:
    TRenameState state() const { return State; }
    bool editing() const { return State == TRenameState::Editing; }
    // The entry's name when the editor opened on it.
    const QString& oldName() const { return OldName; }

    // Idle -> Editing on the entry `name`. Refused (false) while another rename is open, and
    // for the running calculation (`runningCalc`, empty when nothing runs): its directory is
    // the engine's output and keeps its name.
    bool begin(const QString& name, const QString& runningCalc);
    // Editing -> Idle: the editor closed or the rename is done. False when nothing was being
    // renamed (then the list has nothing to tidy up).
    bool end();

    // What a change of `entry` means while `current` is the current calculation.
    TEntryChange entryChanged(const TEntry& entry, const QString& current) const;

private:
    TRenameState State = TRenameState::Idle;
    QString OldName;
};

// The box of the entry `name`: ticked for the current calculation only.
Qt::CheckState TickFor(const QString& name, const QString& current);

// What the list holds after the directory of `oldName` was, or was not, renamed to `newName`.
// Which calculation is current afterwards is the session's to say (TSession::calcRenamed).
struct TRenameEffect {
    QString EntryText;             // the edited entry's text: the new name, or the old one back
    std::optional<QString> ResDir; // after a rename: the result directory under the new name
};
TRenameEffect RenameEffect(const Project::TRenameOutcome& outcome, const QString& oldName,
                           const QString& newName);

// Whether a delete took the calculation off the list: a delete that stopped part way did too
// (what was deleted stays deleted).
bool DeleteTookCalc(Project::TDeleteResult result);

// The row that becomes current after the entry at `row` of `count` entries was deleted: the
// next one, or the previous one when it was the last; -1 when it was the only one.
int RowAfterDelete(int row, int count);

} // namespace Main
