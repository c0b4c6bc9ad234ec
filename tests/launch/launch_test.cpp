// The start of a calculation as the program, the runner and the grid study make it: each refusal
// with what it names, what is written and what is left on disk.
#include "model/ModelFields.h"
#include "model/calc/BurstModel.h"
#include "project/launch/Launch.h"
#include "tests/calc/TestDirs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

using namespace Model;
using namespace Project;

namespace fs = std::filesystem;

namespace {

// A model on the fake engine of the tests' folder, with the dialog's default parameters.
void UseFakeEngine(TBurstModel& model, const char* libName = "fake_engine") {
    // The dialog's default parameters start every case from one known set, so each Change lambda
    // only needs to alter the fields its refusal depends on.
    model.Params = DefaultDialogModel();
    model.EngineChoice = 2;
    // The library name is copied into the model's own buffer; the missing-engine case later
    // overwrites it with a name the loader cannot find.
    std::strcpy(model.LibName, libName);
}

// Each call gives a fresh maker on a fixed clock, so every start in these tests picks the same
// calculation name. That lets the expected paths be spelled out in advance.
TCountDirMaker Dirs() {
    return TCountDirMaker([] {
        std::tm t{};
        // tm_mon counts from zero and tm_year from 1900, so these fields give the name written out
        // below as calc.
        t.tm_mday = 14, t.tm_mon = 11, t.tm_year = 126, t.tm_hour = 9, t.tm_min = 5;
        return t;
    });
}

} // namespace

// Every case is checked three ways: by CheckLaunch on the model, by CheckLaunch on its parameters
// alone, and by both launch calls. The order and count of refusals must match the case's Kinds.
TEST(Launch, TheChecksWriteNothingAndNameWhatRefusedTheStart) {
    struct Case {
        const char* What;
        std::function<void(TBurstModel&)> Change;
        std::vector<ELaunchRefusal> Kinds;
        const char* Param;  // of the first refusal, or ""
        double Value;       // of the first refusal
        const char* Reason; // the start of the first refusal's reason
    };
    const Case cases[] = {
        {"passes", [](TBurstModel&) {}, {}, "", 0, ""},
        {"both grid checks, in their order",
         [](TBurstModel& m) {
             // The lengths add up to 1100000, and that sum is the Value the first refusal reports.
             m.Params.Grid.LengthTrMat = 600000, m.Params.Grid.LengthMat = 500000;
             // A transition step larger than the material step triggers the second refusal, after
             // the length refusal.
             m.Params.Grid.StepTrMat = 5e-5, m.Params.Grid.StepMat = 4e-5;
         },
         {ELaunchRefusal::TotalTooLong, ELaunchRefusal::MaterialStepSmaller},
         "",
         1100000,
         ""},
        {"equal steps and exactly 1000 mm pass",
         [](TBurstModel& m) {
             // A total of exactly 1000000 is not refused, so the length bound lets the limit
             // itself through.
             m.Params.Grid.LengthTrMat = 500000, m.Params.Grid.LengthMat = 500000;
             // Equal steps pass, so the step rule only refuses a material step strictly smaller
             // than the transition step.
             m.Params.Grid.StepTrMat = m.Params.Grid.StepMat = 4e-5;
         },
         {},
         "",
         0,
         ""},
        {"the step rule alone",
         [](TBurstModel& m) { m.Params.Grid.StepTrMat = 5e-5, m.Params.Grid.StepMat = 4e-5; },
         {ELaunchRefusal::MaterialStepSmaller},
         "grid.StepMat",
         4e-5,
         ""},
        {"every parameter without physical meaning",
         [](TBurstModel& m) { m.Params.Gen.C = -1e-6, m.Params.TrMat.AdiabK = 1; },
         {ELaunchRefusal::ParamRefused, ELaunchRefusal::ParamRefused},
         "gen.C",
         -1e-6,
         ""},
        // The parameters come before the engine.
        {"a missing engine",
         [](TBurstModel& m) { std::strcpy(m.LibName, "no_such_engine"); },
         {ELaunchRefusal::EngineMissing},
         "",
         0,
         "Ошибка загрузки библиотеки: no_such_engine"},
    };
    // One directory serves all cases, so the emptiness check at the end covers every refused start
    // and every LaunchInDir call made below.
    TScratchDir project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBurstModel model;
        UseFakeEngine(model);
        c.Change(model);
        const TLaunchResult checked = CheckLaunch(model);
        // This is an ASSERT rather than an EXPECT, so the indexing below never runs past the
        // refusals actually returned.
        ASSERT_EQ(checked.Refusals.size(), c.Kinds.size());
        for (std::size_t i = 0; i < c.Kinds.size(); ++i)
            EXPECT_EQ(checked.Refusals[i].Kind, c.Kinds[i]) << i;
        if (!c.Kinds.empty()) {
            const TLaunchRefusal& first = checked.Refusals.front();
            // Refusals that are not about one parameter carry a null Param, and that is compared
            // as an empty name.
            EXPECT_EQ(first.Param.Param ? first.Param.Param->FullName() : "", c.Param);
            EXPECT_DOUBLE_EQ(first.Param.Value, c.Value);
            // rfind at position 0 returns 0 only when Reason begins with the expected text. The
            // cases' empty text therefore matches any reason.
            EXPECT_EQ(first.Reason.rfind(c.Reason, 0), 0u) << first.Reason;
            if (first.Kind == ELaunchRefusal::EngineMissing) {
                EXPECT_FALSE(first.Detail.empty()) << "the loader's explanation";
            }
        }
        // The parameter-only overload loads no library, so a case refused only for its engine is
        // Ok there.
        const bool engineOnly = c.Kinds == std::vector{ELaunchRefusal::EngineMissing};
        EXPECT_EQ(CheckLaunch(model.Params).Ok(), c.Kinds.empty() || engineOnly)
            << "no library to check in-process";
        // Passing cases stop here so that no directory is made for them; the final is_empty check
        // relies on that.
        if (c.Kinds.empty()) continue;
        // A start refuses the same way before it makes anything.
        TCountDirMaker dirs = Dirs();
        const TLaunchResult started = LaunchInProject(model, dirs, project.Path, "M.cfg");
        EXPECT_EQ(started.Refusals.size(), c.Kinds.size());
        EXPECT_EQ(started.Refusals.front().Kind, c.Kinds.front());
        // A refused start returns no calculation or result directory.
        EXPECT_TRUE(started.CalcDir.empty() && started.ResultDir.empty());
        // The out directory is never created either, or the project would not be empty afterwards.
        EXPECT_FALSE(LaunchInDir(model, project.Path + "/out").Ok());
    }
    EXPECT_TRUE(fs::is_empty(project.Path)) << "a refused check makes nothing";
}

TEST(Launch, DirectoriesTheStartCannotUseAndWhatItLeaves) {
    TScratchDir scratch;
    const std::string blanks = scratch.Path + "/two  blanks";
    fs::create_directories(blanks);
    const std::string readOnly = scratch.Path + "/readonly";
    fs::create_directories(readOnly);
    // Only read and execute are left, so creating the calculation directory inside fails with the
    // system's message.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* What;
        std::string Project;
        std::function<void(TBurstModel&)> Change;
        ELaunchRefusal Kind;
        std::string Path;   // the refusal's
        const char* Reason; // the start of the refusal's
        bool CalcDirStays;
    };
    const std::string calc = "/14.12.2026_09.05";
    std::vector<Case> cases = {
        {"a missing project", scratch.Path + "/none", [](TBurstModel&) {},
         ELaunchRefusal::DirNotCreated, scratch.Path + "/none" + calc, "No such file or directory",
         false},
        // The engine squeezes blanks out of its directory: the new directory is taken away.
        {"a project path with repeated blanks", blanks, [](TBurstModel&) {},
         ELaunchRefusal::OutDirUnusable, blanks + calc + "/dat-files",
         "the engine cannot write into a directory whose path has leading or repeated blanks",
         false},
        // As after a run whose set-up refused: the directory stays.
        {"a grid the engine's set-up refuses", scratch.Path,
         [](TBurstModel& m) { m.Params.Grid.StepTrMat = m.Params.Grid.StepMat = 1e-6; },
         ELaunchRefusal::SetupRefused, scratch.Path + calc + "/dat-files",
         "the grid needs more than 25999 nodes", true},
    };
    if (geteuid() != 0) // the owner's permissions do not stop root
        cases.push_back({"a read-only project", readOnly, [](TBurstModel&) {},
                         ELaunchRefusal::DirNotCreated, readOnly + calc, "Permission denied",
                         false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBurstModel model;
        UseFakeEngine(model);
        c.Change(model);
        // OutDir is saved here so the check below can show that a refusal leaves it exactly as it
        // was.
        const std::string outDirBefore = model.OutDir;
        TCountDirMaker dirs = Dirs();
        const TLaunchResult r = LaunchInProject(model, dirs, c.Project, "M.cfg");
        ASSERT_EQ(r.Refusals.size(), 1u);
        EXPECT_EQ(r.Refusals[0].Kind, c.Kind);
        EXPECT_EQ(r.Refusals[0].Path, c.Path);
        EXPECT_EQ(r.Refusals[0].Reason.rfind(c.Reason, 0), 0u) << r.Refusals[0].Reason;
        // Only the set-up refusal keeps the calculation directory it made; the other refusals
        // remove it or never create it.
        EXPECT_EQ(fs::exists(c.Project + calc), c.CalcDirStays);
        EXPECT_EQ(r.CalcDir.empty(), !c.CalcDirStays);
        EXPECT_EQ(model.OutDir, outDirBefore) << "a refused start leaves the model's directory";
    }
    // Write permission is given back so the scratch directory can be deleted. The directory the
    // set-up case left behind is removed, because the clock is fixed and the start below uses the
    // same name.
    fs::permissions(readOnly, fs::perms::owner_all);
    fs::remove_all(scratch.Path + calc);

    // A start that goes on: the calculation directory, and the model told where to write.
    TBurstModel model;
    UseFakeEngine(model);
    TCountDirMaker dirs = Dirs();
    // Only the file name of the configuration is kept: it is copied into the calculation directory
    // as M.cfg.
    TLaunchResult r = LaunchInProject(model, dirs, scratch.Path, "/models/M.cfg");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.CalcName, "14.12.2026_09.05");
    EXPECT_EQ(r.CalcDir, scratch.Path + calc);
    EXPECT_EQ(r.ResultDir, scratch.Path + calc + "/dat-files");
    EXPECT_TRUE(fs::is_regular_file(r.CalcDir + "/M.cfg"));
    EXPECT_TRUE(fs::is_empty(r.ResultDir));
    // The model is given the result directory with a trailing slash.
    EXPECT_EQ(std::string(model.OutDir), r.ResultDir + "/");

    // A plain output directory, with the engine library or in-process.
    const std::string plain = scratch.Path + "/runs/h1/";
    // The directory is taken with its trailing slash as given, and missing parents are created.
    r = LaunchInDir(model, plain);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(fs::is_directory(plain)) << "made with its parents";
    EXPECT_EQ(std::string(model.OutDir), plain);
    // The in-process overload refuses a directory it cannot write to, and reports the path exactly
    // as it was passed.
    r = LaunchInDir(model.Params, "/proc/self");
    ASSERT_EQ(r.Refusals.size(), 1u);
    EXPECT_EQ(r.Refusals[0].Kind, ELaunchRefusal::OutDirUnusable);
    EXPECT_EQ(r.Refusals[0].Path, "/proc/self");
    TModelParams fine = model.Params;
    // Steps of 1e-6 are the same grid the set-up refused in the project case; refusal through
    // LaunchInDir gives the same kind.
    fine.Grid.StepTrMat = fine.Grid.StepMat = 1e-6;
    r = LaunchInDir(fine, plain);
    ASSERT_EQ(r.Refusals.size(), 1u);
    EXPECT_EQ(r.Refusals[0].Kind, ELaunchRefusal::SetupRefused);
}
