/*
 * The study commands of kelvaro-run. A new study is built from its --vary texts and created in the
 * project. It then goes, like a resumed one, to RunOwnedStudy, which builds a TStudyQueue and lets
 * it take the study up, checking the points against the model. After that it either submits to
 * Slurm or polls the queue until every point has ended, then prints a key-figure table. The folder
 * commands are chosen by which directory argument is set: one point run in its owner-made
 * directory, a status report, a cancel, or a resume. The model object carries base parameters,
 * engine and priority into each check and launch, and the stop signal is read throughout.
 */
#include "cli/run/RunnerStudy.h"

#include "cli/run/Runner.h"
#include "cli/run/RunnerSlurm.h"
#include "model/calc/BurstModel.h"
#include "project/ProjectLock.h"
#include "project/calcdir/CalcName.h"
#include "project/launch/Launch.h"
#include "results/KeyFigures.h"
#include "results/ResultListing.h"
#include "study/StudyCluster.h"
#include "study/StudyFolder.h"
#include "study/StudyQueue.h"
#include "study/StudyStates.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

using namespace Project;
using namespace Study;

namespace Cli {

namespace fs = std::filesystem;

namespace {

// The point index of --study-point: --index, else the cluster's array task id.
std::optional<int> PointIndex(const TRunnerArgs& args, const TStudy& study) {
    // A negative PointIndex means no --index was given, so the array task id from the environment
    // is used instead; a SLURM_ARRAY_TASK_ID of "3" parses to 3.0, passes the whole-number test
    // and becomes index 3.
    long long index = args.PointIndex;
    if (index < 0) {
        const char* task = std::getenv("SLURM_ARRAY_TASK_ID");
        double value = -1;
        // Rejects a missing, non-numeric, negative or fractional id; "2.5" fails because 2.5
        // differs from the 2.0 its truncation gives.
        if (task == nullptr || !ParseFiniteNumber(task, value) || value < 0 ||
            value != double(static_cast<long long>(value))) {
            Error("which point? give --index N (or run as an array task with "
                  "SLURM_ARRAY_TASK_ID)");
            return std::nullopt;
        }
        index = static_cast<long long>(value);
    }
    // Both paths leave index at zero or above, so only the upper bound is tested; with 4 points,
    // index 4 is refused.
    if (index >= static_cast<long long>(study.Points.size())) {
        Error("the study has " + std::to_string(study.Points.size()) +
              " points: there is no point " + std::to_string(index));
        return std::nullopt;
    }
    return int(index);
}

int RunStudyPoint(const TRunnerArgs& args, Model::TBurstModel& model,
                  const volatile std::sig_atomic_t& stopSignal) {
    // A point's process takes no lock, because the owner that started or submitted it holds the
    // study lock; a held lock is therefore not a reason to read only.
    const std::optional<TOpenedStudy> opened = OpenStudy(args.StudyPointDir, nullptr, false);
    if (!opened) return ExitBadInput;
    const std::optional<int> index = PointIndex(args, opened->Study);
    if (!index) return ExitBadInput;
    // The study's base parameters, to which this point's changes are applied before launch.
    const TBaseRead base = ReadStudyBase(opened->Dir, opened->Study);
    if (!base.Params) {
        Error(base.Error);
        return ExitBadInput;
    }
    const TStudyPoint& point = opened->Study.Points[std::size_t(*index)];
    const fs::path calcDir = fs::path(opened->ProjectDir) / point.CalcDir;
    std::error_code ec;
    // Only the owner makes the directory, before it starts or submits the point, so a missing or
    // removed one is bad input here rather than something to create.
    if (point.CalcDir.empty() || !fs::is_directory(calcDir, ec)) {
        Error(PointLabel(point) + " has no calculation directory" +
              (point.CalcDir.empty() ? std::string() : " (" + calcDir.string() + " is gone)") +
              ": the study's owner makes it when it starts or submits the point");
        return ExitBadInput;
    }
    model.Params = PointParams(*base.Params, point);
    model.EngineChoice = args.EngineChoice;
    model.PriorityIndex = args.PriorityIndex;
    model.ThreadCount = args.Threads;
    // Results go into the result subdirectory of the point's calculation directory, passed with a
    // trailing slash.
    TLaunchResult launch = LaunchInDir(model, (calcDir / Results::ResultDirName).string() + "/");
    launch.CalcDir = calcDir.string();
    launch.CalcName = point.CalcDir;
    // A copy of args, changed only for what RunLaunched shows: the model shown is the study's base
    // file, and the one --set is the point's changes.
    TRunnerArgs shown = args;
    shown.ModelPath = (fs::path(opened->Dir) / StudyBaseName).string();
    shown.Sets = {ChangesText(point.Changes)};
    return RunLaunched(shown, model, launch,
                       "Study " + opened->Study.Name + ", " + PointLabel(point) + ": calculation " +
                           point.CalcDir + " in project " + opened->ProjectDir,
                       stopSignal);
}

// "index  gen.U  state  calculation  reason" lines of every point.
void PrintStates(const TStudy& study) {
    // All rows, header included, are built first so every column's width can be measured over
    // every cell before anything is printed.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head{"index"};
    for (const TVariedParam& v : study.Varied)
        head.push_back(v.Name);
    for (const char* h : {"state", "calculation", "reason"})
        head.push_back(h);
    rows.push_back(head);
    for (const TStudyPoint& p : study.Points) {
        std::vector<std::string> row{std::to_string(p.Index)};
        for (const double v : p.Values)
            row.push_back(RoundTripText(v));
        row.push_back(PointStateWord(p.State));
        row.push_back(p.CalcDir.empty() ? "-" : p.CalcDir);
        row.push_back(p.Reason);
        rows.push_back(row);
    }
    // One width per header cell; each row's cells are compared against the width at the same
    // column.
    std::vector<std::size_t> widths(head.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += row[c] + (c + 1 < row.size() ? std::string(widths[c] - row[c].size() + 2, ' ')
                                                 : std::string());
        // An empty last cell (a point with no reason) leaves the previous cell's padding at the
        // end, which is trimmed here.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

std::string CountsText(const TStudy& study) {
    int finished = 0, running = 0, waiting = 0;
    for (const TStudyPoint& p : study.Points) {
        finished += p.State == EPointState::Finished;
        running += p.State == EPointState::Running;
        waiting += p.State == EPointState::Waiting;
    }
    // Counts every state that is not finished, running or waiting; with 10 points of which 6 are
    // finished, 1 running and 2 waiting, the text ends ", 1 not finished".
    const int other = int(study.Points.size()) - finished - running - waiting;
    return std::to_string(finished) + " finished, " + std::to_string(running) + " running, " +
           std::to_string(waiting) + " waiting" +
           (other > 0 ? ", " + std::to_string(other) + " not finished" : std::string());
}

int RunStatus(const TRunnerArgs& args) {
    // Only a study nobody owns is brought up to date on disk; an owner's file is its own.
    TStudyLock lock;
    // With readOnlyWhenHeld, status still works while an owner runs the study; Held is then
    // non-empty, and this process must not write.
    std::optional<TOpenedStudy> opened = OpenStudy(args.StatusDir, &lock, true);
    if (!opened) return ExitBadInput;
    TStudy& study = opened->Study;
    const std::string& held = opened->Held;
    // The update purpose depends on whether another process holds the lock: Running when one does,
    // Resume when this process took it.
    if (const std::string warning = UpdateStudyStates(
            study, opened->ProjectDir, held.empty() ? EUpdateFor::Resume : EUpdateFor::Running);
        !warning.empty())
        Error(warning);
    // Removing the directories of points that never started changes the project, so it happens
    // only when this process holds the lock.
    if (held.empty())
        for (const std::string& problem :
             RemoveUnstartedDirs(study, opened->ProjectDir, opened->Dir))
            Error(problem);
    std::printf("Study %s (%s): %zu points; %s\n", study.Name.c_str(), opened->Dir.c_str(),
                study.Points.size(), CountsText(study).c_str());
    if (!held.empty())
        std::printf("Read only: %s\n", held.c_str());
    else if (const TStudyRead before = ReadStudyFile(opened->Dir);
             before.Study && !(*before.Study == study))
        if (const std::string why = SaveStudyFile(opened->Dir, study); !why.empty()) Error(why);
    PrintStates(study);
    return ExitFinished;
}

// Minutes are not wrapped into hours: 3725 s prints as "62:05".
std::string Elapsed(std::chrono::steady_clock::duration d) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    return buf;
}

// The queue's progress: points done, running (with their model time) and waiting, elapsed.
std::string QueueLine(const TStudyQueue& queue, std::chrono::steady_clock::duration elapsed) {
    // Done counts every point that is neither waiting nor running, whatever its end state; the
    // running figure comes from the queue's list rather than from point states.
    int done = 0, waiting = 0;
    for (const TStudyPoint& p : queue.Study().Points) {
        waiting += p.State == EPointState::Waiting;
        done += p.State != EPointState::Waiting && p.State != EPointState::Running;
    }
    std::string line = "Points: " + std::to_string(done) + " done, " +
                       std::to_string(queue.Running().size()) + " running, " +
                       std::to_string(waiting) + " waiting; elapsed " + Elapsed(elapsed);
    // Only running points with known progress add a bracket giving the model time reached over the
    // end time, in microseconds.
    for (const TRunningPoint& r : queue.Running())
        if (r.HasProgress)
            line += "  [" + std::to_string(r.Index) + ": " + std::to_string(r.Progress.TimeUs) +
                    "/" + RoundTripText(r.Progress.EndTimeUs) + " us]";
    return line;
}

// Lines for the points that started or ended in the last step.
void ReportChanges(const TStudyQueue& queue, const std::vector<TPointChange>& changes,
                   bool redraw) {
    const std::vector<TRunningPoint>& running = queue.Running();
    for (const TPointChange& c : changes) {
        // A change whose index lies outside the point list is skipped.
        if (c.Index < 0 || c.Index >= int(queue.Study().Points.size())) continue;
        const TStudyPoint& p = queue.Study().Points[std::size_t(c.Index)];
        std::string line;
        // The thread count is added only when the queue's running list still has this point.
        if (c.Now == EPointState::Running) {
            const auto r = std::find_if(running.begin(), running.end(),
                                        [&](const TRunningPoint& x) { return x.Index == p.Index; });
            line = PointLabel(p) + " started in " + p.CalcDir +
                   (r != running.end() ? " (" + std::to_string(r->Threads) + " thread" +
                                             (r->Threads == 1 ? ")" : "s)")
                                       : std::string());
        } else if (c.Was == EPointState::Running || c.Now != EPointState::Waiting) {
            // Reached when a point leaves running or moves to any state other than waiting; a move
            // into waiting from a state other than running prints nothing.
            line = PointLabel(p) + " " + PointStateWord(c.Now) +
                   (p.Reason.empty() ? std::string() : ": " + p.Reason);
        }
        if (line.empty()) continue;
        // On a terminal, "\r\033[K" erases the progress line in place so the event line does not
        // mix with it.
        std::printf("%s%s\n", redraw ? "\r\033[K" : "", line.c_str());
    }
}

// Drives the queue until every point ended or the study was stopped.
void RunQueue(TStudyQueue& queue, const volatile std::sig_atomic_t& stopSignal) {
    std::printf("Running the study's points on %d CPU%s\n", queue.Cpus(),
                queue.Cpus() == 1 ? "" : "s");
    // Adopted points are processes from an earlier owner that still run; they are followed until
    // they end rather than started again.
    for (const TAdoptedPoint& a : queue.Adopted())
        std::printf("%s still runs in process %lld: followed until it ends\n",
                    PointLabel(queue.Study().Points[std::size_t(a.Index)]).c_str(),
                    static_cast<long long>(a.Pid));
    std::fflush(stdout);
    // On a terminal the progress line is rewritten after every step; otherwise a full line is
    // printed at most every 5 seconds so logs stay short.
    const bool redraw = isatty(fileno(stdout)) != 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastPlain = start;
    bool stopAsked = false;
    for (;;) {
        // The stop is passed to the queue only once, and the loop keeps stepping until the queue
        // reports done, so stopped points still reach their final states.
        if (stopSignal != 0 && !stopAsked) {
            stopAsked = true;
            std::printf("%sStopping the running points...\n", redraw ? "\r\033[K" : "");
            queue.Stop();
        }
        // Each step advances the queue and returns the state changes since the previous step,
        // which are printed before the progress line.
        ReportChanges(queue, queue.Step(), redraw);
        const auto now = std::chrono::steady_clock::now();
        if (redraw) {
            std::printf("\r\033[K%s", QueueLine(queue, now - start).c_str());
        } else if (now - lastPlain >= std::chrono::seconds(5)) {
            lastPlain = now;
            std::printf("%s\n", QueueLine(queue, now - start).c_str());
        }
        std::fflush(stdout);
        if (queue.Done()) break;
        // Waits up to 100 ms for input on any of the queue's descriptors, so output from a child
        // wakes the loop early; with no descriptors it simply sleeps 100 ms.
        std::vector<pollfd> fds;
        for (const int fd : queue.Fds())
            fds.push_back({fd, POLLIN, 0});
        if (fds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        else
            ::poll(fds.data(), fds.size(), 100);
    }
    // The final progress line ends with a newline, so it stays on the terminal above the table.
    std::printf("%s%s\n", redraw ? "\r\033[K" : "",
                QueueLine(queue, std::chrono::steady_clock::now() - start).c_str());
}

// The key figures of every point, the varied values and the state first.
void PrintTable(const TStudy& study, const std::string& projectDir) {
    std::vector<std::string> lead;
    for (const TVariedParam& v : study.Varied)
        lead.push_back(v.Name);
    lead.push_back("state");
    std::vector<Results::TCalcFigures> rows;
    std::vector<std::vector<std::string>> leadCells;
    for (const TStudyPoint& p : study.Points) {
        Results::TCalcFigures row;
        std::vector<std::string>& cells = leadCells.emplace_back();
        for (const double v : p.Values)
            cells.push_back(RoundTripText(v));
        cells.push_back(PointStateWord(p.State));
        // A point without a calculation directory gets the template figures; for the others,
        // ReadKeyFigures is told whether the point finished.
        row.Name = p.CalcDir.empty() ? "-" : p.CalcDir;
        row.Figures =
            p.CalcDir.empty()
                ? Results::KeyFigureTemplates()
                : Results::ReadKeyFigures(
                      (fs::path(projectDir) / p.CalcDir / Results::ResultDirName).string(),
                      p.State == EPointState::Finished ? Results::TRunEnd::Finished
                                                       : Results::TRunEnd::NotFinished);
        rows.push_back(std::move(row));
    }
    std::printf("\n%s", Results::FormatKeyFigureTable(rows, lead, leadCells).c_str());
}

// The owner's part of --vary and --resume: the queue takes the study up (lock, plan, checks,
// study file), then runs its points here or submits them to the cluster.
int RunOwnedStudy(const TRunnerArgs& args, Model::TBurstModel& model, const std::string& studyDir,
                  const std::string& projectDir, bool resuming,
                  const volatile std::sig_atomic_t& stopSignal) {
    TQueueSetup setup;
    setup.ProjectDir = projectDir;
    setup.StudyDir = studyDir;
    setup.RunnerPath = RunnerPath();
    // The runner path is checked here only for local runs; the Slurm path checks it itself before
    // submitting.
    if (setup.RunnerPath.empty() && !args.Slurm) {
        Error("cannot tell where this kelvaro-run is, which runs the points");
        return ExitBadInput;
    }
    // EngineChoice 0 maps to "alt" and any other value to "eng".
    setup.RunnerOptions = {"--engine", args.EngineChoice == 0 ? "alt" : "eng"};
    // A cluster's tasks run at the priority its scheduler gives them.
    if (!args.Slurm)
        setup.RunnerOptions.insert(setup.RunnerOptions.end(),
                                   {"--priority", std::to_string(args.PriorityIndex)});
    // --jobs above 0 sets the CPU count; otherwise hardware concurrency is used, with at least 1
    // because it may report 0.
    setup.Cpus = args.Jobs > 0 ? args.Jobs : std::max(1, int(std::thread::hardware_concurrency()));
    setup.ForCluster = args.Slurm;
    model.EngineChoice = args.EngineChoice;
    model.PriorityIndex = args.PriorityIndex;
    TStudyQueue queue(setup);
    // TakeUp calls back with the base parameters and the indexes to check; model.Params is
    // replaced by the base so CheckPoints judges every point against it.
    const TTakeUp took = queue.TakeUp(
        [&](const TStudy& study, const std::vector<int>& indexes, const Model::TModelParams& base) {
            model.Params = base;
            return CheckPoints(model, study, indexes,
                               [](const TLaunchRefusal& r, const Model::TModelParams& params) {
                                   return RunnerRefusalText(r, params.Grid);
                               });
        });
    for (const std::string& warning : took.Warnings)
        Error(warning);
    if (!took.Ok) {
        Error(took.Error);
        // A study file that could not be written is reported as a write failure; any other refusal
        // counts as bad input.
        return took.NotWritten ? ExitWriteFailed : ExitBadInput;
    }
    const TStudy& study = queue.Study();
    if (resuming)
        std::printf("Resuming study %s: %d of %zu points to run\n", study.Name.c_str(), took.ToRun,
                    study.Points.size());
    for (const TPointRefusal& r : took.Refused)
        Error("point " + std::to_string(r.Index) + " (" + r.Changes + ") refused: " + r.Reason);
    if (args.Slurm) return SubmitToSlurm(args, studyDir, queue);
    // A signal that arrived before this point skips running entirely, but the table and counts are
    // still printed.
    if (stopSignal == 0) RunQueue(queue, stopSignal);
    PrintTable(queue.Study(), projectDir);
    std::printf("Study %s: %s\n", studyDir.c_str(), CountsText(queue.Study()).c_str());
    // A queue failure outranks the signal and the point results in the exit status.
    if (!queue.Failure().empty()) {
        Error("the study was stopped: " + queue.Failure());
        return ExitWriteFailed;
    }
    // Shell convention of 128 plus the signal number: SIGINT (2) gives 130.
    if (stopSignal != 0) return 128 + stopSignal;
    // Any point not finished, whether refused, failed or stopped, makes the exit status
    // ExitPointsFailed.
    const bool allFinished =
        std::all_of(queue.Study().Points.begin(), queue.Study().Points.end(),
                    [](const TStudyPoint& p) { return p.State == EPointState::Finished; });
    return allFinished ? ExitFinished : ExitPointsFailed;
}

int RunResume(const TRunnerArgs& args, Model::TBurstModel& model,
              const volatile std::sig_atomic_t& stopSignal) {
    // Checked before the study is touched, so a missing sbatch or a bad --slurm-opt fails without
    // taking the lock or making directories.
    if (const std::string why = args.Slurm ? SlurmProblem(args) : ""; !why.empty()) {
        Error(why);
        return ExitBadInput;
    }
    // Only a path of the form PROJECT/studies-dir/NAME is accepted, and PROJECT is returned.
    const std::optional<std::string> project = ProjectOfStudy(args.ResumeDir);
    if (!project) {
        Error(args.ResumeDir + ": not a study folder (PROJECT/" + StudiesDirName + "/NAME)");
        return ExitBadInput;
    }
    return RunOwnedStudy(args, model, args.ResumeDir, *project, true, stopSignal);
}

} // namespace

bool IsStudyFolderCommand(const TRunnerArgs& args) {
    // --vary is absent from this test: a new study needs the model file read first.
    return !args.ResumeDir.empty() || !args.StatusDir.empty() || !args.StudyPointDir.empty() ||
           !args.CancelDir.empty();
}

int RunStudyFolderCommand(const TRunnerArgs& args, Model::TBurstModel& model,
                          const volatile std::sig_atomic_t& stopSignal) {
    // When several are given, --study-point wins, then --status, then --cancel; only a --resume
    // remains.
    if (!args.StudyPointDir.empty()) return RunStudyPoint(args, model, stopSignal);
    if (!args.StatusDir.empty()) return RunStatus(args);
    if (!args.CancelDir.empty()) return RunCancel(args);
    return RunResume(args, model, stopSignal);
}

int RunNewStudy(const TRunnerArgs& args, Model::TBurstModel& model,
                const volatile std::sig_atomic_t& stopSignal) {
    std::vector<TVariedParam> varied;
    for (const std::string& text : args.Varies) {
        std::string error;
        const std::optional<TVariedParam> v = ParseVary(text, error);
        if (!v) {
            Error(error);
            return ExitBadInput;
        }
        varied.push_back(*v);
    }
    if (const std::string why = CheckVaried(varied); !why.empty()) {
        Error(why);
        return ExitBadInput;
    }
    if (const std::string why = args.Slurm ? SlurmProblem(args) : ""; !why.empty()) {
        Error(why);
        return ExitBadInput;
    }
    std::error_code ec;
    fs::create_directories(args.ProjectDir, ec);
    std::string name = args.StudyName;
    if (name.empty()) {
        // Named like a calculation: the date and minute, with a counter within the minute.
        const std::string stem = CalcBaseName(LocalNow());
        // name.empty() forces at least one pass; counters 0, 1, 2 and so on are tried until a
        // study folder of that name does not exist.
        for (int counter = 0; name.empty() || fs::exists(StudyDir(args.ProjectDir, name), ec);
             ++counter)
            name = CalcNameWithCounter(stem, counter);
    }
    const TStudyMade made =
        CreateStudy(args.ProjectDir, name, fs::path(args.ModelPath).filename().string(),
                    model.Params, std::move(varied));
    if (!made.Error.empty()) {
        Error(made.Error);
        return ExitBadInput;
    }
    KeepProjectFile(args.ProjectDir);
    std::printf("Study %s in %s: %zu points\n", name.c_str(), made.Dir.c_str(),
                made.Study.Points.size());
    const std::optional<std::string> project = ProjectOfStudy(made.Dir);
    // Falls back to args.ProjectDir when the made directory is not recognised as a study folder.
    return RunOwnedStudy(args, model, made.Dir, project.value_or(args.ProjectDir), false,
                         stopSignal);
}

} // namespace Cli
