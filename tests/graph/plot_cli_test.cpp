// kelvaro-plot as a user runs it.
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A result table in the engine's layout: 12-character fields, three-digit exponents, CR LF.
void WriteTable(const fs::path& file, const std::vector<std::string>& names,
                const std::vector<std::string>& units, int rows, double amplitude) {
    // Creating the parent directories first lets the fixture write straight into CALC_A/dat-files
    // and CALC_B/dat-files. The binary mode keeps the "\r\n" endings exactly as written on every
    // platform.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // Each field is padded on the left to 12 characters, so "IGit" becomes eight spaces followed
    // by IGit, and the columns line up under their names.
    auto field = [&](const std::string& s) { out << std::string(12 - s.size(), ' ') << s; };
    for (const auto& n : names)
        field(n);
    out << "\r\n";
    for (const auto& u : units)
        field(u);
    out << "\r\n";
    // Column 0 is time, stepping 0.5 per row, so row 4 holds 2.0. Column c from 1 on holds
    // amplitude·c·sin(0.05·i). For example, with amplitude 10, column IGit (c = 2) at row 10 is
    // 20·sin(0.5) ≈ 9.589, written as 9.589E+00.
    for (int i = 0; i < rows; ++i) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            const double v = c == 0 ? i * 0.5 : amplitude * c * std::sin(i * 0.05);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3E", v); // two-digit exponent: the reader takes it
            field(buf);
        }
        out << "\r\n";
    }
}

// The outcome of one tool run: the exit code, or -1 when the process did not exit normally, and
// the whole stderr text that the checks search.
struct TRun {
    int ExitCode;
    std::string Errors;
};

// The working directory is set to the test's directory, so the relative table paths in args and
// the output names resolve there. A crash maps to -1, so it can never satisfy an expected exit
// code of 0, 1 or 2.
TRun RunPlot(const QStringList& args, const fs::path& dir) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.string()));
    p.start(QStringLiteral(KELVARO_BIN_DIR "/kelvaro-plot"), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardError().toStdString()};
}

// Each test gets its own directory under the system temp directory, named after the test. Tests
// therefore never see each other's files.
class PlotCli : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("kelvaro_plot_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers from an interrupted earlier run are removed first. Otherwise a stale x.png or
        // wave.gdt could satisfy or break an existence check.
        fs::remove_all(Dir);
        const std::vector<std::string> names = {"t", "rCh", "IGit"};
        const std::vector<std::string> units = {"mks", "Ohm", "kA"};
        // The two calculations use the same file name but differ in row count (200 against 150)
        // and amplitude (10 against 25), so their curves differ.
        WriteTable(Dir / "CALC_A/dat-files/301_ElectricParams.dat", names, units, 200, 10);
        WriteTable(Dir / "CALC_B/dat-files/301_ElectricParams.dat", names, units, 150, 25);
        // This table's first column is R rather than t. It provides the second kind of X axis for
        // the mixed-axis error case.
        WriteTable(Dir / "CALC_A/dat-files/315_tWavetoBorder.dat", {"R", "P(sig)", "t"},
                   {"mm", "MPa", "mks"}, 30, 5);
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Dir;
};

} // namespace

// Two curves are drawn at the default PNG size of 640x480, then the same columns are drawn as SVG
// with an explicit size.
TEST_F(PlotCli, PngAndSvgOfTwoCalculations) {
    const QStringList columns = {"CALC_A/dat-files/301_ElectricParams.dat:IGit",
                                 "CALC_B/dat-files/301_ElectricParams.dat:IGit"};
    TRun run = RunPlot(columns + QStringList{"-o", "current.png"}, Dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage png(QString::fromStdString((Dir / "current.png").string()));
    ASSERT_EQ(png.size(), QSize(640, 480));
    EXPECT_EQ(png.pixel(300, 470) & 0xFFFFFF, 0xFFFFFFu); // white: the picture colours
    int first = 0, second = 0;
    // The region y < 430, x ≥ 95 is scanned for exact pixels of two colours, one per curve in
    // argument order. More than 100 of each shows both curves were drawn, each in its own colour.
    for (int y = 0; y < 430; ++y)
        for (int x = 95; x < 640; ++x) {
            const QRgb c = png.pixel(x, y) & 0xFFFFFF;
            first += c == 0x008000;
            second += c == 0xE07000;
        }
    EXPECT_GT(first, 100);
    EXPECT_GT(second, 100);

    // The --size value is given as WIDTHxHEIGHT, and the SVG viewBox must carry exactly those
    // numbers.
    run = RunPlot(columns + QStringList{"-o", "current.svg", "--size", "800x600"}, Dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    std::ifstream in(Dir / "current.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 800 600\""), std::string::npos);
    // The labels are expected to hold the part of the directory name after CALC_ plus the column
    // name, which tells the two calculations apart.
    EXPECT_NE(svg.find("A:IGit"), std::string::npos);
    EXPECT_NE(svg.find("B:IGit"), std::string::npos);
    EXPECT_NE(svg.find("mkS"), std::string::npos);
}

// Each case gives the arguments, the expected exit code and a substring stderr must contain. The
// cases expect 1 for bad inputs or output type, and 2 for a missing -o or a malformed --size.
TEST_F(PlotCli, ClearErrorsForWrongInput) {
    const std::string a = "CALC_A/dat-files/301_ElectricParams.dat";
    struct Case {
        QStringList args;
        int exitCode;
        const char* mentions;
    } cases[] = {
        {{QString::fromStdString(a + ":Nope"), "-o", "x.png"}, 1, "no column 'Nope'"},
        {{"CALC_C/dat-files/301.dat:IGit", "-o", "x.png"}, 1, "CALC_C/dat-files/301.dat: no such"},
        {{QString::fromStdString(a + ":IGit"), "CALC_A/dat-files/315_tWavetoBorder.dat:P(sig)",
          "-o", "x.png"},
         1,
         "one kind of X axis"},
        {{QString::fromStdString(a + ":IGit"), "-o", "x.jpg"}, 1, "unknown output type"},
        {{"--gdt", "missing.gdt", "-o", "x.png"}, 1, "missing.gdt: no such file"},
        {{"--gdt", QString::fromStdString(a), "-o", "x.png"}, 1, "not a graph data file"},
        {{QString::fromStdString(a + ":IGit")}, 2, "no output file"},
        {{QString::fromStdString(a + ":IGit"), "-o", "x.png", "--size", "12"}, 2, "--size"},
    };
    for (const Case& c : cases) {
        const TRun run = RunPlot(c.args, Dir);
        EXPECT_EQ(run.ExitCode, c.exitCode) << c.mentions;
        EXPECT_NE(run.Errors.find(c.mentions), std::string::npos) << run.Errors;
    }
    // None of the failing runs may leave x.png behind, not even a partial one.
    EXPECT_FALSE(fs::exists(Dir / "x.png"));
}

// A missing file reads as an empty string, because the unopened stream yields no characters.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The output that is an input, under any of the names a file on disk can have, is refused
// before anything is written: the table stays as it was.
TEST_F(PlotCli, OutputThatIsAnInputIsRefused) {
    const fs::path dat = Dir / "CALC_A/dat-files";
    // The relative target resolves inside dat-files. Both links are other names for the input
    // table, and the hard link even shares its data.
    fs::create_symlink("301_ElectricParams.dat", dat / "sym.dat");
    fs::create_hard_link(dat / "301_ElectricParams.dat", dat / "hard.dat");
    // This run makes wave.gdt, which the last case then uses as input.
    ASSERT_EQ(
        RunPlot({"CALC_A/dat-files/315_tWavetoBorder.dat:P(sig)", "-o", "wave.gdt"}, Dir).ExitCode,
        0);
    // These are snapshots, compared after all the refused runs to show that nothing was written.
    const std::string table = FileText(dat / "301_ElectricParams.dat");
    const std::string graph = FileText(Dir / "wave.gdt");
    const QString column = "CALC_A/dat-files/301_ElectricParams.dat:IGit";
    // The cases name the input table as output through a plain path, a path with "./" and "..", a
    // symlink, a hard link, and an absolute path. The absolute-path case also puts the table
    // second among two inputs. The final case covers a .gdt input given again as output.
    const QStringList cases[] = {
        {column, "-o", "CALC_A/dat-files/301_ElectricParams.dat"},
        {column, "-o", "./CALC_A/dat-files/../dat-files/301_ElectricParams.dat"},
        {column, "-o", "CALC_A/dat-files/sym.dat"},
        {column, "-o", "CALC_A/dat-files/hard.dat"},
        {"CALC_B/dat-files/301_ElectricParams.dat:IGit", column, "-o",
         QString::fromStdString((dat / "301_ElectricParams.dat").string())},
        {"--gdt", "wave.gdt", "-o", "./wave.gdt"},
    };
    for (const QStringList& args : cases) {
        const TRun run = RunPlot(args, Dir);
        EXPECT_NE(run.ExitCode, 0) << args.join(' ').toStdString();
        EXPECT_NE(run.Errors.find("is the input file"), std::string::npos) << run.Errors;
    }
    EXPECT_EQ(FileText(dat / "301_ElectricParams.dat"), table);
    EXPECT_EQ(FileText(Dir / "wave.gdt"), graph);

    // Another file of the same name in another directory is written as usual.
    const TRun other = RunPlot({column, "-o", "301_ElectricParams.dat"}, Dir);
    // This output lands in the test directory itself, a different file from the input, so the run
    // is expected to succeed.
    EXPECT_EQ(other.ExitCode, 0) << other.Errors;
}

// A column picked by its number is headed by its name, in the table and the legend.
TEST_F(PlotCli, ColumnByNumberHeadedByItsName) {
    // With names t, rCh and IGit, ":2" is expected to pick IGit.
    const TRun run = RunPlot({"CALC_A/dat-files/301_ElectricParams.dat:2", "-o", "i.dat"}, Dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string text = FileText(Dir / "i.dat");
    // The heading is the text up to the first '\n', so any '\r' before it stays in the string,
    // which does not affect either find.
    const std::string heading = text.substr(0, text.find('\n'));
    EXPECT_NE(heading.find(" IGit"), std::string::npos) << heading;
    EXPECT_EQ(heading.find(" 2"), std::string::npos) << heading;
}

// A round trip: the table column is written as a graph data file, then drawn again from --gdt
// alone. The BMP size confirms that the second run read it and honoured --size.
TEST_F(PlotCli, GraphDataFileMadeAndDrawnAgain) {
    TRun run = RunPlot({"CALC_A/dat-files/315_tWavetoBorder.dat:P(sig)", "-o", "wave.gdt"}, Dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    run = RunPlot({"--gdt", "wave.gdt", "-o", "wave.bmp", "--size", "300x200"}, Dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(QImage(QString::fromStdString((Dir / "wave.bmp").string())).size(), QSize(300, 200));
}

// This test needs the built engine, runner and default model, and it is skipped when any of them
// is absent.
TEST_F(PlotCli, PictureOfTheDefaultModelsResults) {
    const fs::path bin = KELVARO_BIN_DIR;
    if (!fs::exists(bin / "kelvaro-run") || !fs::exists(bin / "Kelvaro_eng.so") ||
        !fs::exists(bin / "Models/DefModel.cfg"))
        GTEST_SKIP() << "the engine and kelvaro-run are not built in " << bin;
    QProcess run;
    run.setWorkingDirectory(QString::fromStdString(Dir.string()));
    // Setting time.EndTime shortens the model run. The "--out short" option puts the results in
    // Dir/short, where the plot run reads them.
    run.start(QString::fromStdString((bin / "kelvaro-run").string()),
              {"--set", "time.EndTime=2e-5", "--out", "short",
               QString::fromStdString((bin / "Models/DefModel.cfg").string())});
    // The long timeout covers a full engine run, and the assertion stops the test if the process
    // is still running.
    ASSERT_TRUE(run.waitForFinished(300000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const TRun plot = RunPlot({"short/301_ElectricParams.dat:IGit",
                               "short/302_ChannelParams.dat:RaCh", "-o", "engine.png"},
                              Dir);
    ASSERT_EQ(plot.ExitCode, 0) << plot.Errors;
    const QImage png(QString::fromStdString((Dir / "engine.png").string()));
    ASSERT_EQ(png.size(), QSize(640, 480));
    int current = 0, radius = 0;
    // This is the same colour count as in the two-calculation test: the first column named gets
    // one colour and the second gets the other.
    for (int y = 0; y < 432; ++y)
        for (int x = 95; x < 640; ++x) {
            const QRgb c = png.pixel(x, y) & 0xFFFFFF;
            current += c == 0x008000;
            radius += c == 0xE07000;
        }
    EXPECT_GT(current, 100); // the discharge current rises over the plot
    EXPECT_GT(radius, 100);  // and the channel widens
}
