// kelvaro-run's cluster side of a parameter study: --slurm submits the points to run as one
// Slurm job array (each task runs kelvaro-run --study-point on its point), --status asks the
// cluster how the submitted points stand, and --cancel takes a study's tasks (or one point's)
// off the cluster.
//
//     ... the study made or resumed, its points checked, the study file written ...
//     if (args.Slurm) return SubmitToSlurm(args, dir, projectDir, study, base);
//
//     const std::string warning = UpdateStudyStates(study, projectDir, EUpdateFor::Resume);
//     plan.Run = NotInQueue(study, plan.Run);    // a resume leaves queued tasks alone
//
//     if (!args.CancelDir.empty()) return RunCancel(args);
#pragma once

#include "cli/run/RunnerArgs.h"
#include "model/ModelParams.h"
#include "project/study/StudyFile.h"
#include "project/study/StudyStates.h"

#include <string>
#include <vector>

namespace Cli {

// Why the study cannot be sent to a cluster (no sbatch on PATH, --slurm-opt not split), asked
// before anything is made; empty when it can.
std::string SlurmProblem(const TRunnerArgs& args);

// Submits the study's waiting points (with the engine of args, the sbatch options of
// args.SlurmOpt): makes each one's calculation directory (as the count
// command does) unless it has one, writes the job script into the study folder, runs sbatch with
// those words, records the job id per point and writes the study file. Prints the job
// id. ExitFinished once submitted; ExitBadInput when there is no sbatch or sbatch refused;
// ExitWriteFailed when a directory or file could not be made. The caller holds the study lock.
int SubmitToSlurm(const TRunnerArgs& args, const std::string& studyDir,
                  const std::string& projectDir, Project::TStudy& study,
                  const Model::TModelParams& base);

// The points' states: those of this machine from their run-state files (UpdateStates), those
// on a cluster from squeue and scontrol as well. Empty, or why the cluster could not be asked
// (the cluster points then keep their states).
std::string UpdateStudyStates(Project::TStudy& study, const std::string& projectDir,
                              Project::EUpdateFor purpose);

// indexes without the points still waiting in a cluster's queue: they run when their task starts.
std::vector<int> NotInQueue(const Project::TStudy& study, std::vector<int> indexes);

// --cancel DIR/.studies/NAME [--index N]: scancel of the study's tasks still waiting or
// running (or of point N's); the points that had not started are marked stopped, the running
// ones stop and record it themselves. Takes the study lock.
int RunCancel(const TRunnerArgs& args);

} // namespace Cli
