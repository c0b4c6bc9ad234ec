// The C library's locale taken from the environment before the tests run, as QApplication
// takes it in the program: under LC_ALL=ru_RU.UTF-8 "%f" writes a decimal comma and strtod
// expects one, so a file writer or reader that leans on the C library shows it.
#include <gtest/gtest.h>

#include <clocale>

namespace {

class TLocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TLocaleEnvironment);

} // namespace
