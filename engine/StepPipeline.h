// Several time steps in flight. On the two-layer grid the material's nodes form a serial chain
// (each node divides by the radius its inner neighbour reached in the same step), so one step
// cannot be split across cores; consecutive steps can. The chain is cut into node ranges, one per
// thread: the calling thread keeps the circuit, the channel, the transfer medium and the first
// material range, each worker a further range, and the last worker the front. A thread takes
// step n of its range as soon as its inner neighbour has moved its last node in step n, and
// moves its own last node once its outer neighbour has updated, in step n - 1, the first cell
// beyond it. Each thread keeps its range in its own cache; only the lines at the range
// boundaries move between cores. Whatever needs the whole grid (result rows, profiles, the
// wire stage, the one-layer grid, the switch) runs on the calling thread alone, after the
// pipeline has drained. Every value is computed by the same operations in the same order as in
// the serial loop, so the state after any step, and every result file, is the same bit for bit
// for every thread count.
#pragma once

#include "engine/EngineState.h"
#include "engine/TimeLoop.h"

#include <cstdint>

namespace Engine {

// Most threads a run uses (the calling thread included).
inline constexpr int MaxThreads = 16;

// Runs steps until the run ends (the step that ends it is returned) or until maxSteps steps have
// been computed (negative: no limit; Continue is returned). The result files stay open.
//   threads = 1: the serial loop.
//   threads = N > 1: N threads wherever the pipeline can run (two-layer grid, the front in the
//     material, a chain of at least 8 nodes per thread), the serial loop elsewhere.
//   threads <= 0 (automatic): as many threads as the processor has and the chain can feed, in
//     turns measured against the serial loop; the serial loop wherever the threads do not pay
//     (a short chain, a busy machine), tried again later.
// Worker threads are created at the first pipelined step and joined before the return; they
// inherit the calling thread's scheduling priority (its nice value) when created.
EStepEnd RunSteps(TEngineState& s, const TEngineLink& link, int threads, long long maxSteps);

// CPU time of every worker thread of this engine that has ended, in units of 100 ns, summed
// since the engine was loaded. Workers end before RunSteps returns.
std::int64_t WorkerCpuTime();

} // namespace Engine
