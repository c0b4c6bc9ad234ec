// The calculations list's rules without a window: the rename's states, what a change of an
// entry means in each, what the list holds after a rename came back, which entry becomes current
// after a delete.
#include "main/core/CalcsRules.h"
#include "main/core/Session.h"
#include "project/AppConfig.h"

#include <gtest/gtest.h>

using namespace Main;
using Project::TDeleteResult;
using Project::TRenameOutcome;
using Project::TRenameResult;

TEST(CalcRename, OneEditorAtATimeAndNeverOnTheRunningCalculation) {
    TCalcRename rename;
    EXPECT_FALSE(rename.begin("run1", "run1")); // its directory is the engine's output
    EXPECT_EQ(rename.state(), TRenameState::Idle);
    EXPECT_FALSE(rename.end()); // nothing to tidy up

    EXPECT_TRUE(rename.begin("B", "run1")); // another calculation may be renamed meanwhile
    EXPECT_EQ(rename.state(), TRenameState::Editing);
    EXPECT_EQ(rename.oldName(), "B");
    EXPECT_FALSE(rename.begin("C", ""));
    EXPECT_EQ(rename.oldName(), "B");

    EXPECT_TRUE(rename.end());
    EXPECT_FALSE(rename.editing());
    EXPECT_FALSE(rename.end()); // the editor's close after a commit finds nothing to do
    EXPECT_TRUE(rename.begin("C", ""));
}

TEST(CalcRename, WhatAChangeOfAnEntryMeans) {
    const struct {
        const char* What;
        bool Editing;
        TEntry Entry;
        TEntryChange Expected;
    } rows[] = {
        // Idle: the boxes follow the current calculation "B", whatever was clicked.
        {"box of another ticked", false, {"A", Qt::Checked, false}, TEntryChange::RestoreBox},
        {"current's box cleared", false, {"B", Qt::Unchecked, false}, TEntryChange::RestoreBox},
        {"boxes as they should be", false, {"B", Qt::Checked, false}, TEntryChange::Ignore},
        {"a new text while idle", false, {"B2", Qt::Unchecked, true}, TEntryChange::Ignore},
        // Editing "B": the boxes wait; only a new text of the edited entry is a rename.
        {"edited entry, new text", true, {"B2", Qt::Unchecked, true}, TEntryChange::Commit},
        {"edited entry, same text", true, {"B", Qt::Unchecked, true}, TEntryChange::Ignore},
        {"edited entry's box", true, {"B", Qt::Checked, true}, TEntryChange::Ignore},
        {"another entry's box", true, {"A", Qt::Checked, false}, TEntryChange::Ignore},
        {"another entry's text", true, {"A2", Qt::Unchecked, false}, TEntryChange::Ignore},
    };
    for (const auto& r : rows) {
        TCalcRename rename;
        if (r.Editing) {
            ASSERT_TRUE(rename.begin("B", ""));
        }
        EXPECT_EQ(rename.entryChanged(r.Entry, "B"), r.Expected) << r.What;
    }
}

TEST(CalcRename, TheListAfterTheDiskAnswered) {
    TRenameOutcome renamed;
    renamed.Result = TRenameResult::Renamed;
    renamed.NewResDir = "/p/B2/dat-files";
    TRenameOutcome taken;
    taken.Result = TRenameResult::NameExists;

    // The current calculation follows its directory's new name, as the list hands the effect
    // to the session.
    Project::TAppConfig config;
    const auto currentAfter = [&](const TRenameEffect& e, const QString& current,
                                  const QString& oldName, const QString& newName) {
        TSession session("/program", config);
        session.makeCalcCurrent(current);
        if (e.ResDir) session.calcRenamed(oldName, newName, *e.ResDir);
        return session.currentCalc();
    };
    TRenameEffect e = RenameEffect(renamed, "B", "B2");
    EXPECT_EQ(e.EntryText, "B2");
    EXPECT_EQ(currentAfter(e, "B", "B", "B2"), "B2");
    EXPECT_EQ(e.ResDir, QString("/p/B2/dat-files"));
    // Another one stays current.
    e = RenameEffect(renamed, "B", "B2");
    EXPECT_EQ(currentAfter(e, "A", "B", "B2"), "A");
    // Refused: the entry shows the old name again, nothing else moves.
    e = RenameEffect(taken, "B", "C");
    EXPECT_EQ(e.EntryText, "B");
    EXPECT_EQ(currentAfter(e, "B", "B", "C"), "B");
    EXPECT_FALSE(e.ResDir.has_value());
}

TEST(CalcDelete, TheNextEntryOrThePreviousBecomesCurrent) {
    const struct {
        int Row, Count, Expected;
    } rows[] = {
        {0, 3, 1},
        {1, 3, 2},
        {2, 3, 1},  // the last one: the one before it
        {0, 1, -1}, // the only one: none
    };
    for (const auto& r : rows)
        EXPECT_EQ(RowAfterDelete(r.Row, r.Count), r.Expected) << r.Row << " of " << r.Count;

    for (TDeleteResult gone : {TDeleteResult::Trashed, TDeleteResult::Deleted,
                               TDeleteResult::Failed}) // what was deleted stays deleted
        EXPECT_TRUE(DeleteTookCalc(gone));
    for (TDeleteResult kept : {TDeleteResult::TrashUnavailable, TDeleteResult::Running,
                               TDeleteResult::InvalidName, TDeleteResult::Missing})
        EXPECT_FALSE(DeleteTookCalc(kept));
}
