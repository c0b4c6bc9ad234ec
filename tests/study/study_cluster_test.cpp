// The owner's cluster work shared by the runner and the program: the submission of a study's
// waiting points, the cancel of its tasks, and the folder rule. Stand-in sbatch and scancel
// scripts on PATH answer as Slurm does and write down how they were called.
#include "model/CfgFile.h"
#include "project/calcdir/RunStateFile.h"
#include "study/StudyCluster.h"
#include "study/StudyFolder.h"
#include "study/StudySlurm.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Project;
using namespace Study;

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StudyCluster : public ::testing::Test {
protected:
    TScratchDir scratch;
    fs::path fakes = fs::path(scratch.Path) / "bin";
    std::string project = scratch.Path + "/project";
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    Model::TModelParams base = Model::DefaultDialogModel();
    TStudyMade made;

    void SetUp() override {
        fs::create_directories(fakes);
        fs::create_directories(project);
        // Only the stand-ins are found: a real Slurm on this machine is never asked.
        setenv("PATH", fakes.c_str(), 1);
        made = CreateStudy(project, "U", "m.cfg", base, {{"gen.U", {1e4, 2e4, 3e4}}});
        ASSERT_EQ(made.Error, "");
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // A stand-in command: writes its arguments, one a line, to <name>.args, then runs body.
    void Fake(const std::string& name, const std::string& body) {
        const fs::path path = fakes / name;
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                            << ShellQuoted((fakes / (name + ".args")).string()) << "\n"
                            << body << "\n";
        chmod(path.c_str(), 0755);
    }
    std::string Args(const std::string& name) { return ReadText(fakes / (name + ".args")); }
    TSubmitSetup Setup(std::string runner = "/opt/k/kelvaro-run") {
        return {project,
                made.Dir,
                std::move(runner),
                {"--engine", "alt", "--priority", "4"},
                {"--partition=short"}};
    }
    TStudy OnDisk() {
        TStudyRead read = ReadStudyFile(made.Dir);
        EXPECT_TRUE(read.Study) << read.Error;
        return read.Study ? *read.Study : TStudy{};
    }
};

} // namespace

TEST_F(StudyCluster, SubmitSendsTheWaitingPointsAndRecordsTheirTasks) {
    Fake("sbatch", "echo 'Submitted batch job 4711'");
    TStudy study = made.Study;
    study.Points[1].State = EPointState::Finished; // ended: not sent again
    const TSubmitted sent = SubmitStudy(Setup(), study, base);
    ASSERT_EQ(sent.End, ESubmitEnd::Submitted) << ::testing::PrintToString(sent.Errors);
    EXPECT_EQ(sent.JobId, "4711");
    EXPECT_EQ(sent.Indexes, (std::vector<int>{0, 2}));
    for (const int i : {0, 2}) {
        const TStudyPoint& p = study.Points[std::size_t(i)];
        EXPECT_EQ(p.JobId, TaskJobId("4711", i));
        EXPECT_TRUE(fs::is_regular_file(fs::path(project) / p.CalcDir / "m.cfg")) << p.CalcDir;
    }
    EXPECT_EQ(study.Points[1].JobId, "");
    EXPECT_EQ(study.SbatchWords, std::vector<std::string>{"--partition=short"});
    EXPECT_EQ(OnDisk(), study);
    // The tasks run the given runner with the program's options; the user's words go to sbatch.
    const std::string script = ReadText(fs::path(made.Dir) / SlurmScriptName);
    EXPECT_NE(script.find("#SBATCH --array=0,2\n"), std::string::npos) << script;
    EXPECT_NE(script.find("/opt/k/kelvaro-run"), std::string::npos) << script;
    EXPECT_NE(script.find("--priority"), std::string::npos) << script;
    EXPECT_NE(Args("sbatch").find("--partition=short\n--\nslurm-job.sh\n"), std::string::npos)
        << Args("sbatch");

    // Sent again: nothing waits without a task, and sbatch is not asked.
    fs::remove(fakes / "sbatch.args");
    EXPECT_EQ(SubmitStudy(Setup(), study, base).End, ESubmitEnd::NothingWaits);
    EXPECT_FALSE(fs::exists(fakes / "sbatch.args"));
}

// What is left after a submission that did not happen, and that a later try goes on from it.
// Points added to the study at once go as one job array of their own, each array with its job id.
TEST_F(StudyCluster, EachSetOfPointsAddedAtOnceGoesAsItsOwnArray) {
    const std::string arrays = ShellQuoted((fakes / "arrays").string());
    const std::string count = ShellQuoted((fakes / "count").string());
    // The stand-in's own tools come from the system; PATH holds only the stand-ins.
    Fake("sbatch", "PATH=/usr/bin:/bin\ngrep '^#SBATCH --array' slurm-job.sh >> " + arrays +
                       "\nn=$(cat " + count + " 2>/dev/null || echo 4711)\necho $((n + 1)) > " +
                       count + "\necho \"Submitted batch job $n\"");
    TStudy study = made.Study;
    ASSERT_EQ(AddPoints(study, {{1.5e4}, {2.5e4}}), "");
    const TSubmitted sent = SubmitStudy(Setup(), study, base);
    ASSERT_EQ(sent.End, ESubmitEnd::Submitted) << ::testing::PrintToString(sent.Errors);
    EXPECT_EQ(sent.JobIds, (std::vector<std::string>{"4711", "4712"}));
    EXPECT_EQ(ReadText(fakes / "arrays"), "#SBATCH --array=0-2\n#SBATCH --array=3-4\n");
    EXPECT_EQ(study.Points[2].JobId, "4711_2");
    EXPECT_EQ(study.Points[3].JobId, "4712_3");
    EXPECT_EQ(OnDisk(), study);
}

TEST_F(StudyCluster, ARefusedSubmissionLeavesThePointsWaitingForALaterTry) {
    struct Case {
        const char* What;
        const char* Sbatch; // nullptr: none on PATH
        std::string Runner;
        const char* Error;
        bool DirsMade;
    } const cases[] = {
        {"no sbatch", nullptr, "/opt/k/kelvaro-run", "sbatch was not found on PATH", false},
        {"no runner", "echo 'Submitted batch job 1'", "", "cannot tell where", false},
        {"sbatch refuses", "echo 'sbatch: error: invalid partition specified: short' >&2; exit 1",
         "/opt/k/kelvaro-run",
         "did not submit the study: sbatch ended with status 1: sbatch: error: invalid partition "
         "specified: short",
         true},
        {"sbatch names no job", "echo 'queue is full, try later'", "/opt/k/kelvaro-run",
         "sbatch ended with status 0: queue is full, try later", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(fakes / "sbatch");
        if (c.Sbatch) Fake("sbatch", c.Sbatch);
        TStudy study = made.Study;
        const TSubmitted sent = SubmitStudy(Setup(c.Runner), study, base);
        EXPECT_EQ(sent.End, ESubmitEnd::NotSubmitted);
        ASSERT_FALSE(sent.Errors.empty());
        EXPECT_NE(sent.Errors.back().find(c.Error), std::string::npos) << sent.Errors.back();
        for (const TStudyPoint& p : study.Points) {
            EXPECT_EQ(p.State, EPointState::Waiting);
            EXPECT_EQ(p.JobId, "");
            EXPECT_EQ(p.CalcDir.empty(), !c.DirsMade);
        }
        EXPECT_EQ(OnDisk(), study) << "the directories made are recorded";
        if (!c.DirsMade) continue;
        // The next try submits in the directories already made.
        Fake("sbatch", "echo '12;cluster'");
        const TStudy before = study;
        ASSERT_EQ(SubmitStudy(Setup(), study, base).End, ESubmitEnd::Submitted);
        for (std::size_t i = 0; i < study.Points.size(); ++i) {
            EXPECT_EQ(study.Points[i].CalcDir, before.Points[i].CalcDir);
            EXPECT_EQ(study.Points[i].JobId, TaskJobId("12", int(i)));
        }
    }
}

TEST_F(StudyCluster, CancelTakesTheWaitingAndRunningTasksOff) {
    TStudy study = made.Study;
    const EPointState states[] = {EPointState::Waiting, EPointState::Running,
                                  EPointState::Finished};
    for (std::size_t i = 0; i < study.Points.size(); ++i) {
        study.Points[i].State = states[i];
        study.Points[i].JobId = TaskJobId("4711", int(i));
    }
    const TStudy submitted = study;

    // Without scancel, or when it refuses, nothing changes.
    TCancelled taken = CancelClusterPoints(study);
    EXPECT_EQ(taken.End, ECancelEnd::NotCancelled);
    EXPECT_NE(taken.Error.find("scancel was not found"), std::string::npos) << taken.Error;
    Fake("scancel", "echo 'scancel: error: Invalid job id specified' >&2; exit 1");
    taken = CancelClusterPoints(study);
    EXPECT_EQ(taken.End, ECancelEnd::NotCancelled);
    EXPECT_NE(taken.Error.find("Invalid job id specified"), std::string::npos) << taken.Error;
    EXPECT_EQ(study, submitted);

    Fake("scancel", "exit 0");
    TStudy one = study;
    EXPECT_EQ(CancelClusterPoints(one, 1).Indexes, std::vector<int>{1});
    // "--" first: nothing after it is read as an option of scancel.
    EXPECT_EQ(Args("scancel"), "--\n4711_1\n");
    EXPECT_EQ(one, submitted) << "a running task records its own stop";

    taken = CancelClusterPoints(study);
    EXPECT_EQ(taken.End, ECancelEnd::Cancelled);
    EXPECT_EQ(Args("scancel"), "--\n4711_0\n4711_1\n");
    EXPECT_EQ(study.Points[0].State, EPointState::Stopped);
    EXPECT_EQ(study.Points[0].Reason, "cancelled before it started");
    EXPECT_EQ(study.Points[1].State, EPointState::Running);
    EXPECT_EQ(CancelClusterPoints(study, 2).End, ECancelEnd::NothingToCancel);
}

// A point cancelled before it started leaves no calculation behind: its directory goes, but only
// while it is exactly what the submission made for that point.
TEST_F(StudyCluster, ThePointsCancelledBeforeTheyStartedLeaveNoDirectory) {
    Fake("sbatch", "echo 'Submitted batch job 4711'");
    Fake("scancel", "exit 0");
    const auto write = [](const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    };
    struct Case {
        const char* What;
        std::function<void(TStudy&, const fs::path& dir)> Change;
        bool Removed;
    } const cases[] = {
        {"as the submission made it", [](TStudy&, const fs::path&) {}, true},
        {"its run began", [&](TStudy&, const fs::path& d) { write(d / RunStateFileName, ""); },
         false},
        {"a result file", [&](TStudy&, const fs::path& d) { write(d / "dat-files/301.dat", "1"); },
         false},
        {"a file of the user's", [&](TStudy&, const fs::path& d) { write(d / "notes.txt", "x"); },
         false},
        {"the cfg of another point",
         [](TStudy& s, const fs::path& d) {
             fs::copy_file(d.parent_path() / s.Points[1].CalcDir / "m.cfg", d / "m.cfg",
                           fs::copy_options::overwrite_existing);
         },
         false},
        {"a link to a directory",
         [](TStudy&, const fs::path& d) {
             fs::rename(d, d.string() + ".real");
             fs::create_directory_symlink(d.filename().string() + ".real", d);
         },
         false},
        {"stopped for another reason",
         [](TStudy& s, const fs::path&) { s.Points[0].Reason = "stopped by SIGTERM"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TStudy study = made.Study;
        ASSERT_EQ(SubmitStudy(Setup(), study, base).End, ESubmitEnd::Submitted);
        ASSERT_EQ(CancelClusterPoints(study).End, ECancelEnd::Cancelled);
        const std::string calc = study.Points[0].CalcDir;
        const fs::path dir = fs::path(project) / calc;
        c.Change(study, dir);
        EXPECT_EQ(RemoveUnstartedDirs(study, project, made.Dir), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(fs::symlink_status(dir)), !c.Removed);
        EXPECT_EQ(study.Points[0].CalcDir, c.Removed ? "" : calc);
        // The other points, made and cancelled alike, go in every case.
        EXPECT_EQ(study.Points[2].CalcDir, "");
    }
    // A base model that cannot be read leaves every directory and says why.
    TStudy study = made.Study;
    ASSERT_EQ(SubmitStudy(Setup(), study, base).End, ESubmitEnd::Submitted);
    ASSERT_EQ(CancelClusterPoints(study).End, ECancelEnd::Cancelled);
    fs::remove(fs::path(made.Dir) / StudyBaseName);
    const std::vector<std::string> problems = RemoveUnstartedDirs(study, project, made.Dir);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("are kept"), std::string::npos) << problems[0];
    for (const TStudyPoint& p : study.Points)
        EXPECT_TRUE(fs::is_directory(fs::path(project) / p.CalcDir)) << p.CalcDir;
}

TEST(StudyFolderRule, TheProjectOfAStudyFolder) {
    const struct {
        const char* Dir;
        std::optional<std::string> Project;
    } cases[] = {
        {"/p/q/.studies/s", "/p/q"},      {"/p/q/.studies/s/", "/p/q"},
        {"/p/q/.studies/s/../t", "/p/q"}, {"/p/q/studies/s", std::nullopt},
        {"/p/q/.studies", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectOfStudy(c.Dir), c.Project) << c.Dir;
}
