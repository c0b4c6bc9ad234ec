// Fuzz target: the project file reader. Any bytes must load or be refused without a crash or a
// large allocation, and whatever loads must save to a file that loads back to the same bytes.
#include "project/AppConfig.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace Project;

namespace {

std::string Save(const TAppConfig& c) {
    std::ostringstream out;
    if (!c.SaveToStream(out)) __builtin_trap();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TAppConfig first;
    if (first.LoadFromStream(in) != ProjectLoaded) return 0;

    // One save settles the texts (cut fields, characters without a Windows-1251 form); from
    // then on a save and a load change nothing.
    const std::string once = Save(first);
    std::istringstream again(once);
    TAppConfig second;
    if (second.LoadFromStream(again) != ProjectLoaded || second.LoadedInPart) __builtin_trap();
    if (Save(second) != once) __builtin_trap();

    if (second.Graphs.count(second.NewGraphId()) != 0 || second.NewGraphId() < 0) __builtin_trap();
    for (const auto& [id, g] : second.Graphs)
        for (const TCurveParams& curve : g.Curves)
            if (!second.HasCurve(curve.Name)) __builtin_trap();
    return 0;
}
