/*
 * Checks MoveToTrash and the record it writes beside each trashed item. It covers how the original
 * path is percent-encoded for that record, where the trash is made when the user's data directory
 * is missing, how long names are shortened and kept unique, and how a missing item is reported
 * through Moved and Error.
 */
#include "project/Trash.h"

#include "TempDir.h"
#include "tests/support/ScratchTrash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace Project;
namespace fs = std::filesystem;

// Letters, digits, _ - . ~ and / pass unchanged. Everything else is written as %XX in upper-case
// hex, including spaces, %, newlines and each byte of a multi-byte UTF-8 letter.
TEST(Trash, RecordPathIsUrlEncoded) {
    const struct {
        std::string Path, Value;
    } cases[] = {
        {"/tmp/Calc_1-2.x~", "/tmp/Calc_1-2.x~"},
        {"/tmp/my #1 project!/a%b", "/tmp/my%20%231%20project%21/a%25b"},
        {"/tmp/Расчет", "/tmp/%D0%A0%D0%B0%D1%81%D1%87%D0%B5%D1%82"},
        {"/a\nb", "/a%0Ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashInfoPathValue(c.Path), c.Value) << c.Path;
}

TEST(Trash, AHomeWithoutItsDataDirectoryGetsATrashThere) {
    // No XDG_DATA_HOME and no ~/.local/share: the trash is made in the home directory, never
    // as "./files" of the working directory.
    TTempDir root;
    const std::string home = root.MakeDir("home");
    const std::string work = root.MakeDir("work");
    const std::string item = root.MakeDir("project/Calc", true);
    // HOME, XDG_DATA_HOME and the working directory are changed for this one call and restored
    // before any assertion can return early, so later tests get the scratch data home back.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string dataHome = TScratchTrash::ScratchDataHome();
    const fs::path oldCwd = fs::current_path();
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    fs::current_path(work);
    const TTrashOutcome t = MoveToTrash(item);
    fs::current_path(oldCwd);
    ::setenv("HOME", oldHome.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    ASSERT_TRUE(t.Moved) << t.Error;
    EXPECT_EQ(t.TrashedPath, home + "/.local/share/Trash/files/Calc");
    EXPECT_TRUE(fs::exists(t.TrashedPath + "/file.txt"));
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/info/Calc.trashinfo"));
    // The .local directory that the call creates is owner-only, mode 0700.
    EXPECT_EQ(fs::status(home + "/.local").permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(work));
}

TEST(Trash, LongNamesAndMissingItems) {
    TTempDir root;
    // 125 Cyrillic letters: 250 bytes, cut at a letter so that the record's name fits 255 bytes.
    std::string name;
    for (int i = 0; i < 125; ++i)
        name += "ж";
    const std::string first = root.MakeDir(name, true);
    TTrashOutcome t = MoveToTrash(first);
    ASSERT_TRUE(t.Moved) << t.Error;
    // The kept name is 244 bytes, or 122 letters: with .trashinfo added, the record's name is 254
    // bytes, and 246 bytes would make it 256.
    EXPECT_EQ(fs::path(t.TrashedPath).filename().string(), name.substr(0, 244));
    root.MakeDir(name, true);
    t = MoveToTrash(first);
    ASSERT_TRUE(t.Moved) << t.Error;
    const std::string second = fs::path(t.TrashedPath).filename().string();
    // A second item of the same name gets .2 appended, and its base loses one more letter, two
    // bytes: 242 + 2 + 10 = 254 again.
    EXPECT_EQ(second, name.substr(0, 242) + ".2");
    EXPECT_TRUE(fs::exists(TScratchTrash::TrashDir() + "/info/" + second + ".trashinfo"));

    // A missing item is not moved, and the system's reason appears in the error text.
    t = MoveToTrash(root / "gone");
    EXPECT_FALSE(t.Moved);
    EXPECT_NE(t.Error.find("No such file or directory"), std::string::npos) << t.Error;
}
