/*
 * Drives TNewProjectForm through its named child widgets, with TScriptedDialogs standing in for
 * message boxes and file pickers. Each test fills the fields and presses OK, then checks the
 * messages recorded, the answers consumed from the queue and what happened on disk. HOME points at
 * a fresh temporary directory for every test. TearDown fails a test whose Dialogs.Unexpected is
 * not empty.
 */
#include "project/ui/NewProjectForm.h"

#include "../project_core/TempDir.h"
#include "tests/support/ScratchTrash.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Project;
using Widgets::TMsgButton;
using Widgets::TMsgIcon;
namespace fs = std::filesystem;

// Lets gtest print QString values in failure messages; it is placed in Qt's namespace so that
// argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class NewProjectForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The home directory is a temporary one, so a fault could never empty the real one.
        OldHome = qgetenv("HOME");
        Home = Root.MakeDir("home", true);
        qputenv("HOME", QByteArray::fromStdString(Home));
    }
    // Unexpected dialog calls are joined into one line and reported after the test body has run.
    void TearDown() override {
        qputenv("HOME", OldHome);
        EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join("; ").toStdString();
    }

    // Fills the fields and presses OK; true when the dialog accepted.
    bool Ok(const std::string& name, const std::string& location, const std::string& file,
            bool subDir = true) {
        Form.findChild<QLineEdit*>("NameEdit")->setText(Q(name));
        Form.findChild<QLineEdit*>("PathEdit")->setText(Q(location));
        Form.findChild<QLineEdit*>("FileNameEdit")->setText(Q(file));
        Form.findChild<QCheckBox*>("SubDirChB")->setChecked(subDir);
        // The result is reset before each press, so a result left by an earlier accepted press
        // cannot pass for this one.
        Form.setResult(QDialog::Rejected);
        Form.findChild<QPushButton*>("OKBtn")->click();
        return Form.result() == QDialog::Accepted;
    }

    TTempDir Root;
    std::string Home;
    QByteArray OldHome;
    Widgets::TScriptedDialogs Dialogs;
    // Form is declared after Dialogs, so it is constructed after and destroyed before the dialogs
    // object it is given.
    TNewProjectForm Form{nullptr, Dialogs};
};

} // namespace

TEST_F(NewProjectForm, ControlsAndTheirTexts) {
    EXPECT_EQ(Form.windowTitle(), "Новый проект...");
    EXPECT_TRUE(Form.findChild<QCheckBox*>("SubDirChB")->isChecked());
    EXPECT_EQ(Form.findChild<QCheckBox*>("SubDirChB")->text(),
              "Создавать поддиректорию с названием проекта");
    EXPECT_EQ(Form.findChild<QPushButton*>("OKBtn")->text(), "\u041E\u041A"); // Cyrillic
    EXPECT_EQ(Form.findChild<QPushButton*>("CancelBtn")->text(), "Отмена");
    EXPECT_EQ(Form.findChild<QLineEdit*>("NameEdit")->maxLength(), 99);
    Form.SetName("Old project");
    Form.SetPath("/some/where");
    EXPECT_EQ(Form.findChild<QLineEdit*>("NameEdit")->text(), "Old project");
    EXPECT_EQ(Form.findChild<QLineEdit*>("PathEdit")->text(), "/some/where");

    // The path button makes one directory request that starts from the current path text, and it
    // writes the queued path into the field.
    Dialogs.Paths.push_back(Q(Root / "chosen"));
    Form.findChild<QPushButton*>("PathBtn")->click();
    ASSERT_EQ(Dialogs.FileCalls.size(), 1u);
    EXPECT_EQ(Dialogs.FileCalls[0].Kind, Widgets::TScriptedDialogs::TFileCall::TKind::Directory);
    EXPECT_EQ(Dialogs.FileCalls[0].Request.Caption, "Выберите директорию для размещения проекта:");
    EXPECT_EQ(Dialogs.FileCalls[0].Request.InitialDir, "/some/where");
    EXPECT_EQ(Form.findChild<QLineEdit*>("PathEdit")->text(), Q(Root / "chosen"));

    Form.findChild<QPushButton*>("CancelBtn")->click();
    EXPECT_EQ(Form.result(), QDialog::Rejected);
}

// The location has a dot segment and a trailing slash, so ProjectDir shows the normalized form. No
// question is asked, and the location directory is created.
TEST_F(NewProjectForm, FreshDirectoryAsksNothing) {
    ASSERT_TRUE(Ok("Test", Root / "work/./projects/", "result.txt"));
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(Form.ProjectDir(), Q(Root / "work/projects/Test"));
    EXPECT_EQ(Form.ProjectFileName(), "result.kvpr");
    EXPECT_EQ(Form.ProjectName(), "Test");
    EXPECT_TRUE(fs::is_directory(Root / "work/projects")); // the location is made
}

// Emptying needs Yes to both questions. No to the first, or Cancel to the second, ends the press
// with the dialog still open, so three answers serve two presses: No, then Yes and Cancel.
TEST_F(NewProjectForm, ExistingDirectoryIsEmptiedOnlyAfterTwoYes) {
    const std::string outside = Root.MakeDir("outside", true);
    const std::string project = Root.MakeDir("work/Test", true);
    Root.MakeDir("work/Other", true);
    fs::create_directory_symlink(outside, project + "/link");

    // No to the first question, then Cancel to the second: the dialog stays, nothing goes.
    Dialogs.Answers = {TMsgButton::No, TMsgButton::Yes, TMsgButton::Cancel};
    EXPECT_FALSE(Ok("Test", Root / "work", "p"));
    EXPECT_FALSE(Ok("Test", Root / "work", "p"));
    EXPECT_TRUE(fs::exists(project + "/file.txt"));
    // Three messages: one from the first press and two from the second.
    ASSERT_EQ(Dialogs.Messages.size(), 3u);

    Dialogs.Messages.clear();
    Dialogs.Answers = {TMsgButton::Yes, TMsgButton::Yes};
    ASSERT_TRUE(Ok("Test", Root / "work", "p"));
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    const Widgets::TMessageRequest& first = Dialogs.Messages[0];
    EXPECT_EQ(first.Text, Q("Каталог: \"" + project +
                            "\" не пустой! \n Хотите создать новый "
                            "проект в нём?"));
    EXPECT_EQ(first.Caption, "Внимание!");
    EXPECT_EQ(first.Icon, TMsgIcon::Question);
    const Widgets::TMessageRequest& second = Dialogs.Messages[1];
    EXPECT_EQ(second.Text, Q("В результате данной операции вся информация в каталоге \"" + project +
                             "\" будет перемещена в корзину! \nВсе равно cоздать проект?"));
    EXPECT_EQ(second.Caption, "Внимание!");
    EXPECT_EQ(second.Icon, TMsgIcon::Warning);
    for (const auto& m : Dialogs.Messages) {
        EXPECT_EQ(m.Buttons,
                  (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}));
        EXPECT_EQ(m.Default, TMsgButton::Cancel);
        EXPECT_EQ(m.Escape, TMsgButton::Cancel);
    }
    // The project directory goes to the trash whole, while the sibling Other and the directory
    // behind the link stay.
    EXPECT_FALSE(fs::exists(project));
    EXPECT_TRUE(fs::exists(TScratchTrash::TrashDir() + "/files/Test/file.txt"));
    EXPECT_TRUE(fs::exists(outside + "/file.txt")); // the link went, not what it pointed to
    EXPECT_TRUE(fs::exists(Root / "work/Other/file.txt"));
    EXPECT_EQ(Form.ProjectDir(), Q(project));
}

// Each refused press shows exactly one warning with only an Ok button and leaves the dialog open.
// For the name with the snowman, only the presence of the warning is checked, not its text.
TEST_F(NewProjectForm, RefusedFieldsKeepTheDialogOpen) {
    struct TCase {
        std::string Name, Location, File;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        {"P", Root.Path(), "", "Не заполнено поле \"Имя файла\""},
        {"P", Root.Path(), "a/b", "Недопустимое значение поля \"Имя файла\""},
        {"P", "", "f", "Не заполнено поле \"Расположение\""},
        {"..", Root.Path(), "f", "Недопустимое значение поля \"Название\""},
        {"a/b", Root.Path(), "f", "Недопустимое значение поля \"Название\""},
        {"Проект ☃", Root.Path(), "f", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name + " | " + c.File);
        Dialogs.Messages.clear();
        Dialogs.Answers = {TMsgButton::Ok};
        EXPECT_FALSE(Ok(c.Name, c.Location, c.File));
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        if (c.Text) {
            EXPECT_EQ(Dialogs.Messages[0].Text, QString::fromUtf8(c.Text));
        }
        EXPECT_EQ(Dialogs.Messages[0].Caption, "Предупреждение!");
        EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(Dialogs.Messages[0].Buttons, std::vector<TMsgButton>{TMsgButton::Ok});
    }
}

// With the subdirectory box unchecked, the project directory is the location itself. Both the home
// directory and its parent are refused with one warning each, before any question about emptying.
TEST_F(NewProjectForm, HomeDirectoryIsNeverEmptied) {
    Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Ok};
    EXPECT_FALSE(Ok("Home", Home, "p", false));
    EXPECT_FALSE(Ok("Home", Root.Path(), "p", false)); // the directory above home
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Предупреждение!");
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains(Q(Home)));
    EXPECT_TRUE(fs::exists(Home + "/file.txt"));
}

// Both presses fail to make a directory where the plain file stands: first the location, then the
// project directory named file. Each message names that path and carries the error icon, unlike
// the warning used for field problems.
TEST_F(NewProjectForm, FailuresAreReportedAndNothingIsAccepted) {
    std::ofstream(Root / "file") << "x";
    Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Ok};
    EXPECT_FALSE(Ok("P", Root / "file", "p"));  // the location cannot be made
    EXPECT_FALSE(Ok("file", Root.Path(), "p")); // a file is where the directory would go
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    // The system's reason follows the directory.
    EXPECT_EQ(Dialogs.Messages[0].Text,
              Q("Ошибка создания каталога \n" + (Root / "file") + "\nNot a directory"));
    EXPECT_EQ(Dialogs.Messages[1].Text,
              Q("Ошибка создания каталога \n" + (Root / "file") + "\nNot a directory"));
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
}

// XDG_DATA_HOME points below a plain file, so no trash can be made. After two Yes answers, a third
// question offers permanent deletion with No as the default, and only Yes to it removes the
// directory.
TEST_F(NewProjectForm, WithoutATrashTheContentGoesOnlyAfterAThirdYes) {
    const std::string project = Root.MakeDir("work/Test", true);
    std::ofstream(Root / "blocker") << "x"; // no user data directory can be made
    ::setenv("XDG_DATA_HOME", (Root / "blocker/data").c_str(), 1);
    Dialogs.Answers = {TMsgButton::Yes, TMsgButton::Yes, TMsgButton::No};
    EXPECT_FALSE(Ok("Test", Root / "work", "p"));
    EXPECT_TRUE(fs::exists(project + "/file.txt"));
    ASSERT_EQ(Dialogs.Messages.size(), 3u);
    const Widgets::TMessageRequest& third = Dialogs.Messages[2];
    EXPECT_EQ(third.Text, "Корзина недоступна. Удалить безвозвратно?");
    EXPECT_EQ(third.Buttons, (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(third.Default, TMsgButton::No);

    Dialogs.Answers = {TMsgButton::Yes, TMsgButton::Yes, TMsgButton::Yes};
    const bool accepted = Ok("Test", Root / "work", "p");
    ::setenv("XDG_DATA_HOME", TScratchTrash::ScratchDataHome().c_str(), 1);
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(fs::exists(project));
}

TEST_F(NewProjectForm, ARefusedPressTakesBackTheDirectoriesItMade) {
    // The location's last name is too long for the file system: "new" was made before that.
    const std::string location = Root / "new/" + std::string(300, 'x');
    Dialogs.Answers = {TMsgButton::Ok};
    EXPECT_FALSE(Ok("P", location, "p"));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_FALSE(fs::exists(Root / "new"));
    EXPECT_TRUE(fs::exists(Root.Path()));

    // An accepted press keeps what it made and tells the caller.
    ASSERT_TRUE(Ok("P", Root / "a/b", "p"));
    // MadeDirs lists the new directories parents first; after an accepted press they are left in
    // place for the caller.
    EXPECT_EQ(Form.MadeDirs(), (std::vector<std::string>{Root / "a", Root / "a/b"}));
}
