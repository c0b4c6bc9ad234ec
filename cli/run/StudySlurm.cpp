/*
 * Cluster side of studies: finding Slurm commands on PATH, submitting waiting points as one job
 * array, refreshing states with the cluster's view, and cancelling. Submission picks waiting
 * points with no job id and makes any missing calculation directories. It writes the study file
 * and the array script, then runs sbatch; only after the job id comes back is each point's task id
 * recorded and the file written again. The state refresh restores cluster points after the local
 * update and judges them from a squeue lookup instead. Cancel locks, re-reads and refreshes the
 * study, then runs one scancel on every target.
 */
#include "cli/run/StudySlurm.h"

#include "cli/run/Runner.h"
#include "model/FileWriter.h"
#include "project/ProjectLock.h"
#include "project/calcdir/CountDir.h"
#include "project/study/StudyFolder.h"
#include "project/study/StudySlurm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Project;

namespace Cli {

namespace fs = std::filesystem;

namespace {

void Error(const std::string& text) {
    std::fprintf(stderr, "kelvaro-run: %s\n", text.c_str());
}

// The absolute path of this kelvaro-run, which the cluster's tasks run.
std::string RunnerPath() {
    std::error_code ec;
    // Read through the /proc/self/exe link, so an empty string comes back wherever that link
    // cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// Whether a program is found on PATH as posix_spawnp would find it.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // With PATH unset, a default of /usr/bin:/bin is searched; an empty entry means the current
    // directory, so "a::b" searches a, then ".", then b.
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + program;
        // Only execute permission is tested, the first match ending the search.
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

std::string FirstLine(const std::string& text) {
    // With no newline, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

bool WriteStudy(const std::string& studyDir, const TStudy& study) {
    if (const Model::TFileWriteResult r = WriteStudyFile(studyDir, study); !r) {
        Error("cannot write " + (fs::path(studyDir) / StudyFileName).string() + ": " + r.Reason());
        return false;
    }
    return true;
}

std::string PointText(const TStudyPoint& point) {
    return "point " + std::to_string(point.Index) + " (" + ChangesText(point.Changes) + ")";
}

// Makes the calculation directories of the points to submit that have none yet.
bool MakePointDirs(const std::string& projectDir, TStudy& study, const std::vector<int>& indexes,
                   const Model::TModelParams& base) {
    TCountDirMaker maker;
    for (const int i : indexes) {
        TStudyPoint& point = study.Points[std::size_t(i)];
        // A point that already has a directory from an earlier attempt keeps it.
        if (!point.CalcDir.empty()) continue;
        const TCountDirResult made =
            maker.CreateCountDir(projectDir, study.BaseFile, PointParams(base, point));
        if (!made.Ok) {
            Error(PointText(point) + ": cannot make " + made.FailedPath + ": " + made.Reason);
            return false;
        }
        // The name is recorded at once, so if a later point fails, the caller can still save the
        // directories made so far.
        point.CalcDir = made.CalcName;
    }
    return true;
}

std::optional<std::string> ProjectOfStudy(const std::string& studyDir) {
    // A trailing slash leaves an empty file name after normalising, so its parent is taken:
    // "proj/S/name/" is handled like "proj/S/name".
    fs::path dir = fs::absolute(studyDir).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    // The parent of the study folder must be the studies directory; its own parent is then the
    // project.
    if (dir.parent_path().filename() != StudiesDirName) return std::nullopt;
    return dir.parent_path().parent_path().string();
}

} // namespace

// The same tests SubmitToSlurm repeats, asked first so that nothing is made when the study cannot
// be submitted.
std::string SlurmProblem(const TRunnerArgs& args) {
    if (const TWordSplit words = SplitOptionWords(args.SlurmOpt); !words.Error.empty())
        return "--slurm-opt: " + words.Error;
    if (!OnPath("sbatch")) return NoSlurmText("sbatch");
    return {};
}

int SubmitToSlurm(const TRunnerArgs& args, const std::string& studyDir,
                  const std::string& projectDir, TStudy& study, const Model::TModelParams& base) {
    const TWordSplit words = SplitOptionWords(args.SlurmOpt);
    const std::vector<std::string> engine = {"--engine", args.EngineChoice == 0 ? "alt" : "eng"};
    if (!words.Error.empty()) {
        Error("--slurm-opt: " + words.Error);
        return ExitBadInput;
    }
    if (!OnPath("sbatch")) {
        Error(NoSlurmText("sbatch"));
        return ExitBadInput;
    }
    std::vector<int> indexes;
    for (const TStudyPoint& p : study.Points)
        if (p.State == EPointState::Waiting && p.JobId.empty()) indexes.push_back(p.Index);
    if (indexes.empty()) {
        std::printf("Nothing to submit: no point of study %s waits to run\n", study.Name.c_str());
        // Nothing to submit counts as success only when every point has finished or is already on
        // the cluster.
        const bool allFinished =
            std::all_of(study.Points.begin(), study.Points.end(), [](const TStudyPoint& p) {
                return p.State == EPointState::Finished || !p.JobId.empty();
            });
        return allFinished ? ExitFinished : ExitPointsFailed;
    }
    // The tasks are given the absolute, normalised study path, whatever directory they start in.
    const std::string absStudy = fs::absolute(studyDir).lexically_normal().string();
    const std::string runner = RunnerPath();
    if (runner.empty()) {
        Error("cannot tell where this kelvaro-run is, which the cluster's tasks run");
        return ExitBadInput;
    }
    const bool made = MakePointDirs(projectDir, study, indexes, base);
    // The directories made are recorded even when one failed: a resume runs in them.
    if (!WriteStudy(studyDir, study) || !made) return ExitWriteFailed;
    const std::string script = (fs::path(studyDir) / SlurmScriptName).string();
    if (const Model::TFileWriteResult r =
            Model::WriteWholeFile(script, JobArrayScript(indexes, runner, engine, absStudy));
        !r) {
        Error("cannot write " + script + ": " + r.Reason());
        return ExitWriteFailed;
    }
    // The job counts as submitted only when sbatch started, exited with 0 and printed a job id
    // that could be parsed.
    const TCommandResult sbatch = RunCommand(SbatchArgs(study.Name, words.Words), absStudy);
    const std::optional<std::string> job =
        sbatch.Started && sbatch.Status == 0 ? ParseSubmittedJobId(sbatch.Output) : std::nullopt;
    if (!job) {
        // The reason shown is a failure to run sbatch if any, else the first line of its error
        // output, else the first line of its standard output.
        const std::string why = !sbatch.Error.empty()         ? sbatch.Error
                                : !sbatch.ErrorOutput.empty() ? FirstLine(sbatch.ErrorOutput)
                                                              : FirstLine(sbatch.Output);
        Error("sbatch did not submit the study (status " + std::to_string(sbatch.Status) +
              "): " + why);
        return ExitBadInput;
    }
    // Each point gets its own array-task job id, built from the job and its index.
    for (const int i : indexes)
        study.Points[std::size_t(i)].JobId = TaskJobId(*job, i);
    // The job is already queued, so a failed write tells the user how to take it back.
    if (!WriteStudy(studyDir, study)) {
        Error("job " + *job + " was submitted all the same; scancel " + *job + " takes it back");
        return ExitWriteFailed;
    }
    std::printf("Submitted study %s to Slurm as job %s: %zu points (%s)\n", study.Name.c_str(),
                job->c_str(), indexes.size(), ArrayIndices(indexes).c_str());
    std::printf("Job %s\n", job->c_str());
    std::printf("kelvaro-run --status %s shows how they stand\n", absStudy.c_str());
    return ExitFinished;
}

std::string UpdateStudyStates(TStudy& study, const std::string& projectDir, EUpdateFor purpose) {
    // The cluster's points are judged by the cluster: a running record of a task on another
    // node, or of one that left the queue, says nothing about its process here.
    std::vector<TStudyPoint> before = study.Points;
    UpdateStates(study, projectDir, TProjectLock::HostName(), purpose);
    // Points on the cluster get their earlier records back, discarding whatever the local update
    // made of them.
    for (std::size_t i = 0; i < study.Points.size(); ++i)
        if (!before[i].JobId.empty()) study.Points[i] = before[i];
    // With no open array jobs, squeue is not asked: the cluster update runs with an empty lookup.
    if (OpenArrayJobs(study).empty()) {
        UpdateClusterStates(study, projectDir, {}, TProjectLock::HostName());
        return {};
    }
    if (!OnPath("squeue")) {
        UpdateClusterStates(study, projectDir, {}, TProjectLock::HostName());
        return NoSlurmText("squeue") + "; the cluster points keep their last states";
    }
    const TClusterLookup seen = LookUpCluster(study);
    UpdateClusterStates(study, projectDir, seen, TProjectLock::HostName());
    return seen.Error.empty() ? std::string()
                              : "the cluster could not be asked: " + seen.Error +
                                    "; its points keep their last states";
}

std::vector<int> NotInQueue(const TStudy& study, std::vector<int> indexes) {
    // Drops the points that wait with a job id, that is, those already queued on the cluster.
    std::erase_if(indexes, [&study](int i) {
        const TStudyPoint& p = study.Points[std::size_t(i)];
        return p.State == EPointState::Waiting && !p.JobId.empty();
    });
    return indexes;
}

int RunCancel(const TRunnerArgs& args) {
    const std::optional<std::string> projectDir = ProjectOfStudy(args.CancelDir);
    if (!projectDir) {
        Error(args.CancelDir + ": not a study folder (PROJECT/" + StudiesDirName + "/NAME)");
        return ExitBadInput;
    }
    TStudyRead read = ReadStudyFile(args.CancelDir);
    if (!read.Study) {
        Error(read.Error);
        return ExitBadInput;
    }
    TStudy& study = *read.Study;
    // A negative index means every point; the upper bound is checked before the lock is taken.
    if (args.PointIndex >= int(study.Points.size())) {
        Error("--index " + std::to_string(args.PointIndex) + ": the study has " +
              std::to_string(study.Points.size()) + " points");
        return ExitBadInput;
    }
    TStudyLock lock;
    if (const std::string why = lock.Acquire(args.CancelDir); !why.empty()) {
        Error(why);
        return ExitBadInput;
    }
    // Read again under the lock: the last owner may have written it since.
    if (read = ReadStudyFile(args.CancelDir); !read.Study) {
        Error(read.Error);
        return ExitBadInput;
    }
    if (const std::string warning = UpdateStudyStates(study, *projectDir, EUpdateFor::Resume);
        !warning.empty())
        Error(warning);
    std::vector<TStudyPoint*> targets;
    std::vector<std::string> command = {"scancel"};
    for (TStudyPoint& p : study.Points) {
        if (args.PointIndex >= 0 && p.Index != args.PointIndex) continue;
        // Only points with a job id that are waiting or running are targets.
        if (p.JobId.empty() || (p.State != EPointState::Waiting && p.State != EPointState::Running))
            continue;
        targets.push_back(&p);
        command.push_back(p.JobId);
    }
    if (targets.empty()) {
        std::printf("Nothing to cancel: no point of study %s waits or runs on a cluster\n",
                    study.Name.c_str());
        // The study file is written even when nothing is cancelled, so the refreshed states are
        // kept.
        return WriteStudy(args.CancelDir, study) ? ExitFinished : ExitWriteFailed;
    }
    if (!OnPath("scancel")) {
        Error(NoSlurmText("scancel"));
        return ExitBadInput;
    }
    // A single scancel call with every target's job id.
    const TCommandResult r = RunCommand(command);
    if (!r.Started || r.Status != 0) {
        Error("scancel did not cancel the tasks (status " + std::to_string(r.Status) +
              "): " + (r.Error.empty() ? FirstLine(r.ErrorOutput) : r.Error));
        return ExitBadInput;
    }
    for (TStudyPoint* p : targets) {
        if (p->State == EPointState::Waiting) {
            // A task that had not started leaves nothing behind; a running one is stopped by
            // the cluster's signal and records its stop in its run-state.txt itself.
            p->State = EPointState::Stopped;
            p->Reason = "cancelled before it started";
            std::printf("%s: cancelled before it started\n", PointText(*p).c_str());
        } else {
            std::printf("%s: cancelled while running; it records where it stopped\n",
                        PointText(*p).c_str());
        }
    }
    return WriteStudy(args.CancelDir, study) ? ExitFinished : ExitWriteFailed;
}

} // namespace Cli
