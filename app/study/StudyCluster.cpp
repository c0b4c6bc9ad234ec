/*
 * Sends a study's waiting points to a Slurm cluster as job arrays, brings the points' states up to
 * date, cancels their tasks and removes the directories of points cancelled before they started.
 * SubmitStudy makes the missing calculation directories and writes the study file before any
 * sbatch runs. It then writes the job script and runs sbatch once per set, records each point's
 * task, and writes the study file again. CancelClusterPoints marks the points that never started
 * with CancelledBeforeStart, which is what RemoveUnstartedDirs looks for afterwards. Each Slurm
 * command is first sought with FoundOnPath, so a host without Slurm gets a text rather than a
 * failed spawn.
 */
#include "study/StudyCluster.h"

#include "base/FileWriter.h"
#include "model/CfgFile.h"
#include "model/report/ModelReport.h"
#include "project/ProjectLock.h"
#include "project/calcdir/CountDir.h"
#include "project/calcdir/RunStateFile.h"
#include "results/ResultListing.h"
#include "study/StudyFolder.h"
#include "study/StudySlurm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

using namespace Project;

namespace Study {

namespace fs = std::filesystem;

namespace {

// The study file written; an error line for errors when it could not be.
bool WriteStudy(const std::string& studyDir, const TStudy& study,
                std::vector<std::string>& errors) {
    // SaveStudyFile gives an empty text on success and the reason otherwise.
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
    for (const int i : indexes) {
        TStudyPoint& point = study.Points[std::size_t(i)];
        // A point that got its directory from an earlier try, one whose sbatch refused, runs in
        // that directory again.
        if (!point.CalcDir.empty()) continue;
        const TCountDirResult made =
            maker.CreateCountDir(projectDir, study.BaseFile, PointParams(base, point));
        if (!made.Ok) {
            errors.push_back(PointLabel(point) + ": cannot make " + made.FailedPath + ": " +
                             made.Reason);
            return false;
        }
        // Only the name is kept in the point; it reaches the disk when the caller writes the study
        // file.
        point.CalcDir = made.CalcName;
    }
    return true;
}

// symlink_status does not follow links, so a link to a file counts as no plain file; on an error
// the type is not regular, which gives false.
bool IsPlainFile(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// As IsPlainFile: a link to a directory, or a path that cannot be read, gives false.
bool IsPlainDir(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// Whether dir holds exactly what a submission made for point and nothing else: the cfg copy of
// the point's parameters, the model report and an empty result directory.
bool AsMadeForPoint(const fs::path& dir, const TStudy& study, const TStudyPoint& point,
                    const Model::TModelParams& base) {
    const std::string cfg = CfgCopyName(study.BaseFile);
    std::error_code ec;
    int entries = 0;
    // Only three entries, each checked by name below, leave room for nothing else; a read error
    // ends the loop with ec set.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        ++entries;
    if (ec || entries != 3 || !IsPlainFile(dir / cfg) ||
        !IsPlainFile(dir / Model::ModelReportFileName) ||
        !IsPlainDir(dir / Results::ResultDirName) ||
        !fs::is_empty(dir / Results::ResultDirName, ec) || ec)
        return false;
    // The cfg copy must hold the bytes a fresh encoding of the point's parameters gives, so a cfg
    // changed after the submission keeps the directory.
    unsigned char expected[Model::CfgFileSize];
    Model::EncodeModelParams(PointParams(base, point), expected);
    std::ifstream in(dir / cfg, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes == std::string_view(reinterpret_cast<const char*>(expected), sizeof expected);
}

// Removes what AsMadeForPoint found, file by file: anything that came meanwhile keeps the
// directory.
std::string RemoveMadeDir(const fs::path& dir, const TStudy& study) {
    std::error_code ec;
    // The order matters: the empty result directory and the two files go first, and the directory
    // itself last; fs::remove takes a directory only when it is empty, so a file that appeared
    // meanwhile makes this step fail and the directory stays. fs::remove returns false when the
    // path was not there.
    for (const fs::path& p : {dir / Results::ResultDirName, dir / CfgCopyName(study.BaseFile),
                              dir / fs::path(Model::ModelReportFileName), dir})
        if (!fs::remove(p, ec) || ec)
            return "cannot remove " + p.string() + ": " +
                   (ec ? ec.message() : std::string("it is gone"));
    return {};
}

} // namespace

// An empty PATH entry stands for the current directory. Example: PATH "/opt/bin::/usr/bin" tries
// /opt/bin/sbatch, ./sbatch and /usr/bin/sbatch, in that order. Without PATH, "/usr/bin:/bin" is
// searched.
bool FoundOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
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
    // Checked before anything is written, so a host without Slurm leaves the study as it was.
    if (!FoundOnPath("sbatch")) {
        sent.End = ESubmitEnd::NotSubmitted;
        sent.Errors.push_back(NoSlurmText("sbatch"));
        return sent;
    }
    for (const TStudyPoint& p : study.Points)
        if (p.State == EPointState::Waiting && !InClusterQueue(p)) sent.Indexes.push_back(p.Index);
    // Nothing to send: End stays NothingWaits and nothing is written.
    if (sent.Indexes.empty()) return sent;
    // Absolute, because it is both sbatch's working directory and what the script hands to each
    // task.
    const std::string absStudy = fs::absolute(setup.StudyDir).lexically_normal().string();
    if (setup.RunnerPath.empty()) {
        sent.End = ESubmitEnd::NotSubmitted;
        sent.Errors.push_back(
            "cannot tell where this kelvaro-run is, which the cluster's tasks run");
        return sent;
    }
    // Every return from here until sbatch is a write failure; the sbatch branch sets NotSubmitted
    // itself.
    sent.End = ESubmitEnd::WriteFailed;
    const bool made = MakePointDirs(setup.ProjectDir, study, sent.Indexes, base, sent.Errors);
    // The directories made are recorded even when one failed: a resume runs in them.
    if (!WriteStudy(setup.StudyDir, study, sent.Errors) || !made) return sent;
    // Each set of points added at once goes as its own job array.
    std::map<int, std::vector<int>> sets;
    // std::map orders the sets, so the arrays go in set order, lowest set first.
    for (const int i : sent.Indexes)
        sets[study.Points[std::size_t(i)].Set].push_back(i);
    // One script path serves every set: it is written again for each set, after the sbatch of the
    // set before has run.
    const std::string script = (fs::path(setup.StudyDir) / SlurmScriptName).string();
    for (const auto& [set, indexes] : sets) {
        if (const Base::TFileWriteResult r = Base::WriteWholeFile(
                script, JobArrayScript(indexes, setup.RunnerPath, setup.RunnerOptions, absStudy));
            !r) {
            sent.Errors.push_back("cannot write " + script + ": " + r.Reason());
            // Only when an earlier set already got its array are its points' tasks written down;
            // End stays WriteFailed.
            if (!sent.JobIds.empty()) WriteStudy(setup.StudyDir, study, sent.Errors);
            return sent;
        }
        const TCommandResult sbatch =
            RunCommand(SbatchArgs(study.Name, setup.SbatchWords), absStudy);
        // A job id counts only when sbatch started, exited 0 and its output holds an id that
        // ParseSubmittedJobId accepts.
        const std::optional<std::string> job = sbatch.Started && sbatch.Status == 0
                                                   ? ParseSubmittedJobId(sbatch.Output)
                                                   : std::nullopt;
        if (!job) {
            sent.End = ESubmitEnd::NotSubmitted;
            sent.Errors.push_back("sbatch did not submit the study: " +
                                  CommandProblem("sbatch", sbatch));
            // The sets sent before keep their tasks.
            if (!sent.JobIds.empty()) WriteStudy(setup.StudyDir, study, sent.Errors);
            return sent;
        }
        for (const int i : indexes)
            study.Points[std::size_t(i)].JobId = TaskJobId(*job, i);
        sent.JobIds.push_back(*job);
    }
    // At least one set was sent here, so JobIds is not empty; JobId names the first array.
    sent.JobId = sent.JobIds.front();
    const std::string& job = sent.JobId;
    // What chose the tasks' partition, account and time goes with the study for a resubmission.
    study.SbatchWords = KeptSbatchWords(setup.SbatchWords);
    // On failure End stays WriteFailed while JobId is set, and the errors say how to take the job
    // back.
    if (!WriteStudy(setup.StudyDir, study, sent.Errors)) {
        sent.Errors.push_back("job " + job + " was submitted all the same; scancel " + job +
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
    // This host's points come first, from their run-state files; the cluster's points are then
    // settled by UpdateClusterStates.
    UpdateStates(study, projectDir, host, purpose);
    // Without the cluster's answer nothing is known of its points' tasks; their run-state.txt
    // is read all the same.
    TClusterLookup seen;
    std::string warning;
    if (OnCluster(study) && !FoundOnPath("squeue")) {
        warning = NoSlurmText("squeue") + "; the cluster points keep their last states";
    } else if (OnCluster(study)) {
        seen = LookUpCluster(study);
        if (!seen.Error.empty())
            warning = "the cluster could not be asked: " + seen.Error +
                      "; its points keep their last states";
    }
    // Called even when the cluster was not asked, with an empty lookup; the warning tells the
    // caller that these states were not renewed.
    UpdateClusterStates(study, projectDir, seen, host);
    return warning;
}

bool OnCluster(const TStudy& study) {
    // The study is on a cluster while OpenArrayJobs finds at least one array job for it.
    return !OpenArrayJobs(study).empty();
}

bool InClusterQueue(const TStudyPoint& point) {
    // A running point that has a task does not count: it has already left the queue.
    return point.State == EPointState::Waiting && !point.JobId.empty();
}

// Works on its own copy of indexes. Example: indexes {0,1,2}, with point 1 waiting and holding a
// task, gives {0,2}.
std::vector<int> NotInQueue(const TStudy& study, std::vector<int> indexes) {
    std::erase_if(indexes,
                  [&study](int i) { return InClusterQueue(study.Points[std::size_t(i)]); });
    return indexes;
}

TCancelled CancelClusterPoints(TStudy& study, int onlyIndex) {
    TCancelled taken;
    // "--" ends scancel's options: what follows is read as job ids only.
    std::vector<std::string> command = {"scancel", "--"};
    for (const TStudyPoint& p : study.Points) {
        // onlyIndex -1 takes every point; any other value takes that point only.
        if (onlyIndex >= 0 && p.Index != onlyIndex) continue;
        if (p.JobId.empty() || (p.State != EPointState::Waiting && p.State != EPointState::Running))
            continue;
        // All chosen tasks go to a single scancel call.
        taken.Indexes.push_back(p.Index);
        command.push_back(p.JobId);
    }
    // Nothing chosen: End stays NothingToCancel, and scancel is not even sought.
    if (taken.Indexes.empty()) return taken;
    // Set before the checks so that each early return reports NotCancelled with the points
    // unchanged.
    taken.End = ECancelEnd::NotCancelled;
    if (!FoundOnPath("scancel")) {
        taken.Error = NoSlurmText("scancel");
        return taken;
    }
    const TCommandResult r = RunCommand(command);
    if (!r.Started || r.Status != 0) {
        taken.Error = "scancel did not cancel the tasks: " + CommandProblem("scancel", r);
        return taken;
    }
    taken.End = ECancelEnd::Cancelled;
    // The points are changed only after scancel succeeded.
    for (const int i : taken.Indexes) {
        TStudyPoint& p = study.Points[std::size_t(i)];
        // A task that had not started leaves nothing behind; a running one is stopped by the
        // cluster's signal and records its stop in its run-state.txt itself.
        if (p.State == EPointState::Waiting) {
            p.State = EPointState::Stopped;
            p.Reason = CancelledBeforeStart;
        }
    }
    return taken;
}

std::vector<std::string> RemoveUnstartedDirs(TStudy& study, const std::string& projectDir,
                                             const std::string& studyDir) {
    std::vector<std::string> problems;
    // The base is read once, and only when a candidate directory is found; baseRead stops further
    // tries after a failed read.
    std::optional<Model::TModelParams> base;
    bool baseRead = false;
    for (TStudyPoint& p : study.Points) {
        // A candidate was stopped before it started, had a task and names a directory of one path
        // part: a CalcDir with '/' is never touched.
        if (p.State != EPointState::Stopped || p.Reason != CancelledBeforeStart ||
            p.JobId.empty() || p.CalcDir.empty() || p.CalcDir.find('/') != std::string::npos)
            continue;
        const fs::path dir = fs::path(projectDir) / p.CalcDir;
        std::error_code ec;
        // The error code is not checked here; a directory that cannot be examined fails the later
        // checks and is kept.
        if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) {
            p.CalcDir.clear(); // gone already
            continue;
        }
        // Any run-state.txt, even a dangling link, means the task started, so the directory stays.
        if (fs::exists(fs::symlink_status(dir / RunStateFileName, ec))) continue; // it ran
        if (!baseRead) {
            TBaseRead read = ReadStudyBase(studyDir, study);
            base = std::move(read.Params);
            baseRead = true;
            if (!base)
                problems.push_back(read.Error + "; the directories of the points cancelled "
                                                "before they started are kept");
        }
        // Without the base no directory can be compared, so none is removed; the problem has been
        // reported once.
        if (!base) break;
        // A directory that differs from what the submission made is kept, and nothing is said
        // about it.
        if (!IsPlainDir(dir) || !AsMadeForPoint(dir, study, p, *base)) continue;
        if (std::string why = RemoveMadeDir(dir, study); !why.empty()) {
            problems.push_back(PointLabel(p) + ": " + why);
            continue;
        }
        // The point is left without a directory, as before its submission; the caller writes the
        // study file.
        p.CalcDir.clear();
    }
    return problems;
}

} // namespace Study
