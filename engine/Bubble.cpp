/*
 * Follows the bubble radius one explicit step. Before the bubble stage it copies the channel's
 * radius and pressure as the starting values. After that, adiabatic gas pressure, the Tait
 * enthalpy H and its rate drive a second-order difference update of the radius.
 */
#include "engine/Bubble.h"

#include <cmath>

namespace Engine {

void StepBubble(TEngineState& s) {
    if (s.BubbleStage == 0) {
        // Until the bubble stage the bubble is the channel.
        s.Rpuz = s.RNode[2];
        s.Rb0 = s.Rpuz;
        s.Pb0 = s.PCh;
        s.Ppuz = s.PCh;
        return;
    }

    const double gamma = s.P.AdiabK;
    const double rho = s.P.TrDensity;
    const double c = s.P.TrSSpeed;
    const double r = s.Rpuz;
    const double rPrev = s.RbPrev;
    const double dr = r - rPrev;
    const double u = dr / s.tau;

    // E.g. with gamma 1.4, doubling the radius divides Pb0 by 2^4.2, about 18.4.
    s.Ppuz = s.Pb0 * std::pow(s.Rb0 / r, 3 * gamma) + s.dPCh;
    const double ratio = (s.Ppuz - s.P.ChPress) / TaitB + 1;
    s.H = (std::pow(ratio, TaitPowH) - 1) * s.TaitCoefRho;
    const double hDot =
        -std::pow(ratio / TaitB, TaitPowHDot) * (3 * gamma) * s.Ppuz * u / (rho * r);

    const double rNew =
        2 * r - rPrev + s.tau2 * (0.5 * s.H * (1 + u / c) / (r * (1 - u / c)) + hDot / c);
    s.dvdt = (rNew - 2 * r + rPrev) / s.tau2;
    s.drdt = u;
    s.RbPrev = r;
    s.Rpuz = rNew;
}

} // namespace Engine
