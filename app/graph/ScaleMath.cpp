#include "graph/ScaleMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Graph {

double PowerOf1000(int exponent) {
    // Whole powers of 1000 are exact doubles up to 1000^7; the division then rounds once.
    double p = 1.0;
    for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
        p *= 1000.0;
    return exponent < 0 ? 1.0 / p : p;
}

int PowerOf1000Exponent(double m) {
    if (!(m > 0.0) || !std::isfinite(m)) return 0;
    return static_cast<int>(std::lround(std::log10(m) / 3.0));
}

double ScaleMultiplier(double v) {
    if (!(v > 0.0) || !std::isfinite(v)) return 1.0;
    int exponent = 0;
    if (v < 10.0) {
        while (v < 10.0) {
            v *= 1000.0;
            ++exponent;
        }
    } else {
        while (v > 10000.0) {
            v *= 0.001;
            --exponent;
        }
    }
    return PowerOf1000(exponent);
}

int NiceStep(double x, int n) {
    const double q = (n + x) / n;
    if (!(q > 0.0) || !std::isfinite(q)) return 1;
    const double b = std::pow(10.0, std::floor(std::log10(q)));
    double step = b;
    if (q >= 5.0 * b)
        step = 5.0 * b;
    else if (q >= 2.5 * b)
        step = 2.5 * b;
    else if (q >= 2.0 * b)
        step = 2.0 * b;
    return TruncToInt(step);
}

namespace {

// The smallest whole 1, 2, 2.5 or 5 times a power of ten that is at least v (1 for v <= 1). A
// hair over a step still counts as the step: a box drawn to a whole step is not doubled by
// rounding.
int NiceStepAtLeast(double v) {
    if (!(v > 1.0)) return 1;
    if (!std::isfinite(v)) return std::numeric_limits<int>::max();
    const double b = std::pow(10.0, std::floor(std::log10(v)));
    for (const double c : {1.0, 2.0, 2.5, 5.0}) {
        const double step = c * b;
        if (step == std::floor(step) && step >= v * (1.0 - 1e-9)) return TruncToInt(step);
    }
    return TruncToInt(10.0 * b);
}

} // namespace

TScaleStep StepHolding(double perDivision, double minMult, double maxMult) {
    const double mult = std::clamp(ScaleMultiplier(perDivision), minMult, maxMult);
    return {NiceStepAtLeast(perDivision * mult), mult};
}

double RoundTo(double x, int d) {
    double integral = 0.0;
    double fraction = std::modf(x, &integral);
    const double scale = std::pow(10.0, d);
    fraction = std::floor(fraction * scale + 0.5) / scale;
    return integral + fraction;
}

int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::int64_t TruncToInt64(double v) {
    if (std::isnan(v)) return 0;
    // 2^63 is exact as a double; anything at or beyond it is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (v >= limit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace Graph
