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
