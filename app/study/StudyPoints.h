// The varied parameters of a study and its points. A study varies one to four parameters of a
// base model, each named as the runner's --set names it and in its units (SI; grid lengths in
// micrometres), over values given as FROM:TO:COUNT with linear or logarithmic steps, or as a
// list. Its points are every combination, the first parameter varying slowest; a point changes
// only the fields of its parameters, as --set does.
//
//     std::vector<TVariedParam> varied;
//     for (const std::string& text : varyTexts) {             // "gen.U=1e4:2e4:5",
//     "gen.C=1e-7,2e-7"
//         std::string error;
//         if (auto p = ParseVary(text, error)) varied.push_back(*p); else fail(error);
//     }
//     if (std::string why = CheckVaried(varied); !why.empty()) fail(why);  // twice, > 1000 points
//     for (int i = 0; i < PointCount(varied); ++i) {
//         const std::vector<TFieldChange> changes = PointChanges(varied, PointValues(varied, i));
//         Model::TModelParams params = base;
//         ApplyChanges(params, changes);                        // the point's parameter set
//         std::puts(ChangesText(changes).c_str());              // "gen.U=12500 gen.C=1e-07"
//     }
#pragma once

#include "model/ModelFields.h"
#include "model/ModelParams.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Study {

inline constexpr int MaxStudyPoints = 1000;
inline constexpr int MaxVariedParams = 4;

struct TVariedParam {
    TVariedParam() = default;
    TVariedParam(std::string name, std::vector<double> values, std::string linked = {})
        : Name(std::move(name)), Values(std::move(values)), Linked(std::move(linked)) {}

    std::string Name;           // "gen.U", as --set names it
    std::vector<double> Values; // in the parameter's --set units, in the order given
    // A field the model dialog sets to the same value with Name ("mat.CoefA" with "mat.SSpeed");
    // empty for --vary, which changes the named field alone.
    std::string Linked;
    bool operator==(const TVariedParam&) const = default;
};

// One "NAME=FROM:TO:COUNT[:log]" or "NAME=V1,V2,..." text. Nothing, with error set to the
// sentence that names what is wrong, when the text cannot be used. Linear steps end exactly
// on TO; logarithmic ones need FROM and TO above 0; COUNT 1 gives FROM alone. Values between
// the ends are kept to 15 significant digits, so 0.1:0.5:5 gives 0.3 rather than the sum's
// 0.30000000000000004.
std::optional<TVariedParam> ParseVary(std::string_view text, std::string& error);

// The field the model dialog's box for name sets along with it (its medium's CoefA for a sound
// speed), or nullptr: the only links a study may record.
const Model::TParamInfo* DialogLinkedParam(std::string_view name);

// "mat.SSpeed+mat.CoefA" for a linked parameter, "gen.U" otherwise; and back (nothing for an
// unknown name or a link the model dialog does not make).
std::string VariedNameText(const TVariedParam& p);
std::optional<TVariedParam> ParseVariedName(std::string_view text);

// Why these parameters cannot make a study (none, more than four, one of them twice or also set
// by the other's link, a link the dialog does not make, more than MaxStudyPoints points); empty
// when they can.
std::string CheckVaried(const std::vector<TVariedParam>& varied);

// The number of combinations (1 for no parameter); more than MaxStudyPoints is given as is.
long long PointCount(const std::vector<TVariedParam>& varied);

// The values of point index (0 <= index < PointCount), one per parameter in their order; the
// first parameter varies slowest.
std::vector<double> PointValues(const std::vector<TVariedParam>& varied, int index);

// One field of the parameter set as a point sets it.
struct TFieldChange {
    const Model::TParamInfo* Param = nullptr;
    double Value = 0; // in the field's own units, as held in the set
    bool operator==(const TFieldChange&) const = default;
};

// The fields a point with these values (one per varied parameter) changes in the parameter
// set: each --set name changes its own field, and its linked field too when it has one.
std::vector<TFieldChange> PointChanges(const std::vector<TVariedParam>& varied,
                                       const std::vector<double>& values);
void ApplyChanges(Model::TModelParams& params, const std::vector<TFieldChange>& changes);

// "gen.U=20000 gen.C=1e-07": NAME=VALUE as --set writes them, separated by blanks; and back
// (nothing for an unknown name, a value that is not a finite number, or a name twice).
std::string ChangesText(const std::vector<TFieldChange>& changes);
std::optional<std::vector<TFieldChange>> ParseChanges(std::string_view text);

// The shortest text that reads back as the same double (1e-07, 0.1, 20000).
std::string RoundTripText(double v);
// A finite number written with a decimal point and an optional sign and exponent, read the
// same in every locale; false for anything else.
bool ParseFiniteNumber(std::string_view text, double& value);
// A number written as ParseFiniteNumber reads them that is not finite: "nan", "inf",
// "-Infinity", or one beyond the largest value ("1e999", "-2e+400"); a sign may lead.
bool IsNonFiniteNumber(std::string_view text);

} // namespace Study
