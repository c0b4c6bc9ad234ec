// kelvaro-run's side of a study's folder and its cluster: the study opened under its lock,
// --slurm submits the points to run as Slurm job arrays, one per set of points added at once
// (each task runs kelvaro-run --study-point on its point), and --cancel takes a study's tasks (or
// one point's) off the cluster. The work itself is the study core's, which the desktop program
// shares; this prints the runner's messages and gives its exit statuses.
//
//     TStudyQueue queue(setup);                       // ForCluster: the queue is the owner
//     if (!queue.TakeUp(check).Ok) ...;               // its points checked, the study file written
//     if (args.Slurm) return SubmitToSlurm(args, studyDir, queue);
//
//     if (!args.CancelDir.empty()) return RunCancel(args);
#pragma once

#include "cli/run/RunnerArgs.h"
#include "model/ModelParams.h"
#include "study/StudyFile.h"
#include "study/StudyFolder.h"
#include "study/StudyQueue.h"

#include <optional>
#include <string>

namespace Cli {

// Why the study cannot be sent to a cluster (no sbatch on PATH, --slurm-opt not split), asked
// before anything is made; empty when it can.
std::string SlurmProblem(const TRunnerArgs& args);

// A study folder opened by a command: its project, and its file as read under the lock.
struct TOpenedStudy {
    std::string Dir;
    std::string ProjectDir;
    Study::TStudy Study;
    std::string Held; // why the lock was not taken (another owner holds it): read only
};
// Takes the study's lock (unless lock is null: a point's own process takes none), then reads
// its file; errors are printed. With readOnlyWhenHeld a study whose lock cannot be had is read
// all the same (Held says why).
std::optional<TOpenedStudy> OpenStudy(const std::string& studyDir, Study::TStudyLock* lock,
                                      bool readOnlyWhenHeld);

// Submits the study's waiting points (with the engine of args, the sbatch options of
// args.SlurmOpt, or without it those the study kept from its last submission): makes each one's
// calculation directory (as the count command does) unless it has one, writes the job script into
// the study folder, runs sbatch with those words, records the job id per point and writes the study
// file. Prints the job ids. ExitFinished once submitted; ExitBadInput when there is no sbatch or
// sbatch refused; ExitWriteFailed when a directory or file could not be made. The queue took the
// study up (its lock, plan and checks).
int SubmitToSlurm(const TRunnerArgs& args, const std::string& studyDir, Study::TStudyQueue& queue);

// --cancel DIR/.studies/NAME [--index N]: scancel of the study's tasks still waiting or
// running (or of point N's); the points that had not started are marked stopped, the running
// ones stop and record it themselves. Takes the study lock.
int RunCancel(const TRunnerArgs& args);

} // namespace Cli
