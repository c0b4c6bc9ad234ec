// The wave scheme: explicit staggered Lagrangian scheme in cylindrical geometry, velocities at
// nodes and thermodynamic quantities in cells, quadratic artificial viscosity, shock-adiabat
// equations of state and an elastic-perfectly-plastic material. Only the active range up to the
// wave front NAct is visited.
#pragma once

#include "engine/EngineState.h"

namespace Engine {

// One step of the scheme: every node 2 to NAct moves with the cell values of the previous step
// (and the axis node is reset), then every cell 2 to NAct - 1 follows its moved nodes. The
// loops interleave nodes and cells where that gives the same values.
void StepWaves(TEngineState& s);

// The same step cut into node ranges, for a pipeline of threads over the two-layer grid with the
// front in the material (NAct > NInt). The step length comes as an argument: a thread may work on
// an older step than the state's. Together, in the order below, they give StepWaves bit for bit:
//  - WaveMediumNodes: transfer-medium nodes 2 to NInt - 1 (they read the previous step's cells);
//  - WaveMaterialRange: material nodes from..to in order, then cells firstCell..to - 1. Node
//    `from` needs node from - 1 of this step and cell `to` of the previous step; cell from - 1
//    (firstCell = from - 1) needs node from - 1 of this step;
//  - WaveMediumCells: the axis node, then transfer-medium cells 2 to NInt - 1 (the last reads the
//    interface node NInt of this step).
void WaveMediumNodes(TEngineState& s, double tau);
void WaveMaterialRange(TEngineState& s, double tau, int from, int to, int firstCell);
void WaveMediumCells(TEngineState& s, double tau);

// Mirrors the last computed cell into the ghost cell NTot, so the outer surface is free.
void UpdateGhostCell(TEngineState& s);

// Hugoniot pressure of a transfer-medium cell of specific volume v, written with densities.
inline double TransferMediumPressure(double v, double rho0, double a, double b) {
    const double rho = 1 / v;
    const double den = (1 - b) * rho + b * rho0;
    return rho * rho0 * (a * a) * (rho - rho0) / (den * den);
}

// Hugoniot pressure of a material cell of specific volume v, written with the compression.
inline double MaterialPressure(double v, double rho0, double a, double b) {
    const double eta = 1 - rho0 * v;
    const double den = 1 - b * eta;
    return rho0 * (a * a) * eta / (den * den);
}

} // namespace Engine
