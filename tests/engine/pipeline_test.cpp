// Several threads against one: on a table of small models that pass every stage of a run, the
// whole run state after the same number of steps and every result file must be the same bit for
// bit for every thread count; a stop request during a pipelined run leaves a prefix of the
// one-thread files.
#include "engine/ResultFiles.h"
#include "engine/StepPipeline.h"
#include "engine/TimeLoop.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/LoadedEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;
using EngineTest::FreshDir;
using EngineTest::TTestEngine;
namespace fs = std::filesystem;

namespace {

struct TCase {
    std::string Name;
    TModelParams P;
    // What the run must have passed through, so the table keeps covering every stage.
    int WireStage, TwoLayer, BubbleStage, FrontStop;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    const TModelParams small = EngineTest::SmallModel(); // material step 2x the medium step
    {
        TModelParams p = small;
        p.Time.EndTime = 0.5e-6;
        cases.push_back({"wire_stage", p, 1, 0, 0, 0});
    }
    {
        TModelParams p = small;
        p.Grid.StepMat = p.Grid.StepTrMat;
        p.Grid.LengthMat = 10000;
        cases.push_back({"ratio1", p, 0, 1, 1, 0});
    }
    cases.push_back({"ratio2_solid_bubble", small, 0, 1, 1, 0});
    {
        TModelParams p = small;
        p.Grid.StepMat = 3 * p.Grid.StepTrMat;
        p.Grid.LengthMat = 30000;
        cases.push_back({"ratio3", p, 0, 1, 1, 0});
    }
    {
        TModelParams p = small;
        p.Mat.Y = 0;
        cases.push_back({"fluid", p, 0, 1, 1, 0});
    }
    {
        // The front reaches the outer surface: the ghost cell and the front stop.
        TModelParams p = small;
        p.Grid.LengthMat = 4000;
        cases.push_back({"front_stop", p, 0, 1, 1, 1});
    }
    return cases;
}

// The whole run state except the output directory and the file handles, which differ per run.
void ExpectSameState(const TEngineState& a, const TEngineState& b, const std::string& where) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    const std::size_t scalars = offsetof(TEngineState, ResultDir);
    const std::size_t arrays = offsetof(TEngineState, RNode);
    const auto firstDifference = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (pa[i] != pb[i]) return i;
        return to;
    };
    const std::size_t d1 = firstDifference(0, scalars);
    EXPECT_EQ(d1, scalars) << where << ": the scalars differ at byte " << d1;
    const std::size_t d2 = firstDifference(arrays, sizeof(TEngineState));
    EXPECT_EQ(d2, sizeof(TEngineState))
        << where << ": the arrays differ at byte " << d2 - arrays << " (array "
        << (d2 - arrays) / sizeof(a.RNode) << ", index "
        << (d2 - arrays) % sizeof(a.RNode) / sizeof(double) << ")";
}

std::map<std::string, std::string> ReadDir(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = EngineTest::ReadFile(entry.path());
    return files;
}

// Runs one engine to its end in pieces of `chunk` steps (so pipelined stretches start and end
// at arbitrary steps) and hands the state to `check` after every piece.
template <class F> EStepEnd RunInPieces(TTestEngine& e, int threads, long long chunk, F check) {
    for (long long done = chunk;; done += chunk) {
        const EStepEnd end = RunSteps(e.S(), e.Link(), threads, chunk);
        check(done, end);
        if (end != EStepEnd::Continue) {
            CloseResultTables(e.S());
            e.S().Ready = 0; // as at the end of a whole run
            return end;
        }
    }
}

// A bit-for-bit copy of a run state (padding included, as set-up zeroes it).
std::unique_ptr<TEngineState> Snapshot(const TEngineState& s) {
    auto copy = std::make_unique<TEngineState>();
    std::memcpy(static_cast<void*>(copy.get()), &s, sizeof s);
    return copy;
}

TEST(EnginePipeline, EveryThreadCountGivesTheSameStatesAndFiles) {
    // Pieces of an odd number of steps, so that the pipelined stretches are cut at every phase.
    const long long chunk = 2999;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // One thread: the states after every piece, the files, and the stages the model passes.
        TTestEngine one;
        const fs::path oneDir = FreshDir("pipeline_" + c.Name + "_1");
        ASSERT_EQ(one.Setup(c.P, oneDir.string()), EEngineSetup::Ok);
        std::vector<std::unique_ptr<TEngineState>> states;
        EXPECT_EQ(RunInPieces(one, 1, chunk,
                              [&](long long, EStepEnd) { states.push_back(Snapshot(one.S())); }),
                  EStepEnd::EndTime);
        const TEngineState& end = one.S();
        EXPECT_EQ(end.WireStage, c.WireStage);
        EXPECT_EQ(end.TwoLayer, c.TwoLayer);
        EXPECT_EQ(end.BubbleStage, c.BubbleStage);
        EXPECT_EQ(end.FrontStop, c.FrontStop);
        const auto reference = ReadDir(oneDir);
        ASSERT_GE(reference.size(), 8u);

        for (const int threads : {2, 3, 0}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            TTestEngine parallel;
            const fs::path dir = FreshDir("pipeline_" + c.Name + "_" + std::to_string(threads));
            ASSERT_EQ(parallel.Setup(c.P, dir.string()), EEngineSetup::Ok);
            const std::int64_t workerCpu = WorkerCpuTime();
            std::size_t piece = 0;
            const EStepEnd parallelEnd =
                RunInPieces(parallel, threads, chunk, [&](long long done, EStepEnd) {
                    ASSERT_LT(piece, states.size());
                    ExpectSameState(*states[piece++], parallel.S(),
                                    "after " + std::to_string(done) + " steps");
                });
            EXPECT_EQ(parallelEnd, EStepEnd::EndTime);
            EXPECT_EQ(piece, states.size());
            EXPECT_TRUE(ReadDir(dir) == reference) << "the result files differ";
            // Workers are created only for a pipelined stretch: the table did test the pipeline.
            if (threads > 1 && c.TwoLayer == 1) {
                EXPECT_GT(WorkerCpuTime(), workerCpu);
            }
        }
    }
}

// The model of the stop test: the default model long enough for the front to run far into the
// material, where the pipeline runs.
TModelParams StopModel() {
    TModelParams p = DefaultDialogModel();
    p.Time.EndTime = 15e-6;
    return p;
}

TEST(EnginePipeline, AStopDuringAPipelinedRunLeavesAPrefixOfTheOneThreadFiles) {
    EngineTest::TLoadedEngine engine("Kelvaro_eng");
    ASSERT_TRUE(engine.Loaded()) << engine.Error();
    const TModelParams p = StopModel();

    engine.SetThreads(1);
    const fs::path fullDir = FreshDir("pipeline_stop_full");
    ASSERT_EQ(engine.Setup(p, fullDir.string()), 1);
    engine.Run();
    const auto full = ReadDir(fullDir);

    // Two threads; the setting outlives the set-up.
    engine.SetThreads(2);
    const fs::path dir = FreshDir("pipeline_stop");
    ASSERT_EQ(engine.Setup(p, dir.string()), 1);
    const std::int64_t workerCpuBefore = engine.WorkerCpu();
    std::atomic<bool> done{false};
    std::thread runner([&] {
        engine.Run();
        done.store(true);
    });
    // Stop once the front is well inside the material, where the steps are pipelined. The
    // progress variables still show the end of the run before until the new run publishes.
    const std::int32_t stopNAct = 560;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    const auto waitFor = [&](auto reached) {
        while (!reached() && !done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitFor([&] { return engine.Var2() < 300; });
    waitFor([&] { return engine.Var2() >= stopNAct; });
    engine.Stop();
    runner.join();
    engine.SetThreads(0);

    EXPECT_GE(engine.Var2(), stopNAct);
    EXPECT_LT(engine.Var(), static_cast<int>(p.Time.EndTime * 1e6)) << "the run was not stopped";
    // The workers ran, and their time was added when they ended.
    EXPECT_GT(engine.WorkerCpu(), workerCpuBefore);
    // Every file written is a prefix of its one-thread version (profiles due later are missing).
    const auto stopped = ReadDir(dir);
    EXPECT_GE(stopped.size(), 8u);
    for (const auto& [name, text] : stopped) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(full.count(name));
        const std::string& reference = full.at(name);
        ASSERT_LE(text.size(), reference.size());
        EXPECT_EQ(reference.compare(0, text.size(), text), 0) << "not a prefix";
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
    }
    EXPECT_LT(stopped.at("301_ElectricParams.dat").size(),
              full.at("301_ElectricParams.dat").size());
}

} // namespace
