/*
 * Checks the rules behind a new project and the directory helpers they rely on. It covers how a
 * file name gets its project extension, which field values PlanNewProject refuses and with what
 * warning, and how the planned directories are made absolute and normalized. It also covers which
 * directories count as protected, and how directories are classified, made, taken back and
 * removed. The planning tests touch no disk, while the directory tests build their trees under a
 * TTempDir.
 */
#include "project/NewProjectRules.h"

#include "TempDir.h"
#include "tests/support/ScratchTrash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace Project;
namespace fs = std::filesystem;

// Each pair is input and expected output: a present extension of any case becomes lowercase .kvpr,
// a trailing dot is dropped, and only the last dot counts, so a.b.kvpr stays as it is.
TEST(NewProjectRules, ProjectFileExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"result.txt", "result.kvpr"}, {"result", "result.kvpr"}, {"a.b.kvpr", "a.b.kvpr"},
        {"proj.KVPR", "proj.kvpr"},    {"Proj 1", "Proj 1.kvpr"}, {"a.", "a.kvpr"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(WithProjectExtension(given), expected);
}

// Every case must be refused, and the text names the one field that is wrong in that case; the
// caption is the same warning caption for all of them.
TEST(NewProjectRules, FieldsAreRefusedWithAWarningNamingTheField) {
    // 100 characters is one past the 99 that the name field holds, the same limit the form gives
    // its NameEdit.
    const std::string tooLong(100, 'x');
    struct TCase {
        TNewProjectInput Input;
        std::string Text;
    };
    // A file name of just .kvpr is refused as well. The name .. is refused even with the fourth
    // input value false, so the name check does not hang on it. The Japanese letters get their own
    // two-line text instead of a field warning.
    const std::vector<TCase> cases = {
        {{"P", "/tmp", "", true}, "Не заполнено поле \"Имя файла\""},
        {{"P", "/tmp", "a/b", true}, "Недопустимое значение поля \"Имя файла\""},
        {{"P", "/tmp", "..", true}, "Недопустимое значение поля \"Имя файла\""},
        {{"P", "/tmp", ".", true}, "Недопустимое значение поля \"Имя файла\""},
        {{"P", "/tmp", ".kvpr", true}, "Недопустимое значение поля \"Имя файла\""},
        {{"P", "", "f", true}, "Не заполнено поле \"Расположение\""},
        {{"", "/tmp", "f", true}, "Не заполнено поле \"Название\""},
        {{"a/b", "/tmp", "f", true}, "Недопустимое значение поля \"Название\""},
        {{"..", "/tmp", "f", false}, "Недопустимое значение поля \"Название\""},
        {{".", "/tmp", "f", true}, "Недопустимое значение поля \"Название\""},
        {{tooLong, "/tmp", "f", true}, "Недопустимое значение поля \"Название\""},
        {{"Проект 日本", "/tmp", "f", true},
         "Название проекта содержит символы, которые нельзя сохранить в файле проекта!\n"
         "Используйте русские или латинские буквы, цифры и знаки."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input.Name + " | " + c.Input.Location + " | " + c.Input.FileName);
        const TNewProjectPlan plan = PlanNewProject(c.Input);
        EXPECT_FALSE(plan.Ok);
        EXPECT_EQ(plan.Problem.Text, c.Text);
        EXPECT_EQ(plan.Problem.Caption, "Предупреждение!");
    }
}

// Location loses trailing slashes and dot segments. ProjectDir is Location plus the name when the
// fourth value is true, and Location itself when it is false, as the second case shows. The root
// location gives /Проект №1 with no doubled slash.
TEST(NewProjectRules, DirectoryIsAbsoluteAndNormalized) {
    // 99 Cyrillic letters fit the name field: characters count, not bytes.
    std::string longName;
    // Each ж is two bytes in UTF-8, so this name is 198 bytes; a byte limit of 99 would refuse it.
    for (int i = 0; i < 99; ++i)
        longName += "ж";
    struct TCase {
        TNewProjectInput Input;
        std::string Location, ProjectDir, FileName;
    };
    const std::vector<TCase> cases = {
        {{"Test", "/work/", "f", true}, "/work", "/work/Test", "f.kvpr"},
        {{"Test", "/work/./a/../b", "f.txt", false}, "/work/b", "/work/b", "f.kvpr"},
        {{"Проект №1", "/", "p.kvpr", true}, "/", "/Проект №1", "p.kvpr"},
        {{longName, "/w", "p", true}, "/w", "/w/" + longName, "p.kvpr"},
    };
    for (const TCase& c : cases) {
        const TNewProjectPlan plan = PlanNewProject(c.Input);
        ASSERT_TRUE(plan.Ok) << plan.Problem.Text;
        EXPECT_EQ(plan.Location, c.Location);
        EXPECT_EQ(plan.ProjectDir, c.ProjectDir);
        EXPECT_EQ(plan.ProjectFileName, c.FileName);
    }
    // A relative location is resolved against the working directory at planning time, so the
    // expectation is built from fs::current_path() as well.
    const TNewProjectPlan relative = PlanNewProject({"P", "rel/dir", "f", true});
    EXPECT_EQ(relative.ProjectDir, (fs::current_path() / "rel/dir/P").string());
}

// The question texts are compared whole, including the space before each line break, because the
// form shows exactly these strings.
TEST(NewProjectRules, QuestionsNameTheDirectory) {
    EXPECT_EQ(DirExistsQuestion("/w/Test"),
              "Каталог: \"/w/Test\" не пустой! \n Хотите создать новый проект в нём?");
    EXPECT_EQ(SecondQuestion("/w/Test"),
              "В результате данной операции вся информация в каталоге "
              "\"/w/Test\" будет перемещена в корзину! \nВсе равно cоздать "
              "проект?");
    EXPECT_NE(SecondQuestion("x").find("c\xD0\xBE"
                                       "здать"),
              std::string::npos); // Latin c
}

// Protection covers the root, the home directory and every directory above it, after
// normalization, and compares whole path components. So /home/username shares a prefix with
// /home/user yet is not protected. An empty home still protects the root.
TEST(NewProjectRules, RootHomeAndAboveAreProtected) {
    const std::string home = "/home/user";
    for (const char* dir : {"/", "/home", "/home/user", "/home/user/", "/home/./user/x/.."})
        EXPECT_TRUE(IsProtectedDir(dir, home)) << dir;
    for (const char* dir : {"/home/user/p", "/home/username", "/tmp", "/home/other"})
        EXPECT_FALSE(IsProtectedDir(dir, home)) << dir;
    EXPECT_TRUE(IsProtectedDir("/", ""));
}

// A symlink to an empty directory is reported as NotEmpty, not Empty, so a link is not taken for a
// free directory; a plain file is NotDirectory.
TEST(NewProjectRules, DirectoryStatesAndCreation) {
    TTempDir root;
    root.MakeDir("empty");
    root.MakeDir("full", true);
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "empty", root / "link");
    EXPECT_EQ(ProjectDirState(root / "missing"), TDirState::Missing);
    EXPECT_EQ(ProjectDirState(root / "empty"), TDirState::Empty);
    EXPECT_EQ(ProjectDirState(root / "full"), TDirState::NotEmpty);
    EXPECT_EQ(ProjectDirState(root / "link"), TDirState::NotEmpty);
    EXPECT_EQ(ProjectDirState(root / "file"), TDirState::NotDirectory);

    // MakeDirs returns an empty string on success, also when the whole path already exists. On
    // failure it returns the warning text, the path and the system's reason on separate lines.
    EXPECT_EQ(MakeDirs(root / "a/b/c"), "");
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_EQ(MakeDirs(root / "a/b/c"), ""); // already there
    EXPECT_EQ(MakeDirs(root / "file/sub"),
              "Ошибка создания каталога \n" + (root / "file/sub") + "\nNot a directory");
}

// MakeDirs can record, parents first, each directory it actually created, and RemoveMadeDirs takes
// back only those, so the directory old that was there before survives every case.
TEST(NewProjectRules, AFailedAttemptTakesBackOnlyTheDirectoriesItMade) {
    TTempDir root;
    root.MakeDir("old");
    const std::string tooLong(300, 'x');
    struct {
        std::string Dir;
        std::vector<std::string> Made;
        bool Ok;
    } const cases[] = {
        {root / "old/a/b", {root / "old/a", root / "old/a/b"}, true},
        {root / "old", {}, true},
        // Made before the failure, then refused: the name is too long.
        {root / "old/n/" + tooLong + "/p", {root / "old/n"}, false},
    };
    // Asking for old itself creates nothing, so the list stays empty. In the third case n is made
    // before the 300-byte component fails, and it is still recorded so that it can be taken back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dir);
        std::vector<std::string> made;
        EXPECT_EQ(MakeDirs(c.Dir, &made).empty(), c.Ok);
        EXPECT_EQ(made, c.Made);
        RemoveMadeDirs(made);
        // old being present and empty after each case shows that all the made directories, and
        // only those, were removed.
        EXPECT_TRUE(fs::is_directory(root / "old"));
        EXPECT_TRUE(fs::is_empty(root / "old"));
    }
    // A made directory that gained content meanwhile stays, with it.
    std::vector<std::string> made;
    // b is empty and goes, while a gained the file keep after it was made and so stays, together
    // with that file.
    ASSERT_EQ(MakeDirs(root / "old/a/b", &made), "");
    std::ofstream(root / "old/a/keep") << "x";
    RemoveMadeDirs(made);
    EXPECT_FALSE(fs::exists(root / "old/a/b"));
    EXPECT_TRUE(fs::exists(root / "old/a/keep"));
}

// Runs once per delete mode. A symlink inside the project and a symlink given as the project
// itself are both removed as links, and the directory they point to keeps its file.
TEST(NewProjectRules, RemovalTakesLinksNotWhatTheyPointTo) {
    TTempDir root;
    const std::string outside = root.MakeDir("outside", true);
    const std::string project = root / "project";

    for (const TDeleteMode mode : {TDeleteMode::ToTrash, TDeleteMode::Permanently}) {
        SCOPED_TRACE(mode == TDeleteMode::ToTrash ? "to the trash" : "permanently");
        root.MakeDir("project", true);
        fs::create_directory_symlink(outside, project + "/link");
        fs::create_directory_symlink(outside, root / "dirlink");
        // The home argument names a directory that does not exist, so no protection rule applies
        // to these paths.
        EXPECT_TRUE(RemoveProjectDir(project, "/nonexistent-home", mode).Ok);
        EXPECT_FALSE(fs::exists(project));
        EXPECT_TRUE(RemoveProjectDir(root / "dirlink", "/nonexistent-home", mode).Ok);
        // symlink_status looks at the link itself; exists on the plain path would follow a
        // remaining link and see its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dirlink")));
        EXPECT_TRUE(fs::exists(outside + "/file.txt"));
    }

    // The home directory given is refused, whatever is in it.
    const TRemoveOutcome refused = RemoveProjectDir(outside, outside);
    // The refusal comes back with the warning caption, and the file in the directory is still
    // there afterwards.
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Problem.Caption, "Предупреждение!");
    EXPECT_TRUE(fs::exists(outside + "/file.txt"));
}
