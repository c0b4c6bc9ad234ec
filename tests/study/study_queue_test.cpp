// The queue's share of this machine's cores: a calculation started beside a study takes one, and
// gives it back when it ends. The points are a stand-in runner that only waits to be stopped.
#include "model/ModelParams.h"
#include "study/StudyQueue.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Project;
using namespace Study;

namespace {

std::string WaitingRunner(const std::string& dir) {
    const std::string path = dir + "/runner.sh";
    std::ofstream(path) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TStudy FourPoints() {
    std::string error;
    const auto varied = ParseVary("gen.U=1e4:4e4:4", error);
    return NewStudy("cores", "model.cfg", 0, {*varied});
}

} // namespace

TEST(StudyQueue, FewerPointsStartWhileACoreIsLentAndMoreWhenItComesBack) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                      {project.Path, studyDir, WaitingRunner(project.Path), {}, 2});

    queue.SetCpus(1);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 1u);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 1u) << "a lent core is not used";

    queue.SetCpus(2);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 2u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Running);
    EXPECT_EQ(queue.Study().Points[2].State, EPointState::Waiting);

    queue.SetCpus(0);
    EXPECT_EQ(queue.Cpus(), 1) << "the queue keeps one core";
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 2u) << "running points are not stopped for the lent core";
}

TEST(StudyQueue, AStepStartsNoMorePointsThanAskedAndTheNextStepGoesOn) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                      {project.Path, studyDir, WaitingRunner(project.Path), {}, 3});

    queue.Step(1);
    ASSERT_EQ(queue.Running().size(), 1u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Waiting);
    queue.Step(1);
    EXPECT_EQ(queue.Running().size(), 2u);
    EXPECT_EQ(queue.Study().Points[1].State, EPointState::Running);
    queue.Step();
    EXPECT_EQ(queue.Running().size(), 3u) << "without a limit the free cores fill at once";
    EXPECT_EQ(queue.Study().Points[3].State, EPointState::Waiting);
}

namespace {

// A runner that ignores the stop and only ends when killed. It leaves ready-<pid> beside itself
// once the stop is ignored.
std::string DeafRunner(const std::string& dir) {
    const std::string path = dir + "/deaf.sh";
    std::ofstream(path) << "#!/bin/sh\ntrap '' TERM\ntouch \"$(dirname \"$0\")/ready-$$\"\n"
                           "exec sleep 30\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

// Until every deaf runner ignores the stop; a stand-in that heeds it has nothing to wait for.
void AwaitReady(const std::string& dir, const std::vector<pid_t>& pids, bool deaf) {
    for (int i = 0; deaf && i < 1000; ++i) {
        if (std::all_of(pids.begin(), pids.end(), [&](pid_t pid) {
                return std::filesystem::exists(dir + "/ready-" + std::to_string(pid));
            }))
            return;
        ::usleep(10000);
    }
}

bool Alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

} // namespace

// A stop never waits: the steps go on until each point has ended, those that heed SIGTERM are
// stopped, one that does not is killed once its time is up and marked as any killed point. The
// study file records the ends, and no process is left.
TEST(StudyQueue, AStoppedPointEndsThroughTheStepsAndOneThatIgnoresTheStopIsKilled) {
    struct TCase {
        const char* Name;
        std::string (*Runner)(const std::string&);
        EPointState End;
        const char* Reason;
    };
    for (const TCase& c : {TCase{"heeds the stop", WaitingRunner, EPointState::Stopped, ""},
                           TCase{"ignores it", DeafRunner, EPointState::Lost, "signal 9"}}) {
        SCOPED_TRACE(c.Name);
        TScratchDir project;
        const std::string studyDir = project.Path + "/.studies/cores";
        std::filesystem::create_directories(studyDir);
        TQueueSetup setup{project.Path, studyDir, c.Runner(project.Path), {}, 2};
        setup.KillAfterMs = 300;
        TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(), setup);
        queue.Step();
        ASSERT_EQ(queue.Running().size(), 2u);
        std::vector<pid_t> pids;
        for (const TRunningPoint& run : queue.Running())
            pids.push_back(run.Pid);
        AwaitReady(project.Path, pids, c.Runner == DeafRunner);

        queue.Stop();
        queue.Step();
        for (int i = 0; i < 1000 && !queue.Done(); ++i) {
            ::usleep(10000);
            queue.Step();
        }
        ASSERT_TRUE(queue.Done());
        for (const pid_t pid : pids)
            EXPECT_FALSE(Alive(pid)) << pid;
        const TStudyRead read = ReadStudyFile(studyDir);
        ASSERT_TRUE(read.Study);
        for (int i : {0, 1}) {
            EXPECT_EQ(read.Study->Points[i].State, c.End) << i;
            EXPECT_NE(read.Study->Points[i].Reason.find(c.Reason), std::string::npos)
                << read.Study->Points[i].Reason;
        }
        EXPECT_EQ(read.Study->Points[2].State, EPointState::Waiting) << "kept for a resume";
    }
}

// The last resort of a window that goes while its points still run: they are killed and reaped
// at once, and the study file says so.
TEST(StudyQueue, AQueueGoneWhileItsPointsIgnoreTheStopKillsAndReapsThem) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    std::vector<pid_t> pids;
    {
        TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                          {project.Path, studyDir, DeafRunner(project.Path), {}, 2});
        queue.Step();
        ASSERT_EQ(queue.Running().size(), 2u);
        for (const TRunningPoint& run : queue.Running())
            pids.push_back(run.Pid);
        AwaitReady(project.Path, pids, true);
        queue.Stop();
    } // the destructor: nothing heeded the stop
    for (const pid_t pid : pids)
        EXPECT_FALSE(Alive(pid)) << pid;
    const TStudyRead read = ReadStudyFile(studyDir);
    ASSERT_TRUE(read.Study);
    EXPECT_EQ(read.Study->Points[0].State, EPointState::Lost);
    EXPECT_EQ(read.Study->Points[1].State, EPointState::Lost);
}

// A killed point the queue cannot reap (here another waiter took it, as a point stuck on a hung
// disk never lets itself be taken) does not hold up the close: it is marked lost as killed and
// no longer followed, beside the point that was reaped as usual.
TEST(StudyQueue, KillNowGivesUpOnAPointItCannotReapAndMarksItKilled) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(),
                      {project.Path, studyDir, DeafRunner(project.Path), {}, 2});
    queue.Step();
    ASSERT_EQ(queue.Running().size(), 2u);
    const pid_t taken = queue.Running().front().Pid;
    ::kill(taken, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(taken, &status, 0), taken);

    queue.KillNow();
    EXPECT_TRUE(queue.Running().empty());
    EXPECT_TRUE(queue.Done());
    const TStudyRead read = ReadStudyFile(studyDir);
    ASSERT_TRUE(read.Study);
    for (int i : {0, 1}) {
        EXPECT_EQ(read.Study->Points[i].State, EPointState::Lost) << i;
        EXPECT_NE(read.Study->Points[i].Reason.find("killed by signal 9"), std::string::npos)
            << read.Study->Points[i].Reason;
    }
}

namespace {

// Adds two points once the four first ones have ended, as a search chooses from what it saw.
class TTwoMore final : public TPointChooser {
public:
    std::vector<std::vector<double>> Next(const TStudy& study) override {
        if (study.Points.size() != 4) return {};
        return {{2.5e4}, {3.5e4}};
    }
};

} // namespace

// Points chosen while the study runs join it as a set of their own and run like the others; each
// step says which points it changed.
TEST(StudyQueue, PointsAChooserAddsAsTheStudyGoesRunAsANewSet) {
    TScratchDir project;
    const std::string studyDir = project.Path + "/.studies/cores";
    std::filesystem::create_directories(studyDir);
    const std::string quick = project.Path + "/quick.sh";
    std::ofstream(quick) << "#!/bin/sh\nexit 0\n";
    ::chmod(quick.c_str(), 0755);
    TQueueSetup setup{project.Path, studyDir, quick, {}, 2};
    setup.Chooser = std::make_shared<TTwoMore>();
    TStudyQueue queue(FourPoints(), Model::DefaultDialogModel(), setup);
    int started = 0;
    for (int i = 0; i < 1000 && !queue.Done(); ++i) {
        for (const TPointChange& c : queue.Step())
            started += c.Now == EPointState::Running;
        ::usleep(10000);
    }
    ASSERT_TRUE(queue.Done());
    EXPECT_EQ(started, 6);
    const TStudyRead read = ReadStudyFile(studyDir);
    ASSERT_TRUE(read.Study) << read.Error;
    ASSERT_EQ(read.Study->Points.size(), 6u);
    EXPECT_EQ(read.Study->Points[3].Set, 0);
    EXPECT_EQ(read.Study->Points[4].Set, 1);
    EXPECT_EQ(read.Study->Points[5].Values, std::vector<double>{3.5e4});
    for (const TStudyPoint& p : read.Study->Points)
        EXPECT_FALSE(p.CalcDir.empty()) << p.Index << " ran";
}
