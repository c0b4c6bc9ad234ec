// The main window as a user drives it: start-up and its settings file, projects, the two trees,
// the model commands, calculations from start to stop, and closing. Every question the window
// asks is answered by the scripted dialogs and checked word for word.
#include "MainFormFixture.h"

#include "base/DecimalMark.h"
#include "model/calc/BurstModel.h"
#include "model/ui/CfgForm.h"
#include "model/ui/CountParamsForm.h"
#include "model/ui/ProgressForm.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "project/ui/NewProjectForm.h"
#include "project/ui/Trees.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace Model;
using namespace Widgets;
using namespace Base;
using namespace Project;
using namespace Main;

namespace {

// How the run of calculation `name` of project P ended, as its directory records it.
TRunStateRecord RecordOf(const TMainFixture& f, const QString& name) {
    // The record lives in calculation `name`'s own directory under the fixture's project P.
    // ReadRunState takes a std::string path, so the QString path is converted before the call.
    const auto record = ReadRunState((f.Dir + "/Projects/P/" + name).toStdString());
    // When ReadRunState returns no record, a default-constructed TRunStateRecord comes back
    // instead, so callers can compare its State and ModelTimeUs without checking the optional
    // first.
    return record.value_or(TRunStateRecord{});
}

// A model time as the progress window and the log show it: one decimal, the locale's point.
QString Us1(double us) {
    // Texts for people take the user's decimal mark, as the progress window and the log do.
    return QString::number(us, 'f', 1).replace('.', Base::DecimalChar(Base::SystemDecimalMark()));
}

// Builds the end-time text with the same MakeProgressSetup call the progress window uses. The
// checks below then compare against the program's own formatting of the grid and time parameters
// instead of a number written into the check.
QString EndTimeText(const TMainForm& w) {
    // Takes the same system decimal mark as Us1, so both halves of a line such as "Время … из …
    // мкс" use one mark.
    const char sep = Base::DecimalChar(Base::SystemDecimalMark());
    // Only the EndTimeText field of the setup is used; the rest of the setup is built and thrown
    // away.
    return QString::fromStdString(
        MakeProgressSetup(w.model()->Params.Grid, w.model()->Params.Time, sep).EndTimeText);
}

} // namespace

namespace {

// Compares all five fields of one recorded message request. Each field has its own EXPECT, so a
// wrong caption is still reported when the text already differs.
void ExpectMessage(const TMessageRequest& m, const QString& text, const QString& caption,
                   std::vector<TMsgButton> buttons, TMsgIcon icon, TMsgButton def) {
    EXPECT_EQ(m.Text, text);
    EXPECT_EQ(m.Caption, caption);
    // The buttons are compared as an ordered vector: {Ok, Cancel} and {Cancel, Ok} are different
    // questions here.
    EXPECT_EQ(m.Buttons, buttons);
    EXPECT_EQ(m.Icon, icon);
    // The default button is checked apart from the button list. The project save question, for
    // example, offers Yes, No and Cancel but defaults to Cancel.
    EXPECT_EQ(m.Default, def);
}

// Collects the column-0 texts of the top-level items in tree order; child items are not visited.
// An empty tree gives an empty list.
QStringList TopTexts(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Keeps only the items whose state is exactly Qt::Checked, so partially checked items are left
// out. Since the box follows the selection, the checks below expect at most one name here.
QStringList CheckedTexts(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << tree->topLevelItem(i)->text(0);
    return out;
}

// A project "P" in the fixture's Projects directory, open in the window.
void OpenNewProject(TMainFixture& f, TMainForm& w, const QString& name = "P") {
    // Queues the new-project dialog's answers in f.Dialogs, with the session's projects directory
    // as the location, so the create() call below finds them when the dialog is shown.
    ScriptNewProject(f.Dialogs, w.session().projectsDir(), name);
    // Runs the new-project command, which takes up the scripted dialog queued just above.
    w.projectCommands().create();
    // A project that did not open would make every later step of the caller meaningless, so this
    // is a fatal assertion.
    ASSERT_TRUE(w.config().Opened);
}

} // namespace

// With no Main.ini the window starts from built-in values. The settings file appears only once
// close() succeeds, and then with every key listed below.
TEST(MainFormStart, FirstStartWithoutSettingsFileThenEverySettingWritten) {
    TMainFixture f;
    {
        // The fixture owns the window; the reference stays valid until the fixture goes out of
        // scope, after the inner block.
        TMainForm& w = f.Open();
        // The built-in geometry applies because no settings file exists yet.
        EXPECT_EQ(w.size(), QSize(800, 600));
        EXPECT_EQ(w.pos(), QPoint(100, 100));
        EXPECT_EQ(w.windowTitle(), "Default Caption");
        // Start-up creates the Projects directory beside the program when it is missing.
        EXPECT_TRUE(QFileInfo(f.Dir + "/Projects").isDir());
        EXPECT_FALSE(w.config().Opened);
        // Asserted before [0] and [1] are read, so a short log stops the check instead of indexing
        // past the end.
        ASSERT_GE(w.logLines().size(), 2);
        EXPECT_EQ(w.logLines()[0], "Путь к проектам: " + f.Dir + "/Projects");
        // No project is open, so the project path line ends with its two blanks and nothing after
        // them.
        EXPECT_EQ(w.logLines()[1], "Путь к проекту:  ");
        // Status panel 1 holds the model's file name after a leading blank; panel 2 holds the
        // project state.
        EXPECT_EQ(w.statusText(1), " Модель:  DefModel.cfg");
        EXPECT_EQ(w.statusText(2), "Нет активных проектов");
        EXPECT_FALSE(w.modelCommands().changed());
        EXPECT_TRUE(w.session().modelLoaded());
        // Commands that need an open project or child windows start disabled. The action name is
        // streamed so a failure says which command it was.
        for (const char* name : {"SaveProjectAction", "CloseProjectAction", "CountAction",
                                 "WindowCascade", "ChildrenClose"})
            EXPECT_FALSE(w.action(name)->isEnabled()) << name;
        // Nothing has been written yet: the settings file is made by the close, not by the start.
        EXPECT_FALSE(QFile::exists(f.Dir + "/Main.ini"));
        // close() returns true because nothing unsaved is pending, so no question is asked.
        EXPECT_TRUE(w.close());
    }
    // No message was shown during the whole start and close, so Dialogs.Messages is still empty.
    EXPECT_TRUE(f.Dialogs.Messages.empty());
    // Main.ini is read only after the inner block has ended and the window's close has written it.
    QSettings ini(f.Dir + "/Main.ini", QSettings::IniFormat);
    // Each key is checked with contains() only, so extra keys in the file would still pass; the
    // order of the list plays no part.
    const QStringList expected{"Form/Top",
                               "Form/Left",
                               "Form/Height",
                               "Form/Width",
                               "Form/InitMax",
                               "Panel/Width",
                               "CalcsTreeView/Height",
                               "BottomMemo/Height",
                               "Models/LastModel",
                               "ResDir/Path",
                               "ProjectsDir/Path",
                               "ProjectsDir/LastProject",
                               "CfgForm/TabIndex",
                               "CountParams/CountFuncNum",
                               "CountParams/CountFuncPriority"};
    for (const QString& key : expected)
        EXPECT_TRUE(ini.contains(key)) << key.toStdString();
    // The title is shown in the window, yet it is not among the settings the close writes.
    EXPECT_FALSE(ini.contains("Form/Caption"));
    EXPECT_EQ(ini.value("ProjectsDir/Path").toString(), f.Dir + "/Projects");
    // LastModel keeps the absolute path of the default model in the fixture's Models directory.
    EXPECT_EQ(ini.value("Models/LastModel").toString(), f.Dir + "/Models/DefModel.cfg");
}

// Removing the default model before Open makes start-up warn once, and it leaves the model marked
// as changed.
TEST(MainFormStart, MissingModelWarnsAndMarksTheModelUnsaved) {
    TMainFixture f;
    QFile::remove(f.Dir + "/Models/DefModel.cfg");
    TMainForm& w = f.Open();
    // Exactly one message: the warning about the missing cfg file, and nothing else at start-up.
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    ExpectMessage(f.Dialogs.Messages[0],
                  "Параметры модели не загружены, так как \n не найден cfg-файл описания "
                  "модели. \n",
                  "Предупреждение!", {TMsgButton::Ok}, TMsgIcon::Information, TMsgButton::Ok);
    // Marked changed, so a later close would ask whether to save the model. Meanwhile
    // modelLoaded() is false.
    EXPECT_TRUE(w.modelCommands().changed());
    EXPECT_FALSE(w.session().modelLoaded());
}

// With the program directory made read-only, settings go to XDG_CONFIG_HOME and projects to
// XDG_DATA_HOME, each in the program's own subdirectory.
TEST(MainFormStart, ReadOnlyProgramDirectoryKeepsSettingsAndProjectsInTheUsersDirectories) {
    TMainFixture f;
    // A second fixture supplies only a scratch directory; its config and data subdirectories serve
    // as the user's XDG directories.
    TMainFixture home;                                       // a scratch XDG home
    // The old XDG_DATA_HOME is kept so it can be restored at the end and on the skip path.
    // XDG_CONFIG_HOME is simply unset afterwards.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME"); // the scratch trash's
    qputenv("XDG_CONFIG_HOME", (home.Dir + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.Dir + "/data").toUtf8());
    // Removes the write bit for owner, group and others. The read and execute bits stay, so
    // start-up can still read the model from the program directory.
    std::filesystem::permissions(f.Dir.toStdString(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // The permission bits do not stop root. The environment is restored before GTEST_SKIP, which
    // returns from the test at once.
    if (IsDirWritable(f.Dir)) {
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", oldDataHome);
        GTEST_SKIP() << "the program directory stays writable for this user (root)";
    }
    {
        TMainForm& w = f.Open();
        // The projects directory is expected under the data home's subdirectory for the program,
        // not under the program directory.
        const QString data = home.Dir + "/data/Kelvaro";
        EXPECT_EQ(w.session().projectsDir(), data + "/Projects");
        EXPECT_TRUE(QFileInfo(data + "/Projects").isDir());
        EXPECT_TRUE(w.session().modelLoaded());
        EXPECT_TRUE(w.close());
    }
    // The settings file went to the config home's subdirectory, and none was written beside the
    // program.
    EXPECT_TRUE(QFile::exists(home.Dir + "/config/Kelvaro/Main.ini"));
    EXPECT_FALSE(QFile::exists(f.Dir + "/Main.ini"));
    // The same restoring as on the skip path, so later tests see the environment they started
    // with.
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", oldDataHome);
}

// A file with the project extension but other contents is refused, and the window stays without a
// project.
TEST(MainFormProject, NonProjectFileIsRefusedAndNoProjectStaysOpen) {
    TMainFixture f;
    TMainForm& w = f.Open();
    const QString bad = f.Dir + "/Projects/notes.kvpr";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a project file at all");
    file.close();
    // Paths answers the open-file dialog; Answers answers the error message that follows. Both
    // queues are consumed in order.
    f.Dialogs.Paths.push_back(bad);
    f.Dialogs.Answers.push_back(TMsgButton::Ok);
    w.projectCommands().load();
    // Exactly one file dialog, opened with the project filter and starting in the Projects
    // directory.
    ASSERT_EQ(f.Dialogs.FileCalls.size(), 1u);
    EXPECT_EQ(f.Dialogs.FileCalls[0].Request.Filter, "Kelvaro project files(*.kvpr)");
    EXPECT_EQ(f.Dialogs.FileCalls[0].Request.InitialDir, f.Dir + "/Projects");
    // On failure the message lists f.Dialogs.Unexpected, the requests that found no scripted
    // answer.
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u) << f.Dialogs.Unexpected.join("; ").toStdString();
    ExpectMessage(f.Dialogs.Messages[0], "Файл проекта неверного типа!", "Ошибка!",
                  {TMsgButton::Ok}, TMsgIcon::Warning, TMsgButton::Ok);
    EXPECT_FALSE(w.config().Opened);
    EXPECT_EQ(w.statusText(2), "Нет активных проектов");
    // The log's last line is still the projects path line from start-up; the failed load added no
    // project path line.
    EXPECT_EQ(w.logLines().last(), "Путь к проектам: " + f.Dir + "/Projects");
    EXPECT_FALSE(w.action("SaveProjectAction")->isEnabled());
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// A full round trip: create a project, refuse and then accept its close, and load it again from
// its file.
TEST(MainFormProject, NewProjectThenCloseAndLoadAgain) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w, "Test");
    // The project file is Projects/<name>/<name>.kvpr; for "Test" that is Projects/Test/Test.kvpr.
    const QString file = f.Dir + "/Projects/Test/Test.kvpr";
    EXPECT_TRUE(QFile::exists(file));
    // lastProject() points at the new project's file straight after the create.
    EXPECT_EQ(w.session().lastProject(), file);
    EXPECT_EQ(w.statusText(2), " Проект : Test");
    EXPECT_TRUE(w.action("SaveProjectAction")->isEnabled());
    EXPECT_TRUE(w.action("CloseProjectAction")->isEnabled());
    EXPECT_TRUE(w.action("CountAction")->isEnabled());

    // Close: the closing question, answered Cancel, keeps it open; OK closes it.
    f.Dialogs.Answers = {TMsgButton::Cancel, TMsgButton::Ok};
    // close() returns false when the question is answered Cancel, and the project stays open.
    EXPECT_FALSE(w.projectCommands().close());
    EXPECT_TRUE(w.config().Opened);
    EXPECT_TRUE(w.projectCommands().close());
    // The same question was asked twice; only the first copy is checked in full.
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    ExpectMessage(f.Dialogs.Messages[0], "Закрыть текущий проект: Test?", "Подтверждение!",
                  {TMsgButton::Ok, TMsgButton::Cancel}, TMsgIcon::Question, TMsgButton::Ok);
    EXPECT_FALSE(w.config().Opened);
    EXPECT_EQ(w.statusText(2), "Нет активных проектов");
    // A closed project is still remembered as the last one.
    EXPECT_EQ(w.session().lastProject(), file); // a closed project opens again at the next start

    // Loading needs only the file path; this load asks no question, so no answer is queued.
    f.Dialogs.Paths.push_back(file);
    w.projectCommands().load();
    EXPECT_TRUE(w.config().Opened);
    // Loading a project from inside the projects directory leaves projectsDir() unchanged.
    EXPECT_EQ(w.session().projectsDir(), f.Dir + "/Projects");
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// A failed project save during the close shows the error and cancels the close. The project stays
// open, unsaved, and the model is kept.
TEST(MainFormProject, FailedProjectSaveIsReportedAndTheCloseIsCancelled) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w, "Gone");
    // The project directory disappears under the program: the save cannot be written.
    std::filesystem::remove_all((f.Dir + "/Projects/Gone").toStdString());
    QFile blocker(f.Dir + "/Projects/Gone");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the directory was
    blocker.close();
    // config() hands out a const reference, so a const_cast sets Saved to 0 and marks the project
    // unsaved. That makes the close ask about saving.
    const_cast<TAppConfig&>(w.config()).Saved = 0;
    // Only the save question gets a scripted answer, Yes; the error message is shown without a
    // queued answer.
    f.Dialogs.Answers = {TMsgButton::Yes};
    // close() returns false: the failed save cancels the close.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    ExpectMessage(f.Dialogs.Messages[0], "Сохранить изменения в текущем проекте?",
                  "Проект не сохранен!", {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel},
                  TMsgIcon::Question, TMsgButton::Cancel);
    // The error text is three lines: a fixed first line, the full project file path, then the
    // system's error text.
    EXPECT_EQ(f.Dialogs.Messages[1].Text, "Не удалось сохранить проект в файл\n" + f.Dir +
                                              "/Projects/Gone/Gone.kvpr\nNot a directory");
    EXPECT_EQ(f.Dialogs.Messages[1].Caption, "Ошибка!");
    EXPECT_EQ(f.Dialogs.Messages[1].Icon, TMsgIcon::Error);
    // Saved is still 0 after the failed save, so a later close would ask again.
    EXPECT_EQ(w.config().Saved, 0);
    EXPECT_TRUE(w.config().Opened);
    // The model is still there because the close did not go on; a close that succeeds releases it,
    // as the closing-while-running test shows.
    EXPECT_NE(w.model(), nullptr);
}

// The settings object keeps its old file when it cannot write; the user is told at the close,
// not only in a log line that nobody sees once the window is gone.
TEST(MainFormStart, SettingsThatCannotBeWrittenAreShownAtTheClose) {
    // The failed settings write is reported at the close, and the window still closes.
    TMainFixture f;
    TMainForm& w = f.Open();
    // A directory named Main.ini stands where the settings file has to be written, so the write
    // cannot succeed.
    ASSERT_TRUE(QDir().mkdir(f.Dir + "/Main.ini")); // in the way of the file
    // Ok answers the error message about the settings file.
    f.Dialogs.Answers = {TMsgButton::Ok};
    // close() still returns true: a settings file that cannot be written does not keep the window
    // open.
    EXPECT_TRUE(w.close());
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(f.Dialogs.Messages[0].Text,
              "Не удалось записать файл настроек: " + f.Dir + "/Main.ini");
    EXPECT_EQ(f.Dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// A changed model makes the close ask whether to save. Cancel, or Yes followed by a cancelled save
// dialog, keeps the program open.
TEST(MainFormModel, UnsavedModelQuestionAnsweredCancelKeepsTheProgramOpen) {
    TMainFixture f;
    TMainForm& w = f.Open();
    // Each entry in Forms is called with the dialog when the program shows it; the callback's
    // return value stands for the dialog's result.
    f.Dialogs.Forms.push_back([](QDialog& d) {
        // The defaults at another voltage: the default model's own values would be no change.
        static_cast<TCfgForm&>(d).Edit(u"EditUgen")->setText("30");
        static_cast<TCfgForm&>(d).OkButton()->click();
        // After the OK click the dialog's result tells create() whether the form was accepted.
        return d.result();
    });
    // The new-model command opens the model form, and the scripted callback above fills it in and
    // accepts it.
    w.modelCommands().create();
    EXPECT_TRUE(w.modelCommands().changed());
    // A new model has no file yet, so status panel 1 says it is not saved.
    EXPECT_EQ(w.statusText(1), " Модель:  не сохранена");
    EXPECT_DOUBLE_EQ(w.model()->Params.Gen.C, 3e-4);

    // Cancel answers the save-the-model question, so the close is refused.
    f.Dialogs.Answers = {TMsgButton::Cancel};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    ExpectMessage(f.Dialogs.Messages[0],
                  "Создана новая или изменена уже существующая модель.\nСохранить изменения? \n ",
                  "Будем сохранять или нет?", {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel},
                  TMsgIcon::Question, TMsgButton::Cancel);
    // A refused close keeps the model.
    EXPECT_NE(w.model(), nullptr);
    EXPECT_FALSE(QFile::exists(f.Dir + "/Main.ini")); // nothing written before the close is sure

    // Yes with a cancelled save dialog: still open.
    f.Dialogs.Answers = {TMsgButton::Yes};
    f.Dialogs.Paths.push_back(std::nullopt);
    EXPECT_FALSE(w.close());
    EXPECT_NE(w.model(), nullptr);
}

// Save replaces any extension with .cfg. It asks before overwriting a file it would make, and a
// failed write leaves the model unsaved with its old file name.
TEST(MainFormModel, SaveAppliesTheCfgRuleAndAsksBeforeOverwritingTheFileItMakes) {
    TMainFixture f;
    TMainForm& w = f.Open();
    const QString models = f.Dir + "/Models";
    // The ".txt" the user typed is replaced with ".cfg", so the file written is mine.cfg.
    f.Dialogs.Paths.push_back(models + "/mine.txt");
    EXPECT_TRUE(w.modelCommands().save());
    // The save dialog shows only cfg files and starts in the fixture's Models directory.
    EXPECT_EQ(f.Dialogs.FileCalls.back().Request.Filter, "CFG files (*.cfg)");
    EXPECT_EQ(f.Dialogs.FileCalls.back().Request.InitialDir, models);
    // Without a project: the user's models, but the default model is never offered.
    EXPECT_EQ(f.Dialogs.FileCalls.back().Request.FileName, "");
    // Only the changed name exists afterwards; the saved file becomes the session's model file and
    // its short name goes to the status bar.
    EXPECT_TRUE(QFile::exists(models + "/mine.cfg"));
    EXPECT_EQ(w.session().modelFileName(), models + "/mine.cfg");
    EXPECT_EQ(w.statusText(1), " Модель:  mine.cfg");

    // "mine.CFG" becomes "mine.cfg", which exists: asked, No keeps the file and the state.
    f.Dialogs.Paths.push_back(models + "/mine.CFG");
    // No answers the overwrite question, and save() returns false.
    f.Dialogs.Answers = {TMsgButton::No};
    EXPECT_FALSE(w.modelCommands().save());
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    // The question names the file after the extension rule: models/mine.CFG becomes
    // models/mine.cfg. No is the default button, so the safer answer is preselected.
    ExpectMessage(f.Dialogs.Messages[0],
                  "Файл " + models + "/mine.cfg уже существует! Перезаписать?", "Предупреждение!",
                  {TMsgButton::Yes, TMsgButton::No}, TMsgIcon::Question, TMsgButton::No);

    // A write that fails is reported and the model stays unsaved.
    f.Dialogs.Forms.push_back([](QDialog& d) {
        static_cast<TCfgForm&>(d).Edit(u"EditUgen")->setText("30");
        static_cast<TCfgForm&>(d).OkButton()->click();
        return d.result();
    });
    w.modelCommands().edit();
    ASSERT_TRUE(w.modelCommands().changed());
    // A path in a directory that does not exist, so the write fails.
    f.Dialogs.Paths.push_back(f.Dir + "/no/such/dir/x.cfg");
    EXPECT_FALSE(w.modelCommands().save());
    EXPECT_EQ(f.Dialogs.Messages.back().Caption, "Ошибка ввода/вывода!!!");
    EXPECT_EQ(f.Dialogs.Messages.back().Icon, TMsgIcon::Error);
    EXPECT_TRUE(w.modelCommands().changed());
    // The model's file name stays the last one saved successfully.
    EXPECT_EQ(w.session().modelFileName(), models + "/mine.cfg");
}

// A cfg file the loader refuses leaves the previous parameters, file name and status text exactly
// as they were, and the message names the file.
TEST(MainFormModel, FailedLoadKeepsThePreviousModelAndSaysWhy) {
    TMainFixture f;
    TMainForm& w = f.Open();
    // A copy of the parameters from before the load, compared byte for byte after it.
    const TModelParams before = w.model()->Params;
    QFile shortFile(f.Dir + "/Models/short.cfg");
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // 100 bytes of one repeated value: a file that the load refuses, as the message below shows.
    shortFile.write(QByteArray(100, '\x7f'));
    shortFile.close();
    f.Dialogs.Paths.push_back(f.Dir + "/Models/short.cfg");
    w.modelCommands().load();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(f.Dialogs.Messages[0].Text.startsWith(
        "Ошибка при загрузке cfg-файла. \nПроверьте параметры модели"));
    // Only the start of the text and the file's short name are fixed; the rest of the message is
    // not checked.
    EXPECT_TRUE(f.Dialogs.Messages[0].Text.contains("short.cfg"));
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Предупреждение!");
    // Byte-for-byte comparison of the whole parameter struct: no field of the previous model was
    // overwritten by the failed load.
    EXPECT_EQ(std::memcmp(&before, &w.model()->Params, sizeof before), 0);
    EXPECT_EQ(w.session().modelFileName(), f.Dir + "/Models/DefModel.cfg");
    EXPECT_EQ(w.statusText(1), " Модель:  DefModel.cfg");
}

// Both grid checks fail, so both messages are shown, and the start stops before any calculation
// directory or progress window exists.
TEST(MainFormCount, GridChecksStopTheStartWithBothMessages) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    // Grid lengths are in micrometres: 600000 + 500000 = 1100000 µm, which is 1100 mm, more than
    // the 1000 mm the first message names.
    w.model()->Params.Grid.LengthTrMat = 600000;
    w.model()->Params.Grid.LengthMat = 500000;
    // The step in the material, 4e-5, is smaller than the step in the transmitting medium, 5e-5,
    // which gives the second message.
    w.model()->Params.Grid.StepTrMat = 5e-5;
    w.model()->Params.Grid.StepMat = 4e-5;
    // count() reports every failed grid check before it gives up, not only the first one.
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    ExpectMessage(f.Dialogs.Messages[0], "Общее растоянее больше 1000 мм \n", "Ошибка",
                  {TMsgButton::Ok}, TMsgIcon::Error, TMsgButton::Ok);
    ExpectMessage(f.Dialogs.Messages[1],
                  "Шаг в материале меньше чем шаг в передающей среде.\nРасчет будет не верен!",
                  "Ошибка", {TMsgButton::Ok}, TMsgIcon::Error, TMsgButton::Ok);
    // Neither a calculation directory nor a progress window was made.
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.run().progressWindow(), nullptr);
}

// Each value that cannot be physical gives its own message, named by the label and page of its
// field.
TEST(MainFormCount, ValuesWithoutPhysicalMeaningAreRefusedByTheirLabels) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    // A negative value is refused by the first check. The message shows -1e-6 as "-1" in the unit
    // it names.
    w.model()->Params.Gen.C = -1e-6;
    // Exactly 1 is refused because the check asks for a value strictly greater than 1.
    w.model()->Params.TrMat.AdiabK = 1;
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    EXPECT_EQ(f.Dialogs.Messages[0].Text.toStdString(),
              "Параметр «Ёмкоcть батареи» (страница «Генератор») = -1 мкФ недопустим: значение "
              "должно быть больше 0.");
    // Only the field's label and the end of the second message are fixed here.
    EXPECT_TRUE(f.Dialogs.Messages[1].Text.contains("«Показатель адиабаты»"));
    EXPECT_TRUE(f.Dialogs.Messages[1].Text.endsWith("больше 1."));
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Ошибка");
    EXPECT_EQ(f.Dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.run().progressWindow(), nullptr);
}

// A material length shorter than one grid cell is refused while the calculation is prepared,
// before any directory is made.
TEST(MainFormCount, AMaterialShorterThanOneCellIsRefusedBeforeTheStart) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    // 0.04 µm of material against a step of 40e-6 m, shown as 40 um: the length is much less than
    // one cell.
    w.model()->Params.Grid.LengthMat = 0.04; // micrometres: meant as mm
    w.model()->Params.Grid.StepMat = 40e-6;
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    // The message has two lines: the program's own first line, then the preparation's text naming
    // the field, its value and the cell size.
    EXPECT_EQ(f.Dialogs.Messages[0].Text.toStdString(),
              "Расчет не выполнен: модель отклонена при подготовке расчета.\n"
              "grid.LengthMat = 0.04: shorter than one cell (40 um); grid lengths are in "
              "micrometres");
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Ошибка");
    EXPECT_EQ(f.Dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.run().progressWindow(), nullptr);
}

// A run whose values stop being finite ends as interrupted: the message gives the model time, the
// percent stays below 100 and the log says why.
TEST(MainFormCount, ARunWhoseSolutionStopsBeingFiniteIsNotShownAsFinished) {
    TMainFixture f;
    // WriteFastModel gives a model whose run ends quickly.
    f.WriteFastModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.model()->Params.Gen.U = 1e30;
    // Ok answers the interruption message.
    f.Dialogs.Answers.push_back(TMsgButton::Ok);
    w.run().count();
    // lastEnd().RunNumber becomes 1 once the first run has ended. Asserted, so nothing below is
    // checked if the wait times out.
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.run().lastEnd().RunNumber == 1; }));
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(f.Dialogs.Messages[0].Text.startsWith("Расчет прерван на модельном времени "))
        << f.Dialogs.Messages[0].Text.toStdString();
    // The percent is not 100, so the interrupted run is not shown as finished.
    EXPECT_NE(w.run().progressForm()->PercentText(), "100%");
    EXPECT_TRUE(w.logLines().join("\n").contains("решение перестало быть конечным"));
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// When the engine library cannot be loaded, the start is reported before any directory is made and
// no run begins.
TEST(MainFormCount, MissingEngineIsReportedBeforeAnythingIsMade) {
    TMainFixture f;
    // Removes the library file that engine choice 0 loads, as the message below names it.
    QFile::remove(f.Dir + "/Kelvaro_alt.so");
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    // Engine choice 0 is the one whose library was just removed.
    w.model()->EngineChoice = 0;
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(f.Dialogs.Messages[0].Text.startsWith("Ошибка загрузки библиотеки: Kelvaro_alt"));
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Ошибка");
    EXPECT_EQ(f.Dialogs.Messages[0].Icon, TMsgIcon::Error);
    // No calculation entry and no running model: nothing was made before the library failed to
    // load.
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
    EXPECT_FALSE(w.model()->IsRunning());
}

// Two failing starts: a project path the engine refuses, and a project directory that takes no new
// directory. Each leaves no calculation behind.
TEST(MainFormCount, ADirectoryTheStartCannotUseIsReportedAndLeavesNoCalculation) {
    TMainFixture f;
    TMainForm& w = f.Open();
    // The engine squeezes blanks out of its directory: the new calculation directory is taken
    // away again.
    OpenNewProject(f, w, "A  B");
    // The project name contains two blanks in a row, so each calculation path under it has
    // repeated blanks.
    const QString project = f.Dir + "/Projects/A  B";
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(f.Dialogs.Messages[0].Text.startsWith(
        "Расчет не выполнен: в каталог результатов нельзя записать.\nthe engine cannot write "
        "into a directory whose path has leading or repeated blanks: '" +
        project + "/"))
        << f.Dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Ошибка");
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
    // The calculation directory made for the start was removed again, so the project directory has
    // no subdirectory.
    EXPECT_EQ(QDir(project).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
    // No current calculation name was kept from the failed start.
    EXPECT_TRUE(w.session().calcName().isEmpty());
    EXPECT_FALSE(w.model()->IsRunning());
    // The busy cursor set for a start is not left on after the failure.
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);

    // A project directory that takes no new directory.
    if (geteuid() == 0) return; // the owner's permissions do not stop root
    f.Dialogs.Messages.clear();
    // Owner read and execute only, with no write bit, so making the calculation directory fails
    // with the system's "Permission denied" text.
    std::filesystem::permissions(project.toStdString(), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    w.run().count();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    const QString text = f.Dialogs.Messages[0].Text;
    // The message gives the project path followed by the new directory's name, and ends with the
    // system's error text on its own line.
    EXPECT_TRUE(text.startsWith("Ошибка создания каталога \n" + project + "/"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nPermission denied")) << text.toStdString();
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 0);
}

// A finished run shows 100% and the end time. It is recorded as finished and listed as current; a
// second start reuses the progress window and gets a new directory.
TEST(MainFormCount, RunFinishesWithFullProgressAndASecondStartGetsItsOwnDirectory) {
    TMainFixture f;
    f.WriteFastModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    // The progress form exists straight after count(), while the run is still going.
    ASSERT_NE(w.run().progressForm(), nullptr);
    // The progress title names the engine in brackets after a fixed start.
    EXPECT_TRUE(w.run().progressWindow()->windowTitle().startsWith("Прогресс... [Kelvaro_eng]"));
    // Log lines are compared exactly as the program writes them.
    EXPECT_EQ(w.logLines().last(), "Start caculations...");
    // The busy cursor is on while the run is going.
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.run().lastEnd().RunNumber == 1; }));
    EXPECT_EQ(w.logLines().last(), "Stop caculations.");
    EXPECT_EQ(w.run().progressForm()->PercentText(), "100%");
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
    // calcName() is the new calculation's directory name under the project.
    const QString first = w.session().calcName();
    // The end time reached beside the 100 % (not the last whole microsecond); the record says
    // finished, and the list shows the calculation as any other.
    const TRunStateRecord record = RecordOf(f, first);
    EXPECT_EQ(record.State, TRunStateKind::Finished);
    // ModelTimeUs is a count of microseconds, so a finished run has a value above 0.
    EXPECT_GT(record.ModelTimeUs, 0);
    // EndTime is in seconds and multiplied by 1e6 for microseconds; 1.5e-6 s gives 1.5, shown by
    // Us1 as "1,5" where the system's mark is a comma.
    EXPECT_EQ(w.run().progressForm()->TimeLine(), "Время " +
                                                      Us1(w.model()->Params.Time.EndTime * 1e6) +
                                                      " из " + EndTimeText(w) + " мкс");
    // The Stop button is disabled once the run has finished.
    EXPECT_FALSE(w.run().progressForm()->StopButton()->isEnabled());
    // A finished calculation gets the plain calculation icon, not the incomplete one.
    EXPECT_EQ(ResultNodeIcon(*w.calcsTree()->topLevelItem(0)), TResultIcon::Calc);
    EXPECT_EQ(TopTexts(w.calcsTree()), QStringList{first});
    // The new calculation is the only entry and the one checked, which is the current one.
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{first});
    // The results directory follows the new calculation's dat-files directory.
    EXPECT_EQ(w.session().resDir(), f.Dir + "/Projects/P/" + first + "/dat-files");
    EXPECT_GT(w.resultsTree()->topLevelItemCount(), 0);
    // The calculation directory gets a readme and a copy of the loaded model file under its own
    // name.
    EXPECT_TRUE(QFile::exists(f.Dir + "/Projects/P/" + first + "/ReadmeModel.txt"));
    EXPECT_TRUE(QFile::exists(f.Dir + "/Projects/P/" + first + "/Fast.cfg"));

    // The progress window is reused for the next start.
    QMdiSubWindow* sub = w.run().progressWindow();
    w.run().count();
    // The second start reuses the same progress subwindow instead of opening another one.
    EXPECT_EQ(w.run().progressWindow(), sub);
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] { return !w.model()->IsRunning() && w.logLines().count("Stop caculations.") == 2; }));
    const QString second = w.session().calcName();
    // Each start gets its own directory, so the second name differs from the first.
    EXPECT_NE(second, first);
    EXPECT_EQ(w.calcsTree()->topLevelItemCount(), 2);
    // Only the newest calculation is checked; the first one loses its mark.
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{second});
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// Stopped from the progress window, a run records how far it got. The percent, time line, log and
// list icon show that share, and a second Stop does nothing more.
TEST(MainFormCount, StoppedFromTheProgressWindowWhileTheTreeFills) {
    TMainFixture f;
    // WriteLongModel gives a run long enough to act on while it is still going.
    f.WriteLongModel(); // long enough to watch
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    // Waits until the run has really begun before any check that needs it running.
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    // The results tree shows the running calculation's files as they appear.
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] { return w.resultsTree()->topLevelItemCount() > 0 || !w.model()->IsRunning(); }));
    EXPECT_GT(w.resultsTree()->topLevelItemCount(), 0);
    // Rename and delete are refused for the running calculation.
    if (w.model()->IsRunning()) {
        EXPECT_FALSE(w.action("RenameCalcAction")->isEnabled());
        EXPECT_FALSE(w.action("DelCalcAction")->isEnabled());
    }
    // While it runs the count command aborts it, and its record names this process.
    EXPECT_EQ(w.findChild<QAction*>("CountAction")->toolTip(), "Прервать расчет");
    const QString name = w.session().calcName();
    EXPECT_EQ(RecordOf(f, name).State, TRunStateKind::Running);
    // The record names this test's own process id, because the engine runs inside this process.
    EXPECT_EQ(RecordOf(f, name).Pid, getpid());
    TProgressForm& form = *w.run().progressForm();
    // The click is the user's Stop; the wait below lasts until the run's end is handled.
    form.StopButton()->click();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.run().lastEnd().RunNumber == 1; }));
    EXPECT_FALSE(w.model()->IsRunning());
    EXPECT_TRUE(w.run().lastEnd().Stopped);
    EXPECT_EQ(w.run().lastEnd().InitResult, 1);

    // The real share of the model time, never 100 %: the time of the last row written.
    const TRunStateRecord record = RecordOf(f, name);
    ASSERT_EQ(record.State, TRunStateKind::Stopped);
    const double endUs = w.model()->Params.Time.EndTime * 1e6;
    ASSERT_LT(record.ModelTimeUs, endUs);
    // The cast truncates: 3.79 µs of 10 µs gives 37.9, shown as "Остановлен: 37%".
    const int percent = static_cast<int>(record.ModelTimeUs / endUs * 100);
    EXPECT_EQ(form.PercentText(), QStringLiteral("Остановлен: %1%").arg(percent));
    // The time line gives the last row's model time out of the end time, with the stopped suffix.
    EXPECT_EQ(form.TimeLine(), "Время " + Us1(record.ModelTimeUs) + " из " + EndTimeText(w) +
                                   " мкс (расчет остановлен)");
    const QStringList log = w.logLines();
    ASSERT_GE(log.size(), 2);
    // The stop line is second to last, followed by one summary line with the stop time and the end
    // time.
    EXPECT_EQ(log[log.size() - 2], "Stop caculations.");
    EXPECT_EQ(log.last(), "Расчет остановлен на " + Us1(record.ModelTimeUs) + " мкс из " +
                              EndTimeText(w) + " мкс.");
    // Стоп is done with: no second stop line.
    EXPECT_FALSE(form.StopButton()->isEnabled());
    // A second click on the disabled button adds nothing: the log equals the copy taken before it.
    form.StopButton()->click();
    EXPECT_EQ(w.logLines(), log);
    // After the stop the tooltip goes back from the abort text.
    EXPECT_NE(w.findChild<QAction*>("CountAction")->toolTip(), "Прервать расчет");
    // No remaining-time line is left for a stopped run.
    EXPECT_TRUE(form.RemainingLine().isEmpty());

    // The list marks the calculation that did not finish, and says why.
    const QTreeWidgetItem* item = w.calcsTree()->topLevelItem(0);
    // The stopped calculation gets the incomplete icon, and its tooltip gives the model time it
    // stopped at.
    EXPECT_EQ(ResultNodeIcon(*item), TResultIcon::IncompleteCalc);
    EXPECT_EQ(item->toolTip(0), "Расчет остановлен на " + Us1(record.ModelTimeUs) + " мкс.");
}

// count() during a run aborts it at once. The model's checks are not run first, so no message is
// shown.
TEST(MainFormCount, CountWhileRunningAbortsFirst) {
    TMainFixture f;
    f.WriteLongModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    // A model made invalid meanwhile does not keep the abort from coming first.
    w.model()->Params.Grid.StepTrMat = 1;
    w.run().count();
    EXPECT_TRUE(f.Dialogs.Messages.empty());
    // The abort line is logged at once; the stop line follows when the run has really ended.
    EXPECT_EQ(w.logLines().last(), "Abort caculations.");
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.logLines().contains("Stop caculations."); }));
}

// Closing the window during a run stops the run, writes the settings, releases the model and
// records the run as stopped.
TEST(MainFormCount, ClosingWhileACalculationRunsStopsItAndEndsCleanly) {
    TMainFixture f;
    f.WriteLongModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    const QString name = w.session().calcName();
    // The close goes through with no scripted answer.
    EXPECT_TRUE(w.close());
    // A successful close releases the model, so model() returns null.
    EXPECT_EQ(w.model(), nullptr);
    EXPECT_TRUE(QFile::exists(f.Dir + "/Main.ini"));
    // The run stopped by the close is recorded as stopped, not left running.
    EXPECT_EQ(RecordOf(f, name).State, TRunStateKind::Stopped);
    // Posted messages of the finished run reach a window without a model; the closed progress
    // window is deleted meanwhile.
    TMainFixture::WaitFor([] { return false; }, 300);
    // The progress window was deleted once it closed, and the run does not hold a pointer to it.
    EXPECT_EQ(w.run().progressWindow(), nullptr);
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// Rename refuses bad characters, a name already used, and hidden or blank names. Deleting the last
// entry moves its directory to the trash and makes the entry before it current.
TEST(MainFormTrees, RenameRefusalsAndSuccessThenDelete) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    const QString project = f.Dir + "/Projects/P";
    // Each calculation is a directory with a dat-files subdirectory inside the project directory.
    for (const char* name : {"A", "B", "C"})
        QDir().mkpath(project + "/" + name + "/dat-files");
    // fill() rebuilds the list from the project directory's subdirectories.
    w.calcs().fill();
    ASSERT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B", "C"}));
    w.calcs().select("B");
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"B"});
    // Selecting a calculation points the results directory at its dat-files.
    EXPECT_EQ(w.session().resDir(), project + "/B/dat-files");

    // A click on a box does not tick it: the box follows the selection.
    w.calcsTree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"B"});

    // One Ok for each of the next two refusals.
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Ok};
    // A slash is among the refused characters listed in the message, so the rename does not
    // happen.
    w.calcs().commitRename("B", "B/x");
    ExpectMessage(f.Dialogs.Messages.back(), "Недопустимые символы: ~!@/#$%^&*=|`",
                  "Предупреждение!", {TMsgButton::Ok}, TMsgIcon::Information, TMsgButton::Ok);
    w.calcs().commitRename("B", "C");
    ExpectMessage(f.Dialogs.Messages.back(), "Совпадение имен!", "Предупреждение!",
                  {TMsgButton::Ok}, TMsgIcon::Information, TMsgButton::Ok);
    // A clash of names is also written to the log, with the name that already exists.
    EXPECT_EQ(w.logLines().last(), "Название: C уже существует!");
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B", "C"}));
    // A hidden name would vanish from the list, a blank one would show an empty row.
    for (const char* name : {".hidden", "   "}) {
        f.Dialogs.Answers = {TMsgButton::Ok};
        w.calcs().commitRename("B", name);
        ExpectMessage(f.Dialogs.Messages.back(),
                      "Недопустимое имя расчета: имя не может начинаться с точки или пробела, "
                      "заканчиваться точкой или пробелом, или быть пустым.",
                      "Предупреждение!", {TMsgButton::Ok}, TMsgIcon::Information, TMsgButton::Ok);
        EXPECT_TRUE(QFileInfo(project + "/B").isDir());
        EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B", "C"}));
    }

    // A valid new name renames the directory with no question asked; the log, the results
    // directory and the list all follow.
    w.calcs().commitRename("B", "B2");
    EXPECT_EQ(w.logLines().last(), "Расчет: B переименован в: B2");
    EXPECT_EQ(w.session().resDir(), project + "/B2/dat-files");
    EXPECT_TRUE(QFileInfo(project + "/B2").isDir());
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B2", "C"}));

    // Delete the last entry: asked, then the one before it becomes current.
    w.calcs().select("C");
    // The first deleteSelected takes Cancel and keeps C; the second takes Ok and deletes it.
    f.Dialogs.Answers = {TMsgButton::Cancel, TMsgButton::Ok};
    w.calcs().deleteSelected();
    EXPECT_TRUE(QFileInfo(project + "/C").isDir());
    w.calcs().deleteSelected();
    ASSERT_GE(f.Dialogs.Messages.size(), 2u);
    ExpectMessage(f.Dialogs.Messages.back(),
                  "Удалить расчет C?\nКаталог расчета будет перемещен в корзину.", "Подтверждение",
                  {TMsgButton::Ok, TMsgButton::Cancel}, TMsgIcon::Question, TMsgButton::Ok);
    EXPECT_FALSE(QFileInfo::exists(project + "/C"));
    // The directory is moved under the scratch trash's files directory, keeping its name.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(TScratchTrash::TrashDir()) + "/files/C").isDir());
    EXPECT_EQ(w.logLines().last(), "Расчет: C перемещен в корзину");
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B2"}));
    // After the last entry goes, the one before it is checked and current, and the results
    // directory follows it.
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"B2"});
    EXPECT_EQ(w.session().resDir(), project + "/B2/dat-files");
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// The in-place editor ends on Escape without change, on Return with the rename rules, and the
// renamed entry stays current even after the watcher refills the list.
TEST(MainFormTrees, TheLabelEditorRenamesTheSelectedCalculation) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    const QString project = f.Dir + "/Projects/P";
    for (const char* name : {"A", "B"})
        QDir().mkpath(project + "/" + name + "/dat-files");
    w.calcs().fill();
    w.calcs().select("B");
    // The window is shown so the tree can open a real in-place editor; processEvents runs the
    // start-up's queued work first.
    w.show();
    QCoreApplication::processEvents(); // the start-up's queued work, with its log line
    // Opens the editor on the selected entry, types `text` and ends with `key`; waits until the
    // editor is closed and gone.
    const auto edit = [&](const QString& text, Qt::Key key) {
        w.calcs().renameSelected();
        EXPECT_TRUE(w.calcs().renaming());
        EXPECT_FALSE(w.action("RenameCalcAction")->isEnabled());
        EXPECT_FALSE(w.action("DelCalcAction")->isEnabled());
        // The in-place editor is a QLineEdit child of the tree while editing lasts.
        auto* editor = w.calcsTree()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        // The key is sent straight to the editor, so it does not depend on which widget has focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &press);
        // Waits until editing has ended and the editor widget is gone, which can happen after the
        // key event has returned.
        ASSERT_TRUE(TMainFixture::WaitFor(
            [&] { return !w.calcs().renaming() && !w.calcsTree()->findChild<QLineEdit*>(); },
            5000));
        EXPECT_TRUE(w.action("RenameCalcAction")->isEnabled());
        // No item is left editable once the editor closes, so only renameSelected() can open it
        // again.
        for (int i = 0; i < w.calcsTree()->topLevelItemCount(); ++i)
            EXPECT_FALSE(w.calcsTree()->topLevelItem(i)->flags() & Qt::ItemIsEditable);
    };

    // The line count is kept so the Escape check can show that no log line was added.
    const int lines = w.logLines().size();
    edit("B2", Qt::Key_Escape);
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B"}));
    EXPECT_TRUE(QFileInfo(project + "/B").isDir());
    EXPECT_EQ(w.logLines().size(), lines);

    f.Dialogs.Answers = {TMsgButton::Ok};
    // "A" is already in the list, so Return brings the name clash message and the list stays as it
    // was.
    edit("A", Qt::Key_Return);
    ExpectMessage(f.Dialogs.Messages.back(), "Совпадение имен!", "Предупреждение!",
                  {TMsgButton::Ok}, TMsgIcon::Information, TMsgButton::Ok);
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B"}));

    edit("B2", Qt::Key_Return);
    EXPECT_EQ(w.logLines().last(), "Расчет: B переименован в: B2");
    EXPECT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B2"}));
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"B2"});
    EXPECT_EQ(w.session().resDir(), project + "/B2/dat-files");
    EXPECT_TRUE(QFileInfo(project + "/B2").isDir());
    // The renamed calculation stays the selected and the current one, also once the directory
    // watcher has refilled the list.
    TMainFixture::WaitFor([] { return false; }, 600);
    EXPECT_EQ(w.calcs().selectedName(), "B2");
    EXPECT_EQ(w.session().currentCalc(), "B2");
    ASSERT_NE(w.calcsTree()->currentItem(), nullptr);
    EXPECT_EQ(w.calcsTree()->currentItem()->text(0), "B2");

    // A click on another calculation's box selects it, as a click on its row does.
    QTreeWidgetItem* a = w.calcsTree()->topLevelItem(0);
    // The click lands 10 px in from the row's left edge, on the item's check box.
    const QRect row = w.calcsTree()->visualItemRect(a);
    QTest::mouseClick(w.calcsTree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() + 10, row.center().y()));
    // Waits for the current calculation to change, which can happen after the click has returned.
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.session().currentCalc() == "A"; }, 5000));
    EXPECT_EQ(w.calcs().selectedName(), "A");
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"A"});
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// Each command's key is checked, rename and delete act only in the list, the Menu key and
// Shift+F10 open the list's pop-up, and F2 in the list starts a rename.
TEST(MainFormKeys, ShortcutsStandBesideTheCommandsAndF2RenamesInTheListOnly) {
    TMainFixture f;
    TMainForm& w = f.Open();
    const struct {
        const char* Action;
        QKeySequence Keys;
    } rows[] = {
        {"NewProjectAction", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"LoadProjectAction", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"SaveProjectAction", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"HelpAction", QKeySequence(Qt::Key_F1)},
        {"CountAction", QKeySequence(Qt::Key_F9)},
        {"RenameCalcAction", QKeySequence(Qt::Key_F2)},
        {"DelCalcAction", QKeySequence(Qt::Key_Delete)},
    };
    // The action name is streamed so a failure says which command's key differs.
    for (const auto& r : rows)
        EXPECT_EQ(w.action(r.Action)->shortcut(), r.Keys) << r.Action;
    // Rename and delete do not reach past the list: Delete in a graph window is its own.
    EXPECT_EQ(w.action("DelCalcAction")->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(w.action("RenameCalcAction")->shortcutContext(), Qt::WidgetShortcut);

    // The list needs a project with one calculation before its keys can be tried.
    OpenNewProject(f, w);
    QDir().mkpath(f.Dir + "/Projects/P/A/dat-files");
    w.calcs().fill();
    w.calcs().select("A");
    w.show();
    // The Menu key and Shift+F10 open the list's pop-up menu on the selected calculation.
    auto* popup = w.findChild<QMenu*>("CalcsTreePopupMenu");
    ASSERT_NE(popup, nullptr);
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        // The key event goes straight to the tree, where the pop-up keys are handled.
        QKeyEvent menuKey(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QCoreApplication::sendEvent(w.calcsTree(), &menuKey);
        EXPECT_TRUE(popup->isVisible()) << keys.key();
        // The menu is hidden again so the second key starts with it closed.
        popup->hide();
    }

    // F2 sent to the tree starts a rename, since the action's shortcut acts within that widget.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(w.calcsTree(), &f2);
    EXPECT_TRUE(w.calcs().renaming());
}

// A menu opened with the mouse, then walked with Right and Left across "Настройки", a command
// without a menu: the walk goes on past it both ways instead of stopping there.
TEST(MainFormKeys, TheMenuBarIsWalkedWithTheArrowsAcrossTheSettingsCommand) {
    // Arrow keys walk the menu bar across the settings command, which has no menu of its own, and
    // Escape gives the keyboard back to the list.
    TMainFixture f;
    TMainForm& w = f.Open();
    w.show();
    w.activateWindow();
    // Keys go to the focus or popup widget, so the window has to be active before the walk starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.calcsTree()->setFocus();
    QMenuBar* bar = w.menuBar();
    const QList<QAction*> items = bar->actions(); // Файл, Модель, Настройки, Окно, О программе
    auto press = [&](Qt::Key key) {
        // A key goes to the open pop-up when there is one, otherwise to the widget with focus, as
        // a real key press would.
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    };
    // Making the Модель item active opens its menu, as a mouse click would.
    bar->setActiveAction(items[1]);
    QCoreApplication::processEvents();
    const struct {
        Qt::Key Key;
        int Item;
    } walk[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_Left, 1},
                {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 4}};
    for (const auto& step : walk) {
        press(step.Key);
        ASSERT_EQ(bar->activeAction(), items[step.Item]) << step.Item;
    }
    // Escape on the command ends the walk and gives the keyboard back to the list.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.calcsTree());
}

// When no trash can be reached, deleting asks a second time. No keeps the directory and the
// current entry; Yes deletes it for good and makes the other entry current.
TEST(MainFormTrees, WithoutATrashACalculationIsDeletedOnlyAfterASecondYes) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    const QString project = f.Dir + "/Projects/P";
    for (const char* name : {"A", "B"})
        QDir().mkpath(project + "/" + name + "/dat-files");
    w.calcs().fill();
    w.calcs().select("B");
    // A plain file named blocker is in the way, so no data directory under it can be made, and no
    // trash either.
    QFile blocker(f.Dir + "/blocker"); // no user data directory can be made
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Pointing XDG_DATA_HOME under the file makes the trash unreachable for the deletes below.
    qputenv("XDG_DATA_HOME", (f.Dir + "/blocker/data").toUtf8());

    // Ok answers the delete question; No answers the permanent-delete question.
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::No};
    w.calcs().deleteSelected();
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    ExpectMessage(f.Dialogs.Messages[1], "Корзина недоступна. Удалить безвозвратно?", "Внимание!",
                  {TMsgButton::Yes, TMsgButton::No}, TMsgIcon::Warning, TMsgButton::No);
    // After No the directory stays and B is still the checked entry.
    EXPECT_TRUE(QFileInfo(project + "/B").isDir());
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"B"});

    // Yes to the second question deletes B for good.
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Yes};
    w.calcs().deleteSelected();
    // The scratch data home is restored straight after the delete, so the checks below and later
    // tests use the scratch trash again.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(TScratchTrash::ScratchDataHome()));
    EXPECT_FALSE(QFileInfo::exists(project + "/B"));
    EXPECT_EQ(w.logLines().last(), "Расчет: B удален");
    // With B gone, A becomes the checked entry.
    EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{"A"});
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join("; ").toStdString();
}

// When the current calculation is renamed or deleted from outside, a refill leaves nothing
// current, empties the results tree, keeps the loaded model and logs why.
TEST(MainFormTrees, CurrentCalculationRenamedOrDeletedOutsideIsNoLongerCurrent) {
    struct {
        const char* What;
        // Each case gives its change to the project directory and the list expected afterwards.
        std::function<void(const QString&)> Change;
        QStringList ListAfter;
    } const cases[] = {
        {"renamed",
         [](const QString& dir) { QDir().rename(dir + "/B", dir + "/B2"); },
         {"A", "B2"}},
        {"deleted", [](const QString& dir) { QDir(dir + "/B").removeRecursively(); }, {"A"}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels every failure in this pass with the case's name.
        SCOPED_TRACE(c.What);
        // Each case gets its own fixture, window and project, so the two passes do not share any
        // state.
        TMainFixture f;
        f.WriteFastModel();
        TMainForm& w = f.Open();
        OpenNewProject(f, w);
        const QString project = f.Dir + "/Projects/P";
        for (const char* name : {"A", "B"}) {
            QDir().mkpath(project + "/" + name + "/dat-files");
            // A small results table in each calculation, so the results tree has at least one node
            // once a calculation is current.
            QFile table(project + "/" + name + "/dat-files/301_ElectricParams.dat");
            ASSERT_TRUE(table.open(QIODevice::WriteOnly));
            table.write("t IGit\n1 2\n");
        }
        // A's model differs from the one loaded: it must not be loaded behind the user's back.
        ASSERT_TRUE(QFile::copy(f.Dir + "/Models/DefModel.cfg", project + "/A/DefModel.cfg"));
        w.calcs().fill();
        w.calcs().select("B");
        ASSERT_GT(w.resultsTree()->topLevelItemCount(), 0);
        // The parameters before the change, compared byte for byte after the refill.
        const TModelParams before = w.model()->Params;

        // The change is made on disk directly, outside the program's commands.
        c.Change(project);
        // The refill finds that B is gone and drops it as the current calculation.
        w.calcs().fill();
        EXPECT_EQ(TopTexts(w.calcsTree()), c.ListAfter);
        EXPECT_TRUE(CheckedTexts(w.calcsTree()).isEmpty());
        EXPECT_TRUE(w.calcsTree()->selectedItems().isEmpty());
        // The results tree is emptied rather than left showing B's files.
        EXPECT_EQ(w.resultsTree()->topLevelItemCount(), 0);
        // A's model was not loaded: the parameters are unchanged byte for byte.
        EXPECT_EQ(std::memcmp(&before, &w.model()->Params, sizeof before), 0);
        EXPECT_EQ(w.logLines().last(), "Расчет B удален или переименован вне программы");

        // A click on an entry makes it current again.
        w.calcs().select(c.ListAfter.last());
        EXPECT_EQ(CheckedTexts(w.calcsTree()), QStringList{c.ListAfter.last()});
        EXPECT_GT(w.resultsTree()->topLevelItemCount(), 0);
        EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty())
            << f.Dialogs.Unexpected.join("; ").toStdString();
    }
}

// Deleting the running calculation's directory stops the run, logs the path, shows one error
// message and leaves the directory gone.
TEST(MainFormCount, DeletingTheRunningCalculationsDirectoryStopsTheRun) {
    TMainFixture f;
    f.WriteLongModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    const QString calcDir = f.Dir + "/Projects/P/" + w.session().calcName();
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] { return w.resultsTree()->topLevelItemCount() > 0 || !w.model()->IsRunning(); }));
    // Asserted so that the delete below hits a running calculation, not a finished one.
    ASSERT_TRUE(w.model()->IsRunning());
    // Ok answers the one error message.
    f.Dialogs.Answers = {TMsgButton::Ok};
    ASSERT_TRUE(QDir(calcDir).removeRecursively());
    // RunNumber 1 marks that the first run's end has been handled.
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.run().lastEnd().RunNumber == 1; }));
    const QString text = "Каталог расчета удален: " + calcDir;
    EXPECT_TRUE(w.logLines().contains(text)) << w.logLines().join("\n").toStdString();
    EXPECT_NE(w.run().progressForm()->PercentText(), "100%");
    // Said once, whether the tick or the engine's failed write came first.
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    ExpectMessage(f.Dialogs.Messages[0], text, "Ошибка", {TMsgButton::Ok}, TMsgIcon::Error,
                  TMsgButton::Ok);
    // The stopped engine did not make the calculation directory again.
    EXPECT_FALSE(QFileInfo::exists(calcDir)); // the stopped engine made nothing again
}

// A failed project create removes only the directories it made: new1 and new2 go, and the Projects
// directory that was there before stays.
TEST(MainFormProject, FailedNewProjectTakesBackOnlyTheDirectoriesItMade) {
    TMainFixture f;
    TMainForm& w = f.Open();
    const QString location = w.session().projectsDir() + "/new1/new2";
    // A file name one byte longer than a file system name can be: the project file cannot be
    // written, whatever the writer.
    const QString tooLong(251, QLatin1Char('f'));
    // Captured by value, since the callback runs later, inside create().
    f.Dialogs.Forms.push_back([=](QDialog& dialog) {
        // The new-project form's fields and its OK button are found by their object names.
        dialog.findChild<QLineEdit*>("NameEdit")->setText("P");
        dialog.findChild<QLineEdit*>("PathEdit")->setText(location);
        dialog.findChild<QLineEdit*>("FileNameEdit")->setText(tooLong);
        dialog.findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
    // Ok answers the error message about the project file.
    f.Dialogs.Answers = {TMsgButton::Ok};
    w.projectCommands().create();
    EXPECT_FALSE(w.config().Opened);
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Ошибка!");
    // Both new1 and new2 were made by the create, so both are taken back.
    EXPECT_FALSE(QFileInfo::exists(w.session().projectsDir() + "/new1"));
    EXPECT_TRUE(QFileInfo(w.session().projectsDir()).isDir()); // there before: stays
}

// A calculation directory made outside the program appears in the list on its own, without a
// fill() call.
TEST(MainFormTrees, CalculationMadeOutsideTheProgramJoinsTheList) {
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    QDir().mkpath(f.Dir + "/Projects/P/made-by-runner/dat-files");
    // The directory watcher adds the entry; the wait allows up to 10 s.
    ASSERT_TRUE(
        TMainFixture::WaitFor([&] { return w.calcsTree()->topLevelItemCount() == 1; }, 10000));
    EXPECT_EQ(TopTexts(w.calcsTree()), QStringList{"made-by-runner"});
}

// Runs of another program end by rewriting the run-state file inside their calculation's
// directory; the project directory does not change, yet the list's marks follow within a
// second or two. Once nothing runs, the list is no longer looked at.
TEST(MainFormTrees, TheListFollowsTheEndOfRunsOfOtherPrograms) {
    // Running runs of other programs first show plain icons. When one rewrites its record as
    // stopped and the other's process dies, both turn incomplete, and then the poll timer stops.
    TMainFixture f;
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    const QString project = f.Dir + "/Projects/P";
    // Two runs of a stand-in runner: one ends with a record, the other process is killed.
    QProcess stopped, killed;
    for (QProcess* p : {&stopped, &killed}) {
        // sleep gives two live processes whose ids and start times the records can name.
        p->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(p->waitForStarted());
    }
    // A running record naming the process's id and start time; the start time is 0 when
    // ProcessStartTime returns none.
    const auto runningRecordOf = [](const QProcess& p) {
        TRunStateRecord r = RunningRecord();
        r.Pid = p.processId();
        r.ProcessStart = ProcessStartTime(r.Pid).value_or(0);
        return r;
    };
    for (const char* name : {"A", "B"})
        QDir().mkpath(project + "/" + name + "/dat-files");
    // Each calculation's directory gets a running record naming its own sleep process.
    ASSERT_TRUE(WriteRunState((project + "/A").toStdString(), runningRecordOf(stopped)));
    ASSERT_TRUE(WriteRunState((project + "/B").toStdString(), runningRecordOf(killed)));
    w.calcs().fill();
    ASSERT_EQ(TopTexts(w.calcsTree()), (QStringList{"A", "B"}));
    // The project directory's watch has done its refill of the new folders; from here on the
    // project directory does not change.
    TMainFixture::WaitFor([] { return false; }, 600);
    QTreeWidget& tree = *w.calcsTree();
    // Both processes are alive and their records say running, so both entries have plain icons and
    // no tooltip.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(i)), TResultIcon::Calc) << i;
        EXPECT_TRUE(tree.topLevelItem(i)->toolTip(0).isEmpty()) << i;
    }
    // The timer named RunStatePoll rereads the records while a listed calculation's record says
    // running.
    auto* poll = w.calcs().findChild<QTimer*>(QStringLiteral("RunStatePoll"));
    ASSERT_NE(poll, nullptr);
    EXPECT_TRUE(poll->isActive());

    // A's run ends with a stopped record at 12.5 µs, written into its directory the same way as
    // the running record was.
    TRunStateRecord end = runningRecordOf(stopped);
    end.State = TRunStateKind::Stopped;
    end.ModelTimeUs = 12.5;
    ASSERT_TRUE(WriteRunState((project + "/A").toStdString(), end));
    // B's process dies without rewriting its record, so the list has to notice that the process is
    // gone.
    killed.kill();
    killed.waitForFinished();
    const auto incomplete = [&](int i) {
        return ResultNodeIcon(*tree.topLevelItem(i)) == TResultIcon::IncompleteCalc;
    };
    // Both entries turn incomplete within 10 s, with no change to the project directory itself.
    EXPECT_TRUE(TMainFixture::WaitFor([&] { return incomplete(0) && incomplete(1); }, 10000));
    // Us1(12.5) gives "12.5" or "12,5", following the system's decimal mark.
    EXPECT_EQ(tree.topLevelItem(0)->toolTip(0), "Расчет остановлен на " + Us1(12.5) + " мкс.");
    // B's tooltip is not empty; its exact text is not fixed.
    EXPECT_FALSE(tree.topLevelItem(1)->toolTip(0).isEmpty());
    // Once nothing runs, the poll timer stops.
    EXPECT_FALSE(poll->isActive());
    // The other sleep process is ended so that it does not outlive the check.
    stopped.kill();
    stopped.waitForFinished();
}

// Each command's caption and status hint are compared with a fixed table, and the window commands
// become enabled as child windows appear and disabled when they are gone.
TEST(MainFormWindow, CommandsCaptionsHintsAndWindowCommandsFollowTheChildren) {
    TMainFixture f;
    TMainForm& w = f.Open();
    struct TRow {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    // Each row holds the action's object name, its caption with the & mnemonic, and its status
    // tip; an empty hint means no tip.
    const TRow rows[] = {
        {"NewProjectAction", "&Новый", "Создать новый проект"},
        {"LoadProjectAction", "&Загрузить", "Загрузить проект"},
        {"SaveProjectAction", "&Сохранить", "Сохранить проект"},
        {"CloseProjectAction", "За&крыть", "Закрыть текущий проект"},
        {"ExitAction", "&Выход", "Выход из программы"},
        {"NewModelAction", "&Новая модель", "Задать новые параметры модели"},
        {"SaveModelAction", "&Сохранить модель", "Сохранить параметры модели"},
        {"LoadModelAction", "&Загрузить модель", "Загрузить параметры модели"},
        {"EditModelAction", "&Изменить", "Изменить параметры модели"},
        {"CountAction", "&Расчет", "Рас\x63читать"},
        {"ParamsAction", "&Настройки", ""},
        {"WindowCascade", "&Каскад", "Расположить окна каскадом"},
        {"WindowTileHorizontal", "Упорядочить по &горизонтали", "Упорядочить окна по горизонтали"},
        {"WindowTileVertical", "Упорядочить по &вертикали", "Упорядочить окна по вертикали"},
        {"ChildrenClose", "&Закрыть все окна", "Закрыть все окна"},
        {"AboutAction", "&О программе", "О программе"},
        {"HelpAction", "Файл &справки", ""},
        {"ExpandAllAction", "Раскрыть все", "Развернуть все узлы"},
        {"CollapseAllAction", "Свернуть все", "Свернуть все узлы"},
        {"LeafShowGraphAction", "Новый график", "Построить график данных"},
        {"NodeShowGraphsAction", "Отдельные графики", "Вывести графики всех полей"},
        {"AllCurvesInOneGraphAction", "Общий график", ""},
        {"RenameCalcAction", "&Переименовать", "Переименовать расчет"},
        {"DelCalcAction", "&Удалить", "Удалить текущий расчет"},
        {"CompareCalcsAction", "Сравнение расчетов…",
         "Сравнить параметры и ключевые величины расчетов проекта"},
    };
    for (const TRow& r : rows) {
        QAction* a = w.action(r.Name);
        ASSERT_NE(a, nullptr) << r.Name;
        // The literals are UTF-8, so the Cyrillic text is converted with fromUtf8.
        EXPECT_EQ(a->text(), QString::fromUtf8(r.Caption)) << r.Name;
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(r.Hint)) << r.Name;
    }
    // The hint of the count command has a Latin c as its fourth letter.
    EXPECT_EQ(w.action("CountAction")->statusTip()[3], QChar('c'));

    EXPECT_FALSE(w.action("WindowCascade")->isEnabled());
    // Two MDI child windows, shown, so the window commands have something to act on.
    w.mdiArea()->addSubWindow(new QWidget)->show();
    w.mdiArea()->addSubWindow(new QWidget)->show();
    w.results().updateMarks(false); // any refresh applies the state
    EXPECT_TRUE(w.action("WindowCascade")->isEnabled());
    EXPECT_TRUE(w.action("ChildrenClose")->isEnabled());
    // The children may close after the call returns, so the wait allows up to 5 s.
    w.closeAllChildren();
    TMainFixture::WaitFor([&] { return w.mdiArea()->subWindowList().isEmpty(); }, 5000);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(w.action("ChildrenClose")->isEnabled());
}

namespace {

// A menu as its items read: "-" a separator, ">" a submenu, a command's key after its caption.
QStringList MenuLayout(const QList<QAction*>& actions) {
    // For example, a command with Ctrl+N gives "&Новый [Ctrl+N]" and a submenu gives ">&Недавние
    // проекты".
    QStringList out;
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            out << "-";
            continue;
        }
        // The caption keeps its & mnemonic, so the expected layouts contain it too.
        QString item = (a->menu() ? ">" : "") + a->text();
        if (!a->shortcut().isEmpty())
            item += " [" + a->shortcut().toString(QKeySequence::PortableText) + "]";
        out << item;
    }
    return out;
}

// Every action of a menu and of its submenus.
void CollectMenu(QMenu* menu, QSet<QAction*>& into) {
    // Recurses into submenus. The QSet keeps an action found in two menus only once.
    for (QAction* a : menu->actions()) {
        into.insert(a);
        if (a->menu()) CollectMenu(a->menu(), into);
    }
}

} // namespace

// The layouts of the menus, pop-ups and toolbar are fixed exactly, and every command in the action
// table is reachable from a menu, has a handler and has a name of its own.
TEST(MainFormCommands, EveryCommandIsInAMenuAndTheMenusToolBarAndKeysAreAsBefore) {
    TMainFixture f;
    TMainForm& w = f.Open();
    auto menu = [&](const char* name) { return w.findChild<QMenu*>(name); };
    // The Window menu is filled when it is about to show, so the signal is emitted before its
    // items are read.
    emit menu("WindowMenu")->aboutToShow();
    // The order is fixed, with "-" for separators and ">" for submenus.
    EXPECT_EQ(MenuLayout(menu("FileMenu")->actions()),
              (QStringList{"&Новый [Ctrl+N]", "&Загрузить [Ctrl+O]", ">&Недавние проекты",
                           "&Сохранить [Ctrl+S]", "За&крыть", "-", "&Выход"}));
    EXPECT_EQ(MenuLayout(menu("ModelMenu")->actions()),
              (QStringList{"&Новая модель", "&Сохранить модель", "&Загрузить модель", "&Изменить",
                           "-", "&Расчет [F9]", "-", "&Серия расчетов…", ">Серия расчетов",
                           "Сравнение расчетов…"}));
    EXPECT_EQ(MenuLayout(menu("WindowMenu")->actions()),
              (QStringList{"&Каскад", "Упорядочить по &горизонтали", "Упорядочить по &вертикали",
                           "&Закрыть все окна"}));
    EXPECT_EQ(MenuLayout(menu("AboutMenu")->actions()),
              (QStringList{"&О программе", "Файл &справки [F1]"}));
    EXPECT_EQ(MenuLayout(menu("CalcsTreePopupMenu")->actions()),
              (QStringList{"&Переименовать [F2]", "&Удалить [Del]", "-", "Сравнение расчетов…"}));
    EXPECT_EQ(MenuLayout(w.graphs().resultsPopup()->actions()),
              (QStringList{">График", "Общий график", "Отдельные графики", "-", "Свернуть все",
                           "Раскрыть все"}));
    EXPECT_EQ(MenuLayout(w.graphs().graphMenu()->actions()), (QStringList{"Новый график", "-"}));
    // The keys of the list act in the list only: Delete in a graph window deletes a curve.
    EXPECT_EQ(w.action("DelCalcAction")->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(w.action("RenameCalcAction")->shortcutContext(), Qt::WidgetShortcut);

    auto* bar = w.findChild<QToolBar*>("ToolBar");
    ASSERT_NE(bar, nullptr);
    QStringList tools;
    for (QAction* a : bar->actions()) {
        tools << (a->isSeparator() ? QString("-") : a->text());
        if (a->isSeparator()) continue;
        // Every toolbar command has an icon, and the icon is not shown in menus.
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_FALSE(a->isIconVisibleInMenu()) << a->text().toStdString();
    }
    EXPECT_EQ(tools, (QStringList{"&Новый", "&Загрузить", "&Сохранить", "-", "&Расчет", "&Изменить",
                                  "&Серия расчетов…", "-", "&Каскад", "Упорядочить по &горизонтали",
                                  "Упорядочить по &вертикали", "-", "&Выход"}));

    // Each command of the table is reachable from a menu, does something, and is found by its
    // name; no two share a name.
    QSet<QAction*> inMenus;
    // The menu bar's items and every submenu under them.
    for (QAction* a : w.menuBar()->actions()) {
        inMenus.insert(a);
        if (a->menu()) CollectMenu(a->menu(), inMenus);
    }
    // The two pop-ups hang under no menu bar item, so they are added on their own.
    CollectMenu(menu("CalcsTreePopupMenu"), inMenus);
    CollectMenu(w.graphs().resultsPopup(), inMenus);
    QSet<QString> names;
    const TMainActions& actions = w.actions();
    // Walks the action table by index, since action(i) gives the QAction for table row i.
    for (std::size_t i = 0; i < actions.table().size(); ++i) {
        const TCommand& c = actions.table()[i];
        EXPECT_TRUE(inMenus.contains(actions.action(i))) << c.Name;
        EXPECT_TRUE(bool(c.Run)) << c.Name;
        EXPECT_EQ(w.action(c.Name), actions.action(i)) << c.Name;
        EXPECT_FALSE(names.contains(c.Name)) << c.Name;
        names.insert(c.Name);
    }
}

// The menu bar's items, the Window menu's list of child windows, both tilings, the help text when
// no help file exists, and the About dialog.
TEST(MainFormWindow, MenuBarWindowMenuTilingsHelpAndAbout) {
    TMainFixture f;
    TMainForm& w = f.Open();
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&Файл", "&Модель", "&Настройки", "&Окно", "&О программе"}));

    auto* one = w.mdiArea()->addSubWindow(new QWidget);
    auto* two = w.mdiArea()->addSubWindow(new QWidget);
    one->setWindowTitle("Первое");
    two->setWindowTitle("Второе");
    one->show();
    two->show();
    w.resize(1000, 700);
    w.show();
    QMenu* menu = w.findChild<QMenu*>("WindowMenu");
    ASSERT_NE(menu, nullptr);
    // The signal fills the Window menu, which then numbers the child windows after the fixed
    // commands: "&1 Первое", "&2 Второе".
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items,
              (QStringList{"&Каскад", "Упорядочить по &горизонтали", "Упорядочить по &вертикали",
                           "&Закрыть все окна", "&1 Первое", "&2 Второе"}));
    // Vertical tiling puts the two windows side by side, same top, one to the left of the other.
    w.tileVertically();
    EXPECT_EQ(one->geometry().top(), two->geometry().top());
    EXPECT_LT(one->geometry().right(), two->geometry().left());
    // Horizontal tiling stacks them, same left edge, one above the other.
    w.tileHorizontally();
    EXPECT_EQ(one->geometry().left(), two->geometry().left());
    EXPECT_LT(one->geometry().bottom(), two->geometry().top());

    w.showHelp();
    auto* browser = w.findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // With no help file the browser shows a text that begins with a path in the program directory.
    EXPECT_TRUE(browser->toPlainText().startsWith("Файл справки не найден: " + f.Dir));

    // The callback checks the title and returns Accepted without the dialog ever being shown.
    f.Dialogs.Forms.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "О программе");
        return int(QDialog::Accepted);
    });
    w.showAbout();
    // FormTitles has one entry per form shown, so exactly one dialog was opened.
    EXPECT_EQ(f.Dialogs.FormTitles.size(), 1u);
}

// A large scale on a small screen: the window as wide as 1280 px at scale 2. The status panels
// share the bar's width and a long message stays in its own panel; the help window fits the
// screen with its frame's close box in reach.
TEST(MainFormWindow, OnASmallScreenTheStatusBarIsWholeAndTheHelpFits) {
    TMainFixture f;
    TMainForm& w = f.Open();
    w.resize(640, 400);
    w.show();
    // A long status tip is sent straight to the window, as a hovered command would send one.
    QStatusTipEvent tip(
        "Проект сохранен: /home/user/Projects/Разряд в граните/Разряд в граните.kvpr");
    QCoreApplication::sendEvent(&w, &tip);
    QCoreApplication::processEvents();
    const QStatusBar* bar = w.statusBar();
    int right = 0;
    // The panels are named StatusPanel0 to StatusPanel2. Each starts at or after the previous
    // one's right edge and is wider than 40 px.
    for (int i = 0; i < 3; ++i) {
        const auto* panel = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(i);
        EXPECT_GE(panel->geometry().left(), right) << "panels do not overlap";
        EXPECT_GT(panel->width(), 40);
        right = panel->geometry().right();
    }
    EXPECT_LE(right, bar->width()) << "the last panel is whole";

    w.showHelp();
    auto* help = w.findChild<QDialog*>("HelpWindow");
    ASSERT_NE(help, nullptr);
    // availableGeometry leaves out the screen's panels, so the whole frame, close box included,
    // has to fit within it.
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->frameGeometry()))
        << help->frameGeometry().width() << "x" << help->frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
}

// The settings dialog's engine and priority choices go to the model, and the close saves them
// under CountParams.
TEST(MainFormModel, SettingsCommandSetsEngineAndPriority) {
    TMainFixture f;
    TMainForm& w = f.Open();
    f.Dialogs.Forms.push_back([](QDialog& d) {
        auto& form = static_cast<TCountParamsForm&>(d);
        // The form is set through its own setters, not through clicks, and then reported as
        // accepted.
        form.SetEngineChoice(1);
        form.SetPriorityIndex(5);
        return int(QDialog::Accepted);
    });
    w.modelCommands().params();
    EXPECT_EQ(w.model()->EngineChoice, 1);
    EXPECT_EQ(w.model()->PriorityIndex, 5);
    EXPECT_TRUE(w.close());
    QSettings ini(f.Dir + "/Main.ini", QSettings::IniFormat);
    // Saved as CountFuncNum and CountFuncPriority, with the same values as the model has.
    EXPECT_EQ(ini.value("CountParams/CountFuncNum").toInt(), 1);
    EXPECT_EQ(ini.value("CountParams/CountFuncPriority").toInt(), 5);
}

// Closing the progress window during a run stops the run, and the window is deleted; the next
// start makes a new one, which a further count aborts.
TEST(MainFormCount, ProgressWindowClosedDuringARunStopsItAndIsNotTouchedAgain) {
    TMainFixture f;
    f.WriteLongModel();
    TMainForm& w = f.Open();
    OpenNewProject(f, w);
    w.run().count();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    // Closes the MDI subwindow, as its frame's close box would.
    w.run().progressWindow()->close();
    // Up to 20 s for the run to end; on failure the log and the running state are printed.
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] { return !w.model()->IsRunning() && w.logLines().contains("Stop caculations."); },
        20000))
        << w.logLines().join(" | ").toStdString() << " running " << w.model()->IsRunning();
    // The window's deletion can come after the run has stopped, so it gets its own wait.
    TMainFixture::WaitFor([&] { return w.run().progressWindow() == nullptr; }, 5000);
    EXPECT_EQ(w.run().progressWindow(), nullptr);
    // The next start makes a new progress window.
    w.run().count();
    ASSERT_NE(w.run().progressWindow(), nullptr);
    EXPECT_TRUE(TMainFixture::WaitFor([&] { return w.model()->IsRunning(); }));
    // While the run is going, count() aborts it instead of starting another.
    w.run().count(); // abort
    EXPECT_TRUE(TMainFixture::WaitFor([&] { return !w.model()->IsRunning(); }));
}
