#include "cli/run/ParamOverrides.h"

#include "model/ModelFields.h"

#include <charconv>
#include <cmath>

using namespace Model;

namespace Cli {

bool ParseNumber(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    double v = 0;
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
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
    if (!ParseNumber(text, value))
        return "--set " + std::string(name) + ": '" + std::string(text) +
               "' is not a number (write it with a decimal point, e.g. 2.5e-5)";
    info->Ref(params) = value;
    return {};
}

std::string ListedValue(double v) {
    char buf[64];
    const auto shortest = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, shortest.ptr);
    int digits = 0;
    for (char c : text) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9' && (digits > 0 || c != '0')) ++digits;
    }
    if (digits <= 15) return text;
    // A value that is a 15-digit number but for its last bits (40 um entered as 40 x 1e-6 m)
    // is listed as that number, as the model dialog shows it.
    const auto general = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, general.ptr);
}

std::string ListParams(const TModelParams& params) {
    std::string out;
    for (const TParamInfo& info : ModelParamInfos())
        out += info.FullName() + "=" + ListedValue(info.Get(params)) + "\n";
    return out;
}

} // namespace Cli
