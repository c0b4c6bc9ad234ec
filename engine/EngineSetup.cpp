/*
 * Sets up one run from the seven parameter groups and an output directory. SetupEngine zeroes the
 * state and asks CheckEngineSetup first. It then copies the squeezed directory, the parameters and
 * the grid counts, sets the initial scalars, lays out the fine grid and the cell volumes, and
 * opens the result tables. Ready is set and the stop flag cleared only after every table is open.
 */
#include "engine/EngineSetup.h"

#include "engine/ResultDir.h"
#include "engine/ResultFiles.h"

#include <atomic>
#include <cstring>
#include <string>

namespace Engine {

// The tables are closed before the memset, which would otherwise drop the open handles.
void ResetEngineState(TEngineState& s) {
    CloseResultTables(s);
    std::memset(static_cast<void*>(&s), 0, sizeof s);
}

namespace {

// Reads each group by position: gen needs four entries, mat six, trmat six, wire five, time four,
// grid four and other three.
void CopyParams(TEngineParams& p, const double* gen, const double* mat, const double* trmat,
                const double* wire, const double* time, const double* grid, const double* other) {
    p.C = gen[0];
    p.U = gen[1];
    p.R = gen[2];
    p.L = gen[3];
    p.MatDensity = mat[0];
    p.MatSSpeed = mat[1];
    p.MatCoefB = mat[2];
    p.MatCoefA = mat[3];
    p.Y = mat[4];
    p.G = mat[5];
    p.TrDensity = trmat[0];
    p.TrSSpeed = trmat[1];
    p.TrCoefB = trmat[2];
    p.TrCoefA = trmat[3];
    p.SparkK = trmat[4];
    p.AdiabK = trmat[5];
    p.WireDensity = wire[0];
    p.Resistivity = wire[1];
    p.WireLength = wire[2];
    p.WireRadius = wire[3];
    p.Ws = wire[4];
    p.PrintPeriodTime = time[0];
    p.EndTime = time[1];
    p.TBeginWSave = time[2];
    p.TPeriodWSave = time[3];
    p.LengthTrMat = grid[0];
    p.LengthMat = grid[1];
    p.StepTrMat = grid[2];
    p.StepMat = grid[3];
    p.ChPress = other[0];
    p.tPist = other[1];
    p.kPist = other[2];
}

void SetInitialValues(TEngineState& s) {
    const TEngineParams& p = s.P;
    s.NAct = 5;
    s.DeltaR = p.StepTrMat;
    s.t = 0;
    s.tPrint = 0;
    s.NextWSave = p.TBeginWSave;
    s.IGit = 1.0;
    s.UcGit = p.U;
    // W0 is the 100 percent reference that table 305 divides its energies by.
    s.W0 = p.C * (p.U * p.U) * 0.5;
    const double r2 = p.WireRadius * p.WireRadius;
    s.WireMass = Pi * r2 * p.WireLength * p.WireDensity;
    s.R0Wire = p.WireLength * p.Resistivity / (r2 * Pi);
    s.VchOld = Pi * r2 * p.WireLength;
    s.PChOld = p.ChPress;
    s.WireStage = 1;
    s.SmallStepCount = 25;
    s.ExplTimer = ExplosionInterval;
    s.TaitCoefRho = TaitCoefH / p.TrDensity;
}

void LayOutFineGrid(TEngineState& s) {
    // Node 1 is the axis and node 2 the wire radius; a radius of 1e-4 m with a step of 1e-5 m puts
    // node 3 at 1.1e-4 m.
    s.RLag[1] = s.RNode[1] = 0;
    s.RLag[2] = s.RNode[2] = s.P.WireRadius;
    for (int i = 3; i <= s.N1; ++i) {
        s.RLag[i] = s.RLag[i - 1] + s.P.StepTrMat;
        s.RNode[i] = s.RLag[i];
    }
}

void InitArrays(TEngineState& s) {
    // The state is zero already; every cell starts at the transfer medium's specific volume,
    // also those that will belong to the material.
    const int last = s.N1 + s.N2;
    const double v = 1 / s.P.TrDensity;
    for (int i = 1; i <= last; ++i)
        s.VCell[i] = v;
    s.VCell[1] = 0;
    s.VCell[s.N1] = 0;
}

} // namespace

EEngineSetup SetupEngine(TEngineState& s, const double* gen, const double* mat, const double* trmat,
                         const double* wire, const double* time, const double* grid,
                         const double* other, const char* outdir, const TEngineLink& link) {
    ResetEngineState(s);
    // A refusal returns with the state still all zero and no file open.
    const EEngineSetup check = CheckEngineSetup(gen, mat, trmat, wire, time, grid, other, outdir);
    if (check != EEngineSetup::Ok) return check;

    const std::string dir = SqueezeSpaces(outdir);
    // This fits with the separator and the terminator because the check above passed ResultDirFits
    // on this same squeezed string.
    std::memcpy(s.ResultDir, dir.data(), dir.size());
    s.ResultDir[dir.size()] = DirSeparator;
    s.ResultDir[dir.size() + 1] = '\0';

    CopyParams(s.P, gen, mat, trmat, wire, time, grid, other);

    TGridCounts counts;
    // Its result is not read, since this grid already passed inside CheckEngineSetup; the call
    // only fills counts.
    CheckGrid(grid, counts);
    s.StepRatio = counts.StepRatio;
    s.N1 = counts.N1;
    s.N2 = counts.N2;
    s.N1c = counts.N1c;
    s.NInt = s.N1;
    s.NTot = s.N1;
    // The probe sits in the middle of the material: N1 = 100 and N2 = 51 give 125.
    s.ProbeCell = s.N1 + s.N2 / 2;

    SetInitialValues(s);
    LayOutFineGrid(s);
    InitArrays(s);

    // OpenResultTables closes whatever it opened when one table fails, so Ready stays 0.
    if (!OpenResultTables(s)) return EEngineSetup::ResultFileNotCreated;
    s.Ready = 1;
    std::atomic_ref<unsigned char>(*link.StopFlag).store(0, std::memory_order_relaxed);
    return EEngineSetup::Ok;
}

} // namespace Engine
