// A study on a Slurm cluster without a cluster: the job script run by a real shell, the option
// words, what sbatch, squeue and scontrol print, the points' states from that and their
// run-state files, and the bounded command runner.
#include "project/calcdir/RunStateFile.h"
#include "study/StudySlurm.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Project;
using namespace Study;

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The script is run by sh as a task would run it: the runner, at a path with blanks, quotes and
// shell characters, gets the study folder (just as awkward) as one argument.
TEST(SlurmScript, RunsTheRunnerWithAwkwardPathsAsSingleArguments) {
    TScratchDir scratch;
    // The directory name holds an apostrophe, double quotes, $HOME, backticks, a backslash and a
    // semicolon, so any unquoted or wrongly quoted use in the script would expand, split or end
    // the command early.
    const std::string odd = scratch.Path + "/it's a \"dir\" $HOME `x` \\ ;";
    fs::create_directories(odd);
    const std::string runner = odd + "/kelvaro run";
    const std::string argsOut = scratch.Path + "/args.txt";
    WriteText(runner, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                          ShellQuoted(argsOut) + "\n");
    chmod(runner.c_str(), 0755);
    const std::string studyDir = odd + "/.studies/U 'sweep'";
    // The indices are given unordered; the array line checked below comes out as 0-2,4, so they
    // are sorted and joined into runs as ArrayIndices does.
    const std::string script = JobArrayScript({4, 0, 1, 2}, runner, {"--engine", "alt"}, studyDir);
    WriteText(scratch.Path + "/job.sh", script);

    // Each task gets as many threads as Slurm gave it CPUs; one when run by hand.
    unsetenv("SLURM_CPUS_PER_TASK");
    // RunCommand runs sh in the scratch directory, so the relative name job.sh resolves there.
    const TCommandResult r = RunCommand({"sh", "job.sh"}, scratch.Path);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.Status, 0) << r.ErrorOutput;
    // The user's words come first, then the thread count, then --study-point, and the awkward
    // study folder arrives whole as a single last word.
    EXPECT_EQ(ReadText(argsOut), "--engine\nalt\n--threads\n1\n--study-point\n" + studyDir + "\n");
    EXPECT_NE(script.find("\n#SBATCH --array=0-2,4\n"), std::string::npos) << script;
    // The logs go into the job's working directory, the study folder, with no path in the line.
    EXPECT_NE(script.find("\n#SBATCH --output=slurm-%A_%a.out\n"), std::string::npos);
}

// Indices are sorted and duplicates merged before runs are joined: {5, 0, 2, 1, 7, 8} becomes
// 0,1,2,5,7,8 and so 0-2,5,7-8; {3, 3, 4} becomes 3-4; a run of just two is still written as a
// range.
TEST(SlurmScript, ArrayIndicesJoinRuns) {
    const struct {
        std::vector<int> In;
        const char* Out;
    } cases[] = {
        {{0}, "0"},         {{0, 1, 2}, "0-2"},   {{5, 0, 2, 1, 7, 8}, "0-2,5,7-8"},
        {{3, 3, 4}, "3-4"}, {{1, 3, 5}, "1,3,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArrayIndices(c.In), c.Out);
}

// Single quotes keep everything literal; in double quotes a backslash escapes only some characters
// (\" and \$ lose it, \x keeps it); unquoted a backslash escapes the next character; '' gives one
// empty word; $HOME and * are never expanded; quoted and bare parts that touch form one word.
TEST(SlurmOptions, SplitAsAShellWouldWithoutExpanding) {
    using W = std::vector<std::string>;
    const struct {
        const char* In;
        W Words;
    } cases[] = {
        {"", {}},
        {"  --partition=short   --time=00:30:00 ", {"--partition=short", "--time=00:30:00"}},
        {"--comment='two words' -A proj", {"--comment=two words", "-A", "proj"}},
        {R"(--comment="say \"hi\" \$HOME \x")", {R"(--comment=say "hi" $HOME \x)"}},
        {R"(a\ b c\'d)", {"a b", "c'd"}},
        {"''", {""}},
        {"$HOME *", {"$HOME", "*"}},
        {"--x='a'\"b\"c", {"--x=abc"}},
    };
    for (const auto& c : cases) {
        const TWordSplit split = SplitOptionWords(c.In);
        EXPECT_TRUE(split.Error.empty()) << c.In;
        EXPECT_EQ(split.Words, c.Words) << c.In;
        // Kept options shown again as a text split back into the same words.
        EXPECT_EQ(SplitOptionWords(OptionWordsText(c.Words)).Words, c.Words) << c.In;
    }
    EXPECT_EQ(OptionWordsText({"--partition=short", "--time=00:30:00"}),
              "--partition=short --time=00:30:00");
    // An unclosed quote of either kind or a trailing backslash gives an Error instead of words.
    for (const char* bad : {"--comment='open", "--comment=\"open", "end\\"})
        EXPECT_FALSE(SplitOptionWords(bad).Error.empty()) << bad;
}

TEST(SlurmOptions, UserWordsComeAfterTheProgramsOwnAndBeforeTheScript) {
    // The job name comes from the study name, the user's options follow the program's own, and the
    // script name is last.
    const std::vector<std::string> args = SbatchArgs("U sweep", {"--partition=short", "-A", "p"});
    ASSERT_GE(args.size(), 5u);
    EXPECT_EQ(args.front(), "sbatch");
    EXPECT_EQ(args.back(), SlurmScriptName);
    // A blank in the job name would split scontrol's one-line record of the task.
    EXPECT_NE(std::find(args.begin(), args.end(), "--job-name=kelvaro-U_sweep"), args.end());
    // The last five words are the user's three, then "--" so sbatch takes nothing after it as an
    // option, then the script name.
    EXPECT_EQ(std::vector<std::string>(args.end() - 5, args.end()),
              (std::vector<std::string>{"--partition=short", "-A", "p", "--", SlurmScriptName}));
}

// An id is found alone, before a ;cluster suffix, after "Submitted batch job", or on a later line
// after warnings; empty text, an error line, a negative number or a word mixing digits and letters
// give no id.
TEST(SlurmOutput, SubmittedJobId) {
    const struct {
        const char* In;
        std::optional<std::string> Id;
    } cases[] = {
        {"4711\n", "4711"},
        {"4711;cluster\n", "4711"},
        {"Submitted batch job 4712\n", "4712"},
        {"sbatch: warning: something\n4713\n", "4713"},
        {"", std::nullopt},
        {"sbatch: error: Batch job submission failed\n", std::nullopt},
        {"-1\n", std::nullopt},
        {"47x1\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSubmittedJobId(c.In), c.Id) << c.In;
}

// A task id is the array job id and the task number joined by an underscore; parsing needs digits
// on both sides, so an empty part, letters or a minus sign are refused.
TEST(SlurmOutput, TaskJobIds) {
    EXPECT_EQ(TaskJobId("4711", 12), "4711_12");
    const std::optional<TTaskId> id = ParseTaskJobId("4711_12");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->ArrayJob, "4711");
    EXPECT_EQ(id->Task, 12);
    for (const char* bad : {"", "4711", "4711_", "_3", "4711_x", "a_1", "4711_-1"})
        EXPECT_FALSE(ParseTaskJobId(bad)) << bad;
}

// Only lines whose job id equals 4711 before the underscore count, so 47110_1 and 4712_5 are
// skipped; a bracket such as [2-4,7%2] expands to tasks 2, 3, 4 and 7 with the %2 limit dropped; a
// line without an underscore is skipped and a last line without a newline is still read.
TEST(SlurmOutput, QueueTasksOfOneArray) {
    const char* text = "4711_0 RUNNING\n"
                       "4711_[2-4,7%2] PENDING\n"
                       "47110_1 RUNNING\n" // another job whose id begins alike
                       "4712_5 PENDING\n"
                       "garbage\n"
                       "4711_9 COMPLETING";
    const std::map<int, std::string> want = {{0, "RUNNING"}, {2, "PENDING"}, {3, "PENDING"},
                                             {4, "PENDING"}, {7, "PENDING"}, {9, "COMPLETING"}};
    EXPECT_EQ(ParseQueueTasks(text, "4711"), want);
    EXPECT_TRUE(ParseQueueTasks("", "4711").empty());
}

// scontrol records are matched on ArrayJobId, not JobId; a stepped range 2-6:2 gives tasks 2, 4
// and 6; the 47110 record and the one without JobState are dropped, leaving tasks 0, 1, 2, 4 and
// 6, five in all.
TEST(SlurmOutput, ControllerTasksOfOneArray) {
    const char* text =
        "JobId=4712 ArrayJobId=4711 ArrayTaskId=1 JobName=kelvaro:U JobState=CANCELLED "
        "Reason=None ExitCode=0:15\n"
        "JobId=4711 ArrayJobId=4711 ArrayTaskId=0 JobState=COMPLETED ExitCode=0:0\n"
        "JobId=4713 ArrayJobId=4711 ArrayTaskId=2-6:2 JobState=PENDING ExitCode=0:0\n"
        "JobId=5000 ArrayJobId=47110 ArrayTaskId=3 JobState=FAILED ExitCode=1:0\n"
        "JobId=4714 ArrayJobId=4711 ArrayTaskId=8 ExitCode=0:0\n"; // no state: not kept
    const std::map<int, TControllerTask> got = ParseControllerTasks(text, "4711");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got.at(0).State, "COMPLETED");
    EXPECT_EQ(got.at(1).State, "CANCELLED");
    EXPECT_EQ(got.at(1).ExitCode, "0:15");
    for (const int i : {2, 4, 6})
        EXPECT_EQ(got.at(i).State, "PENDING");
    EXPECT_FALSE(got.count(3));
}

// How a cluster point stands, from the cluster's answer and its run-state record.
TEST(SlurmStates, StandingFromQueueControllerAndRecord) {
    // The three run-state records share a host and pid and differ only in their state, so each
    // case below turns on the state alone.
    TRunStateRecord running;
    running.Host = "node7";
    running.Pid = 1234;
    TRunStateRecord finished = running;
    finished.State = TRunStateKind::Finished;
    TRunStateRecord stopped = running;
    stopped.State = TRunStateKind::Stopped;
    stopped.ModelTimeUs = 12;
    const TControllerTask cancelled{"CANCELLED", "0:15"};
    const TControllerTask killed{"FAILED", "0:9"};
    const TControllerTask done{"COMPLETED", "0:0"};
    const std::optional<TRunStateRecord> none;

    // In each TTaskSeen the first field tells whether the cluster answered at all, the second is
    // the queue's state word (empty once the task has left the queue) and the third is what the
    // controller still remembers of it.
    const struct {
        const char* What;
        EPointState Before;
        TTaskSeen Seen;
        std::optional<TRunStateRecord> Record;
        EPointState After;
        const char* ReasonPart;
    } cases[] = {
        // clang-format off
        {"pending", EPointState::Waiting,
            {true, "PENDING", {}}, none, EPointState::Waiting, ""},
        {"started", EPointState::Waiting,
            {true, "RUNNING", {}}, running, EPointState::Running, ""},
        {"completing", EPointState::Running,
            {true, "COMPLETING", {}}, running, EPointState::Running, ""},
        {"end record while still listed", EPointState::Running,
            {true, "COMPLETING", {}}, finished, EPointState::Finished, ""},
        {"finished and gone", EPointState::Running,
            {true, "", done}, finished, EPointState::Finished, ""},
        {"forgotten by the controller", EPointState::Running,
            {true, "", {}}, finished, EPointState::Finished, ""},
        {"stopped by a cancel", EPointState::Running,
            {true, "", cancelled}, stopped, EPointState::Stopped, "model time 12"},
        {"cancelled before it started", EPointState::Waiting,
            {true, "", cancelled}, none, EPointState::Stopped, "cancelled before it started"},
        {"cancelled, killed before its end record", EPointState::Running,
            {true, "", cancelled}, running, EPointState::Stopped, "cancelled on the cluster"},
        {"killed", EPointState::Running,
            {true, "", killed}, running, EPointState::Lost, "(FAILED, exit code 0:9)"},
        {"completed without a record", EPointState::Running,
            {true, "", done}, none, EPointState::Lost, "without an end record"},
        {"gone, controller forgot", EPointState::Waiting,
            {true, "", {}}, none, EPointState::Lost, "left the queue"},
        {"queue not answered", EPointState::Running,
            {false, "", {}}, running, EPointState::Running, ""},
        {"marked stopped by the cancel, no record", EPointState::Stopped,
            {true, "", cancelled}, none, EPointState::Stopped, "marked"},
        // clang-format on
    };
    for (const auto& c : cases) {
        TStudyPoint point;
        point.State = c.Before;
        point.JobId = "4711_0";
        // A point already Stopped starts with the reason "marked", so the last case checks that
        // ClusterStanding keeps a reason that is already there.
        if (c.Before == EPointState::Stopped) point.Reason = "marked";
        const TPointStanding s = ClusterStanding(point, c.Seen, c.Record, "login");
        // States are compared as their words so a failure prints a readable name rather than a
        // number.
        EXPECT_EQ(PointStateWord(s.State), std::string(PointStateWord(c.After))) << c.What;
        EXPECT_NE(s.Reason.find(c.ReasonPart), std::string::npos) << c.What << ": " << s.Reason;
    }
}

// The states in a study on disk: what the cluster said and what the points' directories hold.
TEST(SlurmStates, UpdateReadsRecordsAndMissingDirectories) {
    TScratchDir project;
    TStudy study;
    study.Points.resize(4);
    for (int i = 0; i < 4; ++i) {
        TStudyPoint& p = study.Points[i];
        p.Index = i;
        p.CalcDir = "calc_" + std::to_string(i);
        p.JobId = TaskJobId("4711", i);
        p.State = EPointState::Running;
        fs::create_directories(project.Path + "/" + p.CalcDir);
    }
    // With its JobId cleared, point 3 counts as a point of this machine, and it stays Running
    // whatever the lookup holds.
    study.Points[3].JobId.clear(); // a point of this machine: not the cluster's to judge
    TRunStateRecord finished = RunningRecord();
    finished.State = TRunStateKind::Finished;
    finished.Host = "node1";
    ASSERT_TRUE(WriteRunState(project.Path + "/calc_0", finished));
    // calc_2 is deleted while the controller has forgotten its task, and the point becomes
    // Missing; with the directory in place, the same answer would have given Lost with "left the
    // queue".
    fs::remove_all(project.Path + "/calc_2");

    TClusterLookup seen;
    seen.Tasks["4711_0"] = {true, "", TControllerTask{"COMPLETED", "0:0"}};
    seen.Tasks["4711_1"] = {true, "RUNNING", {}};
    seen.Tasks["4711_2"] = {true, "", {}};
    UpdateClusterStates(study, project.Path, seen, "login");
    EXPECT_EQ(study.Points[0].State, EPointState::Finished);
    EXPECT_EQ(study.Points[1].State, EPointState::Running);
    EXPECT_EQ(study.Points[2].State, EPointState::Missing);
    EXPECT_EQ(study.Points[3].State, EPointState::Running);
    // After the update only point 1 is still running under array job 4711, so that job is reported
    // once as open.
    EXPECT_EQ(OpenArrayJobs(study), std::vector<std::string>{"4711"});
}

// Standard output and standard error are collected apart and the exit status is kept, here 3.
TEST(SlurmCommand, OutputStatusAndFailures) {
    const TCommandResult ok = RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_TRUE(ok.Started);
    EXPECT_EQ(ok.Status, 3);
    EXPECT_EQ(ok.Output, "out\n");
    EXPECT_EQ(ok.ErrorOutput, "err\n");

    // A command that cannot be started gives Started false and an Error that names it.
    const TCommandResult missing = RunCommand({"kelvaro-no-such-command-here"});
    EXPECT_FALSE(missing.Started);
    EXPECT_NE(missing.Error.find("kelvaro-no-such-command-here"), std::string::npos);

    // Output past the bound is dropped but read, so the command ends normally.
    const TCommandResult big =
        RunCommand({"sh", "-c",
                    "head -c " + std::to_string(MaxCommandOutputBytes + 100000) +
                        " /dev/zero; echo done >&2"});
    EXPECT_EQ(big.Status, 0);
    EXPECT_EQ(big.Output.size(), MaxCommandOutputBytes);
    EXPECT_EQ(big.ErrorOutput, "done\n");

    // Past the given limit the command is killed; the status 128 + 9 follows the shell's
    // convention for an end by SIGKILL.
    const TCommandResult slow = RunCommand({"sleep", "30"}, {}, 1);
    EXPECT_EQ(slow.Status, 128 + 9);
    EXPECT_NE(slow.Error.find("did not answer"), std::string::npos);
}

TEST(SlurmCommand, RunsInTheGivenDirectory) {
    TScratchDir dir;
    // pwd -P prints the path with symlinks resolved, so it is compared against the canonical form
    // of the scratch path.
    const TCommandResult r = RunCommand({"pwd", "-P"}, dir.Path);
    EXPECT_EQ(r.Output, fs::canonical(dir.Path).string() + "\n");
}
