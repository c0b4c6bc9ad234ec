// A stop request from another thread while the loaded engine runs, with a watcher reading the
// progress variables the whole time, as the program's poller does.
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/LoadedEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using EngineTest::FreshDir;
using EngineTest::ReadLines;
using EngineTest::TLoadedEngine;
namespace fs = std::filesystem;

namespace {

TEST(EngineStop, AStopRequestFromAnotherThreadEndsTheRunWithClosedFiles) {
    TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const fs::path dir = FreshDir("stop_thread");
    const TModelParams p = DefaultDialogModel();
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);

    std::atomic<bool> done{false};
    double result = -1;
    std::thread runner([&] {
        result = engine.Run();
        done.store(true);
    });

    // Watch until a few thousand steps have run, then ask for the stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::int32_t lastNAct = 0;
    while (engine.Var3() < 30 && !done.load() && std::chrono::steady_clock::now() < deadline) {
        EXPECT_GE(engine.Var(), 0);
        EXPECT_GE(engine.Var1(), 0.0f);
        const std::int32_t nAct = engine.Var2();
        EXPECT_GE(nAct, lastNAct == 0 ? 0 : 5);
        lastNAct = nAct;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.Stop();
    runner.join();

    ASSERT_TRUE(done.load());
    EXPECT_GE(engine.Var3(), 30);
    EXPECT_GE(result, static_cast<double>(engine.Var1()));
    // Stopped long before the end: fewer rows than the full 305, every one complete.
    const auto lines = ReadLines(dir / "301_ElectricParams.dat");
    EXPECT_LT(lines.size(), 2u + 305u);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), 9u * 12u);
    const auto rows = EngineTest::ReadTable(dir / "304_EnergyParams.dat");
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.back()[2], result / 1000 * 1.0005);
}

} // namespace
