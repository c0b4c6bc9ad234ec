// The engine's whole run state. One object holds every scalar, flag, array, file handle and text
// buffer of a calculation; the library keeps one in static storage, tests make their own.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Engine {

// Capacity of every node and cell array; index 0 is never used.
inline constexpr int MaxNodes = 26000;
inline constexpr int MaxIndex = MaxNodes - 1;
// Size of the directory and path buffers, terminator included.
inline constexpr int PathBufferSize = 260;
// The engine's value of pi, used wherever a formula needs it.
inline constexpr double Pi = 3.14159;

// Coefficient of the quadratic artificial viscosity.
inline constexpr double QCoef = 72.0;
// The front moves on only when its node moves outward faster than this, m/s.
inline constexpr double FrontVelocity = 1e-6;
// Nodes added to the active range per front advance.
inline constexpr int FrontGrowth = 5;
// Length of the wire-explosion interval, s.
inline constexpr double ExplosionInterval = 1e-8;

// Tait equation of state of the liquid around the bubble.
inline constexpr double TaitB = 3.05e8;
inline constexpr double TaitPowH = 0.8601398601398601;      // (n - 1) / n
inline constexpr double TaitPowHDot = -0.13986013986013984; // -1 / n
inline constexpr double TaitCoefH = 354593495.93495935;     // n / (n - 1) * B, Pa

// The eight result tables, in the order they are created, written and closed.
enum EResultTable : int {
    Table301,
    Table302,
    Table303,
    Table304,
    Table305,
    Table307,
    Table314,
    Table315,
    TableCount
};

// The model parameters as the engine keeps them (copied once at set-up).
struct TEngineParams {
    // generator
    double C, U, R, L;
    // material
    double MatDensity, MatSSpeed, MatCoefB, MatCoefA, Y, G;
    // transfer medium
    double TrDensity, TrSSpeed, TrCoefB, TrCoefA, SparkK, AdiabK;
    // wire
    double WireDensity, Resistivity, WireLength, WireRadius, Ws;
    // time
    double PrintPeriodTime, EndTime, TBeginWSave, TPeriodWSave;
    // grid (extents in micrometres, steps in metres)
    double LengthTrMat, LengthMat, StepTrMat, StepMat;
    // other; kPist is rescaled by the switch to the two-layer grid
    double ChPress, tPist, kPist;
};

struct TEngineState {
    TEngineParams P;

    // Grid counts and indices, and the grid switch. While steps are pipelined they do not change
    // and every thread reads them, so they sit on cache lines of their own.
    alignas(64) int N1, N2, N1c;
    double StepRatio;
    int NInt, NTot, ProbeCell;
    double DeltaR;
    int TwoLayer, BorderWritten;

    // The wave front: while steps are pipelined, the thread at the front alone moves it.
    alignas(64) int NAct;
    int FrontStop;

    // Time loop.
    alignas(64) double t, tUs, tau, tau2, CourantDiv, SmallStepCount, tPrint, NextWSave;
    std::int32_t StepCount, RunHundreds;

    // Circuit and wire.
    double IGit, UcGit, RLoad, LCh, ULGit, UrCh, UzGit, Wch, WrGit, WsRatio, IntI2;
    double ExplTimer, TwireExpl, WwireExpl;
    double W0, WireMass, R0Wire;
    int WireStage;

    // Channel.
    double Vch, VchOld, PCh, PChOld, WchAfter, WchAfterOld, dWch, dWizl, dPCh;
    double dWdTch, RABch, WPl, Wizl;
    int PowerFlat, PowerFall, PowerRise, BubbleStage;

    // Bubble.
    double Rpuz, RbPrev, Rb0, Pb0, Ppuz, H, dvdt, drdt;
    double TaitCoefRho; // TaitCoefH / transfer-medium density

    // Set-up completed and the run not yet ended: the files are open.
    int Ready;

    // Why the run broke off before its final time, if it did (see ERunFault).
    int Fault;
    // For a failed write: the file's path, ": " and the system's reason. For a solution that
    // stopped being finite: the model time reached, us, in the classic number form.
    char FaultText[PathBufferSize + 128];

    char ResultDir[PathBufferSize];
    std::FILE* Files[TableCount];

    // Node arrays.
    alignas(64) double RNode[MaxNodes];
    alignas(64) double RLag[MaxNodes];
    alignas(64) double UNode[MaxNodes];
    // Cell arrays.
    alignas(64) double VCell[MaxNodes];
    alignas(64) double PCell[MaxNodes];
    alignas(64) double QCell[MaxNodes];
    alignas(64) double S1Dev[MaxNodes];
    alignas(64) double S2Dev[MaxNodes];
    alignas(64) double S3Dev[MaxNodes];
    alignas(64) double ECell[MaxNodes];
    alignas(64) double W1Cell[MaxNodes];
    alignas(64) double W2Cell[MaxNodes];
    alignas(64) double WCell[MaxNodes];
    alignas(64) double Eps1Rate[MaxNodes];
    alignas(64) double Eps2Rate[MaxNodes];
};

// Why a run broke off early. A write that fails leaves nothing more to save, and a step length
// that is not a positive finite number means the solution has left the model's range; either
// must not pass for a finished calculation.
enum class ERunFault : int {
    None = 0,
    WriteFailed = 1, // a result file could not be created, written or closed
    NotFinite = 2,   // the step length stopped being a positive finite number
};

// The objects other threads see: the four progress variables and the stop flag. The engine
// stores and loads them through relaxed atomic references, the watchers do the same.
struct TEngineLink {
    std::int32_t* Var;  // time of the previous step, whole microseconds
    float* Var1;        // energy delivered to the load, J
    std::int32_t* Var2; // active node count
    std::int32_t* Var3; // hundreds of steps (of 101 steps each)
    unsigned char* StopFlag;
};

} // namespace Engine
