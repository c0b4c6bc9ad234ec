// A changed model is never replaced without the unsaved-model question: every command that
// would replace it, answered Да (saved, then it goes on), Нет (it goes on) and Отмена or a
// cancelled save (everything stays, the calculation selected included). Also the "*" of a
// changed model, where its save dialog starts, the model file through a rename, and where a
// graph window's file dialogs start.
#include "MainFormFixture.h"

#include "graph/ui/GraphForm.h"
#include "main/GraphWindows.h"
#include "model/ui/CfgForm.h"
#include "project/ui/NewProjectForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

using namespace Model;
using namespace Widgets;
using namespace Main;

namespace {

// The exact prompt text, trailing newline and space included; the first test compares every
// message with the caption "Будем сохранять или нет?" against it.
const QString Question =
    "Создана новая или изменена уже существующая модель.\nСохранить изменения? \n ";

// The model dialog answered Ok with the charge voltage `kV` typed in.
void ScriptVoltage(TScriptedDialogs& d, const QString& kV) {
    // Queues one handler for the next scripted model form. It types the voltage in kilovolts and
    // presses Ok, so "30" leads to Gen.U of 30000 in the checks below. The handler returns
    // whatever result the dialog ends with.
    d.Forms.push_back([=](QDialog& dialog) {
        auto& form = static_cast<TCfgForm&>(dialog);
        form.Edit(u"EditUgen")->setText(kV);
        form.OkButton()->click();
        return dialog.result();
    });
}

// Collects the texts of column 0 for the items selected at any depth of the tree.
QStringList Selected(QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItem* item : tree->selectedItems())
        out << item->text(0);
    return out;
}

// Looks only at top-level items, so a checked child would not be counted.
QStringList Checked(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << tree->topLevelItem(i)->text(0);
    return out;
}

// A cfg file with the default model's parameters at another charge voltage.
void WriteModelAt(TMainFixture& f, const QString& path, double volts) {
    // The ASSERTs in this void helper return early on failure. If the default model can't be read,
    // no file is written and the test fails here.
    TModelParams p{};
    ASSERT_EQ(ReadCfg((f.Dir + "/Models/DefModel.cfg").toStdString(), p), 0);
    p.Gen.U = volts;
    ASSERT_TRUE(WriteCfg(path.toStdString(), p));
}

// Project Q (calculation C at 15 kV) on disk, then project P open with calculations A (the
// default model) and B (15 kV); A is current and its model was changed to 30 kV.
struct TEditedModel {
    // W is initialised from F.Open(), so F must stay declared before W. Members are built in
    // declaration order.
    TMainFixture F;
    TMainForm& W = F.Open();
    QString P, Q;

    // Builds Q first so that it already exists on disk and in the recent list. The second create
    // closes Q, which is why an Ok is queued for the close question.
    TEditedModel() {
        ScriptNewProject(F.Dialogs, W.session().projectsDir(), "Q");
        W.projectCommands().create();
        Q = QString::fromStdString(W.config().Path);
        QDir().mkpath(Q + "/C/dat-files");
        WriteModelAt(F, Q + "/C/DefModel.cfg", 15000);

        F.Dialogs.Answers.push_back(TMsgButton::Ok); // "Закрыть текущий проект: Q?"
        ScriptNewProject(F.Dialogs, W.session().projectsDir(), "P");
        W.projectCommands().create();
        P = QString::fromStdString(W.config().Path);
        for (const char* calc : {"A", "B"})
            QDir().mkpath(P + "/" + calc + "/dat-files");
        // A gets a byte copy of the default model, and B and Other.cfg get the 15 kV variant.
        // Later, leaving A is a loss only while A's model differs from its file.
        QFile::copy(F.Dir + "/Models/DefModel.cfg", P + "/A/DefModel.cfg");
        WriteModelAt(F, P + "/B/DefModel.cfg", 15000);
        WriteModelAt(F, F.Dir + "/Models/Other.cfg", 15000);
        W.calcs().fill();
        W.calcs().select("A");

        // Editing to 30 kV makes the loaded model differ from A/DefModel.cfg, which holds 20 kV.
        // This is what produces the "*" the tests start from.
        ScriptVoltage(F.Dialogs, "30");
        W.modelCommands().edit();
        // Drops what the set-up itself recorded, so each test counts only its own dialogs.
        F.Dialogs.Messages.clear();
        F.Dialogs.FileCalls.clear();
        F.Dialogs.FormTitles.clear();
    }
};

} // namespace

// Every action is run against every answer, giving 7 × 4 = 28 cases. Each case gets a fresh
// fixture so that no case sees the state left by another.
TEST(MainFormEdits, EveryCommandThatReplacesAChangedModelAsksFirst) {
    enum class TAnswer { Yes, No, Cancel, YesThenCancelledSave };
    struct TAction {
        const char* What;
        // Scripts the dialogs before the model question, and those after it when it goes on.
        std::function<void(TEditedModel&)> Before, After;
        std::function<void(TEditedModel&)> Run;
        std::function<void(TEditedModel&)> ExpectDone;
    };
    const auto none = [](TEditedModel&) {};
    // Answers the close-current-project question that comes before opening or creating another
    // project.
    const auto closeProject = [](TEditedModel& e) {
        e.F.Dialogs.Answers.push_back(TMsgButton::Ok);
    };
    // Opening Q must end on its only calculation C, with C's 15 kV model loaded.
    const auto inQ = [](TEditedModel& e) {
        EXPECT_EQ(e.W.config().ProjectName, "Q");
        EXPECT_EQ(e.W.session().currentCalc(), "C");
        EXPECT_EQ(e.W.model()->Params.Gen.U, 15000);
    };
    const TAction actions[] = {
        {"a click on another calculation", none, none,
         [](TEditedModel& e) { e.W.calcs().select("B"); },
         [](TEditedModel& e) {
             EXPECT_EQ(e.W.session().currentCalc(), "B");
             EXPECT_EQ(Selected(e.W.calcsTree()), QStringList{"B"});
             // B's cfg holds 15 kV, so switching to B loads 15000.
             EXPECT_EQ(e.W.model()->Params.Gen.U, 15000);
         }},
        {"deleting the current calculation",
         [](TEditedModel& e) { e.F.Dialogs.Answers.push_back(TMsgButton::Ok); }, none,
         [](TEditedModel& e) { e.W.calcs().deleteSelected(); },
         [](TEditedModel& e) {
             // Only the current calculation A is deleted. The session falls back to B, whose 15 kV
             // model is then loaded.
             EXPECT_FALSE(QFileInfo::exists(e.P + "/A"));
             EXPECT_EQ(e.W.session().currentCalc(), "B");
             EXPECT_EQ(e.W.model()->Params.Gen.U, 15000);
         }},
        {"loading a model",
         [](TEditedModel& e) { e.F.Dialogs.Paths.push_back(e.F.Dir + "/Models/Other.cfg"); }, none,
         [](TEditedModel& e) { e.W.modelCommands().load(); },
         [](TEditedModel& e) {
             EXPECT_EQ(e.W.session().modelFileName(), e.F.Dir + "/Models/Other.cfg");
             EXPECT_EQ(e.W.model()->Params.Gen.U, 15000);
         }},
        {"a new model", none, [](TEditedModel& e) { ScriptVoltage(e.F.Dialogs, "25"); },
         [](TEditedModel& e) { e.W.modelCommands().create(); },
         [](TEditedModel& e) {
             EXPECT_EQ(e.W.model()->Params.Gen.U, 25000);
             // The new model has never been written to a file, so the status bar shows no file
             // name.
             EXPECT_EQ(e.W.statusText(1), " Модель:  не сохранена");
         }},
        {"opening a project",
         [&](TEditedModel& e) {
             e.F.Dialogs.Paths.push_back(e.Q + "/Q.kvpr");
             closeProject(e);
         },
         none, [](TEditedModel& e) { e.W.projectCommands().load(); }, inQ},
        {"opening a recent project", closeProject, none,
         [](TEditedModel& e) {
             QMenu recent;
             e.W.projectCommands().fillRecentMenu(recent);
             for (QAction* a : recent.actions())
                 if (a->text().endsWith(e.Q + "/Q.kvpr")) a->trigger();
         },
         inQ},
        {"creating a project", closeProject,
         [](TEditedModel& e) { ScriptNewProject(e.F.Dialogs, e.W.session().projectsDir(), "R"); },
         [](TEditedModel& e) { e.W.projectCommands().create(); },
         [](TEditedModel& e) {
             EXPECT_EQ(e.W.config().ProjectName, "R");
             EXPECT_EQ(e.W.model()->Params.Gen.U, 30000); // nothing has replaced it yet
         }},
    };
    const TAnswer answers[] = {TAnswer::Yes, TAnswer::No, TAnswer::Cancel,
                               TAnswer::YesThenCancelledSave};
    for (const TAction& action : actions) {
        for (const TAnswer answer : answers) {
            // The trace prints the answer as its enum index, for example 3 for
            // YesThenCancelledSave.
            SCOPED_TRACE(std::string(action.What) + ", answer " +
                         std::to_string(static_cast<int>(answer)));
            TEditedModel e;
            TScriptedDialogs& d = e.F.Dialogs;
            // This precondition confirms that the fixture left A's model marked as changed before
            // any command runs.
            ASSERT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg*");
            // Mine.cfg is the path handed to the save dialog. It exists afterwards only when the
            // answer is Yes.
            const QString saved = e.P + "/Mine.cfg";
            action.Before(e);
            // Yes queues the answer and a path for the save dialog. YesThenCancelledSave queues a
            // nullopt path, so the save dialog is cancelled and the command must stop.
            switch (answer) {
            case TAnswer::Yes:
                d.Answers.push_back(TMsgButton::Yes);
                d.Paths.push_back(saved);
                break;
            case TAnswer::No:
                d.Answers.push_back(TMsgButton::No);
                break;
            case TAnswer::Cancel:
                d.Answers.push_back(TMsgButton::Cancel);
                break;
            case TAnswer::YesThenCancelledSave:
                d.Answers.push_back(TMsgButton::Yes);
                d.Paths.push_back(std::nullopt);
                break;
            }
            const bool goesOn = answer == TAnswer::Yes || answer == TAnswer::No;
            // The dialogs that follow the question are queued only when the command goes on.
            // Otherwise they would be left unused and fail the emptiness check below.
            if (goesOn) action.After(e);
            action.Run(e);

            // Exactly one model question is allowed per command, and its default button must be
            // Cancel.
            int asked = 0;
            for (const TMessageRequest& m : d.Messages) {
                if (m.Caption != "Будем сохранять или нет?") continue;
                ++asked;
                EXPECT_EQ(m.Text, Question);
                EXPECT_EQ(m.Default, TMsgButton::Cancel);
            }
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(d.Unexpected.isEmpty()) << d.Unexpected.join("; ").toStdString();
            // Every queued answer, path and form must have been consumed. None may be left over,
            // and none may have been missing.
            EXPECT_TRUE(d.Answers.empty() && d.Paths.empty() && d.Forms.empty());
            // The save dialog appears for both Yes answers. It must start in the project directory
            // with the current model file's name.
            const bool saveShown =
                answer == TAnswer::Yes || answer == TAnswer::YesThenCancelledSave;
            if (saveShown) {
                // The save dialog opens in the project with the model's own name.
                const auto& save = d.FileCalls.back();
                EXPECT_EQ(save.Kind, TScriptedDialogs::TFileCall::TKind::Save);
                EXPECT_EQ(save.Request.InitialDir, e.P);
                EXPECT_EQ(save.Request.FileName, "DefModel.cfg");
            }
            TModelParams written{};
            // ReadCfg succeeds only when Yes actually wrote Mine.cfg. In that case the file must
            // hold the edited 30 kV.
            EXPECT_EQ(ReadCfg(saved.toStdString(), written) == CfgReadOk, answer == TAnswer::Yes);
            if (answer == TAnswer::Yes) {
                EXPECT_EQ(written.Gen.U, 30000);
            }

            // When the command went on, only its own result is checked. The unchanged-state checks
            // below apply to Cancel and to the cancelled save.
            if (goesOn) {
                action.ExpectDone(e);
                continue;
            }
            // Everything as it was, the selection included.
            EXPECT_EQ(e.W.config().ProjectName, "P");
            EXPECT_EQ(e.W.session().currentCalc(), "A");
            EXPECT_EQ(Selected(e.W.calcsTree()), QStringList{"A"});
            EXPECT_EQ(Checked(e.W.calcsTree()), QStringList{"A"});
            EXPECT_TRUE(QFileInfo(e.P + "/A").isDir());
            EXPECT_EQ(e.W.model()->Params.Gen.U, 30000);
            EXPECT_EQ(e.W.session().modelFileName(), e.P + "/A/DefModel.cfg");
            EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg*");
        }
    }
}

// The byte rule in the window: an edit that changes nothing, or one undone, asks nothing; the
// "*" comes and goes with the bytes; a new calculation started from the changed model is its
// copy and replaces nothing.
TEST(MainFormEdits, OnlyAModelWhoseBytesChangedIsAskedAboutAndMarked) {
    TEditedModel e;
    TScriptedDialogs& d = e.F.Dialogs;
    ScriptVoltage(d, "20"); // back to the file's 20 kV
    e.W.modelCommands().edit();
    // Typing 20 kV brings the model's bytes back to A's file, so it no longer counts as changed.
    // Switching to B and back then asks nothing.
    EXPECT_FALSE(e.W.modelCommands().changed());
    EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg");
    e.W.calcs().select("B");
    e.W.calcs().select("A");
    EXPECT_EQ(e.W.session().currentCalc(), "A");
    EXPECT_TRUE(d.Messages.empty());

    // A calculation whose cfg copy holds the same bytes loses nothing.
    ScriptVoltage(d, "15");
    e.W.modelCommands().edit();
    EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg*");
    // Since B's cfg holds the same bytes as the changed model, the switch loses nothing. No
    // question is asked, and the "*" clears.
    e.W.calcs().select("B");
    EXPECT_EQ(e.W.session().currentCalc(), "B");
    EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg");
    EXPECT_TRUE(d.Messages.empty());
    EXPECT_TRUE(d.Unexpected.isEmpty()) << d.Unexpected.join("; ").toStdString();
}

TEST(MainFormEdits, SavingOverAnExistingModelFileAsksFirst) {
    TEditedModel e;
    TScriptedDialogs& d = e.F.Dialogs;
    const QString other = e.F.Dir + "/Models/Other.cfg";
    // Each save call consumes one path and one overwrite answer. The first save is refused with
    // No, and the second is allowed with Yes.
    d.Paths = {other, other};
    d.Answers = {TMsgButton::No, TMsgButton::Yes};
    // A refused overwrite makes the save fail. Other.cfg keeps its 15 kV, and the model stays
    // marked as changed.
    EXPECT_FALSE(e.W.modelCommands().save());
    ASSERT_EQ(d.Messages.size(), 1u);
    EXPECT_EQ(d.Messages[0].Text, "Файл " + other + " уже существует! Перезаписать?");
    EXPECT_EQ(d.Messages[0].Default, TMsgButton::No);
    TModelParams p{};
    ASSERT_EQ(ReadCfg(other.toStdString(), p), CfgReadOk);
    EXPECT_EQ(p.Gen.U, 15000);
    EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg*");

    // This save overwrites Other.cfg with 30 kV. The model then belongs to that file, so the
    // status shows Other.cfg without "*".
    EXPECT_TRUE(e.W.modelCommands().save());
    ASSERT_EQ(ReadCfg(other.toStdString(), p), CfgReadOk);
    EXPECT_EQ(p.Gen.U, 30000);
    EXPECT_EQ(e.W.statusText(1), " Модель:  Other.cfg");
    EXPECT_TRUE(d.Unexpected.isEmpty()) << d.Unexpected.join("; ").toStdString();
}

TEST(MainFormEdits, TheModelFileFollowsARenameOfItsCalculation) {
    TEditedModel e;
    // Renaming the current calculation moves the session's model file into the renamed directory.
    // The model stays marked as changed.
    e.W.calcs().commitRename("A", "A2");
    EXPECT_EQ(e.W.session().modelFileName(), e.P + "/A2/DefModel.cfg");
    EXPECT_EQ(e.W.statusText(1), " Модель:  DefModel.cfg*");
    // Saved where it now is, and read back from there.
    e.F.Dialogs.Paths.push_back(e.W.session().modelFileName());
    e.F.Dialogs.Answers.push_back(TMsgButton::Yes); // over the cfg copy
    EXPECT_TRUE(e.W.modelCommands().save());
    TModelParams p{};
    ASSERT_EQ(ReadCfg((e.P + "/A2/DefModel.cfg").toStdString(), p), CfgReadOk);
    EXPECT_EQ(p.Gen.U, 30000);
    EXPECT_TRUE(e.F.Dialogs.Unexpected.isEmpty())
        << e.F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST(MainFormEdits, AGraphWindowsFileDialogsStartInTheProject) {
    TEditedModel e;
    // A bare graph window with id 0 is enough here, because only the file dialogs' start directory
    // is checked.
    Graph::TGraphForm* g = e.W.graphs().newGraphWindow(0, "g");
    ASSERT_NE(g, nullptr);
    const std::function<void()> commands[] = {
        [g] { g->SaveDataFile(); },
        [g] { g->LoadDataFile(); },
        [g] { g->ExportDatFile(); },
        [g] { g->SaveAsImage(); },
        [&e, g] {
            // The picture's size is asked first.
            e.F.Dialogs.Forms.push_back([](QDialog&) { return QDialog::Accepted; });
            g->SaveAsPng();
        },
        [g] { g->SaveAsSvg(); },
        [g] { g->ExportCsvFile(); },
    };
    // Each file dialog is cancelled with a nullopt path. The last recorded call must start in
    // project P.
    for (const auto& command : commands) {
        e.F.Dialogs.Paths.push_back(std::nullopt);
        command();
        EXPECT_EQ(e.F.Dialogs.FileCalls.back().Request.InitialDir, e.P);
    }
    // One file call per command shows that each command opened exactly one file dialog.
    // SaveAsPng's size form is not counted as a file call.
    EXPECT_EQ(e.F.Dialogs.FileCalls.size(), std::size(commands));
}
