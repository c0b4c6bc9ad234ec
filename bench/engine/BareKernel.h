// The bare arithmetic of one step of the wave scheme: the node and cell updates on a two-layer
// grid, without circuit, channel, bubble, front logic or files. It is the yardstick for the
// engine's step loop: the same operations in the same order, written as tightly as they go, so
// that it gives the engine's values bit for bit (a test holds it to that).
//
//     TKernelGrid g = KernelGridOf(engineState); // the engine's wave field and step
//     for (int n = 0; n < steps; ++n) KernelStep(g);
#pragma once

#include "engine/EngineState.h"

#include <vector>

struct TKernelGrid {
    // Media and step.
    double RhoT, AT, BT, RhoM, AM, BM, G, Y, Tau, DeltaR;
    int NInt; // first material node/cell
    int NAct; // last node visited
    // Node and cell arrays, index 0 unused.
    std::vector<double> RNode, RLag, UNode, VCell, PCell, QCell, S1Dev, S2Dev, S3Dev, ECell, W1Cell,
        W2Cell, WCell, Eps1Rate, Eps2Rate;
};

// The media, the step length, the active range and every array of the engine's wave field.
TKernelGrid KernelGridOf(const Engine::TEngineState& s);

// One step: nodes 2..NAct moved with the previous step's cells, cells 2..NAct-1 with the moved
// nodes; the material's cells follow its chain of nodes block by block.
void KernelStep(TKernelGrid& g);
