// A folder that the runner fills becomes a project the program opens: its project file is found,
// or an empty one named after the folder is written as Файл → Новый writes it.
#include "project/AppConfig.h"
#include "project/TreeSync.h"
#include "tests/project_core/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Project;

namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// However the folder is named on the command line, the program loads the file written into it
// and lists the calculation already there; the bytes are those of a new project of that name.
TEST(FolderProject, AFolderWithoutAProjectFileGetsOneNamedAfterIt) {
    const TTempDir tmp;
    const struct {
        std::string Given; // as the command line names the folder
        fs::path Dir;      // the folder meant
    } cases[] = {
        {tmp / "Серия 1", tmp / "Серия 1"},
        {tmp / "runs/", tmp / "runs"},
        {tmp / "deep/./x/..", tmp / "deep"},
    };
    for (const auto& [given, dir] : cases) {
        SCOPED_TRACE(given);
        fs::create_directories(dir / "17.12.2026_10.00" / "dat-files");
        const std::string name = dir.filename().string();

        const TFolderProject made = ProvideFolderProject(given);
        ASSERT_TRUE(made.Result) << made.Result.Reason();
        EXPECT_TRUE(made.Written);
        EXPECT_EQ(made.File, (dir / (name + ".kvpr")).string());

        TAppConfig opened;
        ASSERT_EQ(opened.LoadFromFile(made.File), ProjectLoaded);
        EXPECT_EQ(opened.ProjectName, name);
        EXPECT_TRUE(opened.Graphs.empty());
        EXPECT_TRUE(opened.Calcs.empty());
        EXPECT_EQ(ListCalcDirs(opened.Path), std::vector<std::string>{"17.12.2026_10.00"});

        TAppConfig fresh;
        ASSERT_TRUE(fresh.CreateNew(name, (tmp / "fresh"), name + ".kvpr"));
        EXPECT_EQ(Bytes(made.File), Bytes(fresh.FullFileName()));
    }
}

// A folder with a project file of its own keeps it, whatever its name; nothing else is written.
TEST(FolderProject, AProjectFileThereIsKept) {
    const TTempDir tmp;
    const std::string dir = tmp.MakeDir("p");
    TAppConfig own;
    ASSERT_TRUE(own.CreateNew("Мой проект", dir, "mine.kvpr"));
    const std::string before = Bytes(own.FullFileName());

    const TFolderProject found = ProvideFolderProject(dir);
    EXPECT_FALSE(found.Written);
    EXPECT_EQ(found.File, own.FullFileName());
    EXPECT_EQ(Bytes(own.FullFileName()), before);
    EXPECT_FALSE(fs::exists(dir + "/p.kvpr"));
}
