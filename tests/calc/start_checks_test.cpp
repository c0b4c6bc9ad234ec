// The checks before a start, as the runner and the desktop program make them.
#include "model/calc/BurstModel.h"
#include "model/calc/StartChecks.h"
#include "tests/calc/TestDirs.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace Model;

namespace fs = std::filesystem;

namespace {

// A model on the fake engine of the tests' folder, or on the named library.
void UseLibrary(TBurstModel& model, const char* libName) {
    model.EngineChoice = 2;
    std::strcpy(model.LibName, libName);
}

} // namespace

TEST(StartChecks, TheEngineIsCheckedFirstAndAloneWithoutAnOutputDirectory) {
    struct Case {
        const char* libName;
        int32_t engineChoice;
        EStartProblem problem;
        const char* message;
    };
    const Case cases[] = {
        {"fake_engine", 2, EStartProblem::None, ""},
        {"no_such_engine", 2, EStartProblem::EngineMissing,
         "Ошибка загрузки библиотеки: no_such_engine"},
        // The library of the engine choice, not the name the model holds.
        {"fake_engine", 0, EStartProblem::EngineMissing, "Ошибка загрузки библиотеки: Kelvaro_alt"},
        {"fake_engine_novar3", 2, EStartProblem::EngineMissing,
         "Ошибка получения адреса переменной: VAR3"},
    };
    TScratchDir noLibraries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libName);
        TBurstModel model;
        UseLibrary(model, c.libName);
        model.EngineChoice = c.engineChoice;
        if (c.engineChoice == 0) model.LibDir = noLibraries.Path;
        model.Params.Grid.StepMat = 0; // the set-up would refuse: not checked without a directory
        const TStartCheck check = CheckStart(model, std::nullopt);
        EXPECT_EQ(check.Problem, c.problem);
        EXPECT_EQ(check.Ok(), c.problem == EStartProblem::None);
        EXPECT_EQ(check.Message, c.message);
        if (c.problem == EStartProblem::EngineMissing && c.libName[0] == 'n') {
            EXPECT_FALSE(check.Detail.empty()) << "the loader's explanation";
        }
        // A missing engine is found before the directory is looked at.
        EXPECT_EQ(CheckStart(model, "/proc/no/such").Problem,
                  c.problem == EStartProblem::None ? EStartProblem::OutDirUnusable : c.problem);
    }
}

TEST(StartChecks, OutputDirectoriesTheEngineCouldNotWriteIntoAsNamed) {
    TScratchDir scratch;
    const std::string tooLong = scratch.Path + "/" + std::string(240, 'd');
    struct Case {
        std::string dir;
        const char* message; // the start of the message
    };
    const Case cases[] = {
        {tooLong, "the output directory path is too long for the engine (at most 237 characters)"},
        {scratch.Path + "/two  blanks", "the engine cannot write into a directory whose path has "
                                        "leading or repeated blanks: '"},
        {" leading", "the engine cannot write into a directory whose path has leading"},
        {"/proc/kelvaro-none/out", "cannot create the output directory /proc/kelvaro-none/out"},
        // Exists, but nothing can be created in it.
        {"/proc/self", "cannot write into the output directory /proc/self: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        TBurstModel model;
        UseLibrary(model, "fake_engine");
        const TStartCheck check = CheckStart(model, c.dir);
        EXPECT_EQ(check.Problem, EStartProblem::OutDirUnusable);
        EXPECT_EQ(check.Message.rfind(c.message, 0), 0u) << check.Message;
    }
    EXPECT_TRUE(fs::is_empty(scratch.Path)) << "nothing is made for a refused directory";

    // A usable one is made with its parents and left empty (the probe file is gone).
    TBurstModel model;
    UseLibrary(model, "fake_engine");
    const std::string nested = scratch.Path + "/calc/dat-files";
    const TStartCheck check = CheckStart(model, nested);
    EXPECT_TRUE(check.Ok()) << check.Message;
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(fs::is_empty(nested));
    EXPECT_TRUE(model.SetOutDir(nested)) << "a checked directory fits";
}

TEST(StartChecks, TheEnginesSetUpGivesItsReasonForRefusing) {
    TScratchDir out;
    struct Case {
        double stepTrMat, stepMat; // m
        EStartProblem problem;
        const char* reason;
    };
    const Case cases[] = {
        {4e-5, 4e-5, EStartProblem::None, ""},
        {0, 0, EStartProblem::SetupRefused, "a grid step is not a positive finite number"},
        {1e-6, 1e-6, EStartProblem::SetupRefused, "the grid needs more than 25999 nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TBurstModel model;
        UseLibrary(model, "fake_engine");
        model.Params.Grid.StepTrMat = c.stepTrMat;
        model.Params.Grid.StepMat = c.stepMat;
        const TStartCheck check = CheckStart(model, out.Path);
        EXPECT_EQ(check.Problem, c.problem);
        EXPECT_EQ(check.Message, c.reason);
        // After a run whose set-up returned 0, with or without a slash: a check that passes
        // leaves the result files as the reason.
        const std::string after = SetupRefusalReason(model.Params, out.Path + "/");
        EXPECT_EQ(after, c.problem == EStartProblem::None
                             ? "a result file cannot be created in the output directory"
                             : c.reason);
        EXPECT_EQ(SetupRefusalReason(model.Params, out.Path), after);
    }
}
