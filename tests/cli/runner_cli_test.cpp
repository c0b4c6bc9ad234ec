// kelvaro-run as scripts use it: a separate process, its exit status, its messages and the files
// it leaves. Every calculation here is short (a few microseconds of model time).
#include "model/CfgFile.h"
#include "model/ModelFields.h"
#include "model/report/ModelReport.h"
#include "project/calcdir/RunStateFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Model;

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path BinDir = KELVARO_BIN_DIR;
const fs::path DefModel = BinDir / "Models" / "DefModel.cfg";

const char* const ResultTables[] = {
    "301_ElectricParams.dat", "302_ChannelParams.dat", "303_PressureParams.dat",
    "304_EnergyParams.dat",   "305_EnergyParams2.dat", "307_MatParams_mid.dat",
    "314_PuzirParams.dat",    "315_tWavetoBorder.dat",
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRun {
    int Status = -1; // exit status, or -1 when the process did not exit normally
    std::string Out, Err;
};

class RunnerCliTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kelvaro_runner_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the runner with stdout and stderr going to files in the test directory.
    pid_t Spawn(const std::vector<std::string>& args, const fs::path& program) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << program;
        return pid;
    }

    TRun Wait(pid_t pid) {
        TRun r;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
        r.Out = ReadText(dir / "stdout");
        r.Err = ReadText(dir / "stderr");
        return r;
    }

    TRun Run(const std::vector<std::string>& args,
             const fs::path& program = BinDir / "kelvaro-run") {
        return Wait(Spawn(args, program));
    }

    fs::path WriteBytes(const char* name, std::size_t count) {
        std::ofstream(dir / name, std::ios::binary) << std::string(count, '\x01');
        return dir / name;
    }
};

// A model that runs to its end within a few milliseconds: the wire explodes at about 3 us.
const std::vector<std::string> Tiny = {"--set", "time.EndTime=4e-6"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void ExpectAllTables(const fs::path& resultDir) {
    for (const char* table : ResultTables) {
        const std::string text = ReadText(resultDir / table);
        EXPECT_FALSE(text.empty()) << table;
        // Closed and complete: every row ends with its line break.
        EXPECT_EQ(text.empty() ? '?' : text.back(), '\n') << table;
    }
}

} // namespace

TEST_F(RunnerCliTest, ArgumentsAndModelFilesThatAreRefused) {
    const fs::path shortCfg = WriteBytes("short.cfg", 100);
    const fs::path longCfg = WriteBytes("long.cfg", 300);
    const std::string out = (dir / "out").string();
    struct {
        std::vector<std::string> Args;
        const char* Message;
    } const cases[] = {
        {{DefModel.string()}, "no output"},
        {{"--set", "gen.X=1", DefModel.string(), out}, "unknown parameter 'gen.X'"},
        {{"--set", "gen.U=2,5", DefModel.string(), out}, "gen.U: '2,5' is not a number"},
        {{"--priority", "9", DefModel.string(), out}, "--priority must be"},
        {{shortCfg.string(), out}, "the model file is too short (100 bytes"},
        {{longCfg.string(), out}, "wrong size of the model file (300 bytes"},
        {{(dir / "none.cfg").string(), out}, "no such model file"},
        {{dir.string(), out}, "is a directory"},
        // Directories the engine could not write into as named.
        {{"--out", (dir / std::string(240, 'd')).string(), DefModel.string()}, "too long"},
        {{"--project", (dir / "two  blanks").string(), DefModel.string()},
         "leading or repeated blanks"},
        {{"--out", "/proc/self", DefModel.string()}, "cannot write into the output directory"},
        // A grid study's run directory, checked before its run starts.
        {{"--grid-study", "--set", "grid.LengthMat=10000", "--set", "grid.LengthTrMat=6000",
          "--out", "/proc/self", DefModel.string()},
         "cannot create the output directory /proc/self/h1/"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Message << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(fs::exists(out)) << "nothing is made for a refused command";
    EXPECT_FALSE(fs::exists(dir / std::string(240, 'd')));
    EXPECT_TRUE(fs::is_empty(dir / "two  blanks")) << "no calculation is left in the project";
}

TEST_F(RunnerCliTest, ListShowsTheModelWithItsOverrides) {
    const TRun r =
        Run({"--list", "--set", "gen.U=25000", "--set", "trmat.SparkK=180", DefModel.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("gen.U=25000\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("trmat.SparkK=180\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("time.EndTime=3.05e-05\n"), std::string::npos) << r.Out;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 32);

    const TRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
}

TEST_F(RunnerCliTest, ModelsTheProgramOrTheEngineRefuse) {
    const std::string out = (dir / "out").string();
    struct {
        std::vector<std::string> Sets;
        const char* Message;
    } const cases[] = {
        // The count command's checks.
        {{"--set", "grid.LengthTrMat=600000"}, "model refused: the total distance"},
        {{"--set", "grid.StepTrMat=5e-5"}, "smaller than the step in the transfer medium"},
        // Values without physical meaning, named as --set names them.
        {{"--set", "gen.C=-1"}, "model refused: gen.C = -1: must be above 0"},
        {{"--set", "grid.StepMat=0", "--set", "grid.StepTrMat=0"},
         "model refused: grid.StepTrMat = 0: must be above 0"},
        {{"--set", "trmat.AdiabK=1"}, "model refused: trmat.AdiabK = 1: must be above 1"},
        // A grid length read as micrometres that holds no cell of its grid.
        {{"--set", "grid.LengthMat=0.04"},
         "model refused: grid.LengthMat = 0.04: shorter than one cell (40 um); grid lengths are "
         "in micrometres"},
        {{"--set", "grid.LengthTrMat=0.04"},
         "model refused: grid.LengthTrMat = 0.04: shorter than one cell (40 um); grid lengths "
         "are in micrometres"},
        // The engine's set-up, with its reason.
        {{"--set", "grid.StepMat=1e-6", "--set", "grid.StepTrMat=1e-6"},
         "model refused by the engine's set-up: the grid needs more than 25999 nodes"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(With(c.Sets, {DefModel.string(), out}));
        EXPECT_EQ(r.Status, 2) << c.Message << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
}

TEST_F(RunnerCliTest, EngineThatCannotBeLoadedOrBound) {
    // A program directory of its own: the runner, the engine, and an alternative build that
    // is missing or lacks a variable.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    fs::copy_file(BinDir / "kelvaro-run", bin / "kelvaro-run");
    fs::copy_file(BinDir / "Kelvaro_eng.so", bin / "Kelvaro_eng.so");
    const std::vector<std::string> args = {"--engine", "alt", DefModel.string(),
                                           (dir / "out").string()};

    TRun r = Run(args, bin / "kelvaro-run");
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("kelvaro-run: Ошибка загрузки библиотеки: Kelvaro_alt\n"),
              std::string::npos)
        << r.Err;

    fs::copy_file(fs::path(FAKE_ENGINE_WITHOUT_VAR3), bin / "Kelvaro_alt.so");
    r = Run(args, bin / "kelvaro-run");
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("kelvaro-run: Ошибка получения адреса переменной: VAR3\n"),
              std::string::npos)
        << r.Err;

    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is made without an engine";

    // The real engine in the same place runs.
    r = Run(With(Tiny, {DefModel.string(), (dir / "out").string()}), bin / "kelvaro-run");
    EXPECT_EQ(r.Status, 0) << r.Err;
}

TEST_F(RunnerCliTest, FinishedRunIntoAPlainDirectory) {
    struct {
        fs::path Out;
        std::vector<std::string> Args;
    } const cases[] = {
        {dir / "a", {"--out", (dir / "a").string(), DefModel.string()}},
        // The first runner's form, with the other engine build and the lowest priority.
        {dir / "b",
         {"--engine", "alt", "--priority", "5", DefModel.string(), (dir / "b").string()}},
    };
    for (const auto& c : cases) {
        const TRun r = Run(With(Tiny, c.Args));
        ASSERT_EQ(r.Status, 0) << r.Err;
        ExpectAllTables(c.Out);
        for (const char* line : {"Finished at model time 3.900 us of 4 us.",
                                 "Delivered energy: ", "Explosion time:   3.",
                                 "(TwireExpl, last row of 302_ChannelParams.dat)",
                                 "Wall time:", "CPU time:", "Results:          "})
            EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
        EXPECT_NE(r.Out.find(fs::absolute(c.Out).string()), std::string::npos) << r.Out;
    }
}

TEST_F(RunnerCliTest, ARunThatBreaksOffIsNotReportedAsFinished) {
    // A full disk: /dev/full refuses every write with ENOSPC, as a full file system does.
    const fs::path out = dir / "full";
    fs::create_directories(out);
    fs::create_symlink("/dev/full", out / "303_PressureParams.dat");
    TRun r = Run(With(Tiny, {DefModel.string(), out.string()}));
    EXPECT_EQ(r.Status, 4) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("a result file could not be written: " +
                         (fs::absolute(out) / "303_PressureParams.dat").string() +
                         ": No space left on device"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Out.find("(incomplete)"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("Finished at model time"), std::string::npos) << r.Out;

    // A model far outside its range.
    r = Run({"--set", "gen.U=1e30", "--set", "time.EndTime=1e-5", DefModel.string(),
             (dir / "inf").string()});
    EXPECT_EQ(r.Status, 5) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("because the solution stopped being finite"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("Delivered energy"), std::string::npos) << r.Out;
}

TEST_F(RunnerCliTest, EveryThreadChoiceWritesTheSameFiles) {
    // Past the explosion and the switch, where the engine may run steps on several threads.
    const std::vector<std::string> model = {"--set", "time.EndTime=8e-6", "--set",
                                            "grid.LengthMat=20000", DefModel.string()};
    std::map<std::string, std::string> first;
    for (const char* threads : {"1", "2", "auto"}) {
        const fs::path out = dir / (std::string("t") + threads);
        const TRun r = Run(With({"--threads", threads, "--out", out.string()}, model));
        ASSERT_EQ(r.Status, 0) << threads << "\n" << r.Err;
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(out))
            files[entry.path().filename().string()] = ReadText(entry.path());
        if (first.empty())
            first = files;
        else
            EXPECT_TRUE(files == first) << "--threads " << threads;
    }
    EXPECT_EQ(first.size(), 8u); // the eight tables
}

TEST_F(RunnerCliTest, GridStudyConverges) {
    // A short model on grids of 80, 40 and 20 um: the changes shrink as the step halves.
    const TRun r = Run({"--grid-study", "--set", "grid.LengthMat=10000", "--set",
                        "grid.LengthTrMat=6000", "--set", "time.EndTime=8e-6", "--set",
                        "grid.StepTrMat=8e-5", "--set", "grid.StepMat=8e-5", DefModel.string()});
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    for (const char* quantity : {"final Wch, kJ", "peak current, kA", "peak sig1 at the probe",
                                 "arrival at the probe, us"}) {
        const auto at = r.Out.find(quantity);
        ASSERT_NE(at, std::string::npos) << quantity << "\n" << r.Out;
        // The two relative changes, "+0.123%" each, follow the three values.
        const std::string line = r.Out.substr(at, r.Out.find('\n', at) - at);
        std::vector<double> changes;
        for (std::size_t p = line.find('%'); p != std::string::npos; p = line.find('%', p + 1)) {
            std::size_t b = line.rfind(' ', p);
            changes.push_back(std::fabs(std::stod(line.substr(b + 1, p - b - 1))));
        }
        ASSERT_EQ(changes.size(), 2u) << line;
        EXPECT_LE(changes[1], changes[0]) << line;
    }
    // h/4 that does not fit the engine's grid is refused with the extent that would.
    const TRun big = Run({"--grid-study", DefModel.string()});
    EXPECT_EQ(big.Status, 2) << big.Err;
    EXPECT_NE(big.Err.find("a material extent of at most"), std::string::npos) << big.Err;
}

TEST_F(RunnerCliTest, ProjectGetsACalculationDirectoryAsTheProgramMakesIt) {
    const fs::path project = dir / "project";
    const std::vector<std::string> args =
        With(Tiny, {"--set", "gen.U=25000", "--project", project.string(), DefModel.string()});
    const TRun first = Run(args);
    ASSERT_EQ(first.Status, 0) << first.Err;
    const TRun second = Run(args);
    ASSERT_EQ(second.Status, 0) << second.Err;

    // The folder became a project that the program opens: the first run wrote its file, named
    // after the folder, and the second kept it.
    std::set<std::string> names, files;
    for (const fs::directory_entry& e : fs::directory_iterator(project))
        (e.is_directory() ? names : files).insert(e.path().filename().string());
    EXPECT_EQ(files, std::set<std::string>{"project.kvpr"});
    EXPECT_NE(first.Out.find("Project file " + (project / "project.kvpr").string() + " written"),
              std::string::npos)
        << first.Out;
    EXPECT_EQ(second.Out.find("Project file"), std::string::npos) << second.Out;
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path calc = project / name;
        TModelParams p = BurstModelDefaults();
        ASSERT_EQ(ReadCfg((calc / "DefModel.cfg").string(), p), CfgReadOk);
        EXPECT_EQ(p.Gen.U, 25000); // the copy holds the model as calculated
        EXPECT_EQ(p.Time.EndTime, 4e-6);
        EXPECT_EQ(ReadText(calc / "ReadmeModel.txt"), FormatReport(p));
        ExpectAllTables(calc / "dat-files");
        // How the run went, beside the cfg copy: finished at its end time, by a process gone.
        const auto state = Project::ReadRunState(calc.string());
        ASSERT_TRUE(state) << ReadText(calc / "run-state.txt");
        EXPECT_EQ(state->State, Project::TRunStateKind::Finished);
        EXPECT_NEAR(state->ModelTimeUs, 4.0, 0.2);
        EXPECT_NE(state->Pid, getpid());
    }
    // Two runs within a minute (or across its end): the second has a counter or a new minute.
    const std::string a = *names.begin(), b = *names.rbegin();
    EXPECT_TRUE(b == a + "_1" || b.size() == a.size()) << a << " " << b;
    EXPECT_NE(first.Out.find("Calculation " + a), std::string::npos) << first.Out;
}

TEST_F(RunnerCliTest, InterruptStopsTheEngineAndLeavesClosedFiles) {
    // The default model runs for seconds; it is stopped once its first rows are written.
    const fs::path out = dir / "out";
    const pid_t pid = Spawn({DefModel.string(), out.string()}, BinDir / "kelvaro-run");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadText(out / "301_ElectricParams.dat").size() < 4096 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const TRun r = Wait(pid);
    EXPECT_EQ(r.Status, 130) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("Stopped at model time"), std::string::npos) << r.Out;
    ExpectAllTables(out);
    // Stopped well before the end: the last row is far from 30.5 us.
    const std::string rows = ReadText(out / "301_ElectricParams.dat");
    EXPECT_LT(std::count(rows.begin(), rows.end(), '\n'), 2 + 300) << "the run was not stopped";
}

TEST_F(RunnerCliTest, InterruptedProjectRunIsRecordedAsStopped) {
    const fs::path project = dir / "project";
    const pid_t pid =
        Spawn({"--project", project.string(), DefModel.string()}, BinDir / "kelvaro-run");
    fs::path calc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (calc.empty() && std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(project, ec))
            if (ReadText(e.path() / "dat-files" / "301_ElectricParams.dat").size() >= 4096)
                calc = e.path();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(calc.empty()) << "no rows were written";
    // While it runs, the record names the runner's process.
    const auto running = Project::ReadRunState(calc.string());
    ASSERT_TRUE(running);
    EXPECT_EQ(running->State, Project::TRunStateKind::Running);
    EXPECT_EQ(running->Pid, pid);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const TRun r = Wait(pid);
    EXPECT_EQ(r.Status, 130) << r.Out << r.Err;
    const auto stopped = Project::ReadRunState(calc.string());
    ASSERT_TRUE(stopped) << ReadText(calc / "run-state.txt");
    EXPECT_EQ(stopped->State, Project::TRunStateKind::Stopped);
    EXPECT_GT(stopped->ModelTimeUs, 0);
    EXPECT_LT(stopped->ModelTimeUs, 30);
    // The time the runner reports is the one recorded.
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", stopped->ModelTimeUs);
    EXPECT_NE(r.Out.find(std::string("Stopped at model time ") + at), std::string::npos) << r.Out;
}

TEST_F(RunnerCliTest, DeletingTheCalculationsDirectoryStopsTheRun) {
    // The default model runs for seconds; its directory is deleted once rows are written.
    const fs::path project = dir / "project";
    const pid_t pid =
        Spawn({"--project", project.string(), DefModel.string()}, BinDir / "kelvaro-run");
    fs::path calc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(project, ec))
            if (ReadText(e.path() / "dat-files" / "301_ElectricParams.dat").size() >= 4096)
                calc = e.path();
        if (!calc.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(calc.empty()) << "no rows were written";
    fs::remove_all(calc);
    const TRun r = Wait(pid);
    EXPECT_EQ(r.Status, 4) << r.Out << r.Err;
    // Deleting takes a while: the engine may meet a file already gone while the directories
    // still stand, and then says which file it could not write; otherwise the runner names the
    // deleted directory.
    const bool dirNamed = r.Err.find("kelvaro-run: Каталог расчета удален: " + calc.string() +
                                     "\n") != std::string::npos;
    const bool fileNamed = r.Err.find("a result file could not be written: " + calc.string() +
                                      "/") != std::string::npos;
    EXPECT_TRUE(dirNamed || fileNamed) << r.Err;
    EXPECT_EQ(r.Out.find("Finished at model time"), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(calc));
}
