// A study's points as tasks of one job array on a Slurm cluster: the job script in the study
// folder, its submission with sbatch, and the points' states from squeue, scontrol and their
// run-state.txt. Every cluster command runs from an argument vector (no shell), its output read
// from a pipe up to a bound; the parsers take that text, so they are tried without a cluster.
//
//     const std::vector<int> run = {0, 1, 2};
//     WriteWholeFile(studyDir + "/" + SlurmScriptName,
//                    JobArrayScript(run, runner, {"--engine", "eng"}, studyDir));
//     const TWordSplit opts = SplitOptionWords("--partition=short --time=00:30:00");
//     const TCommandResult out = RunCommand(SbatchArgs(study.Name, opts.Words), studyDir);
//     const std::optional<std::string> job = ParseSubmittedJobId(out.Output);
//     point.JobId = TaskJobId(*job, point.Index);                   // "4711_2"
//     ...
//     const TClusterLookup seen = LookUpCluster(study);             // squeue, then scontrol
//     UpdateClusterStates(study, projectDir, seen, TProjectLock::HostName());
//
// A task that left the queue without an end record in its run-state.txt is lost; one the cluster
// cancelled is stopped. Standard library and POSIX only.
#pragma once

#include "project/calcdir/RunStateFile.h"
#include "study/StudyFile.h"
#include "study/StudyStates.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Study {

inline constexpr const char* SlurmScriptName = "slurm-job.sh";
inline constexpr std::size_t MaxCommandOutputBytes = 4 << 20;
inline constexpr int CommandTimeLimitS = 120;
// The reason of a point whose task was cancelled before it started, in the runner's words.
inline constexpr const char* CancelledBeforeStart = "cancelled before it started";

// text in single quotes for a POSIX shell script; a quote inside becomes '\''.
std::string ShellQuoted(std::string_view text);

// The words of an option text such as --slurm-opt takes, split as a shell splits them but with
// no expansion: blanks separate words, '…' keeps everything, "…" keeps all but \" \\ \$ \`,
// a backslash outside quotes keeps the next character. An unclosed quote is an error.
struct TWordSplit {
    std::vector<std::string> Words;
    std::string Error; // "the closing ' is missing"
};
TWordSplit SplitOptionWords(std::string_view text);
// The words as one option text that SplitOptionWords splits back into them: a word with a
// blank, a quote or a backslash in single quotes.
std::string OptionWordsText(const std::vector<std::string>& words);

// The array's task ids in sbatch's form, runs joined: {0,1,2,5,7,8} gives "0-2,5,7-8".
std::string ArrayIndices(std::vector<int> indexes);

// The job script: sbatch options for the array and the logs (in the study folder, the job's
// working directory), then each task runs runnerPath with runnerOptions ("--engine", "alt"),
// as many threads as the task has CPUs, and --study-point studyDir, which picks its point from
// SLURM_ARRAY_TASK_ID.
std::string JobArrayScript(const std::vector<int>& indexes, const std::string& runnerPath,
                           const std::vector<std::string>& runnerOptions,
                           const std::string& studyDir);

// sbatch's argument vector: the job named after the study, the user's words (partition,
// account, time limit) after it, so they win over the script's own lines, then the script.
std::vector<std::string> SbatchArgs(const std::string& studyName,
                                    const std::vector<std::string>& userWords);

// The job id sbatch printed: "4711" or "4711;cluster" (--parsable), or "Submitted batch job 4711".
std::optional<std::string> ParseSubmittedJobId(std::string_view output);

// A point's task as the study file records it, "4711_2"; and back to the array job "4711" and
// the task 2.
std::string TaskJobId(const std::string& arrayJobId, int index);
struct TTaskId {
    std::string ArrayJob;
    int Task = 0;
};
std::optional<TTaskId> ParseTaskJobId(std::string_view jobId);

// squeue -h -r -j JOB -o "%i %T": the task id and its state for each task of arrayJob in the
// queue ("4711_0 RUNNING"; a pending run of tasks may come as "4711_[1-3%2] PENDING").
std::map<int, std::string> ParseQueueTasks(std::string_view text, const std::string& arrayJob);

// One task as the controller still knows it after it left the queue (for a few minutes).
struct TControllerTask {
    std::string State;    // JobState: COMPLETED, CANCELLED, FAILED, TIMEOUT, NODE_FAIL, …
    std::string ExitCode; // "0:9": exit status and the signal that ended the task
};
// scontrol -o show job JOB: one line per record, with ArrayJobId, ArrayTaskId (a number, or a
// list of runs for pending tasks) and JobState.
std::map<int, TControllerTask> ParseControllerTasks(std::string_view text,
                                                    const std::string& arrayJob);

// What the cluster told of one point's task.
struct TTaskSeen {
    bool Answered = false;  // the queue was read; otherwise nothing is known and nothing changes
    std::string QueueState; // its state while in the queue; empty once it left
    std::optional<TControllerTask> Controller;
};

// A cluster point's state: the end record of its run-state.txt when there is one; else the
// queue's word; else, once it left the queue, stopped when the cluster cancelled it, and lost
// otherwise. A point already marked as ended keeps its state until its record says more.
TPointStanding ClusterStanding(const TStudyPoint& point, const TTaskSeen& seen,
                               const std::optional<Project::TRunStateRecord>& record,
                               const std::string& thisHost);

// Whether the state is one of a task still waiting in the queue to start.
bool QueueStateWaits(std::string_view state);

// A command run to its end: exit status (128 + signal when a signal ended it), and its output
// (standard output then standard error, each cut at MaxCommandOutputBytes).
struct TCommandResult {
    bool Started = false;
    int Status = -1;
    std::string Output;
    std::string ErrorOutput;
    std::string Error; // why it did not start or was stopped ("sbatch: not found")
};
// Runs argv[0] found on PATH with the rest as its arguments in workDir (the current one when
// empty); a command that runs longer than limitS seconds is killed.
TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workDir = {},
                          int limitS = CommandTimeLimitS);
// What went wrong with a command run as what: why it did not start, or "squeue ended with status
// 1: <first line of its error output>" (of its output when it wrote no errors).
std::string CommandProblem(const std::string& what, const TCommandResult& r);

// The cluster's view of the study's unended cluster points: squeue for each array job, and
// scontrol for the tasks that left it. Error names what could not be asked.
struct TClusterLookup {
    std::map<std::string, TTaskSeen> Tasks; // by the point's job id
    std::string Error;
};
TClusterLookup LookUpCluster(const TStudy& study);

// The cluster points' states from what the cluster told and their run-state.txt (read after
// the cluster was asked, so a task that left the queue has written its end record by then);
// a point whose directory is gone is missing.
void UpdateClusterStates(TStudy& study, const std::string& projectDir, const TClusterLookup& seen,
                         const std::string& thisHost);

// The array jobs of the study's points still waiting or running on the cluster.
std::vector<std::string> OpenArrayJobs(const TStudy& study);

} // namespace Study
