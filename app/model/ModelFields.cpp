/*
 * Names the 256-byte parameter record in two tables that both address each double by its byte
 * offset: Params gives the 32 cfg names and Fields the 30 dialog boxes with unit factors and
 * default texts. At reads or writes the double at an offset, so name lookup, dialog storing and
 * display all work without a switch per field. ParseDialogNumber turns box text into a number,
 * Store converts it into record units, and Shown converts back. The two CoefA values have no box
 * of their own: Store copies each sound speed into them.
 */
#include "model/ModelFields.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace Model {

namespace {

// The offset is the group's offset in TModelParams plus the field's offset in its group; for
// example, mat.Y is 32 + 32 = 64.
#define KV_PARAM(group, Group, member, field)                                                      \
    TParamInfo {                                                                                   \
#group, #field, offsetof(TModelParams, member) + offsetof(Group, field)                    \
    }

// Entries follow declaration order, so offsets rise by 8 from 0 to 248; more initializers than
// ModelParamsCount would not compile.
const std::array<TParamInfo, ModelParamsCount> Params = {{
    KV_PARAM(gen, TGenParams, Gen, C),
    KV_PARAM(gen, TGenParams, Gen, U),
    KV_PARAM(gen, TGenParams, Gen, R),
    KV_PARAM(gen, TGenParams, Gen, L),
    KV_PARAM(mat, TMatParams, Mat, Density),
    KV_PARAM(mat, TMatParams, Mat, SSpeed),
    KV_PARAM(mat, TMatParams, Mat, CoefB),
    KV_PARAM(mat, TMatParams, Mat, CoefA),
    KV_PARAM(mat, TMatParams, Mat, Y),
    KV_PARAM(mat, TMatParams, Mat, G),
    KV_PARAM(trmat, TTrMatParams, TrMat, Density),
    KV_PARAM(trmat, TTrMatParams, TrMat, SSpeed),
    KV_PARAM(trmat, TTrMatParams, TrMat, CoefB),
    KV_PARAM(trmat, TTrMatParams, TrMat, CoefA),
    KV_PARAM(trmat, TTrMatParams, TrMat, SparkK),
    KV_PARAM(trmat, TTrMatParams, TrMat, AdiabK),
    KV_PARAM(wire, TWireParams, Wire, Density),
    KV_PARAM(wire, TWireParams, Wire, Resistivity),
    KV_PARAM(wire, TWireParams, Wire, Length),
    KV_PARAM(wire, TWireParams, Wire, Radius),
    KV_PARAM(wire, TWireParams, Wire, Ws),
    KV_PARAM(grid, TGridParams, Grid, LengthTrMat),
    KV_PARAM(grid, TGridParams, Grid, LengthMat),
    KV_PARAM(grid, TGridParams, Grid, StepTrMat),
    KV_PARAM(grid, TGridParams, Grid, StepMat),
    KV_PARAM(time, TTimeParams, Time, PrintPeriodTime),
    KV_PARAM(time, TTimeParams, Time, EndTime),
    KV_PARAM(time, TTimeParams, Time, TBeginWSave),
    KV_PARAM(time, TTimeParams, Time, TPeriodWSave),
    KV_PARAM(other, TOtherParams, Other, ChPress),
    KV_PARAM(other, TOtherParams, Other, tPist),
    KV_PARAM(other, TOtherParams, Other, kPist),
}};

#undef KV_PARAM

// The same sum KV_PARAM makes, as a constexpr function so the Fields initializers can use it.
constexpr std::size_t Off(std::size_t group, std::size_t field) {
    return group + field;
}

// Marks a box that writes no CoefA.
constexpr std::size_t npos = TDialogField::npos;

// clang-format off
const std::array<TDialogField, 30> Fields = {{
    {"EditCgen",            "300",      1e-6,  Off(offsetof(TModelParams, Gen), offsetof(TGenParams, C)), npos, false},
    {"EditUgen",            "20",       1000,  Off(offsetof(TModelParams, Gen), offsetof(TGenParams, U)), npos, false},
    {"Editrgen",            "0,0064",   1,     Off(offsetof(TModelParams, Gen), offsetof(TGenParams, R)), npos, false},
    {"EditLgen",            "1,22",     1e-6,  Off(offsetof(TModelParams, Gen), offsetof(TGenParams, L)), npos, false},
    {"EditDensity",         "2200",     1,     Off(offsetof(TModelParams, Mat), offsetof(TMatParams, Density)), npos, false},
    {"EditSSpeed",          "2330",     1,     Off(offsetof(TModelParams, Mat), offsetof(TMatParams, SSpeed)),
                                               Off(offsetof(TModelParams, Mat), offsetof(TMatParams, CoefA)), false},
    {"EditAB",              "1,51",     1,     Off(offsetof(TModelParams, Mat), offsetof(TMatParams, CoefB)), npos, false},
    {"EditY",               "0,077",    1e9,   Off(offsetof(TModelParams, Mat), offsetof(TMatParams, Y)), npos, false},
    {"EditAG",              "17",       1e9,   Off(offsetof(TModelParams, Mat), offsetof(TMatParams, G)), npos, false},
    {"EditDensityt",        "940",      1,     Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, Density)), npos, false},
    {"EditSSpeedt",         "2901",     1,     Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, SSpeed)),
                                               Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, CoefA)), false},
    {"EditABt",             "1,481",    1,     Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, CoefB)), npos, false},
    {"EditSparkK",          "210",      1,     Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, SparkK)), npos, false},
    {"EditAdiabK",          "1,26",     1,     Off(offsetof(TModelParams, TrMat), offsetof(TTrMatParams, AdiabK)), npos, false},
    {"EditDensityW",        "8900",     1,     Off(offsetof(TModelParams, Wire), offsetof(TWireParams, Density)), npos, false},
    {"EditConductivityW",   "1,78E-08", 1,     Off(offsetof(TModelParams, Wire), offsetof(TWireParams, Resistivity)), npos, false},
    {"EditLengthW",         "100",      0.001, Off(offsetof(TModelParams, Wire), offsetof(TWireParams, Length)), npos, false},
    {"EditDiameterW",       "0,37",     0.001, Off(offsetof(TModelParams, Wire), offsetof(TWireParams, Radius)), npos, true},
    {"EditWsW",             "5",        1e6,   Off(offsetof(TModelParams, Wire), offsetof(TWireParams, Ws)), npos, false},
    {"EditPrintPeriodTime", "0,1",      1e-6,  Off(offsetof(TModelParams, Time), offsetof(TTimeParams, PrintPeriodTime)), npos, false},
    {"EditEndTime",         "30,5",     1e-6,  Off(offsetof(TModelParams, Time), offsetof(TTimeParams, EndTime)), npos, false},
    {"EditTBeginWSave",     "10",       1e-6,  Off(offsetof(TModelParams, Time), offsetof(TTimeParams, TBeginWSave)), npos, false},
    {"EditTPeriodWSave",    "5",        1e-6,  Off(offsetof(TModelParams, Time), offsetof(TTimeParams, TPeriodWSave)), npos, false},
    {"EditLengthTrMat",     "12",       1000,  Off(offsetof(TModelParams, Grid), offsetof(TGridParams, LengthTrMat)), npos, false},
    {"EditLengthMat",       "500",      1000,  Off(offsetof(TModelParams, Grid), offsetof(TGridParams, LengthMat)), npos, false},
    {"EditStepTrMat",       "40",       1e-6,  Off(offsetof(TModelParams, Grid), offsetof(TGridParams, StepTrMat)), npos, false},
    {"EditStepMat",         "40",       1e-6,  Off(offsetof(TModelParams, Grid), offsetof(TGridParams, StepMat)), npos, false},
    {"EditChPress",         "0,1",      1e6,   Off(offsetof(TModelParams, Other), offsetof(TOtherParams, ChPress)), npos, false},
    {"EdittPist",           "2",        1e-6,  Off(offsetof(TModelParams, Other), offsetof(TOtherParams, tPist)), npos, false},
    {"EditkPist",           "0,5",      1,     Off(offsetof(TModelParams, Other), offsetof(TOtherParams, kPist)), npos, false},
}};
// clang-format on

double& At(TModelParams& p, std::size_t offset) {
    // The offset must come from one of the tables so that it lands on a double member of the
    // record; nothing here checks it.
    return *reinterpret_cast<double*>(reinterpret_cast<char*>(&p) + offset);
}

double At(const TModelParams& p, std::size_t offset) {
    double v;
    // The const read copies the eight bytes into a local instead of forming a reference.
    std::memcpy(&v, reinterpret_cast<const char*>(&p) + offset, sizeof v);
    return v;
}

} // namespace

// Ref gives a writable reference into p, while Get returns a copy of the value.
double& TParamInfo::Ref(TModelParams& p) const {
    return At(p, Offset);
}
double TParamInfo::Get(const TModelParams& p) const {
    return At(p, Offset);
}

// A view of the namespace-scope table, valid for the whole program.
std::span<const TParamInfo> ModelParamInfos() {
    return Params;
}

// A linear search of 32 entries that builds each FullName to compare, e.g. "wire.Radius"; the
// pointer it returns points into the static table.
const TParamInfo* FindModelParam(std::string_view fullName) {
    for (const TParamInfo& info : Params)
        if (info.FullName() == fullName) return &info;
    return nullptr;
}

void TDialogField::Store(TModelParams& p, double entered) const {
    // The diameter box ignores its Factor and converts millimetres of diameter to metres of
    // radius: 0.37 gives 0.37 * 0.001 * 0.5 = 1.85e-4 m. It returns before the CoefA step.
    if (IsDiameter) {
        At(p, Offset) = entered * 0.001 * 0.5;
        return;
    }
    // Example: EditCgen 300 with Factor 1e-6 stores 3e-4.
    At(p, Offset) = entered * Factor;
    // CoefA follows the sound speed just stored, so EditSSpeed 2330 sets both SSpeed and CoefA to
    // 2330.
    if (CoefAOffset != npos) At(p, CoefAOffset) = At(p, Offset);
}

double TDialogField::Shown(const TModelParams& p) const {
    // This is the inverse of Store: a radius of 1.85e-4 m shows as 0.37.
    if (IsDiameter) return 2 * At(p, Offset) * 1000;
    // Every Factor in Fields is nonzero, so this division is defined for each box; 3e-4 / 1e-6
    // shows 300.
    return At(p, Offset) / Factor;
}

std::span<const TDialogField> DialogFields() {
    return Fields;
}

double ParseDialogNumber(std::string_view text) {
    std::string s(text);
    // The default texts use a decimal comma, so "1,78E-08" reads as 1.78e-8.
    for (char& c : s)
        if (c == ',') c = '.';
    std::istringstream in(s);
    // The classic locale keeps a global locale's decimal or grouping rules from changing the
    // result.
    in.imbue(std::locale::classic());
    double v;
    // Empty text fails the extraction, and the peek rejects anything left over: "12abc" gives NaN,
    // and "1,2,3" becomes "1.2.3", which reads 1.2 and then finds '.' and so also gives NaN.
    if (!(in >> v) || in.peek() != std::char_traits<char>::eof())
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

} // namespace Model
