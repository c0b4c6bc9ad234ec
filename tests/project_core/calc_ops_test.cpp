#include "project/CalcOps.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Project;
namespace fs = std::filesystem;

namespace {

class CalcOps : public ::testing::Test {
protected:
    // A project whose own path holds forbidden characters: only the new name is checked.
    void SetUp() override {
        Project = Root.MakeDir("my #1 project!");
        Root.MakeDir("my #1 project!/Calc/dat-files", true);
        Root.MakeDir("my #1 project!/Other", true);
    }
    std::string In(const std::string& name) const { return Project + "/" + name; }

    TTempDir Root;
    std::string Project;
};

} // namespace

TEST_F(CalcOps, RenamesAndReportsTheNewResultDirectory) {
    const TRenameOutcome r = RenameCalc(Project, "Calc", "Renamed calc", false);
    EXPECT_EQ(r.Result, TRenameResult::Renamed);
    EXPECT_EQ(r.LogLine, "Расчет: Calc переименован в: Renamed calc");
    EXPECT_TRUE(r.Message.empty());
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
    const std::string forbidden = "Недопустимые символы: ~!@/#$%^&*=|`";
    const std::vector<TCase> cases = {
        {"a/b", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"x~", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"x`y", false, TRenameResult::ForbiddenChars, forbidden, ""},
        {"Other", false, TRenameResult::NameExists, "Совпадение имен!",
         "Название: Other уже существует!"},
        {"", false, TRenameResult::NameExists, "Совпадение имен!", "Название:  уже существует!"},
        {"..", false, TRenameResult::NameExists, "Совпадение имен!",
         "Название: .. уже существует!"},
        {"Calc", false, TRenameResult::Unchanged, "", ""},
        {"New", true, TRenameResult::Running, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.NewName);
        const TRenameOutcome r = RenameCalc(Project, "Calc", c.NewName, c.Running);
        EXPECT_EQ(r.Result, c.Result);
        EXPECT_EQ(r.Message, c.Message);
        EXPECT_EQ(r.LogLine, c.LogLine);
        if (!r.Message.empty()) {
            EXPECT_EQ(r.Caption, "Предупреждение!");
        }
        EXPECT_TRUE(fs::exists(In("Calc/dat-files/file.txt")));
        EXPECT_TRUE(fs::exists(In("Other/file.txt")));
    }
}

TEST_F(CalcOps, BackslashAndCaseChangeAreAllowed) {
    // The file system is case-sensitive: "calc" is another name than "Calc".
    EXPECT_EQ(RenameCalc(Project, "Calc", "calc", false).Result, TRenameResult::Renamed);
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
    EXPECT_TRUE(fs::is_empty(In("Empty")));
}

TEST_F(CalcOps, AFailedRenameIsReportedWithTheTextsOfTheProgram) {
    const TRenameOutcome r = RenameCalc(Project, "Gone", "New", false);
    EXPECT_EQ(r.Result, TRenameResult::Failed);
    EXPECT_EQ(r.Message, "Переимнование не удалось! \nКаталог с расчетом занят другим "
                         "приложением. \nЗактройте все приложения использующие каталог с "
                         "расчетом и повторите попытку. ");
    EXPECT_EQ(r.Caption, "Предупреждение!");
    EXPECT_EQ(r.LogLine, "Переимнование не удалось!");
    EXPECT_FALSE(r.SystemError.empty());
    EXPECT_FALSE(fs::exists(In("New")));
}

TEST_F(CalcOps, DeleteRemovesTheCalculationButNotWhatItsLinksPointTo) {
    const std::string outside = Root.MakeDir("outside", true);
    fs::create_directory_symlink(outside, In("Calc/dat-files/link"));
    fs::create_symlink(outside + "/file.txt", In("Calc/filelink"));
    EXPECT_EQ(DeleteCalcQuestion("Calc"), "Удалить расчет Calc?");

    const TDeleteOutcome d = DeleteCalc(Project, "Calc", false);
    EXPECT_EQ(d.Result, TDeleteResult::Deleted);
    EXPECT_EQ(d.LogLine, "Расчет: Calc удален");
    EXPECT_TRUE(d.Message.empty());
    EXPECT_FALSE(fs::exists(In("Calc")));
    EXPECT_TRUE(fs::exists(outside + "/file.txt"));
    EXPECT_TRUE(fs::exists(In("Other/file.txt")));
}

TEST_F(CalcOps, DeleteRefusesWhatIsNotOneRealCalculation) {
    fs::create_directory_symlink(In("Other"), In("Link"));
    struct TCase {
        std::string Name;
        bool Running;
        TDeleteResult Result;
    };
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
    EXPECT_TRUE(fs::is_symlink(In("Link")));
}

TEST_F(CalcOps, AFailedDeleteIsReportedNotThrown) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const std::string locked = In("Calc/dat-files");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const TDeleteOutcome d = DeleteCalc(Project, "Calc", false);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(d.Result, TDeleteResult::Failed);
    EXPECT_FALSE(d.Message.empty());
}
