/*
 * Tests the application settings type against real INI files in a scratch directory. It covers
 * defaults when the file is missing, a round trip of every field through Save and Load, defaults
 * for hand-edited values that are out of range or not numbers, a caption kept as the file had it,
 * the recent-projects list and a save that cannot be written. The last test points the XDG config
 * and data variables at scratch directories. It then checks how the free path helpers choose the
 * program directory when it can be written and the user directories when it cannot. Changed and
 * ExpectSame work as a pair: one sets every field away from its default, the other compares them
 * one by one.
 */
#include "project/AppSettings.h"

#include "TempDir.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Project;

// PrintTo in Qt's namespace is found by argument-dependent lookup, so gtest prints QString values
// in failure messages as text rather than as a byte dump.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Reads the file's whole contents; a missing file gives an empty string because the stream simply
// fails.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every field set away from its default, strings with the characters INI files treat
// specially.
TAppSettings Changed() {
    TAppSettings s;
    s.FormTop = -20;
    s.FormLeft = 1500;
    s.FormHeight = 700;
    s.FormWidth = 1024;
    s.InitMax = true;
    s.PanelWidth = 250;
    s.CalcsTreeHeight = 300;
    s.MemoHeight = 90;
    // Backslashes, a comma, a semicolon, quotes and '=' in one value, so the round trip shows that
    // each of them is escaped on save and restored on load.
    s.LastModel = "C:\\Models\\My, model; \"q\" = 1.cfg";
    // Non-ASCII letters and a comma in a path.
    s.ResDir = "/home/u/Проекты/a,b/01.02.2024_10.30/dat-files";
    s.ProjectsDir = "\\\\server\\share\\";
    s.LastProject = "/p/x#y [z] %20.kvpr";
    s.CfgTabIndex = 6;
    s.CountFuncNum = 1;
    s.CountFuncPriority = 5;
    s.CountThreads = 1;
    // Ten distinct paths, each added at the front, so the list ends at MaxRecentProjects entries
    // with the last one added first, as EveryKeyReadsBackTheSame asserts.
    for (int i = 0; i < 10; ++i)
        s.AddRecentProject(QString("/p/%1,x.kvpr").arg(i));
    return s;
}

// Compares field by field so a failure names the field. Caption is included even though Changed
// leaves it at its default and Save does not write it.
void ExpectSame(const TAppSettings& a, const TAppSettings& b) {
    EXPECT_EQ(a.FormTop, b.FormTop);
    EXPECT_EQ(a.FormLeft, b.FormLeft);
    EXPECT_EQ(a.FormHeight, b.FormHeight);
    EXPECT_EQ(a.FormWidth, b.FormWidth);
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.InitMax, b.InitMax);
    EXPECT_EQ(a.PanelWidth, b.PanelWidth);
    EXPECT_EQ(a.CalcsTreeHeight, b.CalcsTreeHeight);
    EXPECT_EQ(a.MemoHeight, b.MemoHeight);
    EXPECT_EQ(a.LastModel, b.LastModel);
    EXPECT_EQ(a.ResDir, b.ResDir);
    EXPECT_EQ(a.ProjectsDir, b.ProjectsDir);
    EXPECT_EQ(a.LastProject, b.LastProject);
    EXPECT_EQ(a.CfgTabIndex, b.CfgTabIndex);
    EXPECT_EQ(a.CountFuncNum, b.CountFuncNum);
    EXPECT_EQ(a.CountFuncPriority, b.CountFuncPriority);
    EXPECT_EQ(a.CountThreads, b.CountThreads);
    EXPECT_EQ(a.RecentProjects, b.RecentProjects);
}

} // namespace

// Loading a file that does not exist leaves every field at its default; ProjectsDir defaults to
// Projects under the directory given to the constructor.
TEST(AppSettings, MissingFileGivesDefaults) {
    TTempDir dir;
    TAppSettings s(Q(dir.Path()));
    s.Load(Q(dir / "Main.ini"));
    EXPECT_EQ(s.FormTop, 100);
    EXPECT_EQ(s.FormLeft, 100);
    EXPECT_EQ(s.FormHeight, 600);
    EXPECT_EQ(s.FormWidth, 800);
    EXPECT_EQ(s.Caption, "Default Caption");
    EXPECT_FALSE(s.InitMax);
    EXPECT_EQ(s.PanelWidth, 200);
    EXPECT_EQ(s.CalcsTreeHeight, 120);
    EXPECT_EQ(s.MemoHeight, 47);
    EXPECT_EQ(s.LastModel, "Models/DefModel.cfg");
    EXPECT_EQ(s.ResDir, "");
    EXPECT_EQ(s.ProjectsDir, Q(dir / "Projects"));
    EXPECT_EQ(s.LastProject, "");
    EXPECT_EQ(s.CfgTabIndex, 0);
    EXPECT_EQ(s.CountFuncNum, 0);
    EXPECT_EQ(s.CountFuncPriority, 3);
    EXPECT_TRUE(s.RecentProjects.isEmpty());
}

TEST(AppSettings, EveryKeyReadsBackTheSame) {
    TTempDir dir;
    const TAppSettings written = Changed();
    ASSERT_EQ(written.RecentProjects.size(), TAppSettings::MaxRecentProjects);
    EXPECT_EQ(written.RecentProjects.front(), "/p/9,x.kvpr"); // newest first
    ASSERT_TRUE(written.Save(Q(dir / "Main.ini")));

    TAppSettings read(Q(dir.Path()));
    read.Load(Q(dir / "Main.ini"));
    ExpectSame(read, written);

    // Checks the file text itself, not only the round trip: the section names, booleans written as
    // 1, and Caption absent.
    const std::string text = ReadAll(dir / "Main.ini");
    EXPECT_EQ(text.find("Caption"), std::string::npos); // never written
    EXPECT_NE(text.find("[Form]"), std::string::npos);
    EXPECT_NE(text.find("InitMax=1"), std::string::npos);
    EXPECT_NE(text.find("Width=1024"), std::string::npos);
    EXPECT_NE(text.find("[CountParams]"), std::string::npos);
    EXPECT_NE(text.find("[RecentProjects]"), std::string::npos);
}

TEST(AppSettings, HandWrittenValuesOutOfRangeOrNotNumbersGiveDefaults) {
    TTempDir dir;
    // Each value is either just outside the range Load accepts or not a whole number. For example,
    // Height=399 is rejected while the 400 in Edge.ini is accepted, and Panel Width=301 is
    // rejected while 180 is accepted. 12x counts as not a number even though it starts with
    // digits.
    std::ofstream(dir / "Main.ini") << "[Form]\nTop=abc\nLeft=12x\nHeight=399\nWidth=599\n"
                                       "Caption=My caption,with comma\nInitMax=2\n"
                                       "[Panel]\nWidth=301\n[CalcsTreeView]\nHeight=119\n"
                                       "[BottomMemo]\nHeight=46\n[CfgForm]\nTabIndex=7\n"
                                       "[CountParams]\nCountFuncNum=-1\nCountFuncPriority=6\n"
                                       "CountThreads=100000\n"
                                       "[ProjectsDir]\nPath=/a,b\n";
    TAppSettings s(Q(dir.Path()));
    s.FormTop = 5; // every bad key gets its default, not the value held before
    s.Load(Q(dir / "Main.ini"));
    const TAppSettings defaults;
    EXPECT_EQ(s.FormTop, 100);
    EXPECT_EQ(s.FormLeft, 100);
    EXPECT_EQ(s.FormHeight, 600);
    EXPECT_EQ(s.FormWidth, 800);
    EXPECT_FALSE(s.InitMax);
    EXPECT_EQ(s.PanelWidth, 200);
    EXPECT_EQ(s.CalcsTreeHeight, 120);
    EXPECT_EQ(s.MemoHeight, 47);
    EXPECT_EQ(s.CfgTabIndex, 0);
    EXPECT_EQ(s.CountFuncNum, 0);
    EXPECT_EQ(s.CountFuncPriority, 3);
    EXPECT_EQ(s.CountThreads, 0) << "more threads than cores read as auto";
    // Unquoted commas, as a person writes them, read as the text they are (QSettings drops
    // blanks around them, which a person would quote to keep).
    EXPECT_EQ(s.Caption, "My caption,with comma");
    EXPECT_EQ(s.ProjectsDir, "/a,b");

    // The edges of the ranges are valid.
    std::ofstream(dir / "Edge.ini") << "[Form]\nHeight=400\nWidth=600\n[Panel]\nWidth=180\n"
                                       "[CountParams]\nCountFuncPriority=0\n";
    // The same object is loaded again. The values next to the rejected ones are accepted, so each
    // range includes its ends.
    s.Load(Q(dir / "Edge.ini"));
    EXPECT_EQ(s.FormHeight, 400);
    EXPECT_EQ(s.FormWidth, 600);
    EXPECT_EQ(s.PanelWidth, 180);
    EXPECT_EQ(s.CountFuncPriority, 0);
}

// Save leaves the Caption key as it is in the file instead of writing the field, so a caption set
// by hand survives a save even after the field was changed.
TEST(AppSettings, SavingKeepsAHandSetCaption) {
    TTempDir dir;
    std::ofstream(dir / "Main.ini") << "[Form]\nCaption=Мой заголовок\nTop=1\n";
    TAppSettings s;
    s.Load(Q(dir / "Main.ini"));
    EXPECT_EQ(s.Caption, "Мой заголовок");
    s.Caption = "Changed";
    ASSERT_TRUE(s.Save(Q(dir / "Main.ini")));
    TAppSettings again;
    again.Load(Q(dir / "Main.ini"));
    EXPECT_EQ(again.Caption, "Мой заголовок");
}

// AddRecentProject moves a path already in the list to the front without adding it twice, and
// ignores an empty path.
TEST(AppSettings, RecentProjectsMoveToTheFront) {
    TAppSettings s;
    s.AddRecentProject("/a.kvpr");
    s.AddRecentProject("/b.kvpr");
    s.AddRecentProject("/a.kvpr");
    s.AddRecentProject("");
    EXPECT_EQ(s.RecentProjects, (QStringList{"/a.kvpr", "/b.kvpr"}));
}

TEST(AppSettings, SaveReportsAFileThatCannotBeWritten) {
    TTempDir dir;
    std::ofstream(dir / "file") << "x";
    // A regular file used as the parent directory makes the write impossible for any user, root
    // included, so Save has to return false.
    EXPECT_FALSE(TAppSettings().Save(Q(dir / "file/Main.ini")));
}

TEST(AppSettings, ReadOnlyProgramDirectoryUsesTheUserDirectories) {
    TTempDir dir;
    const std::string config = dir.MakeDir("config");
    const std::string data = dir.MakeDir("data");
    const std::string program = dir.MakeDir("program");
    dir.MakeDir("program/Models");
    std::ofstream(program + "/Models/DefModel.cfg") << "model";
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME"); // the scratch trash's
    // Redirects where the user config and data directories are looked up, so the user-directory
    // answers become known paths under the scratch root.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data));

    // A writable program directory keeps the settings and user data in itself, and
    // PrepareUserModels copies nothing, so no user data directory is created.
    EXPECT_TRUE(IsDirWritable(Q(program)));
    EXPECT_EQ(SettingsPath(Q(program)), Q(program + "/Main.ini"));
    EXPECT_EQ(UserDataDir(Q(program)), Q(program));
    EXPECT_TRUE(PrepareUserModels(Q(program))); // nothing to do
    EXPECT_FALSE(std::filesystem::exists(data + "/Kelvaro"));

    // The For variants take writability as an argument and give the user-directory answers without
    // making the program directory read-only.
    EXPECT_EQ(SettingsPathFor(Q(program), false), Q(config + "/Kelvaro/Main.ini"));
    EXPECT_EQ(UserDataDirFor(Q(program), false), Q(data + "/Kelvaro"));
    // A program directory that cannot be written to: here one that does not exist (the
    // tests may run as root, for whom permission bits do not stop writing).
    const QString missing = Q(dir / "gone");
    EXPECT_FALSE(IsDirWritable(missing));
    EXPECT_EQ(SettingsPath(missing), Q(config + "/Kelvaro/Main.ini"));
    EXPECT_EQ(UserDataDir(missing), Q(data + "/Kelvaro"));
    EXPECT_EQ(TAppSettings(missing).ProjectsDir, Q(data + "/Kelvaro/Projects"));
    // Settings saved there make their directory.
    EXPECT_TRUE(TAppSettings(missing).Save(SettingsPath(missing)));
    EXPECT_TRUE(QFile::exists(Q(config + "/Kelvaro/Main.ini")));

    // The models are copied once; a user's own change is never overwritten.
    EXPECT_TRUE(PrepareUserModelsFor(Q(program), false));
    EXPECT_EQ(ReadAll(data + "/Kelvaro/Models/DefModel.cfg"), "model");
    // Overwrites the copy the way a user's edit would.
    std::ofstream(data + "/Kelvaro/Models/DefModel.cfg") << "mine";
    EXPECT_TRUE(PrepareUserModelsFor(Q(program), false));
    EXPECT_EQ(ReadAll(data + "/Kelvaro/Models/DefModel.cfg"), "mine");

    // Read-only by permissions, where they apply.
    std::filesystem::permissions(program, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
    // Checked only when the permission bits take effect, which they do not for root.
    if (!IsDirWritable(Q(program))) {
        EXPECT_EQ(SettingsPath(Q(program)), Q(config + "/Kelvaro/Main.ini"));
    }
    // Restores write permission and the environment so TTempDir can remove the tree and later code
    // sees the earlier data home.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", oldDataHome);
}
