// Fonts and painting on images need a QGuiApplication; the tests run offscreen.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

// Fontconfig keeps its caches to the end of the process (Qt's font database never releases
// them); the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        App = std::make_unique<QGuiApplication>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    int Argc = 1;
    char Name[16] = "graph_test";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<QGuiApplication> App;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

} // namespace
