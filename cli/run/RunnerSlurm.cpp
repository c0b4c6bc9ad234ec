/*
 * Serves the Slurm side of kelvaro-run's study commands: checking --slurm-opt and sbatch,
 * submitting a study's waiting points as job arrays, opening a study folder with or without its
 * lock, and cancelling a study's cluster tasks. SubmitToSlurm and RunCancel report problems
 * through Error and map the outcome onto a TRunnerExit status. OpenStudy first checks that the
 * folder lies under a project's studies directory, then reads the study file. RunCancel refreshes
 * the point states, cancels, removes the directories of points that never started, and writes the
 * study back.
 */
#include "cli/run/RunnerSlurm.h"

#include "cli/run/Runner.h"
#include "study/StudyCluster.h"
#include "study/StudyFolder.h"
#include "study/StudyQueue.h"
#include "study/StudySlurm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace Project;
using namespace Study;

namespace Cli {

namespace fs = std::filesystem;

namespace {

// SaveStudyFile returns an empty text on success; any other text is printed and turns into false.
bool WriteStudy(const std::string& studyDir, const TStudy& study) {
    const std::string why = SaveStudyFile(studyDir, study);
    if (!why.empty()) Error(why);
    return why.empty();
}

} // namespace

std::string SlurmProblem(const TRunnerArgs& args) {
    // The option words are checked before looking for sbatch, so bad quoting is reported even
    // where Slurm is not installed. An empty return means submission may go ahead.
    if (const TWordSplit words = SplitOptionWords(args.SlurmOpt); !words.Error.empty())
        return "--slurm-opt: " + words.Error;
    if (!FoundOnPath("sbatch")) return NoSlurmText("sbatch");
    return {};
}

int SubmitToSlurm(const TRunnerArgs& args, const std::string& studyDir, TStudyQueue& queue) {
    const TStudy& study = queue.Study();
    TWordSplit words = SplitOptionWords(args.SlurmOpt);
    if (!words.Error.empty()) {
        Error("--slurm-opt: " + words.Error);
        return ExitBadInput;
    }
    // Without new options a resubmission goes where the study's last one went.
    if (args.SlurmOpt.empty() && !study.SbatchWords.empty()) {
        // The kept words replace the split only when no --slurm-opt was given; given options are
        // used as they are.
        words.Words = study.SbatchWords;
        std::printf("sbatch options kept with the study: %s\n",
                    OptionWordsText(words.Words).c_str());
    }
    const TSubmitted sent = queue.SubmitToCluster(words.Words);
    for (const std::string& e : sent.Errors)
        Error(e);
    switch (sent.End) {
    case ESubmitEnd::NotSubmitted:
        return ExitBadInput;
    case ESubmitEnd::WriteFailed:
        return ExitWriteFailed;
    case ESubmitEnd::NothingWaits: {
        std::printf("Nothing to submit: no point of study %s waits to run\n", study.Name.c_str());
        // Nothing waits: exit 0 when every point has finished or carries a job id, meaning it is
        // already on the cluster. A point stopped or failed without a job id gives 6. A study with
        // no points gives 0, since all_of holds on an empty range.
        const bool allFinished =
            std::all_of(study.Points.begin(), study.Points.end(), [](const TStudyPoint& p) {
                return p.State == EPointState::Finished || !p.JobId.empty();
            });
        return allFinished ? ExitFinished : ExitPointsFailed;
    }
    case ESubmitEnd::Submitted:
        break;
    }
    std::printf("Submitted study %s to Slurm as job %s: %zu points (%s)\n", study.Name.c_str(),
                sent.JobId.c_str(), sent.Indexes.size(), ArrayIndices(sent.Indexes).c_str());
    // Points added at once go as one array: one line per array job sent.
    for (const std::string& job : sent.JobIds)
        std::printf("Job %s\n", job.c_str());
    // One word for the shell whatever the path holds (blanks, quotes), to be pasted as it is.
    std::printf("kelvaro-run --status %s shows how they stand\n",
                ShellQuoted(fs::absolute(studyDir).lexically_normal().string()).c_str());
    return ExitFinished;
}

std::optional<TOpenedStudy> OpenStudy(const std::string& studyDir, TStudyLock* lock,
                                      bool readOnlyWhenHeld) {
    // No project means the path does not have the PROJECT/.studies/NAME shape, and nothing is
    // read.
    const std::optional<std::string> project = ProjectOfStudy(studyDir);
    if (!project) {
        Error(studyDir + ": not a study folder (PROJECT/" + StudiesDirName + "/NAME)");
        return std::nullopt;
    }
    // Without a lock the file is only read, and the held part of the result stays empty.
    if (!lock) {
        TStudyRead read = ReadStudyFile(studyDir);
        if (!read.Study) {
            Error(read.Error);
            return std::nullopt;
        }
        return TOpenedStudy{studyDir, *project, std::move(*read.Study), {}};
    }
    // With a lock, readOnlyWhenHeld is passed through, and whatever the lock holds moves into the
    // result.
    TStudyOpen open = OpenStudyLocked(studyDir, *lock, readOnlyWhenHeld);
    if (!open.Study) {
        Error(open.Error);
        return std::nullopt;
    }
    return TOpenedStudy{studyDir, *project, std::move(*open.Study), std::move(open.Held)};
}

int RunCancel(const TRunnerArgs& args) {
    TStudyLock lock;
    // false because cancel rewrites the study file and may not open it read-only.
    std::optional<TOpenedStudy> opened = OpenStudy(args.CancelDir, &lock, false);
    if (!opened) return ExitBadInput;
    TStudy& study = opened->Study;
    // -1, the default, passes; an index equal to the point count is refused: with 5 points,
    // --index 5 fails.
    if (args.PointIndex >= int(study.Points.size())) {
        Error("--index " + std::to_string(args.PointIndex) + ": the study has " +
              std::to_string(study.Points.size()) + " points");
        return ExitBadInput;
    }
    // States are refreshed first so the cancellation works on how the points stand now; a warning
    // is printed but does not stop the cancel.
    if (const std::string warning =
            UpdateStudyStates(study, opened->ProjectDir, EUpdateFor::Resume);
        !warning.empty())
        Error(warning);
    const TCancelled taken = CancelClusterPoints(study, args.PointIndex);
    // Problems removing empty calculation directories are printed but do not change the exit
    // status.
    for (const std::string& problem : RemoveUnstartedDirs(study, opened->ProjectDir, opened->Dir))
        Error(problem);
    switch (taken.End) {
    case ECancelEnd::NothingToCancel:
        std::printf("Nothing to cancel: no point of study %s waits or runs on a cluster\n",
                    study.Name.c_str());
        break;
    case ECancelEnd::NotCancelled:
        Error(taken.Error);
        return ExitBadInput;
    case ECancelEnd::Cancelled:
        for (const int i : taken.Indexes) {
            const TStudyPoint& p = study.Points[std::size_t(i)];
            // After the cancel, a point in Stopped had never started; any other state means it was
            // running.
            std::printf(p.State == EPointState::Stopped
                            ? "%s: cancelled before it started\n"
                            : "%s: cancelled while running; it records where it stopped\n",
                        PointLabel(p).c_str());
        }
        break;
    }
    // The study is written whenever the cancel did not fail, even when nothing was cancelled,
    // because the state update above may have changed it.
    return WriteStudy(args.CancelDir, study) ? ExitFinished : ExitWriteFailed;
}

} // namespace Cli
