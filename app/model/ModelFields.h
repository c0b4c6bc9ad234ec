// Names and dialog fields of the model parameters: one table used by the default model, the
// model dialog, the report and the runner's --set option.
#pragma once

#include "model/ModelParams.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace Model {

// One parameter of the set, named by its group and field as the record names them.
struct TParamInfo {
    const char* Group; // "gen", "mat", "trmat", "wire", "grid", "time", "other"
    const char* Field; // "C", "Density", "LengthTrMat", ...
    std::size_t Offset;

    std::string FullName() const { return std::string(Group) + "." + Field; }
    double& Ref(TModelParams& p) const;
    double Get(const TModelParams& p) const;
};

// All 32 parameters in record (and cfg file) order.
std::span<const TParamInfo> ModelParamInfos();

// The parameter named "group.field", or nullptr.
const TParamInfo* FindModelParam(std::string_view fullName);

// One edit box of the model dialog: the value held is the value entered times Factor; the
// sound-speed boxes also set their medium's CoefA; the diameter box holds half the diameter.
struct TDialogField {
    const char* EditName;    // EditDensity, ...
    const char* DefaultText; // the box's text when the dialog is created (decimal comma)
    double Factor;
    std::size_t Offset;
    std::size_t CoefAOffset; // npos when the box sets no CoefA
    bool IsDiameter;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void Store(TModelParams& p, double entered) const;
    double Shown(const TModelParams& p) const;
};

// The 30 edit boxes in the order the dialog takes their values.
std::span<const TDialogField> DialogFields();

// A number as the default texts write it, with a decimal comma or point, read the same in
// every locale. Returns NaN for text that is not a whole number.
double ParseDialogNumber(std::string_view text);

} // namespace Model
