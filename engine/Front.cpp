#include "engine/Front.h"

#include "engine/ResultFiles.h"

namespace Engine {

void CheckBorderProfile(TEngineState& s) {
    if (s.BorderWritten == 0 && s.TwoLayer == 1 && s.NAct >= s.NInt) {
        s.BorderWritten = 1;
        WriteBorderRows(s);
    }
}

namespace {

void Grow(TEngineState& s) {
    s.NAct = s.NAct + FrontGrowth;
    if (s.NAct > s.NTot) s.NAct = s.NTot;
}

// Linear interpolation of one array from the fine grid onto the coarse one, in place.
void Resample(double* a, int n1c, double ratio) {
    for (int j = 2; j <= n1c + 2; ++j) {
        const double x = (j - 2) * ratio + 2;
        const int lo = static_cast<int>(x);
        const int hi = static_cast<int>((j - 1) * ratio + 2);
        a[j] = (a[hi] - a[lo]) / (hi - lo) * (x - lo) + a[lo];
    }
}

// An undisturbed cell (or node) of the material at its reference density.
void ClearCell(TEngineState& s, int j, double vMat) {
    s.W2Cell[j] = 0;
    s.W1Cell[j] = 0;
    s.ECell[j] = 0;
    s.S2Dev[j] = 0;
    s.S1Dev[j] = 0;
    s.WCell[j] = 0;
    s.QCell[j] = 0;
    s.PCell[j] = 0;
    s.VCell[j] = vMat;
}

void LayOutNode(TEngineState& s, int j) {
    s.RLag[j] = s.RLag[j - 1] + s.P.StepMat;
    s.RNode[j] = s.RLag[j];
}

} // namespace

void SwitchToTwoLayer(TEngineState& s) {
    const double ratio = s.StepRatio;
    const int n1c = s.N1c;
    const double vMat = 1 / s.P.MatDensity;

    // Every array is interpolated with the same index pairs; doing one array at a time gives
    // the same values as doing all arrays per index, since the arrays do not mix.
    double* const arrays[] = {s.RLag,  s.RNode, s.UNode, s.PCell, s.QCell,  s.WCell,
                              s.VCell, s.S1Dev, s.S2Dev, s.ECell, s.W1Cell, s.W2Cell};
    for (double* a : arrays)
        Resample(a, n1c, ratio);

    s.DeltaR = s.P.StepMat;

    if (n1c + 1 <= s.NInt) {
        for (int j = n1c + 1; j <= s.NInt; ++j) {
            ClearCell(s, j, vMat);
            s.UNode[j] = 0;
            LayOutNode(s, j);
        }
    }

    // The probe cell of table 307 stays in the middle of the material on the new grid.
    s.ProbeCell = n1c + s.N2 / 2;
    s.NInt = n1c;
    s.NTot = n1c + s.N2;

    if (n1c <= s.NTot) {
        for (int j = n1c; j <= s.NTot; ++j)
            ClearCell(s, j, vMat);
        for (int j = n1c + 1; j <= s.NTot + 1; ++j)
            s.UNode[j] = 0;
        for (int j = n1c + 1; j <= s.NTot; ++j)
            LayOutNode(s, j);
    }

    s.TwoLayer = 1;
    s.PCell[s.NTot] = 0;
    s.QCell[s.NTot] = 0;
    s.S1Dev[s.NTot] = 0;

    s.P.kPist = s.P.kPist * ratio;
    s.SmallStepCount = 25;
    s.NAct = (n1c / FrontGrowth) * FrontGrowth;
}

void AdvanceFront(TEngineState& s) {
    if (s.FrontStop == 1 || s.UNode[s.NAct] - FrontVelocity <= 0) return;
    if (s.NAct < s.NTot && s.TwoLayer == 1) {
        Grow(s);
    } else if (s.NAct + FrontGrowth < s.NInt) {
        Grow(s);
    } else if (s.NAct >= s.NInt) {
        s.FrontStop = 1;
    } else if (2 * s.RNode[2] > s.RNode[4] - s.RNode[2]) {
        // The channel is wider than the first two cells: the fine grid is no longer needed.
        SwitchToTwoLayer(s);
    } else {
        Grow(s);
    }
}

} // namespace Engine
