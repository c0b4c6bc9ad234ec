/*
 * Helpers for the engine tests: they set up and run the engine for a model's parameters, writing
 * into a given directory, and they read back text files and fixed-width tables. Setup and Run work
 * on the same State and Link().
 */
#include "tests/engine/EngineTestSupport.h"

#include "engine/EngineRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace EngineTest {

// The engine gets pointers into p, so p must outlive the run.
Engine::EEngineSetup TTestEngine::Setup(const TModelParams& p, const std::string& dir) {
    return Engine::SetupEngine(*State, &p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                               &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress,
                               dir.c_str(), Link());
}

double TTestEngine::Run() {
    return Engine::RunEngine(*State, Link());
}

// Default model with the material's step doubled, a 20000 um material length and an 8 us end.
TModelParams SmallModel() {
    TModelParams p = DefaultDialogModel();
    p.Grid.StepMat = 2 * p.Grid.StepTrMat;
    p.Grid.LengthMat = 20000;
    p.Time.EndTime = 8e-6;
    p.Time.TBeginWSave = 4e-6;
    p.Time.TPeriodWSave = 1.5e-6;
    return p;
}

// Clears any earlier output so a test reads only what its own run wrote.
std::filesystem::path FreshDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::current_path() / "engine_out" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::vector<double>> ReadTable(const std::filesystem::path& path, int width) {
    std::vector<std::vector<double>> rows;
    const std::vector<std::string> lines = ReadLines(path);
    for (std::size_t n = 2; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // Fields are exactly width characters, so with width 12 a 36-character line gives three
        // values.
        EXPECT_EQ(line.size() % width, 0u) << path << " line " << n + 1 << ": " << line;
        std::vector<double> row;
        for (std::size_t at = 0; at + width <= line.size(); at += width) {
            const std::string field = line.substr(at, width);
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            // The whole field must parse. A failure is reported, but the row is kept.
            EXPECT_EQ(*end, '\0') << path << " line " << n + 1 << " field '" << field << "'";
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace EngineTest
