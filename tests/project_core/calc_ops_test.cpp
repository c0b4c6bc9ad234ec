/*
 * Tests renaming and deleting a calculation, which is a subdirectory of a project directory,
 * through RenameCalc, IsValidCalcName, DeleteCalc and the question strings that go with them. Each
 * test starts from a fixture project whose name contains blanks, '#' and '!'. The project holds a
 * Calc directory with dat-files/file.txt and an Other directory with a file. The tests compare the
 * outcome structs' Result, Message, Caption, LogLine and SystemError fields. They also check that
 * refused or failed operations leave the files untouched. Deletion moves the calculation into the
 * trash at TScratchTrash::TrashDir, and it removes it for good only when TDeleteMode::Permanently
 * is passed.
 */
#include "project/CalcOps.h"

#include "TempDir.h"
#include "tests/support/ScratchTrash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Project;
namespace fs = std::filesystem;

namespace {

class CalcOps : public ::testing::Test {
protected:
    // A project whose own path holds forbidden characters: only the new name is checked.
    void SetUp() override {
        Project = Root.MakeDir("my #1 project!");
        // Passing true puts file.txt inside dat-files, so finding it later proves the contents
        // survived.
        Root.MakeDir("my #1 project!/Calc/dat-files", true);
        Root.MakeDir("my #1 project!/Other", true);
    }
    std::string In(const std::string& name) const { return Project + "/" + name; }

    TTempDir Root;
    std::string Project;
};

} // namespace

TEST_F(CalcOps, RenamesAndReportsTheNewResultDirectory) {
    // The last argument says whether the calculation is running; false lets the rename go ahead.
    const TRenameOutcome r = RenameCalc(Project, "Calc", "Renamed calc", false);
    EXPECT_EQ(r.Result, TRenameResult::Renamed);
    EXPECT_EQ(r.LogLine, "Расчет: Calc переименован в: Renamed calc");
    EXPECT_TRUE(r.Message.empty());
    // NewResDir is dat-files inside the renamed directory, the result directory the caller can
    // switch to.
    EXPECT_EQ(r.NewResDir, In("Renamed calc/dat-files"));
    EXPECT_TRUE(fs::exists(In("Renamed calc/dat-files/file.txt")));
    EXPECT_FALSE(fs::exists(In("Calc")));
}

TEST_F(CalcOps, RefusedRenamesLeaveEverythingAsItWas) {
    struct TCase {
        std::string NewName;
        bool Running;
        TRenameResult Result;
        std::string Message;
        std::string LogLine;
    };
    // The refusal message lists the forbidden characters; the three forbidden cases below use '/',
    // '~' and '`' from it.
    const std::string forbidden = "Недопустимые символы: ~!@/#$%^&*=|`";
    // Only an existing name gives both a message box and a log line; an unchanged name or a
    // running calculation gives neither.
    const std::vector<TCase> cases = {
        {"a/b", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"x~", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"x`y", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"Other", false, TRenameResult::NameExists, "Совпадение имен!",
         "Название: Other уже существует!"},
        {"Calc", false, TRenameResult::Unchanged, "", ""},
        {"New", true, TRenameResult::Running, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.NewName);
        const TRenameOutcome r = RenameCalc(Project, "Calc", c.NewName, c.Running);
        EXPECT_EQ(r.Result, c.Result);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.LogLine, c.LogLine);
        // Caption is checked only when a message is shown.
        if (!r.Message.empty()) {
            EXPECT_EQ(r.Caption, "Предупреждение!");
        }
        // Both directories still hold their files after every case, so no refusal touched the
        // disk.
        EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
        EXPECT_TRUE(fs::exists(In("Other/file.txt")));
    }
}

TEST_F(CalcOps, NamesTheListCannotShowOrRenameBackAreRefused) {
    // A dot name is a hidden directory (not listed); blanks at the ends cannot be seen.
    for (const char* name : {"", ".", "..", ".hidden", " ", "   ", "\t", " Calc2", "Calc2 ",
                             "Calc2.", "Calc2\t", "\nCalc2", "..."}) {
        SCOPED_TRACE(std::string("[") + name + "]");
        EXPECT_FALSE(IsValidCalcName(name));
        const TRenameOutcome r = RenameCalc(Project, "Calc", name, false);
        EXPECT_EQ(r.Result, TRenameResult::InvalidName);
        EXPECT_EQ(r.Message, "Недопустимое имя расчета: имя не может начинаться с точки или "
                             "пробела, заканчиваться точкой или пробелом, или быть пустым.");
        EXPECT_EQ(r.Caption, "Предупреждение!");
        EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
    }
    // Dots and blanks inside a name, and non-ASCII letters, are accepted.
    for (const char* name : {"a.b", "Calc 2", "x", "Расчет 1.5 кВ"})
        EXPECT_TRUE(IsValidCalcName(name)) << name;
}

TEST_F(CalcOps, BackslashAndCaseChangeAreAllowed) {
    // The file system is case-sensitive: "calc" is another name than "Calc".
    EXPECT_EQ(RenameCalc(Project, "Calc", "calc", false).Result, TRenameResult::Renamed);
    // A backslash is not in the forbidden list and is an ordinary character in a Linux file name,
    // so a directory literally named a\b is created.
    EXPECT_EQ(RenameCalc(Project, "calc", "a\\b", false).Result, TRenameResult::Renamed);
    EXPECT_TRUE(fs::is_directory(In("a\\b/dat-files")));
}

TEST_F(CalcOps, NeverReplacesAnExistingEntry) {
    // An empty directory and a file of the new name: rename(2) alone would replace the first.
    Root.MakeDir("my #1 project!/Empty");
    std::ofstream(In("File")) << "keep";
    for (const char* name : {"Empty", "File"})
        EXPECT_EQ(RenameCalc(Project, "Calc", name, false).Result, TRenameResult::NameExists);
    EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
    // The empty directory is still empty, so Calc was neither moved into it nor put over it.
    EXPECT_TRUE(fs::is_empty(In("Empty")));
}

TEST_F(CalcOps, AFailedRenameNamesTheDirectoryAndTheSystemsReason) {
    // Not busy: the message does not blame another application.
    const TRenameOutcome r = RenameCalc(Project, "Gone", "New", false);
    EXPECT_EQ(r.Result, TRenameResult::Failed);
    EXPECT_EQ(r.Message,
              "Переимнование не удалось!\n" + In("Gone") + "\nNo such file or directory");
    EXPECT_EQ(r.Caption, "Предупреждение!");
    EXPECT_EQ(r.LogLine, "Переимнование не удалось!");
    // SystemError holds the system's text for the error, here ENOENT from the missing source
    // directory.
    EXPECT_EQ(r.SystemError, "No such file or directory");
    EXPECT_FALSE(fs::exists(In("New")));
}

// The record of a trashed item: its original path and the time of the deletion.
static std::string ReadInfo(const std::string& trashedName) {
    // Info files are named after the trashed entry plus .trashinfo under info/, following the
    // freedesktop trash layout.
    std::ifstream in(TScratchTrash::TrashDir() + "/info/" + trashedName + ".trashinfo");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CalcOps, DeleteMovesTheCalculationToTheTrash) {
    const std::string outside = Root.MakeDir("outside", true);
    // A link from dat-files to a directory outside the project. Moving to the trash takes the link
    // and not its target, so outside/file.txt remains.
    fs::create_directory_symlink(outside, In("Calc/dat-files/link"));
    EXPECT_EQ(DeleteCalcQuestion("Calc"),
              "Удалить расчет Calc?\nКаталог расчета будет перемещен в корзину.");

    const std::string files = TScratchTrash::TrashDir() + "/files/";
    fs::remove_all(TScratchTrash::TrashDir()); // made afresh, with its parents, when missing
    // The second deletion finds Calc already in the trash and stores the new one as Calc.2.
    for (const char* trashed : {"Calc", "Calc.2"}) {
        SCOPED_TRACE(trashed);
        const TDeleteOutcome d = DeleteCalc(Project, "Calc", false);
        EXPECT_EQ(d.Result, TDeleteResult::Trashed);
        EXPECT_EQ(d.LogLine, "Расчет: Calc перемещен в корзину");
        EXPECT_TRUE(d.Message.empty());
        EXPECT_FALSE(fs::exists(In("Calc")));
        EXPECT_TRUE(fs::exists(files + trashed + "/dat-files/file.txt"));
        const std::string info = ReadInfo(trashed);
        // "my #1 project!" with its blanks, "#" and "!" URL-encoded.
        EXPECT_EQ(info.find("[Trash Info]\nPath=" + Root.Path() +
                            "/my%20%231%20project%21/Calc\n"
                            "DeletionDate="),
                  0u)
            << info;
        Root.MakeDir("my #1 project!/Calc/dat-files", true); // the next one of the same name
    }
    // The trash directories that DeleteCalc created must be accessible to the owner only.
    EXPECT_EQ(fs::status(TScratchTrash::TrashDir()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(files).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(outside + "/file.txt"));
    EXPECT_TRUE(fs::exists(In("Other/file.txt")));
}

TEST_F(CalcOps, WithoutATrashNothingIsDeletedUntilAskedForGood) {
    // The user's data directory cannot be made (a file is in the way): no trash on this file
    // system.
    std::ofstream(Root / "blocker") << "x";
    // Saved so it can be restored after the permanent delete.
    const std::string dataHome = TScratchTrash::ScratchDataHome();
    ::setenv("XDG_DATA_HOME", (Root / "blocker/data").c_str(), 1);
    // The default mode uses the trash. With no trash, DeleteCalc returns TrashUnavailable with
    // only SystemError set and deletes nothing, leaving the caller to ask
    // TrashUnavailableQuestion.
    const TDeleteOutcome refused = DeleteCalc(Project, "Calc", false);
    EXPECT_EQ(refused.Result, TDeleteResult::TrashUnavailable);
    EXPECT_TRUE(refused.Message.empty());
    EXPECT_TRUE(refused.LogLine.empty());
    EXPECT_FALSE(refused.SystemError.empty());
    EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
    EXPECT_EQ(std::string(TrashUnavailableQuestion), "Корзина недоступна. Удалить безвозвратно?");

    // Permanently removes without a trash. The environment is restored before the checks.
    const TDeleteOutcome d = DeleteCalc(Project, "Calc", false, TDeleteMode::Permanently);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    EXPECT_EQ(d.Result, TDeleteResult::Deleted);
    EXPECT_EQ(d.LogLine, "Расчет: Calc удален");
    EXPECT_FALSE(fs::exists(In("Calc")));
}

TEST_F(CalcOps, DeleteRefusesWhatIsNotOneRealCalculation) {
    // Link points to a real directory in the project and is refused as a name, so the delete never
    // follows it.
    fs::create_directory_symlink(In("Other"), In("Link"));
    struct TCase {
        std::string Name;
        bool Running;
        TDeleteResult Result;
    };
    // Each case is refused: a running calculation, an empty name, dot entries, a path with a
    // slash, a symlink and a name that does not exist. None of them may log a deletion.
    for (const TCase& c : std::vector<TCase>{{"Calc", true, TDeleteResult::Running},
                                             {"", false, TDeleteResult::InvalidName},
                                             {".", false, TDeleteResult::InvalidName},
                                             {"..", false, TDeleteResult::InvalidName},
                                             {"Calc/dat-files", false, TDeleteResult::InvalidName},
                                             {"Link", false, TDeleteResult::InvalidName},
                                             {"Gone", false, TDeleteResult::Missing}}) {
        SCOPED_TRACE(c.Name);
        const TDeleteOutcome d = DeleteCalc(Project, c.Name, c.Running);
        EXPECT_EQ(d.Result, c.Result);
        EXPECT_NE(d.LogLine, "Расчет: " + c.Name + " удален");
    }
    EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
    EXPECT_TRUE(fs::exists(In("Other/file.txt")));
    // Link is still a symlink, so it was neither removed nor replaced by its target.
    EXPECT_TRUE(fs::is_symlink(In("Link")));
}

TEST_F(CalcOps, AFailedDeleteIsReportedNotThrown) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const std::string locked = In("Calc/dat-files");
    // Without write permission on dat-files, its entries cannot be removed, so the permanent
    // delete cannot finish.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const TDeleteOutcome d = DeleteCalc(Project, "Calc", false, TDeleteMode::Permanently);
    // Restored before the checks so TTempDir can clean up even if a check fails.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(d.Result, TDeleteResult::Failed);
    EXPECT_FALSE(d.Message.empty());
}
