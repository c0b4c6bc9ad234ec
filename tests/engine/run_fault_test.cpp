// A run that cannot save its results, or whose solution leaves the finite numbers, breaks off
// at once and says why, instead of passing for a finished calculation.
#include "engine/ResultFiles.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>

using EngineTest::FreshDir;
using EngineTest::SmallModel;
using EngineTest::TTestEngine;
namespace fs = std::filesystem;

namespace {

TEST(RunFault, AFullDiskStopsTheRunAndNamesTheFile) {
    // /dev/full refuses every write with ENOSPC, as a full file system does.
    const fs::path dir = FreshDir("fault_full");
    fs::create_symlink("/dev/full", dir / "303_PressureParams.dat");
    TTestEngine engine;
    const TModelParams p = SmallModel();
    ASSERT_EQ(engine.Setup(p, dir.string()), Engine::EEngineSetup::Ok);
    engine.Run();
    EXPECT_EQ(engine.S().Fault, static_cast<int>(Engine::ERunFault::WriteFailed));
    EXPECT_EQ(std::string(engine.S().FaultText),
              (dir / "303_PressureParams.dat").string() + ": No space left on device");
    EXPECT_LT(engine.S().t, p.Time.EndTime) << "the run went on after the failed write";
}

TEST(RunFault, ARemovedDirectoryStopsTheRunAtTheNextNewFile) {
    // The open tables still write into their unlinked files; the next stress profile cannot
    // be created.
    const fs::path dir = FreshDir("fault_removed");
    TTestEngine engine;
    const TModelParams p = SmallModel();
    ASSERT_EQ(engine.Setup(p, dir.string()), Engine::EEngineSetup::Ok);
    fs::remove_all(dir);
    engine.Run();
    EXPECT_EQ(engine.S().Fault, static_cast<int>(Engine::ERunFault::WriteFailed));
    const std::string text = engine.S().FaultText;
    EXPECT_NE(text.find("/SRad_"), std::string::npos) << text;
    EXPECT_NE(text.find(": No such file or directory"), std::string::npos) << text;
    EXPECT_LT(engine.S().t, p.Time.EndTime);
}

TEST(RunFault, ASolutionThatStopsBeingFiniteEndsTheRunWithItsModelTime) {
    const fs::path dir = FreshDir("fault_not_finite");
    TTestEngine engine;
    TModelParams p = SmallModel();
    p.Gen.U = 1e30;
    ASSERT_EQ(engine.Setup(p, dir.string()), Engine::EEngineSetup::Ok);
    engine.Run();
    ASSERT_EQ(engine.S().Fault, static_cast<int>(Engine::ERunFault::NotFinite));
    const std::string text = engine.S().FaultText;
    double tUs = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), tUs);
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    EXPECT_GE(tUs, 0);
    EXPECT_LT(tUs, p.Time.EndTime * 1e6);
}

TEST(RunFault, AnOrdinaryRunHasNone) {
    const fs::path dir = FreshDir("fault_none");
    TTestEngine engine;
    ASSERT_EQ(engine.Setup(SmallModel(), dir.string()), Engine::EEngineSetup::Ok);
    engine.Run();
    EXPECT_EQ(engine.S().Fault, 0);
    EXPECT_STREQ(engine.S().FaultText, "");
}

} // namespace
