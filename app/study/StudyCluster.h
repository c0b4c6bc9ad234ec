// The owner's part of a study sent to a Slurm cluster, the same for the runner and the desktop
// program: the submission of its waiting points as one job array, the points' states brought up
// to date from the cluster and their run-state.txt, and the cancel of its tasks. Each takes the
// study as read under the study lock, which the caller holds; the texts are the runner's, which
// prints them as they stand (the program shows them as the reason).
//
//     TStudyLock lock;
//     lock.Acquire(studyDir);                           // then the study file is read
//     TSubmitSetup setup{projectDir, studyDir, RunnerPath(), {"--engine", "alt"}, words};
//     const TSubmitted sent = SubmitStudy(setup, study, base);
//     if (sent.End != ESubmitEnd::Submitted) for (auto& e : sent.Errors) tell(e);
//     ...
//     const std::string warning = UpdateStudyStates(study, projectDir, EUpdateFor::Resume);
//     const TCancelled taken = CancelClusterPoints(study);   // scancel; marks the unstarted
//     RemoveUnstartedDirs(study, projectDir, studyDir);      // their empty directories go
//     WriteStudyFile(studyDir, study);
#pragma once

#include "model/ModelParams.h"
#include "study/StudyFile.h"
#include "study/StudyStates.h"

#include <string>
#include <vector>

namespace Study {

// Whether a program is found on PATH as posix_spawnp would find it.
bool FoundOnPath(const std::string& program);
// Why a cluster command cannot be run: "sbatch was not found on PATH: …".
std::string NoSlurmText(const std::string& program);

struct TSubmitSetup {
    std::string ProjectDir;
    std::string StudyDir;
    std::string RunnerPath;                 // absolute: the runner each task runs
    std::vector<std::string> RunnerOptions; // "--engine", "alt"
    std::vector<std::string> SbatchWords;   // the user's options, already split
};

enum class ESubmitEnd {
    Submitted,    // JobId holds the array job; the study file records each point's task
    NothingWaits, // no point waits without a task: nothing was run
    NotSubmitted, // no sbatch, no runner, or sbatch refused: the points wait as before
    WriteFailed,  // a directory, the script or the study file could not be written
};

struct TSubmitted {
    ESubmitEnd End = ESubmitEnd::NothingWaits;
    std::string JobId;               // also when only the study file failed after sbatch
    std::vector<std::string> JobIds; // one array job per set of points sent, the first JobId
    std::vector<int> Indexes;        // the points sent
    std::vector<std::string> Errors; // in the order they happened
};

// Sends the study's waiting points that have no task yet: makes each one's calculation directory
// (as the count command does) unless it has one, writes the job script into the study folder,
// runs sbatch there with the setup's words (once per set of points added at once: each set is
// its own job array), records each point's task and the kept ones of those
// words (KeptSbatchWords) and writes the study file.
// The directories made are recorded even when sbatch refuses, so a later try runs in them.
TSubmitted SubmitStudy(const TSubmitSetup& setup, TStudy& study, const Model::TModelParams& base);

// The points' states: those of this machine from their run-state files (UpdateStates), those
// on a cluster from squeue and scontrol as well. Empty, or why the cluster could not be asked
// (the cluster points then keep their states).
std::string UpdateStudyStates(TStudy& study, const std::string& projectDir, EUpdateFor purpose);

// Whether some point of the study still waits or runs on a cluster.
bool OnCluster(const TStudy& study);

// Whether the point waits in a cluster's queue (waiting, with its task): it runs when the task
// starts, so neither a submission nor a resume sends it again.
bool InClusterQueue(const TStudyPoint& point);

// indexes without the points still waiting in a cluster's queue: they run when their task starts.
std::vector<int> NotInQueue(const TStudy& study, std::vector<int> indexes);

enum class ECancelEnd {
    Cancelled,       // Indexes were taken off the cluster
    NothingToCancel, // no point (or not point onlyIndex) waits or runs on a cluster
    NotCancelled,    // no scancel, or it refused: Error says why, nothing changed
};
struct TCancelled {
    ECancelEnd End = ECancelEnd::NothingToCancel;
    std::vector<int> Indexes;
    std::string Error;
};
// scancel of the study's tasks still waiting or running (only point onlyIndex's when it is not
// -1). The points that had not started are marked stopped, as nothing else will; the running
// ones stop on the cluster's signal and record it in their run-state.txt themselves.
TCancelled CancelClusterPoints(TStudy& study, int onlyIndex = -1);

// The calculation directories of the cluster points cancelled before they started: each made at
// the submission and never run in, it would be listed as an ordinary calculation. A directory
// goes only when it is still as the study made it for its point (a plain directory in the
// project holding the cfg copy of the point's parameters, the model report and an empty result
// directory, and no run-state.txt); the point then has none, as before its submission. What
// could not be removed is kept and said, in the runner's words. For the study's owner, before
// the study file is written.
std::vector<std::string> RemoveUnstartedDirs(TStudy& study, const std::string& projectDir,
                                             const std::string& studyDir);

} // namespace Study
