// Widgets need a QApplication; the GUI tests run offscreen with the scripted dialog fake.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

// Fontconfig keeps its caches to the end of the process (Qt's font database never releases
// them); the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

class TWidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        App = std::make_unique<QApplication>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    int Argc = 1;
    char Name[16] = "widget_test";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<QApplication> App;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TWidgetEnvironment);

} // namespace
