// The arithmetic behind every plot scale: display multipliers that are powers of 1000, the
// "nice" division values 1, 2, 5, 10, 20, 25, 50, ... and decimal rounding.
#pragma once

#include <cstdint>

namespace Graph {

// The display multiplier m = 1000^k that brings v (> 0) into [10, 10000] as v * m. The result
// is the double nearest to the exact power, so it compares equal to literals such as 0.001.
// A value that is not a positive finite number gives 1.
double ScaleMultiplier(double v);

// 1000^exponent as the nearest double (exponent -6 gives exactly the literal 1e-18).
double PowerOf1000(int exponent);

// The k of a multiplier m = 1000^k, read back to the nearest whole power; 0 for a value that is
// not a positive finite number.
int PowerOf1000Exponent(double m);

// The division value for x spread over n divisions: 1, 2, 5 times a power of ten, or 2.5 times
// a power of ten when that is whole (25, 250, ...). Non-finite or non-positive ratios give 1.
int NiceStep(double x, int n);

// The smallest division that holds `perDivision` data units: a whole step in display units
// (1, 2, 2.5 or 5 times a power of ten) over a multiplier that is a power of 1000, so that
// Step / Mult >= perDivision. The multiplier brings the step into 10 .. 10000 as ScaleMultiplier
// does, but stays within [minMult, maxMult]; at a bound the step is what the bound leaves, at
// least 1.
struct TScaleStep {
    int Step;    // display units per division
    double Mult; // display units per data unit
};
TScaleStep StepHolding(double perDivision, double minMult, double maxMult);

// x rounded to d decimals: the fraction is rounded, halves upward, and added back to the
// integer part (both keep the sign of x).
double RoundTo(double x, int d);

// Truncation toward zero into the int range: values outside it are clamped and NaN gives 0, so
// a damaged scale read from a file can never make a conversion undefined.
int TruncToInt(double v);
std::int64_t TruncToInt64(double v);

} // namespace Graph
