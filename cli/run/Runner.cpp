#include "cli/run/Runner.h"

#include "cli/run/GridConvergenceTable.h"
#include "cli/run/ParamOverrides.h"
#include "cli/run/ProgressFd.h"
#include "cli/run/RunnerArgs.h"
#include "cli/run/RunnerStudy.h"
#include "cli/run/TerminalProgress.h"
#include "model/ModelChecks.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "project/AppConfig.h"
#include "project/calcdir/CountDir.h"
#include "project/calcdir/DirWatch.h"
#include "project/launch/Launch.h"
#include "project/launch/RunRecord.h"
#include "results/ResultTail.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

using namespace Model;
using namespace Project;
using Results::ReadLastRowValue;
using Results::TTailResult;

namespace Cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* ExplosionTable = "302_ChannelParams.dat";
// Its last row tells the model time reached, as the run-state record keeps it.
constexpr const char* ElectricTable = "301_ElectricParams.dat";

std::string Number(double v, int decimals) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Why a model file did not read cleanly (ReadCfg gave 1 or 2).
std::string CfgProblem(const std::string& path, int readResult) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    const std::string sizeText =
        ec ? std::string() : " (" + std::to_string(size) + " bytes; a model file has exactly 256)";
    if (readResult == CfgReadWrongSize)
        return path + ": wrong size of the model file" + sizeText +
               "; refusing to calculate a model that may not be what was meant";
    if (!fs::exists(path, ec)) return path + ": no such model file";
    if (fs::is_directory(path, ec)) return path + ": is a directory, not a model file";
    if (!ec && size < CfgFileSize) return path + ": the model file is too short" + sizeText;
    return path + ": the model file cannot be read";
}

// One refusal in the runner's words.
std::string RefusalText(const TLaunchRefusal& r, const TGridParams& g) {
    switch (r.Kind) {
    case ELaunchRefusal::TotalTooLong:
        return "model refused: the total distance LengthTrMat + LengthMat (" +
               Number(r.Param.Value * 0.001, 3) + " mm) is more than 1000 mm";
    case ELaunchRefusal::MaterialStepSmaller:
        return "model refused: the step in the material (StepMat " + Shortest(g.StepMat) +
               " m) is smaller than the step in the transfer medium (StepTrMat " +
               Shortest(g.StepTrMat) + " m); the calculation would be wrong";
    case ELaunchRefusal::ParamRefused:
        return "model refused: " + RunnerProblemText(r.Param);
    case ELaunchRefusal::EngineMissing:
    case ELaunchRefusal::OutDirUnusable:
        // The binding message with the loader's explanation; the directory's own sentence.
        return r.Detail.empty() ? r.Reason : r.Reason + "\n  (" + r.Detail + ")";
    case ELaunchRefusal::DirNotCreated:
        return "cannot create the directory " + r.Path + ": " + r.Reason;
    case ELaunchRefusal::FileNotWritten:
        return "cannot write " + r.Path + ": " + r.Reason;
    case ELaunchRefusal::SetupRefused:
        return "model refused by the engine's set-up: " + r.Reason;
    }
    return {};
}

// The exit status that says why a start was refused.
int RefusalStatus(ELaunchRefusal kind) {
    switch (kind) {
    case ELaunchRefusal::TotalTooLong:
    case ELaunchRefusal::MaterialStepSmaller:
    case ELaunchRefusal::ParamRefused:
    case ELaunchRefusal::SetupRefused:
        return ExitModelRefused;
    case ELaunchRefusal::EngineMissing:
        return ExitEngineMissing;
    case ELaunchRefusal::DirNotCreated:
    case ELaunchRefusal::FileNotWritten:
    case ELaunchRefusal::OutDirUnusable:
        return ExitBadInput;
    }
    return ExitBadInput;
}

// Prints every refusal of a start; returns its exit status, or ExitFinished when none.
int ReportRefusals(const TLaunchResult& launch, const TGridParams& grid) {
    for (const TLaunchRefusal& refusal : launch.Refusals)
        Error(RefusalText(refusal, grid));
    return launch.Ok() ? ExitFinished : RefusalStatus(launch.Refusals.front().Kind);
}

std::string ExplosionLine(const std::string& resultDir) {
    double t = 0;
    const std::string where = std::string("TwireExpl, last row of ") + ExplosionTable;
    switch (ReadLastRowValue((fs::path(resultDir) / ExplosionTable).string(), "TwireExpl", t)) {
    case TTailResult::Ok:
        if (t == 0) return "the wire did not explode within the run (" + where + " is 0)";
        return Number(t, 3) + " us (" + where + ")";
    case TTailResult::NoRows:
        return std::string("not known: ") + ExplosionTable + " has no rows";
    default:
        return std::string("not known: ") + ExplosionTable + " cannot be read";
    }
}

// The record of how the run went, in a calculation directory of a project (a plain output
// directory has none). A record that cannot be written is said; false then.
bool KeepRunState(const TLaunchResult& launch, const TRunStateRecord& record) {
    if (launch.CalcDir.empty()) return true;
    if (const Base::TFileWriteResult r = WriteRunState(launch.CalcDir, record); !r) {
        Error("cannot write " + (fs::path(launch.CalcDir) / RunStateFileName).string() + ": " +
              r.Reason());
        return false;
    }
    return true;
}

// The grid study: three in-process runs, then the table.
int RunStudy(const TRunnerArgs& args, const TModelParams& params) {
    using namespace Convergence;
    if (const TFinestGridFit fit = CheckFinestGrid(params); !fit.Fits()) {
        Error("grid study refused: " + FinestGridRefusalText(fit));
        return ExitModelRefused;
    }
    std::error_code ec;
    const bool keep = !args.OutDir.empty();
    const fs::path base =
        keep ? fs::path(args.OutDir)
             : fs::temp_directory_path(ec) / ("kelvaro-grid-study-" + std::to_string(getpid()));
    const char* const names[] = {"h", "h/2", "h/4"};
    const TGridConvergence study = RunGridConvergence(
        params, base.string() + "/",
        [&](int k) {
            std::printf(
                "Running the model with %s (about %s time steps)...\n", names[k],
                RoundedCountText(EstimateSteps(RefinedModel(params, 1 << k)).Steps).c_str());
            std::fflush(stdout);
        },
        args.Threads);
    if (study.RefusedRun >= 0) {
        if (!keep) fs::remove_all(base, ec);
        return ReportRefusals(study.Refusal, RefinedModel(params, 1 << study.RefusedRun).Grid);
    }
    std::fputs(FormatGridConvergence(study).c_str(), stdout);
    if (keep)
        std::printf("Runs kept in %s/h1, h2, h4\n",
                    fs::absolute(base).lexically_normal().string().c_str());
    else
        fs::remove_all(base, ec);
    for (int k = 0; k < 3; ++k)
        if (!study.Finished[k]) {
            Error(std::string("the run with ") + names[k] +
                  " broke off before its final time; its values are not comparable");
            return ExitNotFinite;
        }
    return ExitFinished;
}

// Why a run broke off early, in the runner's words; the exit status that says it.
int ReportFault(const TRunEnd& end, const std::string& reached, const std::string& endTime) {
    if (end.Fault == TRunFault::WriteFailed) {
        std::printf("Broke off at model time %s us of %s us: the results are incomplete.\n",
                    reached.c_str(), endTime.c_str());
        Error("a result file could not be written: " + end.FaultText +
              "; the run was stopped there (the rows already written stay)");
        return ExitWriteFailed;
    }
    std::printf("Broke off at model time %s us of %s us.\n", end.FaultText.c_str(),
                endTime.c_str());
    Error("the run broke off at model time " + end.FaultText +
          " us because the solution stopped being finite: the model is far outside its range");
    return ExitNotFinite;
}

// The model the command line asks for: the file with its --set values. A status when the
// command is already done (bad input, --help, --list).
std::optional<int> LoadModel(const TArgsResult& parsed, TBurstModel& model) {
    if (!parsed.Ok) {
        Error(parsed.Error);
        std::fputs("Try 'kelvaro-run --help'.\n", stderr);
        return ExitBadInput;
    }
    const TRunnerArgs& args = parsed.Args;
    if (args.Help) {
        std::fputs(RunnerUsage(), stdout);
        return ExitFinished;
    }
    const int readResult = model.ReadCfg(args.ModelPath);
    if (readResult != CfgReadOk) {
        Error(CfgProblem(args.ModelPath, readResult));
        return ExitBadInput;
    }
    for (const std::string& set : args.Sets)
        if (const std::string problem = ApplySet(model.Params, set); !problem.empty()) {
            Error(problem);
            return ExitBadInput;
        }
    if (args.List) {
        std::fputs(ListParams(model.Params).c_str(), stdout);
        return ExitFinished;
    }
    return std::nullopt;
}

// The output directory: a new calculation directory in a project, or a plain one. The line
// that names the calculation is empty for a plain directory.
TLaunchResult Launch(const TRunnerArgs& args, TBurstModel& model, std::string& calcLine) {
    if (args.ProjectDir.empty()) return LaunchInDir(model, args.OutDir);
    std::error_code ec;
    fs::create_directories(args.ProjectDir, ec);
    TCountDirMaker maker;
    TLaunchResult launch = LaunchInProject(model, maker, args.ProjectDir, args.ModelPath);
    if (!launch.CalcDir.empty()) KeepProjectFile(args.ProjectDir);
    calcLine = "Calculation " + launch.CalcName + " in project " +
               fs::absolute(args.ProjectDir).lexically_normal().string();
    return launch;
}

// Errors of the calculation thread arrive on that thread: kept for the main thread to print.
class TThreadErrors {
public:
    void Push(const std::string& message) {
        std::lock_guard lock(Mutex);
        Errors.push_back(message);
    }
    void PrintTo(TTerminalProgress& display) {
        std::lock_guard lock(Mutex);
        for (const std::string& e : Errors)
            display.Message(stderr, "kelvaro-run: " + e);
        Errors.clear();
    }

private:
    std::mutex Mutex;
    std::vector<std::string> Errors;
};

// The lines before the run: which model this is, so that the outputs of a sweep tell their
// runs apart, and how long it will be.
void Introduce(const TRunnerArgs& args, const TModelParams& params, const std::string& calcLine,
               TTerminalProgress& display) {
    std::string modelLine = "Model " + args.ModelPath;
    for (const std::string& set : args.Sets)
        modelLine += (&set == &args.Sets.front() ? " with " : ", ") + set;
    display.Message(stdout, modelLine);
    const TStepEstimate estimate = EstimateSteps(params);
    display.Message(stdout, "Estimated length: about " + RoundedCountText(estimate.Steps) +
                                " time steps (from the grid and the times)");
    if (!calcLine.empty()) display.Message(stdout, calcLine);
}

// Draws the progress until the run ends, stopping it on a signal or when its directory is
// deleted (the engine would write on into unlinked files). The deleted directory, if any.
std::string WatchRun(TBurstModel& model, TTerminalProgress& display, TThreadErrors& errors,
                     const TLaunchResult& launch, const volatile std::sig_atomic_t& stopSignal,
                     TProgressFd& progressFd) {
    std::vector<std::string> watched{fs::absolute(launch.ResultDir).lexically_normal().string()};
    if (!launch.CalcDir.empty())
        watched.insert(watched.begin(), fs::absolute(launch.CalcDir).lexically_normal().string());
    const TDirWatch dirWatch(watched);
    std::string goneDir;
    bool stopAsked = false;
    while (!display.WaitFinished(std::chrono::milliseconds(100))) {
        if (goneDir.empty()) goneDir = dirWatch.Gone();
        if ((!goneDir.empty() || stopSignal != 0) && !stopAsked) {
            stopAsked = true;
            display.Message(stdout, "Stopping the calculation...");
            model.Stop();
        }
        errors.PrintTo(display);
        display.Draw();
        progressFd.Running(display.Snapshot());
    }
    model.WaitForEnd();
    display.Finish();
    errors.PrintTo(display);
    // The engine may have broken off on a file it could no longer create before the loop
    // noticed: the deleted directory is the reason to give.
    return goneDir.empty() ? dirWatch.Gone() : goneDir;
}

// How the run ended, as lines and an exit status.
int ReportEnd(const TBurstModel& model, TTerminalProgress& display, const TProgressSetup& setup,
              const std::string& resultDir, double wallS, int stopSignal) {
    const std::string resultPath = fs::absolute(resultDir).lexically_normal().string();
    const TRunEnd& end = model.LastEnd;
    if (end.ExitCode != 0) return ExitEngineMissing; // its message came through OnError
    if (end.InitResult == 0) {
        Error("model refused by the engine's set-up: " + end.SetupRefusal);
        return ExitModelRefused;
    }

    // The model time of the last row written; the engine's time variable holds whole
    // microseconds only.
    const TProgressState shown = display.Snapshot();
    double lastRowUs = 0;
    const std::string reached = ReadLastRowValue((fs::path(resultDir) / ElectricTable).string(),
                                                 "t", lastRowUs) == TTailResult::Ok
                                    ? Number(lastRowUs, 3)
                                    : std::to_string(shown.FinalModelTimeUs);
    if (end.Fault != TRunFault::None) {
        const int status = ReportFault(end, reached, setup.EndTimeText);
        std::printf("Results:          %s (incomplete)\n", resultPath.c_str());
        return status;
    }
    if (stopSignal != 0)
        std::printf("Stopped at model time %s us of %s us; the result files are closed.\n",
                    reached.c_str(), setup.EndTimeText.c_str());
    else
        std::printf("Finished at model time %s us of %s us.\n", reached.c_str(),
                    setup.EndTimeText.c_str());
    std::printf("Delivered energy: %s J (Wch, the engine's result)\n",
                Number(model.RunResult(), 1).c_str());
    std::printf("Explosion time:   %s\n", ExplosionLine(resultDir).c_str());
    std::printf("Wall time:        %s s\n", Number(wallS, 3).c_str());
    std::printf("CPU time:         %s s (all threads of the calculation)\n",
                Number(model.CpuTimeMs() / 1000.0, 3).c_str());
    std::printf("Results:          %s\n", resultPath.c_str());
    return stopSignal != 0 ? 128 + stopSignal : ExitFinished;
}

// The end state of a run as the progress line words it.
const char* EndStateWord(TRunStateKind state) {
    switch (state) {
    case TRunStateKind::Running:
        return "running";
    case TRunStateKind::Finished:
        return "finished";
    case TRunStateKind::Stopped:
        return "stopped";
    case TRunStateKind::NotFinite:
        return "broken-off";
    case TRunStateKind::WriteFailed:
        return "failed";
    case TRunStateKind::Refused:
        return "refused";
    }
    return "failed";
}

} // namespace

std::string RunnerRefusalText(const TLaunchRefusal& refusal, const TGridParams& grid) {
    return RefusalText(refusal, grid);
}

int RunKelvaro(const std::vector<std::string>& argv, const volatile std::sig_atomic_t& stopSignal) {
    const TArgsResult parsed = ParseRunnerArgs(argv);
    TBurstModel model;
    if (parsed.Ok && !parsed.Args.Help && IsStudyFolderCommand(parsed.Args))
        return RunStudyFolderCommand(parsed.Args, model, stopSignal);
    if (const std::optional<int> done = LoadModel(parsed, model)) return *done;
    const TRunnerArgs& args = parsed.Args;

    // The count command's checks: a model the desktop program would not start is refused here
    // as well. The grid study runs the engine core in-process: no library to check.
    const TGridParams& grid = model.Params.Grid;
    if (args.GridStudy) {
        if (const int status = ReportRefusals(CheckLaunch(model.Params), grid)) return status;
        return RunStudy(args, model.Params);
    }
    model.EngineChoice = args.EngineChoice;
    model.PriorityIndex = args.PriorityIndex;
    model.ThreadCount = args.Threads;
    if (!args.Varies.empty()) return RunNewStudy(args, model, stopSignal);
    // Before anything is made on disk, the project directory included.
    if (const int status = ReportRefusals(CheckLaunch(model), grid)) return status;
    std::string calcLine;
    const TLaunchResult launch = Launch(args, model, calcLine);
    return RunLaunched(args, model, launch, calcLine, stopSignal);
}

int RunLaunched(const TRunnerArgs& args, TBurstModel& model, const TLaunchResult& launch,
                const std::string& calcLine, const volatile std::sig_atomic_t& stopSignal) {
    const TGridParams& grid = model.Params.Grid;
    const TProgressSetup setup = MakeProgressSetup(model.Params.Grid, model.Params.Time);
    TProgressFd progressFd(args.ProgressFd, setup.EndTimeUs);
    TRunStateRecord record = RunningRecord();
    if (!launch.Ok()) {
        KeepRunState(launch, RefusedRecord(record, RefusalText(launch.Refusals.front(), grid)));
        progressFd.End(TProgressState{}, "refused");
    }
    if (const int status = ReportRefusals(launch, grid)) return status;
    if (stopSignal != 0) {
        record.State = TRunStateKind::Stopped;
        KeepRunState(launch, record);
        progressFd.End(TProgressState{}, "stopped");
        return 128 + stopSignal;
    }
    if (!KeepRunState(launch, record)) {
        // No room for the record of its end (a full disk): a run that could not tell how it
        // ended is not started. The directory that this run made for it holds nothing
        // calculated; a study's point keeps the one its owner made.
        if (args.StudyPointDir.empty()) {
            std::error_code ec;
            fs::remove_all(launch.CalcDir, ec);
        }
        Error("the calculation is not started");
        progressFd.End(TProgressState{}, "failed");
        return ExitWriteFailed;
    }

    TThreadErrors errors;
    model.OnError = [&errors](const std::string& message) { errors.Push(message); };
    TTerminalProgress display(setup, stdout, isatty(fileno(stdout)) != 0);
    Introduce(args, model.Params, calcLine, display);
    const auto wallStart = std::chrono::steady_clock::now();
    if (!model.Start()) {
        errors.PrintTo(display);
        KeepRunState(launch, RefusedRecord(record, "the calculation did not start"));
        progressFd.End(display.Snapshot(), "refused");
        return ExitBadInput;
    }
    model.StartProgress(display, setup);
    if (const std::string goneDir =
            WatchRun(model, display, errors, launch, stopSignal, progressFd);
        !goneDir.empty()) {
        Error(DirGoneText(goneDir));
        progressFd.End(display.Snapshot(), "failed");
        return ExitDirGone;
    }
    const TRunStateRecord end =
        EndRecord(record, model.LastEnd,
                  ReachedTimeUs(launch.ResultDir, double(display.Snapshot().FinalModelTimeUs)));
    KeepRunState(launch, end);
    progressFd.End(display.Snapshot(), EndStateWord(end.State));
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - wallStart)
                            .count();
    return ReportEnd(model, display, setup, launch.ResultDir, wallMs / 1000.0, stopSignal);
}

void KeepProjectFile(const std::string& projectDir) {
    const TFolderProject project = ProvideFolderProject(projectDir);
    if (!project.Written) return;
    if (project.Result)
        std::printf("Project file %s written: the desktop program opens the folder with it\n",
                    project.File.c_str());
    else
        Error("warning: cannot write the project file " + project.File + ": " +
              project.Result.Reason() + "; the desktop program cannot open the folder");
}

void Error(const std::string& text) {
    std::fprintf(stderr, "kelvaro-run: %s\n", text.c_str());
}

std::string RunnerPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

} // namespace Cli
