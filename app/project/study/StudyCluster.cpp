/*
 * Sends a study's waiting points to a Slurm cluster as one job array, reads their states back and
 * cancels them. SubmitStudy makes each point's calculation directory, saves the study, writes the
 * job-array script and runs sbatch, then saves again with each point's task id. A point that is
 * waiting and has a task id counts as queued and is not sent twice. UpdateStudyStates reads the
 * points' records and asks squeue while the study has open array jobs; CancelClusterPoints runs
 * one scancel over the chosen tasks. Points are found in Points by their Index, so each Index must
 * be its position there.
 */
#include "project/study/StudyCluster.h"

#include "model/FileWriter.h"
#include "project/ProjectLock.h"
#include "project/calcdir/CountDir.h"
#include "project/study/StudySlurm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace Project {

namespace fs = std::filesystem;

namespace {

// The study file written; an error line for errors when it could not be.
bool WriteStudy(const std::string& studyDir, const TStudy& study,
                std::vector<std::string>& errors) {
    // SaveStudyFile gives an empty string on success and the reason otherwise.
    if (std::string why = SaveStudyFile(studyDir, study); !why.empty()) {
        errors.push_back(std::move(why));
        return false;
    }
    return true;
}

// Makes the calculation directories of the points to submit that have none yet.
bool MakePointDirs(const std::string& projectDir, TStudy& study, const std::vector<int>& indexes,
                   const Model::TModelParams& base, std::vector<std::string>& errors) {
    TCountDirMaker maker;
    // Stops at the first directory that cannot be made; the points before it keep the names
    // already set, which the caller still saves.
    for (const int i : indexes) {
        TStudyPoint& point = study.Points[std::size_t(i)];
        if (!point.CalcDir.empty()) continue;
        const TCountDirResult made =
            maker.CreateCountDir(projectDir, study.BaseFile, PointParams(base, point));
        if (!made.Ok) {
            errors.push_back(PointLabel(point) + ": cannot make " + made.FailedPath + ": " +
                             made.Reason);
            return false;
        }
        // The calculation's name is kept, not its full directory.
        point.CalcDir = made.CalcName;
    }
    return true;
}

} // namespace

bool FoundOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        // An empty PATH entry means the current directory: PATH "a::b" looks at a/sbatch, then
        // ./sbatch, then b/sbatch.
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(file.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

std::string NoSlurmText(const std::string& program) {
    return program +
           " was not found on PATH: cluster studies need the Slurm commands of a cluster's "
           "submit host";
}

TSubmitted SubmitStudy(const TSubmitSetup& setup, TStudy& study, const Model::TModelParams& base) {
    TSubmitted sent;
    if (!FoundOnPath("sbatch")) {
        sent.End = ESubmitEnd::NotSubmitted;
        sent.Errors.push_back(NoSlurmText("sbatch"));
        return sent;
    }
    // A waiting point that already has a task id is queued and is not sent again.
    for (const TStudyPoint& p : study.Points)
        if (p.State == EPointState::Waiting && !InClusterQueue(p)) sent.Indexes.push_back(p.Index);
    // With nothing waiting, no directory, script or job is made, and End keeps the value
    // TSubmitted starts with.
    if (sent.Indexes.empty()) return sent;
    const std::string absStudy = fs::absolute(setup.StudyDir).lexically_normal().string();
    if (setup.RunnerPath.empty()) {
        sent.End = ESubmitEnd::NotSubmitted;
        sent.Errors.push_back(
            "cannot tell where this kelvaro-run is, which the cluster's tasks run");
        return sent;
    }
    // From here each early return reports a write failure unless it sets End otherwise.
    sent.End = ESubmitEnd::WriteFailed;
    // A failure here, or in the save that follows, returns before the script is written or sbatch
    // runs.
    const bool made = MakePointDirs(setup.ProjectDir, study, sent.Indexes, base, sent.Errors);
    // The directories made are recorded even when one failed: a resume runs in them.
    if (!WriteStudy(setup.StudyDir, study, sent.Errors) || !made) return sent;
    const std::string script = (fs::path(setup.StudyDir) / SlurmScriptName).string();
    if (const Model::TFileWriteResult r = Model::WriteWholeFile(
            script, JobArrayScript(sent.Indexes, setup.RunnerPath, setup.RunnerOptions, absStudy));
        !r) {
        sent.Errors.push_back("cannot write " + script + ": " + r.Reason());
        return sent;
    }
    const TCommandResult sbatch = RunCommand(SbatchArgs(study.Name, setup.SbatchWords), absStudy);
    // A failed start, a non-zero status or output without a job id all count as not submitted; the
    // directories and the script made so far stay.
    const std::optional<std::string> job =
        sbatch.Started && sbatch.Status == 0 ? ParseSubmittedJobId(sbatch.Output) : std::nullopt;
    if (!job) {
        sent.End = ESubmitEnd::NotSubmitted;
        sent.Errors.push_back("sbatch did not submit the study: " +
                              CommandProblem("sbatch", sbatch));
        return sent;
    }
    sent.JobId = *job;
    for (const int i : sent.Indexes)
        study.Points[std::size_t(i)].JobId = TaskJobId(*job, i);
    // If this save fails, End stays WriteFailed while the job is queued, and the points' task ids
    // live only in memory.
    if (!WriteStudy(setup.StudyDir, study, sent.Errors)) {
        sent.Errors.push_back("job " + *job + " was submitted all the same; scancel " + *job +
                              " takes it back");
        return sent;
    }
    sent.End = ESubmitEnd::Submitted;
    return sent;
}

std::string UpdateStudyStates(TStudy& study, const std::string& projectDir, EUpdateFor purpose) {
    // The cluster's points are judged by the cluster: a running record of a task on another
    // node, or of one that left the queue, says nothing about its process here.
    const std::string host = TProjectLock::HostName();
    UpdateStates(study, projectDir, host, purpose);
    // Without the cluster's answer nothing is known of its points' tasks; their run-state.txt
    // is read all the same.
    TClusterLookup seen;
    std::string warning;
    // Without squeue, or after a failed lookup, seen stays empty, and UpdateClusterStates still
    // runs with it.
    if (OnCluster(study) && !FoundOnPath("squeue")) {
        warning = NoSlurmText("squeue") + "; the cluster points keep their last states";
    } else if (OnCluster(study)) {
        seen = LookUpCluster(study);
        if (!seen.Error.empty())
            warning = "the cluster could not be asked: " + seen.Error +
                      "; its points keep their last states";
    }
    UpdateClusterStates(study, projectDir, seen, host);
    return warning;
}

bool OnCluster(const TStudy& study) {
    // A study counts as on the cluster while it has any open array job.
    return !OpenArrayJobs(study).empty();
}

bool InClusterQueue(const TStudyPoint& point) {
    return point.State == EPointState::Waiting && !point.JobId.empty();
}

// indexes is taken by value and returned filtered, so the caller's list is untouched.
std::vector<int> NotInQueue(const TStudy& study, std::vector<int> indexes) {
    std::erase_if(indexes,
                  [&study](int i) { return InClusterQueue(study.Points[std::size_t(i)]); });
    return indexes;
}

TCancelled CancelClusterPoints(TStudy& study, int onlyIndex) {
    TCancelled taken;
    std::vector<std::string> command = {"scancel"};
    for (const TStudyPoint& p : study.Points) {
        // A negative onlyIndex takes every point; otherwise only that one is taken.
        if (onlyIndex >= 0 && p.Index != onlyIndex) continue;
        // Only a point with a task id that is waiting or running has anything to cancel.
        if (p.JobId.empty() || (p.State != EPointState::Waiting && p.State != EPointState::Running))
            continue;
        taken.Indexes.push_back(p.Index);
        command.push_back(p.JobId);
    }
    // With nothing to cancel, no scancel is run and End is left as TCancelled starts it.
    if (taken.Indexes.empty()) return taken;
    taken.End = ECancelEnd::NotCancelled;
    if (!FoundOnPath("scancel")) {
        taken.Error = NoSlurmText("scancel");
        return taken;
    }
    // One scancel call carries every chosen task id.
    const TCommandResult r = RunCommand(command);
    if (!r.Started || r.Status != 0) {
        taken.Error = "scancel did not cancel the tasks: " + CommandProblem("scancel", r);
        return taken;
    }
    taken.End = ECancelEnd::Cancelled;
    for (const int i : taken.Indexes) {
        TStudyPoint& p = study.Points[std::size_t(i)];
        // A task that had not started leaves nothing behind; a running one is stopped by the
        // cluster's signal and records its stop in its run-state.txt itself.
        if (p.State == EPointState::Waiting) {
            p.State = EPointState::Stopped;
            p.Reason = "cancelled before it started";
        }
    }
    return taken;
}

} // namespace Project
