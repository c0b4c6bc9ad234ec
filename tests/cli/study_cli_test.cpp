// Parameter studies from kelvaro-run as scripts use them: the owner process, its points' own
// runner processes, the files they leave and the exit statuses. Points run the default model
// cut short (a few microseconds of model time), except where a point must still be running.
#include "base/ProcessIdentity.h"
#include "model/CfgFile.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "study/PointProgress.h"
#include "study/StudyFolder.h"
#include "study/StudyStates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Project;
using namespace Study;

// The POSIX environment array, passed to posix_spawn so the runner inherits this process's
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// KELVARO_BIN_DIR is defined by the build; the runner and the default model are looked up under
// it.
const fs::path BinDir = KELVARO_BIN_DIR;
const fs::path Runner = BinDir / "kelvaro-run";
const fs::path DefModel = BinDir / "Models" / "DefModel.cfg";

// A file that cannot be opened reads as an empty string, and RunningPoint relies on that for a
// table not yet written.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRun {
    int Status = -1; // exit status, or -1 when the process did not exit normally
    std::string Out, Err;
};

// Every file under root with its bytes: what a refused command must leave as it was.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        files[e.path().string()] = e.is_regular_file() ? ReadText(e.path()) : "<dir>";
    return files;
}

// Polls every 20 ms and gives up after 60 s, so a runner that never reaches the awaited state
// fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class StudyCliTest : public ::testing::Test {
protected:
    fs::path dir, project;

    void SetUp() override {
        // Pid and test name keep concurrent processes and tests apart; removing first clears
        // anything an earlier process with the same pid left behind. The project folder is only
        // named here, and the runner creates it.
        dir = fs::temp_directory_path() /
              ("kelvaro_study_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        project = dir / "project";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the runner with stdout and stderr going to files in the test directory, and
    // descriptor 3 to a third one when asked.
    pid_t Spawn(const std::vector<std::string>& args, bool progressFile = false) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Each spawn truncates these files, so Wait reads the output of the latest spawn only; a
        // runner whose output matters is waited for before the next one starts.
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (progressFile)
            posix_spawn_file_actions_addopen(&actions, 3, (dir / "progress").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv[0] is the runner's path. The strings in all must live until posix_spawn returns,
        // since argv points into them.
        std::vector<std::string> all{Runner.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        // EXPECT rather than ASSERT because the function returns a value; if the spawn fails, -1
        // is returned.
        EXPECT_EQ(posix_spawn(&pid, Runner.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    TRun Wait(pid_t pid) {
        TRun r;
        int status = 0;
        // Status stays -1 when the runner was ended by a signal or waitpid failed; both output
        // files are read only after it has ended.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
        r.Out = ReadText(dir / "stdout");
        r.Err = ReadText(dir / "stderr");
        return r;
    }

    TRun Run(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

    // kelvaro-run --vary ... --name name --project project DefModel.cfg, cut short unless the
    // varies set the end time.
    std::vector<std::string> Vary(const std::string& name, std::vector<std::string> varies) {
        // Without a vary of time.EndTime the run is cut short to 4e-6 s of model time. The check
        // looks at every argument, so a vary value such as "time.EndTime=3e-5,4e-6" counts.
        varies.insert(varies.end(), {"--name", name, "--project", project.string()});
        if (std::none_of(varies.begin(), varies.end(),
                         [](const std::string& a) { return a.starts_with("time.EndTime"); }))
            varies.insert(varies.end(), {"--set", "time.EndTime=4e-6"});
        // The model file comes last, as the one positional argument.
        varies.push_back(DefModel.string());
        return varies;
    }

    fs::path StudyPath(const std::string& name) { return project / ".studies" / name; }

    TStudy Study(const std::string& name) {
        const TStudyRead read = ReadStudyFile(StudyPath(name).string());
        // On a read failure the test fails and an empty study is returned, so callers' size checks
        // fail too.
        EXPECT_TRUE(read.Study) << read.Error;
        return read.Study.value_or(TStudy{});
    }

    // The run-state record of a point, once its run has written rows past its start.
    std::optional<TRunStateRecord> RunningPoint(const std::string& name, int index) {
        const TStudyRead read = ReadStudyFile(StudyPath(name).string());
        // An empty CalcDir means the point has not started. The index is assumed to be within the
        // study's points.
        if (!read.Study || read.Study->Points[std::size_t(index)].CalcDir.empty()) return {};
        const fs::path calc = project / read.Study->Points[std::size_t(index)].CalcDir;
        // At least 4096 bytes in the point's 301_ElectricParams.dat is taken as the sign that the
        // run is under way, not just started.
        if (ReadText(calc / "dat-files" / "301_ElectricParams.dat").size() < 4096) return {};
        const auto record = ReadRunState(calc.string());
        // Only a record in the Running state is returned; its Pid is what the tests signal or
        // check later.
        if (!record || record->State != TRunStateKind::Running) return {};
        return record;
    }
};

} // namespace

TEST_F(StudyCliTest, StudiesOfOneAndTwoParametersRunEveryPoint) {
    struct {
        const char* Name;
        std::vector<std::string> Varies;
        std::vector<std::vector<double>> Values; // of each point, in order
    } const cases[] = {
        {"voltage", {"--vary", "gen.U=10000:20000:3"}, {{10000}, {15000}, {20000}}},
        // The first parameter varies slowest.
        {"two",
         {"--vary", "gen.U=15000,20000", "--vary", "gen.C=1e-6,2e-6"},
         {{15000, 1e-6}, {15000, 2e-6}, {20000, 1e-6}, {20000, 2e-6}}},
    };
    std::size_t calcs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Run waits for the owner, so every point has ended before the study file is read.
        const TRun r = Run(Vary(c.Name, c.Varies));
        ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
        const TStudy study = Study(c.Name);
        ASSERT_EQ(study.Points.size(), c.Values.size());
        // The base model, with each point's values applied by PointParams, gives the model that
        // point must have run.
        const TBaseRead base = ReadStudyBase(StudyPath(c.Name).string(), study);
        ASSERT_TRUE(base.Params) << base.Error;
        for (const TStudyPoint& p : study.Points) {
            SCOPED_TRACE(p.Index);
            EXPECT_EQ(p.Values, c.Values[std::size_t(p.Index)]);
            EXPECT_EQ(p.State, EPointState::Finished) << p.Reason;
            ASSERT_FALSE(p.CalcDir.empty());
            const fs::path calc = project / p.CalcDir;
            // The cfg copy holds the point's model, bit for bit.
            unsigned char want[Model::CfgFileSize];
            // The point's cfg copy must equal the encoded model byte for byte, so no value was
            // rounded on its way into the point.
            Model::EncodeModelParams(PointParams(*base.Params, p), want);
            EXPECT_EQ(ReadText(calc / "DefModel.cfg"),
                      std::string(reinterpret_cast<const char*>(want), sizeof want));
            EXPECT_TRUE(fs::exists(calc / "ReadmeModel.txt"));
            EXPECT_FALSE(ReadText(calc / "dat-files" / "304_EnergyParams.dat").empty());
            const auto state = ReadRunState(calc.string());
            ASSERT_TRUE(state);
            EXPECT_EQ(state->State, TRunStateKind::Finished);
            // The table has a row per point.
            EXPECT_NE(r.Out.find(p.CalcDir), std::string::npos) << r.Out;
        }
        // One value column per varied parameter, named as given to --vary.
        const std::string heading = c.Values[0].size() == 1 ? "gen.U  state     calculation"
                                                            : "gen.U  gen.C  state     calculation";
        EXPECT_NE(r.Out.find(heading), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("Wch_end"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.find("did not finish"), std::string::npos) << r.Out;

        // A separate status run must read the same study and count every point finished.
        const TRun status = Run({"--status", StudyPath(c.Name).string()});
        EXPECT_EQ(status.Status, 0) << status.Err;
        EXPECT_NE(status.Out.find(std::to_string(c.Values.size()) + " finished, 0 running"),
                  std::string::npos)
            << status.Out;
        calcs += c.Values.size();
    }
    // Every point is an ordinary calculation of the project, beside the studies' folder and the
    // project file that lets the program open the folder.
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(project))
        names.insert(e.path().filename().string());
    // The two studies make 3 + 4 = 7 calculations; with .studies and project.kvpr that is 9
    // entries and nothing more.
    EXPECT_EQ(names.size(), calcs + 2);
    EXPECT_TRUE(names.count(".studies"));
    EXPECT_TRUE(names.count("project.kvpr"));
}

// Each bad command must exit with status 1 and name the problem on stderr. The range 1:2:1001 asks
// for more points than allowed, and the refusal mentions 1000.
TEST_F(StudyCliTest, StudiesRefusedBeforeAnythingIsMade) {
    struct {
        std::vector<std::string> Args;
        const char* Message;
    } const cases[] = {
        {{"--vary", "gen.X=1,2", "--project", project.string(), DefModel.string()}, "gen.X"},
        {{"--vary", "gen.U=1:2:1001", "--project", project.string(), DefModel.string()}, "1000"},
        {{"--vary", "gen.U=1,2", "--out", (dir / "out").string(), DefModel.string()}, "--project"},
        {{"--vary", "gen.U=1,2", "--name", "a/b", "--project", project.string(), DefModel.string()},
         "not a plain directory name"},
        {{"--status", (dir / "nostudy").string()}, "not a study folder"},
        {{"--resume", (project / ".studies" / "none").string()}, "none"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Message << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    // The only case with --name a/b must not leave a folder behind, and .studies is either absent
    // or empty.
    EXPECT_FALSE(fs::exists(project / ".studies" / "a")) << "nothing is made for a refused study";
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(project / ".studies") || fs::is_empty(project / ".studies", ec));
}

TEST_F(StudyCliTest, ARefusedPointIsListedAndTheOthersRun) {
    // Point 1 is refused by the model's own check on gen.C. Status 6 follows when some point ends
    // without finishing, here as in the killed and missing cases.
    const TRun r = Run(Vary("cap", {"--vary", "gen.C=1e-6,-1,2e-6"}));
    EXPECT_EQ(r.Status, 6) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("point 1 (gen.C=-1) refused: model refused: gen.C = -1: must be above 0"),
              std::string::npos)
        << r.Err;
    const TStudy study = Study("cap");
    ASSERT_EQ(study.Points.size(), 3u);
    EXPECT_EQ(study.Points[0].State, EPointState::Finished);
    EXPECT_EQ(study.Points[1].State, EPointState::Refused);
    EXPECT_TRUE(study.Points[1].CalcDir.empty()) << "a refused point makes no calculation";
    EXPECT_EQ(study.Points[2].State, EPointState::Finished);
    // The table says which point it was.
    EXPECT_NE(r.Out.find("-1     refused"), std::string::npos) << r.Out;
}

TEST_F(StudyCliTest, AKilledPointIsLostAndTheOthersFinish) {
    // Point 0 runs for seconds; the other two are short.
    const pid_t owner =
        Spawn(Vary("kill", {"--jobs", "2", "--vary", "time.EndTime=3e-5,4e-6,4e-6"}));
    std::optional<TRunStateRecord> running;
    // The assignment keeps the record found, so its Pid can be killed next.
    ASSERT_TRUE(WaitUntil([&] { return (running = RunningPoint("kill", 0)).has_value(); }));
    // The point's own runner process is killed, not the owner; the owner must notice and record
    // the point as lost with the signal number.
    ASSERT_EQ(kill(pid_t(running->Pid), SIGKILL), 0);
    const TRun r = Wait(owner);
    EXPECT_EQ(r.Status, 6) << r.Out << r.Err;
    const TStudy study = Study("kill");
    EXPECT_EQ(study.Points[0].State, EPointState::Lost);
    EXPECT_NE(study.Points[0].Reason.find("killed by signal 9"), std::string::npos)
        << study.Points[0].Reason;
    EXPECT_EQ(study.Points[1].State, EPointState::Finished);
    EXPECT_EQ(study.Points[2].State, EPointState::Finished);
}

TEST_F(StudyCliTest, InterruptStopsTheRunningPointsAndAResumeFinishesThem) {
    // Two points that run for a while on the two jobs, and one waiting behind them.
    const pid_t owner =
        Spawn(Vary("stop", {"--jobs", "2", "--vary", "time.EndTime=2.5e-5,2.5e-5,4e-6"}));
    // Waits until both long points are past their start, so the interrupt stops running
    // calculations rather than ones not yet begun.
    ASSERT_TRUE(WaitUntil([&] { return RunningPoint("stop", 0) && RunningPoint("stop", 1); }));
    ASSERT_EQ(kill(owner, SIGINT), 0);
    const TRun r = Wait(owner);
    // 130 is 128 plus SIGINT's number 2, the shell's status for an interrupted command.
    EXPECT_EQ(r.Status, 130) << r.Out << r.Err;
    const TStudy stopped = Study("stop");
    for (const int i : {0, 1}) {
        EXPECT_EQ(stopped.Points[std::size_t(i)].State, EPointState::Stopped);
        const auto record =
            ReadRunState((project / stopped.Points[std::size_t(i)].CalcDir).string());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->State, TRunStateKind::Stopped);
    }
    EXPECT_EQ(stopped.Points[2].State, EPointState::Waiting);
    // The waiting point was never started, so it has no calculation yet.
    EXPECT_TRUE(stopped.Points[2].CalcDir.empty());

    // The resume runs the stopped points and the waiting one to the end.
    const TRun resumed = Run({"--resume", StudyPath("stop").string(), "--jobs", "2"});
    EXPECT_EQ(resumed.Status, 0) << resumed.Out << resumed.Err;
    const TStudy done = Study("stop");
    for (const TStudyPoint& p : done.Points)
        EXPECT_EQ(p.State, EPointState::Finished) << p.Index << " " << p.Reason;
    // The stopped points ran again in new directories; the old ones stay, marked stopped.
    for (const int i : {0, 1}) {
        EXPECT_NE(done.Points[std::size_t(i)].CalcDir, stopped.Points[std::size_t(i)].CalcDir);
        // The old directories keep their run-state file.
        EXPECT_TRUE(fs::exists(project / stopped.Points[std::size_t(i)].CalcDir / "run-state.txt"));
    }
}

// The owner is killed while two points run; their processes go on. The resume must wait for them,
// keep their results where they ran and run only the two waiting points, which makes four
// calculation folders in all. Before signalling at the end, each leftover pid is checked against
// its recorded process start time, so a reused pid of another process is not killed.
TEST_F(StudyCliTest, AResumeAfterAKilledOwnerWaitsForThePointsStillRunning) {
    // Two points run for a while on the two jobs, two short ones wait behind them.
    const pid_t owner =
        Spawn(Vary("orphans", {"--jobs", "2", "--vary", "time.EndTime=2.5e-5,2.5e-5,4e-6,4e-6"}));
    std::optional<TRunStateRecord> first, second;
    ASSERT_TRUE(WaitUntil([&] {
        return (first = RunningPoint("orphans", 0)) && (second = RunningPoint("orphans", 1));
    }));
    const std::string firstDir = Study("orphans").Points[0].CalcDir;
    // The owner dies at once; its points' processes run on, each in its own process group.
    ASSERT_EQ(kill(owner, SIGKILL), 0);
    // Reaps the killed owner; its output is not needed.
    Wait(owner);

    const TRun resumed = Run({"--resume", StudyPath("orphans").string(), "--jobs", "2"});
    EXPECT_EQ(resumed.Status, 0) << resumed.Out << resumed.Err;
    const TStudy done = Study("orphans");
    for (const TStudyPoint& p : done.Points)
        EXPECT_EQ(p.State, EPointState::Finished) << p.Index << " " << p.Reason;
    // The running points were read where they ran, not run a second time.
    EXPECT_EQ(done.Points[0].CalcDir, firstDir);
    int calcDirs = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(project))
        calcDirs += e.is_directory() && !e.path().filename().string().starts_with(".");
    EXPECT_EQ(calcDirs, 4);
    // Whatever the outcome, no point of this test is left running.
    for (const auto& r : {first, second})
        if (Base::ProcessStartTime(r->Pid) == r->ProcessStart) kill(pid_t(r->Pid), SIGKILL);
}

// Each case makes a good study, edits one of its files and then runs each listed command. Every
// command must exit with status 1 and name the file and the problem. A snapshot of the whole
// project before and after must match, so a refusal creates, changes or removes no file.
TEST_F(StudyCliTest, ADamagedStudyIsRefusedAndNothingIsTouched) {
    struct {
        const char* File;
        std::string From, To; // the hand's edit of the file
        const char* Message;
        std::vector<const char*> Commands;
    } const cases[] = {
        {"study.txt",
         "\tfinished\t",
         "\tdone\t",
         "unknown state 'done'",
         {"--resume", "--status", "--study-point"}},
        // The base model is not the one the study was made of: its points would differ.
        {"base.cfg",
         std::string(1, '\0'),
         std::string(1, '\1'),
         "changed since the study was made",
         {"--resume", "--study-point"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Removed first so each case starts from a fresh study.
        fs::remove_all(project);
        ASSERT_EQ(Run(Vary("hand", {"--vary", "gen.U=15000,20000"})).Status, 0);
        const fs::path file = StudyPath("hand") / c.File;
        std::string text = ReadText(file);
        // The last occurrence is edited; the ASSERT makes sure there is one to edit.
        const auto at = text.rfind(c.From);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.From.size(), c.To);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const auto before = Snapshot(project);
        for (const char* command : c.Commands) {
            std::vector<std::string> args{command, StudyPath("hand").string()};
            // --study-point needs an index, so point 0 is given.
            if (std::string(command) == "--study-point") args.insert(args.end(), {"--index", "0"});
            const TRun r = Run(args);
            EXPECT_EQ(r.Status, 1) << command << "\n" << r.Out << r.Err;
            EXPECT_NE(r.Err.find(c.File), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        }
        EXPECT_EQ(Snapshot(project), before);
    }
}

TEST_F(StudyCliTest, ASecondOwnerIsRefusedAndStatusOnlyReads) {
    ASSERT_EQ(Run(Vary("owned", {"--vary", "gen.U=15000,20000"})).Status, 0);
    const fs::path studyDir = StudyPath("owned");
    // The lock is held by this process, so the runner's resume must find the study owned by
    // someone else.
    TStudyLock lock;
    ASSERT_EQ(lock.Acquire(studyDir.string()), "");
    const TRun second = Run({"--resume", studyDir.string()});
    EXPECT_EQ(second.Status, 1) << second.Out << second.Err;
    EXPECT_NE(second.Err.find("is held by"), std::string::npos) << second.Err;

    // A point's calculation deleted: shown as missing, written down only by an owner.
    fs::remove_all(project / Study("owned").Points[1].CalcDir);
    const std::string file = ReadText(studyDir / "study.txt");
    TRun status = Run({"--status", studyDir.string()});
    EXPECT_EQ(status.Status, 0) << status.Err;
    EXPECT_NE(status.Out.find("missing"), std::string::npos) << status.Out;
    EXPECT_NE(status.Out.find("Read only"), std::string::npos) << status.Out;
    EXPECT_EQ(ReadText(studyDir / "study.txt"), file);

    lock.Release();
    // Once the lock is free, status takes ownership and writes the missing state into the study
    // file, which the next read shows.
    status = Run({"--status", studyDir.string()});
    EXPECT_EQ(status.Status, 0) << status.Err;
    EXPECT_EQ(Study("owned").Points[1].State, EPointState::Missing);
    // A missing point is not run again unasked.
    const TRun resumed = Run({"--resume", studyDir.string()});
    // The resume leaves the missing point alone and exits 6 because that point is not finished.
    EXPECT_EQ(resumed.Status, 6) << resumed.Out << resumed.Err;
    EXPECT_EQ(Study("owned").Points[1].State, EPointState::Missing);
}

TEST_F(StudyCliTest, ProgressLinesOnADescriptor) {
    // Descriptor 3 of the runner opens the progress file in this test's folder.
    const TRun r = Wait(Spawn({"--progress-fd", "3", "--set", "time.EndTime=4e-6", "--out",
                               (dir / "out").string(), DefModel.string()},
                              true));
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string text = ReadText(dir / "progress");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    std::vector<TPointProgress> lines;
    // Every line, the last one included, must end in '\n' and parse as a progress record.
    for (std::size_t b = 0, e; (e = text.find('\n', b)) != std::string::npos; b = e + 1) {
        const auto p = ParsePointProgress(std::string_view(text).substr(b, e - b));
        ASSERT_TRUE(p) << text;
        lines.push_back(*p);
    }
    EXPECT_EQ(lines.back().State, "finished");
    // An EndTime of 4e-6 s is 4 us, and the last line must report the finished state with some
    // energy.
    EXPECT_EQ(lines.back().EndTimeUs, 4);
    EXPECT_GE(lines.back().TimeUs, 3);
    EXPECT_GT(lines.back().WchJ, 0);
}

// A small file system of its own (as root): the results fill it, the study file cannot be
// written, and the study stops with the reason, its file whole.
TEST_F(StudyCliTest, AFullDiskStopsTheStudyWithItsFileWhole) {
    // The project folder must exist to serve as the mount point; mounting needs root.
    fs::create_directories(project);
    if (::mount("tmpfs", project.c_str(), "tmpfs", 0, "size=192k") != 0) {
        const std::string why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        const char* ci = std::getenv("CI");
        // On CI the missing permission fails the test instead of skipping it, so the case cannot
        // be skipped there unnoticed.
        if (ci != nullptr && std::string(ci) == "true") FAIL() << why;
        GTEST_SKIP() << why;
    }
    const TRun r = Run(Vary("full", {"--jobs", "1", "--vary", "time.EndTime=3e-5,3e-5,3e-5"}));
    // Read before unmounting, since the study's files live on the tmpfs and go with it.
    const TStudyRead read = ReadStudyFile(StudyPath("full").string());
    ::umount2(project.c_str(), MNT_DETACH);
    EXPECT_EQ(r.Status, 4) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
    ASSERT_TRUE(read.Study) << read.Error;
    // The study file still parses after space ran out, and the first point is not recorded as
    // finished.
    EXPECT_NE(read.Study->Points[0].State, EPointState::Finished);
}
