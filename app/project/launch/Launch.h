// The start of a calculation, shared by the desktop program's count command, the runner and the
// studies: the checks a model must pass, then the directory the engine writes into. What refuses
// a start comes back as a kind with the path, parameter, value and reason concerned; each front
// end words it in its own language with a switch over ELaunchRefusal.
//
// Usage:
//     // Writes nothing: the grid, the physical checks and the engine library. A study checks
//     // every point like this before the first one starts.
//     TLaunchResult r = CheckLaunch(model);
//     // Checks again, then makes a new calculation directory in the project (or, with
//     // LaunchInDir, uses a plain output directory), checks it for the engine and gives it to
//     // the model with SetOutDir. model.Start() follows.
//     r = LaunchInProject(model, countDirs, projectDir, modelFileName);
//     for (const TLaunchRefusal& refusal : r.Refusals)
//         switch (refusal.Kind) { case ELaunchRefusal::TotalTooLong: ... }   // no default
//
// The checks run in this order and stop after the first stage that refuses: the grid (both of
// its checks reported), the physical checks (every refused parameter), the engine library, the
// calculation directory, the output directory, the engine's set-up.
#pragma once

#include "model/ModelChecks.h"
#include "model/ModelParams.h"
#include "project/calcdir/CountDir.h"

#include <string>
#include <vector>

namespace Model {
class TBurstModel;
}

namespace Project {

// Why a start is refused, in the order the checks run.
enum class ELaunchRefusal {
    // LengthTrMat + LengthMat above 1000 mm: Param.Value is the total, um.
    TotalTooLong,
    // StepMat below StepTrMat: Param is grid.StepMat with its value, m.
    MaterialStepSmaller,
    // A value without physical meaning: Param (the parameter, its value, the allowed range).
    ParamRefused,
    // The library cannot be loaded or bound: Reason is the binding message ("Ошибка загрузки
    // библиотеки: Kelvaro_alt"), Detail the loader's explanation.
    EngineMissing,
    // The calculation directory or its result directory: Path, Reason.
    DirNotCreated,
    // The cfg copy or the model report: Path, Reason.
    FileNotWritten,
    // Too long for the engine, blanks it would squeeze, not creatable or not writable: Path,
    // Reason is a sentence naming the directory.
    OutDirUnusable,
    // The engine's set-up would refuse the parameter set: Path, Reason is its sentence.
    SetupRefused,
};

struct TLaunchRefusal {
    ELaunchRefusal Kind;
    std::string Path; // the directory or file concerned
    Model::TParamProblem Param{nullptr, 0, Model::TAllowedRange::AnyFinite}; // see the kinds
    std::string Reason; // the system's, the binding's or the engine's reason
    std::string Detail; // EngineMissing: the loader's explanation, may be empty
};

struct TLaunchResult {
    // Empty when the start may go on (or went on); the grid and the physical checks can give
    // several, every other stage one.
    std::vector<TLaunchRefusal> Refusals;
    std::string CalcName;  // LaunchInProject: the new calculation's name, once it was made
    std::string CalcDir;   // LaunchInProject: its directory, once made (empty when removed again)
    std::string ResultDir; // the directory the engine writes (or was to write) into, once known
    bool Ok() const { return Refusals.empty(); }
};

// The checks that write nothing: grid, physical checks and the library of model's EngineChoice.
TLaunchResult CheckLaunch(const Model::TBurstModel& model);
// The same for the engine core run in-process (a study's point): grid and physical checks.
TLaunchResult CheckLaunch(const Model::TModelParams& params);

// CheckLaunch, then a new calculation directory in projectDir (which must exist) made by dirs,
// with the cfg copy named after modelFileName. An output directory the engine could not use
// takes the new directory away again, as nothing could have been calculated into it; after a
// set-up refusal it stays, like the directory of a run whose set-up refused. On success the
// model's output directory is set.
TLaunchResult LaunchInProject(Model::TBurstModel& model, TCountDirMaker& dirs,
                              const std::string& projectDir, const std::string& modelFileName);

// CheckLaunch, then the plain output directory outDir, made when missing (with its parents).
// On success the model's output directory is set.
TLaunchResult LaunchInDir(Model::TBurstModel& model, const std::string& outDir);
// The same for the engine core run in-process on params.
TLaunchResult LaunchInDir(const Model::TModelParams& params, const std::string& outDir);

} // namespace Project
