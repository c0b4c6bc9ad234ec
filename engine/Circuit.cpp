#include "engine/Circuit.h"

#include <cmath>

namespace Engine {

// P(X) as its formula reads: each power of X first, then times its coefficient. Multiplying the
// coefficient in first changes the last bits, and over a run that reaches printed digits.
double WireResistanceFactor(double x) {
    const double x2 = x * x;
    const double x3 = x * x * x;
    const double x4 = x * x * x * x;
    return 1 + 68.06499 * x - 233.18832 * x2 + 526.42832 * x3 - 57.867 * x4;
}

namespace {

// Spark law of the channel resistance; accumulates the current integral first.
double ChannelResistance(TEngineState& s, double iPrev) {
    s.IntI2 = s.IntI2 + iPrev * iPrev * s.tau;
    return s.P.SparkK / std::sqrt(s.IntI2) * s.P.WireLength;
}

} // namespace

void StepCircuit(TEngineState& s) {
    const double iPrev = s.IGit;
    const double ucPrev = s.UcGit;
    const double xPrev = s.WsRatio;
    const double tau = s.tau;

    // Load resistance.
    if (s.WireStage == 0) {
        s.RLoad = ChannelResistance(s, iPrev);
    } else if (xPrev <= 0.95) {
        s.RLoad = s.R0Wire * WireResistanceFactor(xPrev);
    } else if (s.ExplTimer > 0) {
        // The explosion interval: the wire is nearly sublimated; small steps resolve it.
        s.ExplTimer = s.ExplTimer - tau;
        s.SmallStepCount = 1000;
        s.RLoad = s.R0Wire * WireResistanceFactor(xPrev) * 1.000001;
        s.WwireExpl = s.WchAfter;
    } else {
        s.WireStage = 0;
        s.TwireExpl = s.tUs;
        s.RLoad = ChannelResistance(s, iPrev);
    }

    // Inductance of a straight conductor with the radius of the channel boundary.
    const double length = s.P.WireLength;
    s.LCh = length * 1.257e-6 * 0.15915507752443828 * (std::log(2 * length / s.RNode[2]) - 0.75);
    const double lSum = s.LCh + s.P.L;
    const double rSum = s.RLoad + s.P.R;

    // Implicit step of L dI/dt + R I = Uc, C dUc/dt = -I with the inductance frozen.
    const double c = s.P.C;
    const double d = lSum + rSum * tau + tau * tau / c;
    s.IGit = (iPrev * lSum + ucPrev * tau) / d;
    s.UcGit = ((rSum * tau + lSum) * ucPrev - (tau / c) * iPrev * lSum) / d;

    const double dIdt = (s.IGit - iPrev) / tau;
    s.ULGit = lSum * dIdt;
    s.UrCh = s.RLoad * s.IGit;
    s.UzGit = s.ULGit + s.P.R * s.IGit + s.UrCh;

    s.Wch = s.Wch + s.UrCh * s.IGit * tau;
    s.WrGit = s.WrGit + tau * s.P.R * s.IGit * s.IGit;
    s.WsRatio = s.Wch / s.WireMass / s.P.Ws;
}

} // namespace Engine
