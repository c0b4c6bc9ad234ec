// The program's cluster jobs: the study written only under its lock, and the answers of the
// worker thread handed to the GUI thread, one job at a time. Stand-in Slurm commands on PATH.
#include "model/CfgFile.h"
#include "study/StudyFolder.h"
#include "study/StudySlurm.h"
#include "study/form/ClusterRun.h"
#include "tests/calc/TestDirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Project;
using namespace Study;

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ClusterRun : public ::testing::Test {
protected:
    TScratchDir scratch;
    fs::path fakes = fs::path(scratch.Path) / "bin";
    std::string project = scratch.Path + "/project";
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    TStudyMade made;
    TClusterSetup setup;

    void SetUp() override {
        fs::create_directories(fakes);
        fs::create_directories(project);
        setenv("PATH", fakes.c_str(), 1);
        made = CreateStudy(project, "U", "m.cfg", Model::DefaultDialogModel(),
                           {{"gen.U", {1e4, 2e4}}});
        ASSERT_EQ(made.Error, "");
        setup = {project, made.Dir, "/opt/k/kelvaro-run", {"--engine", "alt"}};
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    void Fake(const std::string& name, const std::string& body) {
        const fs::path path = fakes / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }
};

} // namespace

// Whoever else holds the study, a refresh shows the cluster's states and writes nothing.
TEST_F(ClusterRun, ARefreshWritesTheStudyOnlyUnderItsLock) {
    Fake("sbatch", "echo 4711");
    ASSERT_TRUE(SubmitClusterStudy(setup, {}, false, {}).Ok);
    Fake("squeue", "echo '4711_0 RUNNING'; echo '4711_1 PENDING'");
    const std::string submitted = ReadText(fs::path(made.Dir) / StudyFileName);

    TStudyLock other;
    ASSERT_EQ(other.Acquire(made.Dir), "");
    TClusterAnswer a = RefreshClusterStudy(setup);
    ASSERT_TRUE(a.Study);
    EXPECT_TRUE(a.ReadOnly);
    EXPECT_EQ(a.Study->Points[0].State, EPointState::Running);
    EXPECT_EQ(ReadText(fs::path(made.Dir) / StudyFileName), submitted);
    // A cancel needs the study: refused while another owner holds it.
    Fake("scancel", "exit 0");
    EXPECT_FALSE(CancelClusterStudy(setup).Ok);
    EXPECT_EQ(ReadText(fs::path(made.Dir) / StudyFileName), submitted);

    other.Release();
    a = RefreshClusterStudy(setup);
    EXPECT_TRUE(a.Ok && !a.ReadOnly);
    EXPECT_EQ(ReadStudyFile(made.Dir).Study->Points[0].State, EPointState::Running);
    EXPECT_EQ(ReadStudyFile(made.Dir).Study->Points[1].State, EPointState::Waiting);
}

TEST_F(ClusterRun, JobsRunOneAtATimeAndAnswerOnTheGuiThread) {
    int argc = 1;
    char name[] = "cluster_run_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // A slow sbatch: the job is still out when the refresh is asked for.
    Fake("sbatch", "/bin/sleep 0.3; echo 'Submitted batch job 55'");
    TClusterRun run(setup, nullptr);
    std::vector<TClusterAnswer> answers;
    bool onGuiThread = true;
    QObject::connect(&run, &TClusterRun::Answered, [&](const TClusterAnswer& a) {
        onGuiThread = onGuiThread && QThread::currentThread() == app.thread();
        answers.push_back(a);
    });
    ASSERT_TRUE(run.Submit({"--hold"}));
    EXPECT_TRUE(run.Busy());
    EXPECT_FALSE(run.Refresh()) << "one job of a study at a time";
    QElapsedTimer waited;
    waited.start();
    while (answers.empty() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(onGuiThread);
    EXPECT_FALSE(run.Busy());
    const TClusterAnswer& a = answers.front();
    EXPECT_EQ(a.Job, EClusterJob::Submit);
    EXPECT_TRUE(a.Ok) << ::testing::PrintToString(a.Problems);
    EXPECT_EQ(a.JobId, "55");
    ASSERT_TRUE(a.Study);
    EXPECT_EQ(a.Study->Points[1].JobId, "55_1");

    // The probe's answer, with sinfo failing: its first error line is the reason.
    Fake("sinfo", "echo 'sinfo: error: Unable to contact slurm controller' >&2; "
                  "echo 'second line' >&2; exit 1");
    std::optional<TClusterAvailability> probed;
    QObject context;
    ProbeClusterAsync(&context, [&](const TClusterAvailability& c) { probed = c; });
    waited.restart();
    while (!probed && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(probed);
    EXPECT_FALSE(probed->Available);
    EXPECT_TRUE(probed->Why.endsWith("sinfo: error: Unable to contact slurm controller"))
        << probed->Why.toStdString();
}

// What the resume button offers is what a resume sends: a point still in the queue runs when
// its task starts, one that ended badly goes again (its old task forgotten), a refused one is
// checked again, the rest are kept.
TEST(PointsToResend, TakesThePointsAResumeWouldSendInIndexOrder) {
    struct Case {
        EPointState State;
        const char* JobId;
        bool Resent;
    } const cases[] = {
        {EPointState::Refused, "", true},          {EPointState::Waiting, "", true},
        {EPointState::Waiting, "4711_2", false},   {EPointState::Stopped, "4711_3", true},
        {EPointState::Lost, "4711_4", true},       {EPointState::Failed, "", true},
        {EPointState::Running, "4711_6", false},   {EPointState::Finished, "4711_7", false},
        {EPointState::BrokenOff, "4711_8", false}, {EPointState::Missing, "", false},
    };
    TStudy study;
    std::vector<int> expected;
    for (const Case& c : cases) {
        TStudyPoint p;
        p.Index = int(study.Points.size());
        p.State = c.State;
        p.JobId = c.JobId;
        if (c.Resent) expected.push_back(p.Index);
        study.Points.push_back(p);
    }
    const TStudy before = study;
    EXPECT_EQ(PointsToResend(study), expected);
    EXPECT_EQ(study, before);
}
