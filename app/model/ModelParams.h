// The model parameter set: 32 doubles in seven fixed groups. The record layout is also the cfg
// file format and the engine's argument layout, so offsets are checked at compile time.
#pragma once

#include <cstddef>

namespace Model {

struct TGenParams {
    double C; // battery capacitance, F
    double U; // charge voltage, V
    double R; // active resistance of the circuit, ohm
    double L; // circuit inductance, H
};

struct TMatParams {
    double Density; // kg/m3
    double SSpeed;  // m/s
    double CoefB;   // shock-adiabat slope b
    double CoefA;   // shock-adiabat velocity a, m/s
    double Y;       // yield strength, Pa
    double G;       // shear modulus, Pa
};

struct TTrMatParams {
    double Density; // kg/m3
    double SSpeed;  // m/s
    double CoefB;
    double CoefA;  // m/s
    double SparkK; // spark constant, V*s^(1/2)/m
    double AdiabK; // adiabatic index of the channel plasma
};

struct TWireParams {
    double Density;     // kg/m3
    double Resistivity; // ohm*m
    double Length;      // m
    double Radius;      // m (the user enters the diameter)
    double Ws;          // sublimation energy, J/kg
};

struct TGridParams {
    double LengthTrMat; // micrometres
    double LengthMat;   // micrometres
    double StepTrMat;   // m
    double StepMat;     // m
};

struct TTimeParams {
    double PrintPeriodTime; // s
    double EndTime;         // s
    double TBeginWSave;     // s
    double TPeriodWSave;    // s
};

struct TOtherParams {
    double ChPress; // initial channel pressure, Pa
    double tPist;   // start of the pressure take-off, s
    double kPist;   // take-off rate, 1/s
};

struct TModelParams {
    TGenParams Gen;
    TMatParams Mat;
    TTrMatParams TrMat;
    TWireParams Wire;
    TGridParams Grid;
    TTimeParams Time;
    TOtherParams Other;
};

inline constexpr std::size_t ModelParamsCount = 32;
inline constexpr std::size_t CfgFileSize = 256;

static_assert(sizeof(TModelParams) == CfgFileSize);
static_assert(offsetof(TModelParams, Gen) == 0);
static_assert(offsetof(TModelParams, Mat) == 32);
static_assert(offsetof(TModelParams, TrMat) == 80);
static_assert(offsetof(TModelParams, Wire) == 128);
static_assert(offsetof(TModelParams, Grid) == 168);
static_assert(offsetof(TModelParams, Time) == 200);
static_assert(offsetof(TModelParams, Other) == 232);
static_assert(offsetof(TModelParams, Other) + offsetof(TOtherParams, kPist) == 248);

// The values a model object holds before any cfg file or dialog has set them.
TModelParams BurstModelDefaults();

// The model the dialog offers for a new model, and the default model file "Models/DefModel.cfg".
TModelParams DefaultDialogModel();

} // namespace Model
