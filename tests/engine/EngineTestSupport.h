// Helpers for the engine tests: a run state with its own progress variables, small models,
// fresh output directories and a reader for the result tables.
#pragma once

#include "engine/EngineSetup.h"
#include "engine/EngineState.h"
#include "model/ModelParams.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Model;

namespace EngineTest {

// One engine run state (large: kept on the heap) with the variables other threads would watch.
struct TTestEngine {
    std::unique_ptr<Engine::TEngineState> State = std::make_unique<Engine::TEngineState>();
    std::int32_t Var = 0;
    float Var1 = 0;
    std::int32_t Var2 = 0;
    std::int32_t Var3 = 0;
    unsigned char StopFlag = 0;

    Engine::TEngineLink Link() { return {&Var, &Var1, &Var2, &Var3, &StopFlag}; }
    Engine::TEngineState& S() { return *State; }

    Engine::EEngineSetup Setup(const TModelParams& p, const std::string& dir);
    double Run();
};

// The default model cut down to a few microseconds after the explosion, with the material step
// twice the transfer-medium step and a short material: it passes the explosion, the switch, the
// border event, plasticity, the bubble stage and several profile pairs.
TModelParams SmallModel();

// An empty directory for one test's result files, below the test's working directory.
std::filesystem::path FreshDir(const std::string& name);

std::vector<std::string> ReadLines(const std::filesystem::path& path);
std::string ReadFile(const std::filesystem::path& path);

// The numbers of a result table (or profile) below its two header lines; each row is split into
// fields of the given width. A field that is not a number fails the calling test.
std::vector<std::vector<double>> ReadTable(const std::filesystem::path& path, int width = 12);

} // namespace EngineTest
