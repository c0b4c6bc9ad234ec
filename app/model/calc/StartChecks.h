// The checks made before a calculation is started: can the engine be loaded and bound, can it
// write into the output directory, and will its set-up take the parameter set. The desktop
// program's count command and the command-line runner both ask here, so a start is refused for
// the same reasons with the same words.
//
// Usage:
//     // Before anything is made on disk: only the engine (a missing library is reported at once
//     // instead of after the watchers' 5-s wait for a start).
//     TStartCheck c = CheckStart(model, std::nullopt);
//     // Once the output directory is known (it is created here when missing):
//     c = CheckStart(model, countDir);
//     switch (c.Problem) { case EStartProblem::None: model.SetOutDir(countDir); ... }
// The checks run in the order of EStartProblem and stop at the first problem. Messages are
// English sentences (the engine's binding messages keep their Russian templates, Dll.h).
#pragma once

#include "model/ModelParams.h"

#include <optional>
#include <string>

namespace Model {

class TBurstModel;

// What refused a start, in the order the checks run.
enum class EStartProblem {
    None,
    EngineMissing,  // the library cannot be loaded, or a function or variable is missing
    OutDirUnusable, // too long for the engine, blanks the engine would squeeze, not creatable
                    // or not writable
    SetupRefused,   // the engine's set-up would refuse the parameter set
};

struct TStartCheck {
    EStartProblem Problem = EStartProblem::None;
    // EngineMissing: the binding message ("Ошибка загрузки библиотеки: Kelvaro_eng");
    // OutDirUnusable: a sentence naming the directory; SetupRefused: the engine's reason
    // (as SetupRefusalReason). Empty for None.
    std::string Message;
    // EngineMissing: the loader's own explanation (missing file or dependency), may be empty.
    std::string Detail;
    bool Ok() const { return Problem == EStartProblem::None; }
};

// Checks a start of model (its Params, the library of its EngineChoice, LibDir) into outDir.
// Without outDir only the engine is checked. With it, the directory is created when missing
// (with its parents) and then checked for writing with a probe file that is removed again.
TStartCheck CheckStart(const TBurstModel& model, const std::optional<std::string>& outDir);

// The output directory and the set-up of CheckStart alone, for the engine core run in-process
// (nothing to load): OutDirUnusable, SetupRefused or None.
TStartCheck CheckOutDirAndSetup(const TModelParams& params, const std::string& outDir);

// Why the engine's set-up refuses params with outDir (as given to SetOutDir), asked of the
// engine core's own check. When that check passes, the only refusal left is a result file
// that could not be created, and that is the reason given: call it after a run whose
// set-up returned 0.
std::string SetupRefusalReason(const TModelParams& params, const std::string& outDir);

} // namespace Model
