#include "engine/Channel.h"

namespace Engine {

void StepChannel(TEngineState& s) {
    const double gamma = s.P.AdiabK;
    const double k = (1 + gamma) / (gamma - 1);
    const double vch = s.Vch;
    const double vchOld = s.VchOld;
    const double pOld = s.PChOld;

    s.WchAfter = s.Wch - s.WwireExpl;
    s.dWch = s.WchAfter - s.WchAfterOld;
    const double b = 0.5 * pOld * (vch - k * vchOld);

    if (s.t < s.P.tPist) {
        s.dWizl = 0;
        s.PCh = (s.dWch - b) / (0.5 * (k * vch - vchOld));
    } else {
        // The take-off drains part of the old pressure's work; the floor keeps the channel at
        // its initial pressure once the remaining energy is used up.
        s.dWizl = -s.P.kPist * (s.t - s.P.tPist) * b;
        const double e = s.dWch - (b + s.dWizl);
        if (e >= 1e-6 * s.P.ChPress)
            s.PCh = e / (0.5 * (k * vch - vchOld));
        else
            s.PCh = s.P.ChPress;
    }

    s.WPl = s.WPl + (s.PCh * vch - pOld * vchOld) / (gamma - 1);
    s.Wizl = s.Wizl + s.dWizl;
    s.RABch = s.RABch + s.PCh * (vch - vchOld);

    const double powerPrev = s.dWdTch;
    s.dWdTch = s.dWch / s.tau;

    s.dPCh = s.PCh - pOld;
    s.PChOld = s.PCh;
    s.VchOld = vch;
    s.WchAfterOld = s.WchAfter;
    s.PCell[1] = s.PCh;

    // Power history: flat, then falling, then rising again, then flat once more.
    const double delta = s.dWdTch - powerPrev;
    if (s.PowerFlat == 0 && delta < 0.01) s.PowerFlat = 1;
    if (s.PowerFlat == 1 && delta < 0) s.PowerFall = 1;
    if (s.PowerFall == 1 && delta > 0) s.PowerRise = 1;
    if (s.PowerRise == 1 && delta < 1.0) s.BubbleStage = 1;
    if (s.BubbleStage == 0) s.RbPrev = s.RNode[2];
}

} // namespace Engine
