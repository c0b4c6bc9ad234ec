/*
 * Tests how a calculation's directory is named, made and watched. CheckGrid and the name helpers
 * are pure functions checked by table. The CalcDirTest fixture gives each test a fresh temporary
 * folder and a clock that returns its member now, so a test moves the time just by changing now
 * before calling TCountDirMaker::CreateCountDir. The maker's results are then checked against the
 * disk: the chosen name and counter, the files laid into the new directory, refusals carrying the
 * system's reason, and a TDirWatch that must report the calculation directory once it is deleted,
 * moved or replaced.
 */
#include "model/CfgFile.h"
#include "model/GridCheck.h"
#include "model/report/ModelReport.h"
#include "project/calcdir/CountDir.h"
#include "project/calcdir/DirWatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Model;
using namespace Project;

namespace fs = std::filesystem;

namespace {

// Builds a local time from calendar values; std::tm counts months from 0 and years from 1900, and
// every field not set here stays zero.
std::tm At(int day, int month, int year, int hour, int minute) {
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Reads the whole file as raw bytes, so a comparison sees line endings and trailing text exactly
// as written.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CalcDirTest : public ::testing::Test {
protected:
    fs::path dir;
    std::tm now = At(14, 12, 2026, 9, 5);
    // Captures this and returns now as it is at each call, so a maker built with this clock sees
    // every later change a test makes to now.
    TLocalClock clock = [this] { return now; };

    void SetUp() override {
        // The process id and the test's name keep the folders of separate tests and of concurrent
        // test processes apart.
        dir = fs::temp_directory_path() /
              ("kelvaro_calcdir_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run left under the same name, so each test starts from an
        // empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Write permission is given back first because one test makes a read-only subfolder that
        // remove_all could not empty. The error_code overloads keep teardown from throwing if the
        // folder is already gone.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path Project(const char* name) {
        fs::create_directories(dir / name);
        return dir / name;
    }
};

} // namespace

// Lengths are summed and compared strictly against the limit, so 500000 + 500001 fails where
// 500000 + 500000 passes. A material step equal to or above the medium's step passes. When both
// problems occur they come in the order TotalTooLong, then MaterialStepSmaller.
TEST(GridCheck, StrictComparisonsInTheirOrder) {
    using P = TGridProblem;
    struct {
        double LengthTrMat, LengthMat, StepTrMat, StepMat;
        std::vector<P> Expected;
    } const cases[] = {
        {12000, 500000, 4e-5, 4e-5, {}},
        {600000, 500000, 4e-5, 4e-5, {P::TotalTooLong}},
        {500000, 500000, 4e-5, 4e-5, {}}, // exactly 1000 mm passes
        {500000, 500001, 4e-5, 4e-5, {P::TotalTooLong}},
        {12000, 500000, 5e-5, 4e-5, {P::MaterialStepSmaller}},
        {12000, 500000, 4e-5, 5e-5, {}},
        {600000, 500000, 5e-5, 4e-5, {P::TotalTooLong, P::MaterialStepSmaller}},
    };
    for (const auto& c : cases) {
        const TGridParams g{c.LengthTrMat, c.LengthMat, c.StepTrMat, c.StepMat};
        EXPECT_EQ(CheckGrid(g), c.Expected)
            << c.LengthTrMat << " " << c.LengthMat << " " << c.StepTrMat << " " << c.StepMat;
    }
    // The texts are compared byte for byte as stored, including the trailing blank and newline.
    EXPECT_STREQ(GridProblemText(P::TotalTooLong), "Общее растоянее больше 1000 мм \n");
    EXPECT_STREQ(GridProblemText(P::MaterialStepSmaller),
                 "Шаг в материале меньше чем шаг в передающей среде.\nРасчет будет не верен!");
}

// Day, month, hour and minute are padded to two digits, e.g. 9:05 gives 09.05. Counter 0 adds no
// suffix; any other counter adds an underscore and the number.
TEST(CalcName, DateAndMinuteWithTwoDigitFields) {
    EXPECT_EQ(CalcBaseName(At(14, 12, 2026, 9, 5)), "14.12.2026_09.05");
    EXPECT_EQ(CalcBaseName(At(1, 1, 2027, 0, 0)), "01.01.2027_00.00");
    EXPECT_EQ(CalcBaseName(At(31, 12, 2026, 23, 59)), "31.12.2026_23.59");
    EXPECT_EQ(CalcNameWithCounter("14.12.2026_09.05", 0), "14.12.2026_09.05");
    EXPECT_EQ(CalcNameWithCounter("14.12.2026_09.05", 12), "14.12.2026_09.05_12");
}

// One maker serves every step, so its counter carries over only while both the project and the
// minute stay the same. CalcNameCounter reports the number used in the suffix, 0 when there is
// none.
TEST_F(CalcDirTest, StartsWithinOneMinuteAreCounted) {
    TCountDirMaker maker(clock);
    const fs::path a = Project("A"), b = Project("B");
    const TModelParams p = DefaultDialogModel();
    struct {
        fs::path ProjectDir;
        int Minute;
        const char* Name;
        int Counter;
    } const steps[] = {
        {a, 5, "14.12.2026_09.05", 0},
        {a, 5, "14.12.2026_09.05_1", 1},
        {a, 5, "14.12.2026_09.05_2", 2},
        {b, 5, "14.12.2026_09.05", 0}, // another project: the base path differs
        // Back in A within the minute: the counter restarts, and the taken names are skipped.
        {a, 5, "14.12.2026_09.05_3", 3},
        {a, 6, "14.12.2026_09.06", 0}, // the next minute has no suffix again
        {a, 6, "14.12.2026_09.06_1", 1},
    };
    // Only the minute changes between steps; the rest of the clock's time stays fixed.
    for (const auto& s : steps) {
        now.tm_min = s.Minute;
        const TCountDirResult r = maker.CreateCountDir(s.ProjectDir.string(), "DefModel.cfg", p);
        ASSERT_TRUE(r.Ok) << r.FailedPath << ": " << r.Reason;
        EXPECT_EQ(r.CalcName, s.Name);
        EXPECT_EQ(maker.CalcName(), s.Name);
        EXPECT_EQ(maker.CalcNameCounter(), s.Counter) << s.Name;
        EXPECT_TRUE(fs::is_directory(s.ProjectDir / s.Name));
    }
}

TEST_F(CalcDirTest, AnExistingDirectoryIsNeverReused) {
    // A directory of an earlier program session in the same minute keeps its results.
    const fs::path a = Project("A");
    // Both the old calculation directory and a plain file named like the next candidate count as
    // taken, so the maker goes on to suffix _2 and leaves the old results untouched.
    fs::create_directories(a / "14.12.2026_09.05" / "dat-files");
    std::ofstream(a / "14.12.2026_09.05" / "dat-files" / "301_Circuit.dat") << "old";
    std::ofstream(a / "14.12.2026_09.05_1") << "a file, not a calculation";

    TCountDirMaker maker(clock);
    const TCountDirResult r =
        maker.CreateCountDir(a.string(), "DefModel.cfg", DefaultDialogModel());
    ASSERT_TRUE(r.Ok) << r.FailedPath << ": " << r.Reason;
    EXPECT_EQ(r.CalcName, "14.12.2026_09.05_2");
    EXPECT_EQ(ReadBytes(a / "14.12.2026_09.05" / "dat-files" / "301_Circuit.dat"), "old");
}

TEST_F(CalcDirTest, ConcurrentStartsNeverShareADirectory) {
    // Separate processes each start with counter 0 in the same minute.
    const fs::path a = Project("A");
    // Four makers each start eight times in the same minute; 32 distinct names must come out,
    // which a check-then-create race between makers would break.
    constexpr int Workers = 4, Starts = 8;
    std::vector<std::vector<std::string>> names(Workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w)
        threads.emplace_back([&, w] {
            TCountDirMaker maker(clock);
            for (int i = 0; i < Starts; ++i) {
                const TCountDirResult r =
                    maker.CreateCountDir(a.string(), "DefModel.cfg", DefaultDialogModel());
                names[w].push_back(r.Ok ? r.CalcName : "failed: " + r.Reason);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> unique;
    for (const auto& list : names)
        for (const std::string& n : list) {
            EXPECT_EQ(n.rfind("failed", 0), std::string::npos) << n;
            unique.insert(n);
        }
    // A failed start is stored as a text beginning with failed, which the loop above rejects, so
    // duplicates cannot hide behind failures.
    EXPECT_EQ(unique.size(), std::size_t(Workers * Starts));
}

TEST_F(CalcDirTest, DirectoryHoldsCfgCopyReportAndResultDir) {
    const fs::path a = Project("A");
    TModelParams p = DefaultDialogModel();
    // The copy must hold these changed values, so the maker writes the parameters it is given and
    // does not copy the file named below.
    p.Gen.U = 25000; // the set as calculated, not as the file on disk holds it
    p.Mat.CoefA = 1234.5;
    TCountDirMaker maker(clock);
    // Only the file name of the model path is kept: the copy is named My model.cfg inside the
    // calculation directory.
    const TCountDirResult r = maker.CreateCountDir(a.string(), "/elsewhere/Models/My model.cfg", p);
    ASSERT_TRUE(r.Ok) << r.FailedPath << ": " << r.Reason;
    const fs::path calc = a / "14.12.2026_09.05";
    EXPECT_EQ(r.CalcDir, calc.string());
    EXPECT_EQ(r.CountDir, (calc / "dat-files").string());
    EXPECT_EQ(maker.CountDir(), r.CountDir);

    std::set<std::string> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(calc))
        entries.insert(e.path().filename().string());
    // Exactly these three entries: the configuration copy, the report and the empty result
    // directory.
    EXPECT_EQ(entries, (std::set<std::string>{"My model.cfg", "ReadmeModel.txt", "dat-files"}));

    TModelParams back = BurstModelDefaults();
    EXPECT_EQ(ReadCfg((calc / "My model.cfg").string(), back), CfgReadOk);
    // Comparing the raw bytes means that reading the copy back must restore every field of p,
    // starting from the defaults.
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    EXPECT_EQ(ReadBytes(calc / "ReadmeModel.txt"), FormatReport(p));
    EXPECT_TRUE(fs::is_directory(calc / "dat-files"));
    EXPECT_TRUE(fs::is_empty(calc / "dat-files"));
}

TEST_F(CalcDirTest, ModelWithoutAFileNameIsCopiedAsModelCfg) {
    const fs::path a = Project("A");
    // Neither name has a file-name part, so the copy falls back to Model.cfg. The second maker in
    // the same minute gets a suffixed directory.
    for (const char* name : {"", "Models/.."}) {
        TCountDirMaker maker(clock);
        const TCountDirResult r = maker.CreateCountDir(a.string(), name, DefaultDialogModel());
        ASSERT_TRUE(r.Ok) << r.FailedPath << ": " << r.Reason;
        EXPECT_TRUE(fs::is_regular_file(fs::path(r.CalcDir) / "Model.cfg")) << name;
    }
}

TEST_F(CalcDirTest, DirectoryThatCannotBeMadeIsReported) {
    struct {
        const char* What;
        fs::path ProjectDir;
        const char* Reason; // the system's, after the path
    } cases[] = {
        {"missing project", dir / "no such project", "No such file or directory"},
        {"project path is a file", dir / "file", "Not a directory"},
    };
    std::ofstream(dir / "file") << "x";
    // Root is not held back by the owner's mode bits, so the read-only case runs only for other
    // users.
    if (geteuid() != 0) { // the owner's permissions do not stop root
        fs::create_directories(dir / "readonly");
        fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    }
    for (const auto& c : cases) {
        TCountDirMaker maker(clock);
        const TCountDirResult r =
            maker.CreateCountDir(c.ProjectDir.string(), "DefModel.cfg", DefaultDialogModel());
        EXPECT_FALSE(r.Ok) << c.What;
        const std::string failed = (c.ProjectDir / "14.12.2026_09.05").string();
        EXPECT_EQ(r.Failure, ECountDirFailure::DirNotCreated) << c.What;
        EXPECT_EQ(r.FailedPath, failed) << c.What;
        // The reason is the system's error text alone; the failed path is reported separately, as
        // the project path joined with the base name.
        EXPECT_EQ(r.Reason, c.Reason) << c.What;
    }
    if (geteuid() != 0) {
        TCountDirMaker maker(clock);
        const TCountDirResult r =
            maker.CreateCountDir((dir / "readonly").string(), "DefModel.cfg", DefaultDialogModel());
        EXPECT_FALSE(r.Ok);
        // Only the kind of failure is checked here, since the system's text for a denied write is
        // not fixed by the test.
        EXPECT_EQ(r.Failure, ECountDirFailure::DirNotCreated) << r.Reason;
    }
}

TEST_F(CalcDirTest, WatchNoticesADirectoryDeletedOrMovedAway) {
    const struct {
        const char* What;
        void (*Change)(const fs::path& calc);
        bool Gone;
    } cases[] = {
        {"untouched, a file added", [](const fs::path& c) { std::ofstream(c / "f") << "x"; },
         false},
        {"deleted", [](const fs::path& c) { fs::remove_all(c); }, true},
        {"moved away", [](const fs::path& c) { fs::rename(c, c.string() + "-moved"); }, true},
        {"replaced by a new directory of the same name",
         [](const fs::path& c) {
             fs::rename(c, c.string() + "-old");
             fs::create_directories(c / "dat-files");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from an empty folder, so a directory left by a previous case cannot
        // affect it.
        fs::remove_all(dir);
        const fs::path calc = Project("P") / "Calc";
        fs::create_directories(calc / "dat-files");
        // The watch is given the calculation directory and its result directory.
        const TDirWatch watch({calc.string(), (calc / "dat-files").string()});
        EXPECT_EQ(watch.Gone(), "");
        c.Change(calc);
        // Adding a file leaves the directory in place. Deleting it, moving it away or putting a
        // new directory of the same name in its place must all be reported with the calculation
        // path, so the path merely existing again does not count as present.
        EXPECT_EQ(watch.Gone(), c.Gone ? calc.string() : std::string());
    }
    EXPECT_EQ(DirGoneText("/p/c"), "Каталог расчета удален: /p/c");
}
