// libFuzzer target: any bytes as a graph data file. Whatever is taken must also draw, hit-test,
// zoom and export without fault.
#include "graph/Scope.h"

#include <QGuiApplication>

#include <cstdint>
#include <memory>
#include <sstream>

using namespace Graph;

// Fontconfig keeps its caches to the end of the process; they are not the plot's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    // The font database fills its caches on first use; that happens here, not inside a run,
    // where the fuzzer would take it for a leak.
    TScope warmUp;
    warmUp.PutCurve(0, {{0, 0}, {1, 1}, {2, 2}}, true, "warm", "up", 0);
    warmUp.SetActive(0);
    warmUp.Draw();
    warmUp.HideCurve(0);
    warmUp.Draw();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TScope scope;
    scope.SetSize(200, 150);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (scope.ReadGraphData(in, size) != 1) return 0;
    scope.Draw();
    scope.HitCurve(120, 60);
    scope.HitLegend(40, 20);
    scope.ZoomXIn();
    scope.ZoomYOutAll();
    scope.SetXOrigin(-300);
    scope.Draw();
    std::ostringstream out;
    scope.WriteDatData(out);
    scope.WriteGraphData(out);
    return 0;
}
