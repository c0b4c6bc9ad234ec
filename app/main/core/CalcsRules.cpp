/*
 * The calculation list's rename is a two-state machine: begin must succeed before entryChanged can
 * return Commit, and end returns it to Idle. Free functions answer the rest: which box is ticked,
 * what the entry shows after a rename, whether a delete removed the entry, and which row follows.
 */
#include "main/core/CalcsRules.h"

namespace Main {

bool TCalcRename::begin(const QString& name, const QString& runningCalc) {
    if (State != TRenameState::Idle) return false;
    // The emptiness check means no name is refused when nothing runs.
    if (!runningCalc.isEmpty() && name == runningCalc) return false;
    State = TRenameState::Editing;
    OldName = name;
    return true;
}

bool TCalcRename::end() {
    if (State != TRenameState::Editing) return false;
    State = TRenameState::Idle;
    return true;
}

TEntryChange TCalcRename::entryChanged(const TEntry& entry, const QString& current) const {
    switch (State) {
    case TRenameState::Idle:
        // While idle, any box that disagrees with the current calculation is put back: ticking "b"
        // while "a" is current gives RestoreBox.
        return entry.Box != TickFor(entry.Text, current) ? TEntryChange::RestoreBox
                                                         : TEntryChange::Ignore;
    case TRenameState::Editing:
        // The boxes wait; only a new text of the edited entry counts.
        return entry.Edited && entry.Text != OldName ? TEntryChange::Commit : TEntryChange::Ignore;
    }
    return TEntryChange::Ignore;
}

Qt::CheckState TickFor(const QString& name, const QString& current) {
    return name == current ? Qt::Checked : Qt::Unchecked;
}

TRenameEffect RenameEffect(const Project::TRenameOutcome& outcome, const QString& oldName,
                           const QString& newName) {
    // Any result other than Renamed shows oldName again and carries no result directory.
    if (outcome.Result != Project::TRenameResult::Renamed) return {oldName, {}};
    return {newName, QString::fromStdString(outcome.NewResDir)};
}

bool DeleteTookCalc(Project::TDeleteResult result) {
    using Project::TDeleteResult;
    return result == TDeleteResult::Trashed || result == TDeleteResult::Deleted ||
           result == TDeleteResult::Failed;
}

int RowAfterDelete(int row, int count) {
    // With count 3, row 1 gives 2 and row 2 gives 1; row 0 of count 1 gives -1.
    if (row + 1 < count) return row + 1;
    return row > 0 ? row - 1 : -1;
}

} // namespace Main
