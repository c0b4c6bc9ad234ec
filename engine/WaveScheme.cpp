#include "engine/WaveScheme.h"

#include <algorithm>
#include <cmath>

// The cell loops are independent per cell and vectorize; wider vectors are used where the
// processor has them. Every clone performs the same IEEE operations in the same order (there is
// no contraction into fused multiply-adds), so the results do not depend on the clone chosen.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KELVARO_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define KELVARO_VECTOR_CLONES
#endif

namespace Engine {

namespace {

// Transfer-medium nodes: each reads the previous step's cells only, so they are independent.
KELVARO_VECTOR_CLONES
void MediumNodes(int from, int to, double tau, double coef, double* __restrict u,
                 double* __restrict r, const double* __restrict rl, const double* __restrict p,
                 const double* __restrict q) {
    for (int i = from; i <= to; ++i) {
        const double un = u[i] - coef * (r[i] / rl[i]) * ((p[i] + q[i]) - (p[i - 1] + q[i - 1]));
        u[i] = un;
        r[i] = r[i] + un * tau;
    }
}

// Transfer-medium cells: no deviators, so their works take zero increments.
KELVARO_VECTOR_CLONES
void MediumCells(int from, int to, double tau, double rho0, double a, double b,
                 double* __restrict vc, double* __restrict pc, double* __restrict qc,
                 double* __restrict s1, double* __restrict s2, double* __restrict ec,
                 double* __restrict w1, double* __restrict w2, double* __restrict wc,
                 const double* __restrict e1, const double* __restrict e2,
                 const double* __restrict r, const double* __restrict rl,
                 const double* __restrict u) {
    for (int i = from; i <= to; ++i) {
        const double vr =
            (r[i + 1] * r[i + 1] - r[i] * r[i]) / (rl[i + 1] * rl[i + 1] - rl[i] * rl[i]);
        const double v = vr / rho0;
        const double vPrev = vc[i];
        const double pPrev = pc[i];
        const double p = TransferMediumPressure(v, rho0, a, b);
        const double du = u[i + 1] - u[i];
        const double qCompressed = QCoef * (du * du) / (v + vPrev);
        const double qn = vPrev > v ? qCompressed : 0.0;
        const double e = ec[i] - ((pPrev + p) / 2 + qn) * (v - vPrev);
        const double wa = w1[i] + e1[i] * 0.0 * v * tau;
        const double wb = w2[i] + e2[i] * 0.0 * v * tau;
        s1[i] = 0;
        s2[i] = 0;
        ec[i] = e;
        w1[i] = wa;
        w2[i] = wb;
        wc[i] = wb + wa + e;
        qc[i] = qn;
        vc[i] = v;
        pc[i] = p;
    }
}

struct TMaterialConsts {
    double Tau, Rho0, A, B, TwoG, YieldLimit, RootYieldLimit;
};

// Material cells: elastic trial deviators, radial return to the von Mises surface where the
// trial state lies outside it, Hugoniot pressure, viscosity and works. Both sides of every
// condition are computed and one is selected, so the loop vectorizes.
[[gnu::always_inline]] inline void
MaterialCells(int from, int to, const TMaterialConsts& k, double* __restrict vc,
              double* __restrict pc, double* __restrict qc, double* __restrict s1,
              double* __restrict s2, double* __restrict s3, double* __restrict ec,
              double* __restrict w1, double* __restrict w2, double* __restrict wc,
              double* __restrict e1, double* __restrict e2, const double* __restrict r,
              const double* __restrict rl, const double* __restrict u) {
    const double tau = k.Tau, rho0 = k.Rho0, a = k.A, b = k.B, twoG = k.TwoG;
    const double limit = k.YieldLimit, rootLimit = k.RootYieldLimit;
    for (int i = from; i <= to; ++i) {
        const double vr =
            (r[i + 1] * r[i + 1] - r[i] * r[i]) / (rl[i + 1] * rl[i + 1] - rl[i] * rl[i]);
        const double v = vr / rho0;
        const double vPrev = vc[i];
        const double pPrev = pc[i];
        const double eps1 = (u[i + 1] - u[i]) / (r[i + 1] - r[i]);
        const double eps2 = (u[i] + u[i + 1]) / (r[i + 1] + r[i]);
        const double ev = (v - vPrev) / (0.5 * (v + vPrev) * 3.0);
        const double t1 = s1[i] + twoG * (eps1 * tau - ev);
        const double t2 = s2[i] + twoG * (eps2 * tau - ev);
        const double t3 = -t1 - t2;
        const double j = t2 * t2 + t3 * t3 + t1 * t1;
        const double f = rootLimit / std::sqrt(j);
        const bool plastic = j > limit;
        const double d1 = plastic ? t1 * f : t1;
        const double d2 = plastic ? t2 * f : t2;
        const double d3 = plastic ? t3 * f : t3;
        const double p = MaterialPressure(v, rho0, a, b);
        const double du = u[i + 1] - u[i];
        const double qCompressed = QCoef * (du * du) / (v + vPrev);
        const double qn = vPrev > v ? qCompressed : 0.0;
        const double e = ec[i] - ((pPrev + p) / 2 + qn) * (v - vPrev);
        const double wa = w1[i] + eps1 * d1 * v * tau;
        const double wb = w2[i] + eps2 * d2 * v * tau;
        e1[i] = eps1;
        e2[i] = eps2;
        s1[i] = d1;
        s2[i] = d2;
        s3[i] = d3;
        ec[i] = e;
        w1[i] = wa;
        w2[i] = wb;
        wc[i] = wb + wa + e;
        qc[i] = qn;
        vc[i] = v;
        pc[i] = p;
    }
}

// Material nodes and cells in one pass. The nodes are a serial chain: the hoop term of a node
// divides by the radius its inner neighbour reached in this same step. After each block of nodes
// has moved, the cells behind it are updated (they read only moved nodes, and no node still to
// move reads them), so their independent, vectorized work overlaps the chain's latency. The
// first node of the material has only its own cell's hoop term. The cells updated are firstCell to
// to - 1: firstCell is from - 1 when the node before this range was moved by another thread.
KELVARO_VECTOR_CLONES
void MaterialNodesAndCells(int from, int to, int firstCell, int nInt, double coef,
                           const TMaterialConsts& k, double* __restrict u, double* __restrict r,
                           const double* __restrict rl, double* __restrict vc,
                           double* __restrict pc, double* __restrict qc, double* __restrict s1,
                           double* __restrict s2, double* __restrict s3, double* __restrict ec,
                           double* __restrict w1, double* __restrict w2, double* __restrict wc,
                           double* __restrict e1, double* __restrict e2) {
    constexpr int Block = 8;
    const double tau = k.Tau;
    double rInner = r[from - 1];
    int cell = firstCell;
    for (int first = from; first <= to; first += Block) {
        const int last = std::min(first + Block - 1, to);
        for (int i = first; i <= last; ++i) {
            const double sig = pc[i] + qc[i] - s1[i];
            const double sigIn = pc[i - 1] + qc[i - 1] - s1[i - 1];
            const double own = (s1[i] - s2[i]) * vc[i] / r[i];
            const double hoop =
                i == nInt ? own : 0.5 * ((s1[i - 1] - s2[i - 1]) * vc[i - 1] / rInner + own);
            const double un = u[i] - coef * (r[i] / rl[i]) * (sig - sigIn) + hoop * tau;
            u[i] = un;
            rInner = r[i] + un * tau;
            r[i] = rInner;
        }
        // A whole block of cells has a fixed count, which the vectorizer lays out without a
        // remainder loop.
        if (last - cell == Block)
            MaterialCells(cell, cell + Block - 1, k, vc, pc, qc, s1, s2, s3, ec, w1, w2, wc, e1, e2,
                          r, rl, u);
        else
            MaterialCells(cell, last - 1, k, vc, pc, qc, s1, s2, s3, ec, w1, w2, wc, e1, e2, r, rl,
                          u);
        cell = last;
    }
}

TMaterialConsts MaterialConsts(const TEngineState& s, double tau) {
    const double limit = 2.0 / 3.0 * (s.P.Y * s.P.Y);
    return {tau, s.P.MatDensity, s.P.MatCoefA, s.P.MatCoefB, 2 * s.P.G, limit, std::sqrt(limit)};
}

// The first material index of the active range (past the range on the one-layer grid).
int FirstMaterialIndex(const TEngineState& s) {
    return s.TwoLayer == 1 ? std::max(s.NInt, 2) : s.NAct + 1;
}

} // namespace

void StepWaves(TEngineState& s) {
    const int nAct = s.NAct;
    const int firstMaterial = FirstMaterialIndex(s);
    const double tau = s.tau;
    // Medium nodes first: they read the previous step's cells, including the medium cell that
    // the interface node also reads.
    MediumNodes(2, std::min(nAct, firstMaterial - 1), tau, tau / (s.P.TrDensity * s.DeltaR),
                s.UNode, s.RNode, s.RLag, s.PCell, s.QCell);
    const TMaterialConsts k = MaterialConsts(s, tau);
    MaterialNodesAndCells(firstMaterial, nAct, firstMaterial, s.NInt,
                          tau / (s.P.MatDensity * s.DeltaR), k, s.UNode, s.RNode, s.RLag, s.VCell,
                          s.PCell, s.QCell, s.S1Dev, s.S2Dev, s.S3Dev, s.ECell, s.W1Cell, s.W2Cell,
                          s.WCell, s.Eps1Rate, s.Eps2Rate);
    s.RNode[1] = s.RLag[1];
    s.UNode[1] = 0;
    // Medium cells last: the last of them reads the interface node, moved above.
    MediumCells(2, std::min(nAct - 1, firstMaterial - 1), tau, s.P.TrDensity, s.P.TrCoefA,
                s.P.TrCoefB, s.VCell, s.PCell, s.QCell, s.S1Dev, s.S2Dev, s.ECell, s.W1Cell,
                s.W2Cell, s.WCell, s.Eps1Rate, s.Eps2Rate, s.RNode, s.RLag, s.UNode);
}

void WaveMediumNodes(TEngineState& s, double tau) {
    MediumNodes(2, s.NInt - 1, tau, tau / (s.P.TrDensity * s.DeltaR), s.UNode, s.RNode, s.RLag,
                s.PCell, s.QCell);
}

void WaveMaterialRange(TEngineState& s, double tau, int from, int to, int firstCell) {
    const TMaterialConsts k = MaterialConsts(s, tau);
    MaterialNodesAndCells(from, to, firstCell, s.NInt, tau / (s.P.MatDensity * s.DeltaR), k,
                          s.UNode, s.RNode, s.RLag, s.VCell, s.PCell, s.QCell, s.S1Dev, s.S2Dev,
                          s.S3Dev, s.ECell, s.W1Cell, s.W2Cell, s.WCell, s.Eps1Rate, s.Eps2Rate);
}

void WaveMediumCells(TEngineState& s, double tau) {
    s.RNode[1] = s.RLag[1];
    s.UNode[1] = 0;
    MediumCells(2, s.NInt - 1, tau, s.P.TrDensity, s.P.TrCoefA, s.P.TrCoefB, s.VCell, s.PCell,
                s.QCell, s.S1Dev, s.S2Dev, s.ECell, s.W1Cell, s.W2Cell, s.WCell, s.Eps1Rate,
                s.Eps2Rate, s.RNode, s.RLag, s.UNode);
}

void UpdateGhostCell(TEngineState& s) {
    const int n = s.NTot;
    s.PCell[n] = -s.PCell[n - 1];
    s.QCell[n] = -s.QCell[n - 1];
    s.S1Dev[n] = -s.S1Dev[n - 1];
}

} // namespace Engine
