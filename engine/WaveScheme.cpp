#include "WaveScheme.h"

#include <cmath>

namespace Engine {

double TransferMediumPressure(double v, double rho0, double a, double b) {
    const double rho = 1 / v;
    const double den = (1 - b) * rho + b * rho0;
    return rho * rho0 * (a * a) * (rho - rho0) / (den * den);
}

double MaterialPressure(double v, double rho0, double a, double b) {
    const double eta = 1 - rho0 * v;
    const double den = 1 - b * eta;
    return rho0 * (a * a) * eta / (den * den);
}

void StepNodes(TEngineState& s) {
    const double tau = s.tau;
    const double* p = s.PCell;
    const double* q = s.QCell;
    const double* s1 = s.S1Dev;
    const double* s2 = s.S2Dev;
    const double* v = s.VCell;
    for (int i = 2; i <= s.NAct; ++i) {
        const bool material = s.TwoLayer == 1 && i >= s.NInt;
        if (!material) {
            const double sig = p[i] + q[i];
            const double sigIn = p[i - 1] + q[i - 1];
            s.UNode[i] = s.UNode[i] - tau / (s.P.TrDensity * s.DeltaR) * (s.RNode[i] / s.RLag[i]) *
                                          (sig - sigIn);
        } else {
            const double sig = p[i] + q[i] - s1[i];
            const double sigIn = p[i - 1] + q[i - 1] - s1[i - 1];
            // Hoop term; the inner node has already moved in this step.
            double hoop;
            if (i == s.NInt)
                hoop = (s1[i] - s2[i]) * v[i] / s.RNode[i];
            else
                hoop = 0.5 * ((s1[i - 1] - s2[i - 1]) * v[i - 1] / s.RNode[i - 1] +
                              (s1[i] - s2[i]) * v[i] / s.RNode[i]);
            s.UNode[i] =
                s.UNode[i] -
                tau / (s.P.MatDensity * s.DeltaR) * (s.RNode[i] / s.RLag[i]) * (sig - sigIn) +
                hoop * tau;
        }
        s.RNode[i] = s.RNode[i] + s.UNode[i] * tau;
    }
    s.RNode[1] = s.RLag[1];
    s.UNode[1] = 0;
}

void StepCells(TEngineState& s) {
    const double tau = s.tau;
    const double yieldLimit = 2.0 / 3.0 * (s.P.Y * s.P.Y);
    const double twoG = 2 * s.P.G;
    for (int i = 2; i <= s.NAct - 1; ++i) {
        const bool material = s.TwoLayer == 1 && i >= s.NInt;
        const double r0 = s.RNode[i], r1 = s.RNode[i + 1];
        const double l0 = s.RLag[i], l1 = s.RLag[i + 1];
        const double vr = (r1 * r1 - r0 * r0) / (l1 * l1 - l0 * l0);
        const double vPrev = s.VCell[i];
        const double pPrev = s.PCell[i];
        double v, pNew;
        if (!material) {
            v = vr / s.P.TrDensity;
            s.S1Dev[i] = 0;
            s.S2Dev[i] = 0;
            pNew = TransferMediumPressure(v, s.P.TrDensity, s.P.TrCoefA, s.P.TrCoefB);
        } else {
            v = vr / s.P.MatDensity;
            s.Eps1Rate[i] = (s.UNode[i + 1] - s.UNode[i]) / (r1 - r0);
            s.Eps2Rate[i] = (s.UNode[i] + s.UNode[i + 1]) / (r1 + r0);
            const double e = (v - vPrev) / (0.5 * (v + vPrev) * 3.0);
            double d1 = s.S1Dev[i] + twoG * (s.Eps1Rate[i] * tau - e);
            double d2 = s.S2Dev[i] + twoG * (s.Eps2Rate[i] * tau - e);
            double d3 = -d1 - d2;
            const double j = d2 * d2 + d3 * d3 + d1 * d1;
            if (j > yieldLimit) {
                // Radial return to the von Mises surface.
                const double f = std::sqrt(yieldLimit) / std::sqrt(j);
                d1 = d1 * f;
                d2 = d2 * f;
                d3 = d3 * f;
            }
            s.S1Dev[i] = d1;
            s.S2Dev[i] = d2;
            s.S3Dev[i] = d3;
            pNew = MaterialPressure(v, s.P.MatDensity, s.P.MatCoefA, s.P.MatCoefB);
        }

        const double du = s.UNode[i + 1] - s.UNode[i];
        const double qNew = vPrev > v ? QCoef * (du * du) / (v + vPrev) : 0.0;

        s.ECell[i] = s.ECell[i] - ((pPrev + pNew) / 2 + qNew) * (v - vPrev);
        s.W1Cell[i] = s.W1Cell[i] + s.Eps1Rate[i] * s.S1Dev[i] * v * tau;
        s.W2Cell[i] = s.W2Cell[i] + s.Eps2Rate[i] * s.S2Dev[i] * v * tau;
        s.WCell[i] = s.W2Cell[i] + s.W1Cell[i] + s.ECell[i];

        s.QCell[i] = qNew;
        s.VCell[i] = v;
        s.PCell[i] = pNew;
    }
}

void UpdateGhostCell(TEngineState& s) {
    const int n = s.NTot;
    s.PCell[n] = -s.PCell[n - 1];
    s.QCell[n] = -s.QCell[n - 1];
    s.S1Dev[n] = -s.S1Dev[n - 1];
}

} // namespace Engine
