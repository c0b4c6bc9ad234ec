// Which parameter sets the engine refuses to set up, and why. The set-up itself uses this check,
// so a caller that asks first always gets the set-up's own answer.
#pragma once

namespace Engine {

enum class EEngineSetup : int {
    Ok,
    BadGridStep,            // a grid step is zero, negative or not a number
    MatStepBelowTrStep,     // the resampling onto the material grid needs StepMat >= StepTrMat
    BadGridExtent,          // a grid extent is negative or not a number
    TransferMediumTooShort, // no transfer-medium cell on one of the two grids
    GridTooLarge,           // the run would touch an index beyond the arrays
    PathTooLong,            // directory plus file name does not fit the path buffer
    ResultFileNotCreated,   // found only by the set-up itself, when it creates the files
};

// A short English sentence saying why the set-up refused (empty for Ok).
const char* EngineSetupText(EEngineSetup result);

// The grid counts the set-up derives from the grid group (LengthTrMat, LengthMat in
// micrometres, StepTrMat, StepMat in metres); valid only when CheckGrid returns Ok.
struct TGridCounts {
    int N1 = 0;  // transfer-medium cells on the fine grid
    int N2 = 0;  // material cells
    int N1c = 0; // transfer-medium cells on the material grid
    double StepRatio = 0;
    int HighestIndex = 0; // the largest array index a run can touch
};
EEngineSetup CheckGrid(const double* grid, TGridCounts& counts);

// The longest result-file name the engine can form (a stress profile named from the widest
// whole and tenth parts of a time).
inline constexpr int LongestResultName = 36;

// Checks the engine's arguments exactly as the set-up does, without touching anything: the seven
// parameter groups in argument order (gen, mat, trmat, wire, time, grid, other) and the output
// directory. Only the grid group and the directory can make the set-up refuse; a result file
// that cannot be created is found only by the set-up.
EEngineSetup CheckEngineSetup(const double* gen, const double* mat, const double* trmat,
                              const double* wire, const double* time, const double* grid,
                              const double* other, const char* outdir);

} // namespace Engine
