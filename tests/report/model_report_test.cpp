#include "model/report/ModelReport.h"
#include "model/report/PrintfFixed.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <string>

using namespace Model;

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path Expected(const char* name) {
    return fs::path(KELVARO_SOURCE_DIR) / "tests" / "report" / name;
}

struct TReportCase {
    const char* ExpectedFile;
    TModelParams (*Model)();
};

// The expected files were made independently of this code from the printf formats of the
// report, and checked by eye: labels end in column 40, values in column 51.
const TReportCase ReportCases[] = {
    // The dialog's new model: Емкость 300.000 мкФ, Диаметр 0.370, Конечное время 30.500, the
    // resistivity unscaled as 0.000, tPist 2 us as 2.000.
    {"ReadmeModel_default_dialog.txt", DefaultDialogModel},
    // The model object's own defaults: the take-off start of 1e30 s prints 37 integer digits
    // and is not cut to the 10-character field.
    {"ReadmeModel_model_defaults.txt", BurstModelDefaults},
};

// A decimal-comma numeric locale for both the C library and the C++ streams, as a Russian
// desktop session has once the GUI toolkit has started.
class CommaLocale {
public:
    CommaLocale() : savedCpp_(std::locale()) {
        if (const char* prev = std::setlocale(LC_ALL, nullptr)) savedC_ = prev;
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                cLocale_ = name;
                break;
            }
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, savedC_.c_str());
        std::locale::global(savedCpp_);
    }
    // Which C locale is active, or empty when no comma locale is installed.
    const std::string& CName() const { return cLocale_; }

private:
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::locale savedCpp_;
    std::string savedC_ = "C";
    std::string cLocale_;
};

} // namespace

TEST(ModelReport, BytesMatchTheCheckedFiles) {
    const fs::path dir = fs::temp_directory_path() / "kelvaro_report_test";
    fs::create_directories(dir);
    for (const TReportCase& c : ReportCases) {
        SCOPED_TRACE(c.ExpectedFile);
        const std::string expected = ReadBytes(Expected(c.ExpectedFile));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(FormatReport(c.Model()), expected);

        const fs::path out = dir / "ReadmeModel.txt";
        ASSERT_TRUE(WriteReport(out.string(), c.Model()));
        EXPECT_EQ(ReadBytes(out), expected);
    }
    fs::remove_all(dir);
}

TEST(ModelReport, SameBytesUnderADecimalCommaLocale) {
    const std::string expected = ReadBytes(Expected("ReadmeModel_default_dialog.txt"));
    CommaLocale comma;
    if (!comma.CName().empty()) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5") << "locale " << comma.CName() << " has no decimal comma";
    } else {
        // Only the C++ side can be switched here; say so rather than pass silently.
        std::fprintf(stderr, "no comma C locale installed; testing the C++ locale only\n");
    }
    EXPECT_EQ(FormatReport(DefaultDialogModel()), expected);
}

TEST(ModelReport, WriteFailureIsReported) {
    const fs::path missing = fs::temp_directory_path() / "kelvaro_no_such_dir" / "ReadmeModel.txt";
    fs::remove_all(missing.parent_path());
    EXPECT_FALSE(WriteReport(missing.string(), DefaultDialogModel()));
}

TEST(PrintfFixed, WritesAsPrintfInTheCLocale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double Value;
        const char* Expected;
    } const cases[] = {
        {300.0, "   300.000"},
        {-2.5, "    -2.500"},
        {-0.0, "    -0.000"},
        {1.78e-8, "     0.000"},
        {0.0625, "     0.062"}, // an exact tie rounds to even, as printf does
        {0.0635, "     0.064"}, // rounded by the exact binary value: 0.06350000000000000088...
        {1.0005, "     1.000"}, // 1.00049999999999994...
        {9999999.9995, "10000000.000"}, // wider than the field: not cut
        {1e36, "1000000000000000042420637374017961984.000"},
        {nan, "       nan"},
        {-nan, "      -nan"},
        {inf, "       inf"},
        {-inf, "      -inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintfFixed(c.Value, 10, 3), c.Expected) << c.Value;
}
