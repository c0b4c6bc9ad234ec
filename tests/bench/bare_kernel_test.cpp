// The bench's bare kernel against the engine's wave scheme: from the same wave field, step after
// step, the same bits in every node and cell. The kernel is the yardstick of the engine's speed;
// if it drifted from the engine's arithmetic (a term, an order of operations, a range), the
// bench would time something else without a word.
#include "bench/engine/BareKernel.h"

#include "engine/EngineSetupCheck.h"
#include "engine/ResultFiles.h"
#include "engine/TimeLoop.h"
#include "engine/WaveScheme.h"
#include "model/ModelParams.h"
#include "model/calc/EngineBinding.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace fs = std::filesystem;

namespace {

struct TArrayPair {
    const char* Name;
    const double* Engine;
    const std::vector<double>* Kernel;
};

std::vector<TArrayPair> Arrays(const TEngineState& s, const TKernelGrid& g) {
    return {{"RNode", s.RNode, &g.RNode},
            {"UNode", s.UNode, &g.UNode},
            {"VCell", s.VCell, &g.VCell},
            {"PCell", s.PCell, &g.PCell},
            {"QCell", s.QCell, &g.QCell},
            {"S1Dev", s.S1Dev, &g.S1Dev},
            {"S2Dev", s.S2Dev, &g.S2Dev},
            {"S3Dev", s.S3Dev, &g.S3Dev},
            {"ECell", s.ECell, &g.ECell},
            {"W1Cell", s.W1Cell, &g.W1Cell},
            {"W2Cell", s.W2Cell, &g.W2Cell},
            {"WCell", s.WCell, &g.WCell},
            {"Eps1Rate", s.Eps1Rate, &g.Eps1Rate},
            {"Eps2Rate", s.Eps2Rate, &g.Eps2Rate},
            {"RLag", s.RLag, &g.RLag}};
}

// The first entry (0..last) whose bits differ, as "PCell[17]: engine x, kernel y"; empty if none.
std::string FirstDifference(const TEngineState& s, const TKernelGrid& g, int last) {
    for (const TArrayPair& a : Arrays(s, g))
        for (int i = 0; i <= last; ++i)
            if (std::memcmp(&a.Engine[i], &(*a.Kernel)[i], sizeof(double)) != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "%s[%d]: engine %.17g, kernel %.17g", a.Name, i,
                              a.Engine[i], (*a.Kernel)[i]);
                return text;
            }
    return {};
}

// Cells of the material range whose deviators stand on the yield surface (a plastic step).
int PlasticCells(const TEngineState& s) {
    const double limit = 2.0 / 3.0 * s.P.Y * s.P.Y;
    int count = 0;
    for (int i = s.NInt; s.TwoLayer == 1 && i < s.NAct; ++i) {
        const double j =
            s.S1Dev[i] * s.S1Dev[i] + s.S2Dev[i] * s.S2Dev[i] + s.S3Dev[i] * s.S3Dev[i];
        if (j > limit * (1 - 1e-9)) ++count;
    }
    return count;
}

} // namespace

// Two wave fields of a short model: the front in the liquid on the one-layer grid, and the front
// deep in the material on the two-layer grid, with cells that yield. From each, both step the
// same field with the same step length, and every node and cell is compared after each step.
TEST(BareKernel, StepsTheEnginesWaveFieldBitForBit) {
    Model::TModelParams p = Model::DefaultDialogModel();
    p.Grid.LengthTrMat = 6000; // um
    p.Grid.LengthMat = 20000;  // um
    p.Time.EndTime = 30e-6;    // s
    const fs::path dir = fs::temp_directory_path() / ("kelvaro_kernel_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Model::TInProcessEngine engine;
    ASSERT_EQ(engine.Setup(p, dir.string() + "/"), EEngineSetup::Ok);
    TEngineState& s = engine.State();

    struct TStage {
        const char* Name;
        std::function<bool(const TEngineState&)> Reached;
    } const stages[] = {
        {"one-layer grid",
         [](const TEngineState& e) { return e.WireStage == 0 && e.TwoLayer == 0 && e.NAct > 40; }},
        {"two-layer grid",
         [](const TEngineState& e) {
             return e.TwoLayer == 1 && e.NAct > e.NInt + 100 && PlasticCells(e) > 10;
         }},
    };
    constexpr int Steps = 200;
    for (const TStage& stage : stages) {
        SCOPED_TRACE(stage.Name);
        while (!stage.Reached(s))
            ASSERT_EQ(Step(s, engine.Link()), EStepEnd::Continue);
        auto field = std::make_unique<TEngineState>();
        std::memcpy(static_cast<void*>(field.get()), &s, sizeof s);
        TKernelGrid g = KernelGridOf(*field);
        for (int n = 1; n <= Steps; ++n) {
            StepWaves(*field);
            KernelStep(g);
            const std::string difference = FirstDifference(*field, g, field->NAct + 1);
            ASSERT_EQ(difference, "") << "after step " << n;
        }
        // The steps moved the field: the comparison was not of two idle copies.
        EXPECT_NE(std::memcmp(field->UNode, s.UNode, sizeof s.UNode), 0);
    }
    CloseResultTables(s);
    fs::remove_all(dir);
}
