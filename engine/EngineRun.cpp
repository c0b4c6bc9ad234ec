/*
 * Runs a set-up state through its steps once, then closes its result files.
 */
#include "engine/EngineRun.h"

#include "engine/ResultFiles.h"
#include "engine/StepPipeline.h"

namespace Engine {

double RunEngine(TEngineState& s, const TEngineLink& link, int threads) {
    if (s.Ready == 0) return s.Wch;
    RunSteps(s, link, threads, -1);
    CloseResultTables(s);
    // Clearing Ready makes a repeated call return the energy without stepping.
    s.Ready = 0;
    return s.Wch;
}

} // namespace Engine
