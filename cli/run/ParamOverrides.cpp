#include "cli/run/ParamOverrides.h"

#include "model/ModelFields.h"
#include "project/study/StudyGrid.h"

#include <charconv>
#include <cmath>

using namespace Model;

namespace Cli {

namespace {

// "nan", "inf", "-Infinity" and the like: words of a number that no calculation can use.
bool IsNotFinite(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end && !std::isfinite(v);
}

} // namespace

bool ParseNumber(std::string_view text, double& value) {
    return Project::ParseFiniteNumber(text, value);
}

std::string ApplySet(TModelParams& params, std::string_view assignment) {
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
        if (IsNotFinite(text)) return what + " must be a finite number";
        return what + " is not a number (write it with a decimal point, e.g. 2.5e-5)";
    }
    info->Ref(params) = value;
    return {};
}

std::string ListedValue(double v) {
    return Project::RoundTripText(v);
}

std::string ListParams(const TModelParams& params) {
    std::string out;
    for (const TParamInfo& info : ModelParamInfos())
        out += info.FullName() + "=" + ListedValue(info.Get(params)) + "\n";
    return out;
}

} // namespace Cli
