/*
 * Applies command-line NAME=VALUE assignments to a model's parameters and lists every parameter so
 * that the list reads back through the same assignments. ApplySet looks the name up in the model's
 * parameter table and writes the parsed number through that entry, and ListParams prints each
 * entry with ListedValue's round-trip text.
 */
#include "cli/run/ParamOverrides.h"

#include "model/ModelFields.h"
#include "study/StudyPoints.h"

using namespace Model;

namespace Cli {

bool ParseNumber(std::string_view text, double& value) {
    return Study::ParseFiniteNumber(text, value);
}

std::string ApplySet(TModelParams& params, std::string_view assignment) {
    // Splits at the first '=', so anything after it, another '=' included, is read as the value.
    const auto eq = assignment.find('=');
    if (eq == std::string_view::npos)
        return "--set " + std::string(assignment) + ": expected NAME=VALUE";
    const std::string_view name = assignment.substr(0, eq);
    const std::string_view text = assignment.substr(eq + 1);
    const TParamInfo* info = FindModelParam(name);
    if (!info)
        return "--set: unknown parameter '" + std::string(name) +
               "' (kelvaro-run --list MODEL.cfg shows the names)";
    double value = 0;
    if (!ParseNumber(text, value)) {
        const std::string what = "--set " + std::string(name) + ": '" + std::string(text) + "'";
        // "nan" and "inf" get their own message because they look like numbers and are refused
        // only for being infinite or undefined.
        if (Study::IsNonFiniteNumber(text)) return what + " must be a finite number";
        return what + " is not a number (write it with a decimal point, e.g. 2.5e-5)";
    }
    // The parameter is changed only after the name and the value are both accepted; a failed
    // assignment leaves params as they were.
    info->Ref(params) = value;
    return {};
}

std::string ListedValue(double v) {
    return Study::RoundTripText(v);
}

std::string ListParams(const TModelParams& params) {
    std::string out;
    for (const TParamInfo& info : ModelParamInfos())
        out += info.FullName() + "=" + ListedValue(info.Get(params)) + "\n";
    return out;
}

} // namespace Cli
