/*
 * Advances the wave field one step in place. Media nodes move first, using the old cells' pressure
 * and viscosity. Material nodes then move along their chain in blocks of eight, and the cells
 * behind each block are updated straight after. Media cells are updated last, so each node reads
 * cells still holding the previous step and each cell reads both of its nodes already moved.
 * KernelGridOf copies the engine state into the grid's vectors, which KernelStep then rewrites.
 */
#include "bench/engine/BareKernel.h"

#include <cmath>

// The same processor-specific vector clones as the engine's loops.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KERNEL_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define KERNEL_VECTOR_CLONES
#endif

namespace {

// Transfer-medium nodes: independent of each other, vectorizable.
KERNEL_VECTOR_CLONES
void MediumNodes(int from, int to, double tau, double coef, double* __restrict u,
                 double* __restrict r, const double* __restrict rl, const double* __restrict p,
                 const double* __restrict q) {
    // Each node reads only the old cells i-1 and i and its own u and r, so iterations are
    // independent; from must be at least 1.
    for (int i = from; i <= to; ++i) {
        u[i] = u[i] - coef * (r[i] / rl[i]) * ((p[i] + q[i]) - (p[i - 1] + q[i - 1]));
        // The radius moves with the velocity just updated, not the old one.
        r[i] = r[i] + u[i] * tau;
    }
}

// Media cells from..to: vc and pc are read as the previous step's volume and pressure before being
// overwritten, so each cell is visited once per step.
KERNEL_VECTOR_CLONES
void MediumCells(int from, int to, double tau, double rho0, double a, double b,
                 double* __restrict vc, double* __restrict pc, double* __restrict qc,
                 double* __restrict ec, double* __restrict wc, double* __restrict s1,
                 double* __restrict s2, double* __restrict w1, double* __restrict w2,
                 const double* __restrict e1, const double* __restrict e2,
                 const double* __restrict r, const double* __restrict rl,
                 const double* __restrict u) {
    for (int i = from; i <= to; ++i) {
        // Ratio of the current to the rl annulus area between nodes i and i+1.
        const double vr =
            (r[i + 1] * r[i + 1] - r[i] * r[i]) / (rl[i + 1] * rl[i + 1] - rl[i] * rl[i]);
        const double v = vr / rho0;
        const double vPrev = vc[i];
        const double rho = 1 / v;
        const double den = (1 - b) * rho + b * rho0;
        const double p = rho * rho0 * (a * a) * (rho - rho0) / (den * den);
        const double du = u[i + 1] - u[i];
        const double qv = 72 * (du * du) / (v + vPrev);
        // Viscosity acts only while the cell compresses; on expansion or no change qn is zero.
        const double qn = vPrev > v ? qv : 0.0;
        // Energy takes the mean of the old and new pressure plus the viscosity, times the volume
        // change, so pc[i] must still hold the old pressure here.
        const double e = ec[i] - ((pc[i] + p) / 2 + qn) * (v - vPrev);
        // The liquid has no deviators; its works still take their (zero) increments.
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

// Same steps as the media cells, plus strain rates and trial deviators cut back to the yield
// limit; it runs only once nodes i and i+1 have both moved.
[[gnu::always_inline]] inline void
MaterialCells(const TKernelGrid& g, int from, int to, double* __restrict vc, double* __restrict pc,
              double* __restrict qc, double* __restrict s1, double* __restrict s2,
              double* __restrict s3, double* __restrict ec, double* __restrict w1,
              double* __restrict w2, double* __restrict wc, double* __restrict e1,
              double* __restrict e2, const double* __restrict r, const double* __restrict rl,
              const double* __restrict u) {
    const double tau = g.Tau, rho0 = g.RhoM, a = g.AM, b = g.BM, twoG = 2 * g.G;
    const double limit = 2.0 / 3.0 * (g.Y * g.Y);
    const double rootLimit = std::sqrt(limit);
    for (int i = from; i <= to; ++i) {
        const double vr =
            (r[i + 1] * r[i + 1] - r[i] * r[i]) / (rl[i + 1] * rl[i + 1] - rl[i] * rl[i]);
        const double v = vr / rho0;
        const double vPrev = vc[i];
        const double eps1 = (u[i + 1] - u[i]) / (r[i + 1] - r[i]);
        const double eps2 = (u[i] + u[i + 1]) / (r[i + 1] + r[i]);
        const double ev = (v - vPrev) / (0.5 * (v + vPrev) * 3.0);
        double d1 = s1[i] + twoG * (eps1 * tau - ev);
        double d2 = s2[i] + twoG * (eps2 * tau - ev);
        // The third deviator keeps the three summing to zero.
        double d3 = -d1 - d2;
        const double j = d2 * d2 + d3 * d3 + d1 * d1;
        // f is applied only when j exceeds limit. For example, j = 4·limit gives f = 1/2, halving
        // each deviator so their squared sum falls to limit exactly. When j is zero, f is not
        // finite but goes unused.
        const double f = rootLimit / std::sqrt(j);
        const bool plastic = j > limit;
        d1 = plastic ? d1 * f : d1;
        d2 = plastic ? d2 * f : d2;
        d3 = plastic ? d3 * f : d3;
        const double eta = 1 - rho0 * v;
        const double den = 1 - b * eta;
        const double p = rho0 * (a * a) * eta / (den * den);
        const double du = u[i + 1] - u[i];
        const double qv = 72 * (du * du) / (v + vPrev);
        const double qn = vPrev > v ? qv : 0.0;
        const double e = ec[i] - ((pc[i] + p) / 2 + qn) * (v - vPrev);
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

// Material nodes along their serial chain in blocks; the cells behind each block follow at once.
KERNEL_VECTOR_CLONES
void MaterialNodesAndCells(const TKernelGrid& g, int from, int to, double coef,
                           double* __restrict u, double* __restrict r, const double* __restrict rl,
                           double* __restrict vc, double* __restrict pc, double* __restrict qc,
                           double* __restrict s1, double* __restrict s2, double* __restrict s3,
                           double* __restrict ec, double* __restrict w1, double* __restrict w2,
                           double* __restrict wc, double* __restrict e1, double* __restrict e2) {
    constexpr int Block = 8;
    const double tau = g.Tau;
    const int nInt = g.NInt;
    // rInner carries the moved radius of node i-1; at the start this is node from-1, already moved
    // by MediumNodes.
    double rInner = r[from - 1];
    int cell = from;
    for (int first = from; first <= to; first += Block) {
        const int last = first + Block - 1 < to ? first + Block - 1 : to;
        for (int i = first; i <= last; ++i) {
            // Cells i and i-1 still hold the previous step here, because cell i-1 is updated only
            // after the block containing node i is done.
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
        // Cells cell..last-1 now have both nodes moved, while cell last waits because node last+1
        // still needs its old values. Both branches cover that range, the first with the constant
        // length Block. For example, NInt 10 and NAct 27 give node blocks 10-17, 18-25, 26-27 and
        // cells 10-16, 17-24, 25-26.
        if (last - cell == Block)
            MaterialCells(g, cell, cell + Block - 1, vc, pc, qc, s1, s2, s3, ec, w1, w2, wc, e1, e2,
                          r, rl, u);
        else
            MaterialCells(g, cell, last - 1, vc, pc, qc, s1, s2, s3, ec, w1, w2, wc, e1, e2, r, rl,
                          u);
        cell = last;
    }
}

std::vector<double> Copy(const double* a, int n) {
    return std::vector<double>(a, a + n);
}

} // namespace

TKernelGrid KernelGridOf(const Engine::TEngineState& s) {
    TKernelGrid g;
    g.RhoT = s.P.TrDensity;
    g.AT = s.P.TrCoefA;
    g.BT = s.P.TrCoefB;
    g.RhoM = s.P.MatDensity;
    g.AM = s.P.MatCoefA;
    g.BM = s.P.MatCoefB;
    g.G = s.P.G;
    g.Y = s.P.Y;
    g.Tau = s.tau;
    g.DeltaR = s.DeltaR;
    // On the one-layer grid the material begins past the active range.
    g.NInt = s.TwoLayer == 1 ? s.NInt : s.NAct + 1;
    g.NAct = s.NAct;
    // Each engine array must hold at least MaxNodes values; the grid gets its own copies.
    const int n = Engine::MaxNodes;
    g.RNode = Copy(s.RNode, n);
    g.RLag = Copy(s.RLag, n);
    g.UNode = Copy(s.UNode, n);
    g.VCell = Copy(s.VCell, n);
    g.PCell = Copy(s.PCell, n);
    g.QCell = Copy(s.QCell, n);
    g.S1Dev = Copy(s.S1Dev, n);
    g.S2Dev = Copy(s.S2Dev, n);
    g.S3Dev = Copy(s.S3Dev, n);
    g.ECell = Copy(s.ECell, n);
    g.W1Cell = Copy(s.W1Cell, n);
    g.W2Cell = Copy(s.W2Cell, n);
    g.WCell = Copy(s.WCell, n);
    g.Eps1Rate = Copy(s.Eps1Rate, n);
    g.Eps2Rate = Copy(s.Eps2Rate, n);
    return g;
}

void KernelStep(TKernelGrid& g) {
    const double tau = g.Tau;
    // For example, NInt 10 and NAct 27 give media nodes 2..9; on the one-layer grid, NInt 28 gives
    // 2..27.
    const int lastMediumNode = g.NAct < g.NInt ? g.NAct : g.NInt - 1;
    MediumNodes(2, lastMediumNode, tau, tau / (g.RhoT * g.DeltaR), g.UNode.data(), g.RNode.data(),
                g.RLag.data(), g.PCell.data(), g.QCell.data());
    // This runs after MediumNodes because its first node reads the moved r[NInt-1], and before
    // MediumCells because node NInt needs the old pressure of cell NInt-1. On the one-layer grid
    // from exceeds to and nothing runs.
    MaterialNodesAndCells(g, g.NInt, g.NAct, tau / (g.RhoM * g.DeltaR), g.UNode.data(),
                          g.RNode.data(), g.RLag.data(), g.VCell.data(), g.PCell.data(),
                          g.QCell.data(), g.S1Dev.data(), g.S2Dev.data(), g.S3Dev.data(),
                          g.ECell.data(), g.W1Cell.data(), g.W2Cell.data(), g.WCell.data(),
                          g.Eps1Rate.data(), g.Eps2Rate.data());
    const int lastCell = g.NAct - 1;
    // Media cells stop at NAct-1 or at cell NInt-1, whose outer node NInt the material pass has
    // already moved.
    const int lastMediumCell = lastCell < g.NInt ? lastCell : g.NInt - 1;
    MediumCells(2, lastMediumCell, tau, g.RhoT, g.AT, g.BT, g.VCell.data(), g.PCell.data(),
                g.QCell.data(), g.ECell.data(), g.WCell.data(), g.S1Dev.data(), g.S2Dev.data(),
                g.W1Cell.data(), g.W2Cell.data(), g.Eps1Rate.data(), g.Eps2Rate.data(),
                g.RNode.data(), g.RLag.data(), g.UNode.data());
}
