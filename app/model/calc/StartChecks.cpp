#include "model/calc/StartChecks.h"

#include "engine/EngineSetupCheck.h"
#include "engine/ResultDir.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Dll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Model {

namespace fs = std::filesystem;

namespace {

// The directory as SetOutDir keeps it: one final '/'.
std::string WithSlash(const std::string& dir) {
    return !dir.empty() && dir.back() == '/' ? dir : dir + '/';
}

// Loads and binds the engine as the calculation thread will, in the same order, so that the
// first missing symbol is the one the run would report.
TStartCheck CheckEngine(const TBurstModel& model) {
    try {
        Dll::TDll lib(LibNameForChoice(model.EngineChoice, model.LibName), model.LibDir);
        for (const char* f : {model.RunFuncName, model.StopFuncName, model.InitFuncName})
            lib.GetFunc(f);
        for (const char* v : {"VAR", "VAR2", "VAR3", "VAR1"})
            lib.GetVar(v);
    } catch (const Dll::EDllError& e) {
        return {EStartProblem::EngineMissing, e.what(), e.LoaderText};
    }
    return {};
}

// A probe file made and removed again: the engine has to create its result files here.
std::string WriteProblem(const std::string& dir) {
    std::string probe = WithSlash(dir) + ".kelvaro-probe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return {};
}

std::optional<TStartCheck> CheckOutDir(const std::string& dir) {
    const std::string slashed = WithSlash(dir);
    if (slashed.size() > static_cast<std::size_t>(MaxOutDirLength) ||
        dir.find('\0') != std::string::npos)
        return TStartCheck{EStartProblem::OutDirUnusable,
                           "the output directory path is too long for the engine (at most " +
                               std::to_string(MaxOutDirLength - 1) + " characters): " + dir,
                           {}};
    // The engine squeezes blanks out of its directory argument; it would write elsewhere.
    if (Engine::SqueezeSpaces(slashed.c_str()) != slashed)
        return TStartCheck{EStartProblem::OutDirUnusable,
                           "the engine cannot write into a directory whose path has leading or "
                           "repeated blanks: '" +
                               dir + "'",
                           {}};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return TStartCheck{EStartProblem::OutDirUnusable,
                           "cannot create the output directory " + dir +
                               (ec ? ": " + ec.message() : ""),
                           {}};
    if (const std::string why = WriteProblem(dir); !why.empty())
        return TStartCheck{EStartProblem::OutDirUnusable,
                           "cannot write into the output directory " + dir + ": " + why,
                           {}};
    return std::nullopt;
}

Engine::EEngineSetup CheckSetup(const TModelParams& p, const std::string& outDir) {
    std::string dirArg = WithSlash(outDir);
    dirArg.append(OutDirPadding, ' ');
    return Engine::CheckEngineSetup(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                                    &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress,
                                    dirArg.c_str());
}

} // namespace

TStartCheck CheckStart(const TBurstModel& model, const std::optional<std::string>& outDir) {
    if (TStartCheck engine = CheckEngine(model); !engine.Ok()) return engine;
    if (!outDir) return {};
    return CheckOutDirAndSetup(model.Params, *outDir);
}

TStartCheck CheckOutDirAndSetup(const TModelParams& params, const std::string& outDir) {
    if (auto dir = CheckOutDir(outDir)) return *dir;
    const Engine::EEngineSetup why = CheckSetup(params, outDir);
    if (why != Engine::EEngineSetup::Ok)
        return {EStartProblem::SetupRefused, Engine::EngineSetupText(why), {}};
    return {};
}

std::string SetupRefusalReason(const TModelParams& params, const std::string& outDir) {
    const Engine::EEngineSetup why = CheckSetup(params, outDir);
    // The check covers everything but the creation of the result files, which only the set-up
    // itself tries.
    return Engine::EngineSetupText(
        why == Engine::EEngineSetup::Ok ? Engine::EEngineSetup::ResultFileNotCreated : why);
}

} // namespace Model
