#include "cli/run/Runner.h"

#include "cli/run/ParamOverrides.h"
#include "cli/run/ResultTail.h"
#include "cli/run/RunnerArgs.h"
#include "cli/run/TerminalProgress.h"
#include "engine/EngineSetupCheck.h"
#include "engine/ResultDir.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Dll.h"
#include "model/calc/Progress.h"
#include "project/calcdir/CountDir.h"
#include "project/calcdir/GridCheck.h"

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

namespace Cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* ExplosionTable = "302_ChannelParams.dat";

void Error(const std::string& text) {
    std::fprintf(stderr, "kelvaro-run: %s\n", text.c_str());
}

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

std::string GridProblemEnglish(TGridProblem problem, const TGridParams& g) {
    switch (problem) {
    case TGridProblem::TotalTooLong:
        return "the total distance LengthTrMat + LengthMat (" +
               Number((g.LengthTrMat + g.LengthMat) * 0.001, 3) + " mm) is more than 1000 mm";
    case TGridProblem::MaterialStepSmaller:
        return "the step in the material (StepMat " + Shortest(g.StepMat) +
               " m) is smaller than the step in the transfer medium (StepTrMat " +
               Shortest(g.StepTrMat) + " m); the calculation would be wrong";
    }
    return {};
}

// Loads and binds the engine as the calculation thread will, so that a missing library or
// symbol is reported at once with the wrapper's message (the watchers would otherwise wait 5 s
// for an engine that never starts).
std::optional<std::string> CheckEngineBinds(const TBurstModel& model, const char* libName) {
    try {
        Dll::TDll lib(libName, model.LibDir);
        for (const char* f : {model.RunFuncName, model.StopFuncName, model.InitFuncName})
            lib.GetFunc(f);
        for (const char* v : {"VAR", "VAR2", "VAR3", "VAR1"})
            lib.GetVar(v);
    } catch (const Dll::EDllError& e) {
        std::string text = e.what();
        if (!e.LoaderText.empty()) text += "\n  (" + e.LoaderText + ")";
        return text;
    }
    return std::nullopt;
}

// Why the engine's set-up refused the model, asked of the engine core's own check.
std::string SetupRefusalReason(TBurstModel& model) {
    TModelParams& p = model.Params;
    std::string dirArg(model.OutDir);
    dirArg.append(OutDirPadding, ' ');
    const Engine::EEngineSetup why = Engine::CheckEngineSetup(
        &p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density, &p.Time.PrintPeriodTime,
        &p.Grid.LengthTrMat, &p.Other.ChPress, dirArg.c_str());
    // The check covers everything but the creation of the result files, which only the set-up
    // itself tries.
    return Engine::EngineSetupText(
        why == Engine::EEngineSetup::Ok ? Engine::EEngineSetup::ResultFileNotCreated : why);
}

// The output directory as the engine will use it, or an error.
std::string PrepareOutDir(TBurstModel& model, const std::string& dir) {
    if (!model.SetOutDir(dir))
        return "the output directory path is too long for the engine (at most " +
               std::to_string(MaxOutDirLength - 1) + " characters): " + dir;
    // The engine squeezes blanks out of its directory argument; it would write elsewhere.
    if (Engine::SqueezeSpaces(model.OutDir) != model.OutDir)
        return "the engine cannot write into a directory whose path has leading or repeated "
               "blanks: '" +
               dir + "'";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return "cannot create the output directory " + dir + (ec ? ": " + ec.message() : "");
    return {};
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

} // namespace

int RunKelvaro(const std::vector<std::string>& argv, const volatile std::sig_atomic_t& stopSignal) {
    const TArgsResult parsed = ParseRunnerArgs(argv);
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

    TBurstModel model;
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

    // The count command's checks: a model the desktop program would not start is refused here
    // as well.
    const std::vector<TGridProblem> gridProblems = CheckGrid(model.Params.Grid);
    if (!gridProblems.empty()) {
        for (TGridProblem problem : gridProblems)
            Error("model refused: " + GridProblemEnglish(problem, model.Params.Grid));
        return ExitModelRefused;
    }

    // Before anything is made on disk: without an engine there is nothing to calculate.
    model.EngineChoice = args.EngineChoice;
    model.PriorityIndex = args.PriorityIndex;
    const char* libName = args.EngineChoice == 0 ? "Kelvaro_alt" : "Kelvaro_eng";
    if (const auto problem = CheckEngineBinds(model, libName)) {
        Error(*problem);
        return ExitEngineMissing;
    }

    // The output directory: a plain one, or a new calculation directory in a project.
    std::string resultDir = args.OutDir;
    std::string calcLine;
    std::string madeCalcDir; // the calculation directory this run made
    if (!args.ProjectDir.empty()) {
        std::error_code ec;
        fs::create_directories(args.ProjectDir, ec);
        TCountDirMaker maker;
        const TCountDirResult made =
            maker.CreateCountDir(args.ProjectDir, args.ModelPath, model.Params);
        if (!made.Ok) {
            // The texts of the desktop program's message boxes: name what failed in English.
            Error(made.Error.rfind(CreateDirErrorText, 0) == 0
                      ? "cannot create the directory " +
                            made.Error.substr(std::strlen(CreateDirErrorText))
                      : "cannot write " + made.Error.substr(std::strlen(WriteFileErrorText)));
            return ExitBadInput;
        }
        resultDir = made.CountDir;
        madeCalcDir = made.CalcDir;
        calcLine = "Calculation " + made.CalcName + " in project " +
                   fs::absolute(args.ProjectDir).lexically_normal().string();
    }
    if (const std::string problem = PrepareOutDir(model, resultDir); !problem.empty()) {
        Error(problem);
        // The engine could not have written there: the new calculation directory (made by this
        // run under a name no other run can take) would be an empty entry in the project.
        std::error_code ec;
        if (!madeCalcDir.empty()) fs::remove_all(madeCalcDir, ec);
        return ExitBadInput;
    }

    if (stopSignal != 0) return 128 + stopSignal;

    // Errors of the calculation thread arrive on that thread: keep them for the main thread.
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    model.OnError = [&](const std::string& message) {
        std::lock_guard lock(errorsMutex);
        errors.push_back(message);
    };
    auto printErrors = [&](TTerminalProgress& display) {
        std::lock_guard lock(errorsMutex);
        for (const std::string& e : errors)
            display.Message(stderr, "kelvaro-run: " + e);
        errors.clear();
    };

    const TProgressSetup setup = MakeProgressSetup(model.Params.Grid, model.Params.Time);
    TTerminalProgress display(setup, stdout, isatty(fileno(stdout)) != 0);
    // Which model this is, so that the outputs of a sweep tell their runs apart.
    std::string modelLine = "Model " + args.ModelPath;
    for (const std::string& set : args.Sets)
        modelLine += (&set == &args.Sets.front() ? " with " : ", ") + set;
    display.Message(stdout, modelLine);
    if (!calcLine.empty()) display.Message(stdout, calcLine);
    const auto wallStart = std::chrono::steady_clock::now();
    if (!model.Start()) {
        printErrors(display);
        return ExitBadInput;
    }
    model.StartProgress(display, setup);

    bool stopAsked = false;
    while (!display.WaitFinished(std::chrono::milliseconds(100))) {
        if (stopSignal != 0 && !stopAsked) {
            stopAsked = true;
            display.Message(stdout, "Stopping the calculation...");
            model.Stop();
        }
        printErrors(display);
        display.Draw();
    }
    model.WaitForEnd();
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - wallStart)
                            .count();
    display.Finish();
    printErrors(display);

    const std::string resultPath = fs::absolute(resultDir).lexically_normal().string();
    if (model.ExitCode != 0) return ExitEngineMissing; // its message came through OnError
    if (model.InitResult == 0) {
        Error("model refused by the engine's set-up: " + SetupRefusalReason(model));
        return ExitModelRefused;
    }

    // The model time of the last row written; the engine's time variable holds whole
    // microseconds only.
    const TProgressState end = display.Snapshot();
    double lastRowUs = 0;
    const std::string reached = ReadLastRowValue((fs::path(resultDir) / ExplosionTable).string(),
                                                 "t", lastRowUs) == TTailResult::Ok
                                    ? Number(lastRowUs, 3)
                                    : std::to_string(end.FinalModelTimeUs);
    if (stopSignal != 0)
        std::printf("Stopped at model time %s us of %s us; the result files are closed.\n",
                    reached.c_str(), setup.EndTimeText.c_str());
    else
        std::printf("Finished at model time %s us of %s us.\n", reached.c_str(),
                    setup.EndTimeText.c_str());
    std::printf("Delivered energy: %s J (Wch, the engine's result)\n",
                Number(model.RunResult.load(), 1).c_str());
    std::printf("Explosion time:   %s\n", ExplosionLine(resultDir).c_str());
    std::printf("Wall time:        %s s\n", Number(wallMs / 1000.0, 3).c_str());
    std::printf("CPU time:         %s s (calculation thread; user %s s)\n",
                Number(model.CpuTimeMs.load() / 1000.0, 3).c_str(),
                Number(model.UserTimeMs.load() / 1000.0, 3).c_str());
    std::printf("Results:          %s\n", resultPath.c_str());
    return stopSignal != 0 ? 128 + stopSignal : ExitFinished;
}

} // namespace Cli
