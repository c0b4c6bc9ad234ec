#include "project/launch/Launch.h"

#include "model/GridCheck.h"
#include "model/ModelFields.h"
#include "model/calc/BurstModel.h"
#include "model/calc/StartChecks.h"

#include <filesystem>
#include <optional>
#include <system_error>

using namespace Model;

namespace Project {

namespace fs = std::filesystem;

namespace {

TLaunchRefusal GridRefusal(TGridProblem problem, const TGridParams& g) {
    switch (problem) {
    case TGridProblem::TotalTooLong:
        return {ELaunchRefusal::TotalTooLong,
                {},
                {nullptr, g.LengthTrMat + g.LengthMat, TAllowedRange::AnyFinite},
                {},
                {}};
    case TGridProblem::MaterialStepSmaller:
        return {ELaunchRefusal::MaterialStepSmaller,
                {},
                {FindModelParam("grid.StepMat"), g.StepMat, TAllowedRange::AboveZero},
                {},
                {}};
    }
    return {ELaunchRefusal::TotalTooLong, {}, {}, {}, {}};
}

// The grid first (both of its checks), then the physical checks: the stages that need nothing
// but the parameter set.
TLaunchResult CheckParams(const TModelParams& params) {
    TLaunchResult r;
    for (TGridProblem problem : CheckGrid(params.Grid))
        r.Refusals.push_back(GridRefusal(problem, params.Grid));
    if (!r.Ok()) return r;
    for (const TParamProblem& problem : CheckPhysics(params))
        r.Refusals.push_back({ELaunchRefusal::ParamRefused, {}, problem, {}, {}});
    return r;
}

// A refused start check as a refusal; nullopt when it passed.
std::optional<TLaunchRefusal> StartRefusal(const TStartCheck& check, const std::string& dir) {
    switch (check.Problem) {
    case EStartProblem::None:
        return std::nullopt;
    case EStartProblem::EngineMissing:
        return TLaunchRefusal{ELaunchRefusal::EngineMissing, {}, {}, check.Message, check.Detail};
    case EStartProblem::OutDirUnusable:
        return TLaunchRefusal{ELaunchRefusal::OutDirUnusable, dir, {}, check.Message, {}};
    case EStartProblem::SetupRefused:
        return TLaunchRefusal{ELaunchRefusal::SetupRefused, dir, {}, check.Message, {}};
    }
    return std::nullopt;
}

TLaunchResult Refused(TLaunchResult r, TLaunchRefusal refusal) {
    r.Refusals.push_back(std::move(refusal));
    return r;
}

TLaunchRefusal CountDirRefusal(const TCountDirResult& made) {
    switch (made.Failure) {
    case ECountDirFailure::DirNotCreated:
    case ECountDirFailure::None: // not Ok without a kind cannot happen; name the directory
        return {ELaunchRefusal::DirNotCreated, made.FailedPath, {}, made.Reason, {}};
    case ECountDirFailure::FileNotWritten:
        return {ELaunchRefusal::FileNotWritten, made.FailedPath, {}, made.Reason, {}};
    }
    return {ELaunchRefusal::DirNotCreated, made.FailedPath, {}, made.Reason, {}};
}

// The output directory and the engine's set-up, then the model told where to write.
TLaunchResult UseOutDir(TLaunchResult r, TBurstModel& model, const std::string& outDir) {
    r.ResultDir = outDir;
    if (auto refusal = StartRefusal(CheckStart(model, outDir), outDir))
        return Refused(std::move(r), std::move(*refusal));
    // The check above measured the path against the same limit: kept for a limit changed on
    // one side only.
    if (!model.SetOutDir(outDir))
        return Refused(
            std::move(r),
            {ELaunchRefusal::OutDirUnusable, outDir, {}, OutDirTooLongMessage(outDir), {}});
    return r;
}

} // namespace

TLaunchResult CheckLaunch(const TBurstModel& model) {
    TLaunchResult r = CheckParams(model.Params);
    if (!r.Ok()) return r;
    // The engine before anything is made on disk: without it there is nothing to calculate.
    if (auto refusal = StartRefusal(CheckStart(model, std::nullopt), {}))
        return Refused(std::move(r), std::move(*refusal));
    return r;
}

TLaunchResult CheckLaunch(const TModelParams& params) {
    return CheckParams(params);
}

TLaunchResult LaunchInProject(TBurstModel& model, TCountDirMaker& dirs,
                              const std::string& projectDir, const std::string& modelFileName) {
    TLaunchResult r = CheckLaunch(model);
    if (!r.Ok()) return r;
    const TCountDirResult made = dirs.CreateCountDir(projectDir, modelFileName, model.Params);
    if (!made.Ok) return Refused(std::move(r), CountDirRefusal(made));
    r.CalcName = made.CalcName;
    r.CalcDir = made.CalcDir;
    r = UseOutDir(std::move(r), model, made.CountDir);
    if (!r.Ok() && r.Refusals.front().Kind == ELaunchRefusal::OutDirUnusable) {
        // Made by this start under a name no other start can take: nothing was calculated into
        // it, and it would stay an empty entry in the project.
        std::error_code ec;
        fs::remove_all(made.CalcDir, ec);
        r.CalcName.clear();
        r.CalcDir.clear();
    }
    return r;
}

TLaunchResult LaunchInDir(TBurstModel& model, const std::string& outDir) {
    TLaunchResult r = CheckLaunch(model);
    if (!r.Ok()) return r;
    return UseOutDir(std::move(r), model, outDir);
}

TLaunchResult LaunchInDir(const TModelParams& params, const std::string& outDir) {
    TLaunchResult r = CheckLaunch(params);
    if (!r.Ok()) return r;
    r.ResultDir = outDir;
    if (auto refusal = StartRefusal(CheckOutDirAndSetup(params, outDir), outDir))
        return Refused(std::move(r), std::move(*refusal));
    return r;
}

} // namespace Project
