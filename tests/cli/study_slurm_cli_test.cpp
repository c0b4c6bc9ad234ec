// The runner's cluster commands without a cluster: stand-in sbatch, squeue, scontrol and scancel
// scripts on PATH answer as Slurm does and write down how they were called.
#include "study/StudyFile.h"
#include "study/StudySlurm.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Project;
using namespace Study;

namespace fs = std::filesystem;

namespace {

const fs::path BinDir = KELVARO_BIN_DIR;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StudySlurmCliTest : public ::testing::Test {
protected:
    TScratchDir scratch;
    fs::path fakes = fs::path(scratch.Path) / "bin";
    fs::path project = fs::path(scratch.Path) / "project";
    fs::path study = project / ".studies" / "U";
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        fs::create_directories(fakes);
        // Only the stand-ins are found: a real Slurm on this machine is never asked.
        setenv("PATH", fakes.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // A stand-in command: writes its arguments (one a line) and working directory to
    // <name>.args, then runs body.
    void Fake(const std::string& name, const std::string& body) {
        const fs::path path = fakes / name;
        std::ofstream(path) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                               "done; } > "
                            << ShellQuoted((fakes / (name + ".args")).string()) << "\n"
                            << body << "\n";
        chmod(path.c_str(), 0755);
    }
    std::string Args(const std::string& name) { return ReadText(fakes / (name + ".args")); }

    TCommandResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), (BinDir / "kelvaro-run").string());
        return RunCommand(args);
    }
    TCommandResult Submit(const std::string& slurmOpt = {}) {
        std::vector<std::string> args = {
            "--vary", "gen.U=15000,20000", "--name", "U", "--project", project.string(), "--slurm",
            "--set",  "time.EndTime=4e-6"};
        if (!slurmOpt.empty()) args.insert(args.end(), {"--slurm-opt", slurmOpt});
        args.push_back((BinDir / "Models" / "DefModel.cfg").string());
        return Run(args);
    }
    TStudy Study() {
        TStudyRead read = ReadStudyFile(study.string());
        EXPECT_TRUE(read.Study) << read.Error;
        return read.Study ? *read.Study : TStudy{};
    }
};

} // namespace

TEST_F(StudySlurmCliTest, WithoutSbatchNothingIsMade) {
    const TCommandResult r = Submit();
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.ErrorOutput.find("sbatch was not found"), std::string::npos) << r.ErrorOutput;
    EXPECT_FALSE(fs::exists(project / ".studies"));

    Fake("sbatch", "echo 77");
    const TCommandResult open = Submit("--comment='unclosed");
    EXPECT_EQ(open.Status, 1);
    EXPECT_NE(open.ErrorOutput.find("--slurm-opt: the closing ' is missing"), std::string::npos);
    EXPECT_FALSE(fs::exists(project / ".studies"));
}

TEST_F(StudySlurmCliTest, SubmitsTheWaitingPointsAsOneArray) {
    Fake("sbatch", "echo '77;cluster'");
    const TCommandResult r = Submit("--partition=short --comment='two words'");
    ASSERT_EQ(r.Status, 0) << r.Output << r.ErrorOutput;
    EXPECT_NE(r.Output.find("\nJob 77\n"), std::string::npos) << r.Output;

    // sbatch ran in the study folder with the user's words as words, before the script.
    const std::string args = Args("sbatch");
    EXPECT_EQ(args.substr(0, args.find('\n')), fs::canonical(study).string());
    EXPECT_NE(args.find("\n--partition=short\n--comment=two words\n--\nslurm-job.sh\n"),
              std::string::npos)
        << args;
    EXPECT_NE(ReadText(study / "slurm-job.sh").find("#SBATCH --array=0-1\n"), std::string::npos);

    const TStudy s = Study();
    ASSERT_EQ(s.Points.size(), 2u);
    for (const TStudyPoint& p : s.Points) {
        EXPECT_EQ(p.State, EPointState::Waiting);
        EXPECT_EQ(p.JobId, TaskJobId("77", p.Index));
        EXPECT_TRUE(fs::is_regular_file(project / p.CalcDir / "DefModel.cfg")) << p.CalcDir;
    }
}

// The hint after a submission is pasted into a shell as it stands: the path stays one word.
TEST_F(StudySlurmCliTest, TheStatusHintQuotesThePathForTheShell) {
    project = fs::path(scratch.Path) / "my 'odd' project";
    study = project / ".studies" / "U";
    Fake("sbatch", "echo 77");
    const TCommandResult r = Submit();
    ASSERT_EQ(r.Status, 0) << r.Output << r.ErrorOutput;
    const std::string lead = "kelvaro-run --status ", tail = " shows how they stand\n";
    const std::size_t at = r.Output.find(lead);
    const std::size_t end = r.Output.find(tail, at);
    ASSERT_NE(end, std::string::npos) << r.Output;
    const std::string word = r.Output.substr(at + lead.size(), end - at - lead.size());
    const TCommandResult shell = RunCommand({"/bin/sh", "-c", "printf '%s|' " + word});
    EXPECT_EQ(shell.Output, fs::absolute(study).lexically_normal().string() + "|") << word;
}

TEST_F(StudySlurmCliTest, ARefusedSubmissionSaysWhyAndKeepsThePointsWaiting) {
    Fake("sbatch", "echo 'sbatch: error: invalid partition specified: nope' >&2; exit 1");
    const TCommandResult r = Submit("--partition=nope");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.ErrorOutput.find("invalid partition specified: nope"), std::string::npos)
        << r.ErrorOutput;
    for (const TStudyPoint& p : Study().Points) {
        EXPECT_EQ(p.State, EPointState::Waiting);
        EXPECT_TRUE(p.JobId.empty());
        EXPECT_FALSE(p.CalcDir.empty()); // a resume runs in the directories made
    }
}

// --status reads the queue and the controller; --cancel takes off what still runs or waits.
TEST_F(StudySlurmCliTest, StatusAndCancelFollowTheCluster) {
    Fake("sbatch", "echo 77");
    ASSERT_EQ(Submit().Status, 0);
    const std::string unstarted = Study().Points[1].CalcDir;
    ASSERT_TRUE(fs::is_directory(project / unstarted));
    Fake("squeue", "echo '77_0 RUNNING'");
    Fake("scontrol", "echo 'JobId=78 ArrayJobId=77 ArrayTaskId=1 JobState=CANCELLED "
                     "ExitCode=0:15'");
    const TCommandResult status = Run({"--status", study.string()});
    EXPECT_EQ(status.Status, 0) << status.ErrorOutput;
    TStudy s = Study();
    EXPECT_EQ(s.Points[0].State, EPointState::Running);
    EXPECT_EQ(s.Points[1].State, EPointState::Stopped);
    EXPECT_EQ(s.Points[1].Reason, "cancelled before it started");
    // Never run in, its directory made at the submission is gone: no empty calculation stays.
    EXPECT_EQ(s.Points[1].CalcDir, "");
    EXPECT_FALSE(fs::exists(project / unstarted));
    EXPECT_NE(Args("squeue").find("\n-j\n77\n"), std::string::npos) << Args("squeue");

    Fake("scancel", "");
    const TCommandResult cancel = Run({"--cancel", study.string()});
    EXPECT_EQ(cancel.Status, 0) << cancel.ErrorOutput;
    const std::string args = Args("scancel");
    EXPECT_EQ(args.substr(args.find('\n') + 1), "--\n77_0\n");

    // A queue that cannot be asked changes nothing and says so.
    Fake("squeue", "echo 'squeue: error: Unable to contact slurm controller' >&2; exit 1");
    const TCommandResult blind = Run({"--status", study.string()});
    EXPECT_NE(blind.ErrorOutput.find("Unable to contact slurm controller"), std::string::npos)
        << blind.ErrorOutput;
    EXPECT_EQ(Study().Points[0].State, EPointState::Running);
}

// The options that choose where and how long the tasks run stay with the study: a resubmission
// without new ones goes where the last one went, new ones replace them.
TEST_F(StudySlurmCliTest, AResubmissionUsesTheKeptOptionsUnlessNewOnesAreGiven) {
    Fake("sbatch", "echo 77");
    ASSERT_EQ(Submit("-p short --comment='two words' --time 00:30:00").Status, 0);
    const std::vector<std::string> kept = {"--partition=short", "--time=00:30:00"};
    EXPECT_EQ(Study().SbatchWords, kept);
    const auto userWords = [&] {
        const std::string args = Args("sbatch");
        const std::size_t from = args.find("--chdir=.\n") + 10;
        return args.substr(from, args.find("--\nslurm-job.sh\n") - from);
    };
    // Both tasks left the queue without a record: lost, and sent again.
    Fake("squeue", "");
    Fake("scontrol", "");
    const TCommandResult again = Run({"--resume", study.string(), "--slurm"});
    ASSERT_EQ(again.Status, 0) << again.Output << again.ErrorOutput;
    EXPECT_EQ(userWords(), "--partition=short\n--time=00:30:00\n");
    EXPECT_NE(again.Output.find("--partition=short --time=00:30:00"), std::string::npos)
        << again.Output;

    Fake("sbatch", "echo 78");
    const TCommandResult moved =
        Run({"--resume", study.string(), "--slurm", "--slurm-opt", "--partition=long"});
    ASSERT_EQ(moved.Status, 0) << moved.Output << moved.ErrorOutput;
    EXPECT_EQ(userWords(), "--partition=long\n");
    EXPECT_EQ(Study().SbatchWords, std::vector<std::string>{"--partition=long"});
}

// A job id from the file reaches no cluster command unless it is a Slurm id: "-uroot" would
// make scancel cancel every job of the user.
TEST_F(StudySlurmCliTest, AJobIdThatIsAnOptionMakesTheFileDamaged) {
    Fake("sbatch", "echo 77");
    ASSERT_EQ(Submit().Status, 0);
    TStudy s = Study();
    s.Points[0].JobId = "-uroot";
    ASSERT_TRUE(WriteStudyFile(study.string(), s));
    Fake("scancel", "");
    const TCommandResult cancel = Run({"--cancel", study.string()});
    EXPECT_EQ(cancel.Status, 1);
    EXPECT_NE(
        cancel.ErrorOutput.find("study.txt, line 8: the job id '-uroot' is not a Slurm job id"),
        std::string::npos)
        << cancel.ErrorOutput;
    EXPECT_FALSE(fs::exists(fakes / "scancel.args"));
}
