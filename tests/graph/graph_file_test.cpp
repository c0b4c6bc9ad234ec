// Graph data files, the text export and the picture.
#include "graph/ByteOrder.h"
#include "graph/PlotPicture.h"
#include "graph/Scope.h"
#include "results/ResultReader.h"

#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Graph;
using namespace Results;

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty directory under the system temporary directory, named from the
// run's random seed and the test's name, so runs with different seeds and the tests within one run
// never share files. It is emptied before the test in case an earlier run left it behind, and
// removed afterwards.
class GraphFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir =
            fs::temp_directory_path() /
            ("kelvaro_graph_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const char* name) const { return (Dir / name).string(); }

    fs::path Dir;
};

// Builds n points with X = i * 0.5 and a Y that repeats every seven points, offset by -1.25. For
// example, point 3 has X = 1.5, which the layout test reads back at byte 53 + 8 * 3.
TPointsVector Points(int n, float scale) {
    TPointsVector points;
    for (int i = 0; i < n; ++i)
        points.push_back({i * 0.5f, scale * (i % 7) - 1.25f});
    return points;
}

// A plot with something changed in every field a graph data file keeps.
TScope SamplePlot() {
    // Uses the non-contiguous keys 0, 2 and 5, so the round trip must keep keys rather than
    // renumber them. Curve 2 is hidden and curve 0 is active, so both flags differ between
    // records.
    TScope s;
    s.SetSize(520, 380);
    s.PutCurve(0, Points(40, 3.0f), true, "Ток", "кА", 0);
    s.PutCurve(2, Points(12, -2e5f), true, "UrCh", "kV", 0);
    s.PutCurve(5, Points(2, 1.0f), true, "two", "mm", 7);
    s.SetXAxis(TAxisKind::Distance);
    s.FitXScale(0, 0);
    s.ZoomXIn();
    s.ZoomYIn(2);
    s.HideCurve(2);
    s.SetActive(0);
    s.SetXOrigin(-61);
    s.SetYOrigin(120);
    s.Draw(); // fills the derived YScale of every drawable curve
    return s;
}

std::string Bytes(const TScope& s) {
    std::ostringstream out;
    s.WriteGraphData(out);
    return out.str();
}

int ReadBytes(TScope& s, const std::string& bytes) {
    std::istringstream in(bytes);
    return s.ReadGraphData(in, bytes.size());
}

// Compares the whole Legend and Units arrays with memcmp, so the bytes after the terminator must
// also match.
void ExpectSameSettings(const TcurveSettings& a, const TcurveSettings& b) {
    EXPECT_EQ(a.YStep, b.YStep);
    EXPECT_EQ(a.Visible, b.Visible);
    EXPECT_EQ(a.YMult, b.YMult);
    EXPECT_EQ(a.Active, b.Active);
    EXPECT_EQ(a.YScale, b.YScale);
    EXPECT_EQ(std::memcmp(a.Legend, b.Legend, sizeof a.Legend), 0);
    EXPECT_EQ(std::memcmp(a.Units, b.Units, sizeof a.Units), 0);
}

// Points are compared bit for bit: a float changed by writing or reading fails the test, even if
// it changed only slightly.
void ExpectSameCurves(const TScope& a, const TScope& b) {
    ASSERT_EQ(a.CurveCount(), b.CurveCount());
    for (const auto& [key, points] : a.Curves()) {
        const TPointsVector other = b.GetPoints(key);
        ASSERT_EQ(points.size(), other.size()) << key;
        EXPECT_EQ(std::memcmp(points.data(), other.data(), points.size() * sizeof(TPoints)), 0);
        ExpectSameSettings(a.GetSettings(key), b.GetSettings(key));
    }
}

// A header of an older version: no X origin fraction.
std::string OldHeader(std::int32_t version, double yFrac, double xMult, std::int32_t xStep,
                      std::int32_t count) {
    using namespace LittleEndian;
    // Matches the current 45-byte header without the 8-byte X origin fraction at offset 12. XMult,
    // XStep, the axis byte and the count therefore sit 8 bytes earlier (20, 24 and 25 instead of
    // 28, 32 and 33), and bytes 29 to 36 stay zero.
    unsigned char h[37] = {};
    PutI32(h, version);
    PutF64(h + 4, yFrac);
    PutF64(h + 12, xMult);
    PutI32(h + 20, xStep);
    // The current layout keeps this byte at 32, where the Distance-axis sample plot writes 1. The
    // older-version test below expects a Distance axis from it.
    h[24] = 1;
    PutI32(h + 25, count);
    return std::string(reinterpret_cast<char*>(h), sizeof h);
}

// The 8 bytes in front of each curve's points: the key, then the point count, both little-endian
// 32-bit integers.
std::string CurveRecordHead(std::int32_t key, std::int32_t n) {
    unsigned char h[8];
    LittleEndian::PutI32(h, key);
    LittleEndian::PutI32(h + 4, n);
    return std::string(reinterpret_cast<char*>(h), sizeof h);
}

// Each point takes 8 bytes, a little-endian float X followed by Y, matching the 8 * n point block
// that the layout test counts.
std::string PointBytes(const TPointsVector& points) {
    std::string bytes(points.size() * 8, '\0');
    for (std::size_t i = 0; i < points.size(); ++i) {
        LittleEndian::PutF32(reinterpret_cast<unsigned char*>(&bytes[8 * i]), points[i].X);
        LittleEndian::PutF32(reinterpret_cast<unsigned char*>(&bytes[8 * i + 4]), points[i].Y);
    }
    return bytes;
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps the bytes as written, so the Windows-1251 headers and the line ends reach
    // the comparisons unchanged.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(GraphFileTest, RoundTripIntoAPlotOfAnotherSize) {
    TScope original = SamplePlot();
    ASSERT_TRUE(original.WriteGraphFile(Path("g.gdt")));
    TScope loaded;
    // The loaded plot is twice the original's size in both directions, so the origins must come
    // from the saved fractions, not the saved pixels.
    loaded.SetSize(1040, 760);
    ASSERT_EQ(loaded.ReadGraphFile(Path("g.gdt")), 1);

    ExpectSameCurves(original, loaded);
    EXPECT_EQ(loaded.XStep(), original.XStep());
    EXPECT_EQ(loaded.XMult(), original.XMult());
    EXPECT_EQ(loaded.XAxis(), TAxisKind::Distance);
    EXPECT_EQ(loaded.XOriginFrac(), original.XOriginFrac());
    EXPECT_EQ(loaded.YOriginFrac(), original.YOriginFrac());
    // The origins keep their relative places in the larger plot, and come back exactly when
    // it is made the original size.
    EXPECT_EQ(loaded.XOrigin(), 90 + static_cast<int>(std::lround(950 * loaded.XOriginFrac())));
    EXPECT_EQ(loaded.YOrigin(), static_cast<int>(std::lround(715 * loaded.YOriginFrac())));
    loaded.SetSize(520, 380);
    EXPECT_EQ(loaded.XOrigin(), -61);
    EXPECT_EQ(loaded.YOrigin(), 120);
    EXPECT_EQ(loaded.FirstActive(), 0);
    EXPECT_EQ(loaded.GetLegend(0), "Ток");
}

TEST_F(GraphFileTest, LayoutIsLittleEndianWithFixedRecords) {
    const TScope s = SamplePlot();
    const std::string bytes = Bytes(s);
    // Adds the 45-byte header to three records, each made of an 8-byte head, 8 bytes per point and
    // a 64-byte settings block: 45 + 392 + 168 + 88 = 693 bytes.
    ASSERT_EQ(bytes.size(), 45u + (8 + 40 * 8 + 64) + (8 + 12 * 8 + 64) + (8 + 2 * 8 + 64));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(std::memcmp(p, "\x0C\x0D\x0F\x00", 4), 0);
    EXPECT_EQ(LittleEndian::GetF64(p + 12), s.XOriginFrac());
    EXPECT_EQ(LittleEndian::GetI32(p + 28), s.XStep());
    EXPECT_EQ(p[32], 1);
    // The curve count is 3, including the hidden curve 2, so hidden curves are still saved.
    EXPECT_EQ(LittleEndian::GetI32(p + 33), 3);
    EXPECT_EQ(LittleEndian::GetI32(p + 37), 0);
    EXPECT_EQ(LittleEndian::GetI32(p + 41), 0);
    // First curve: key 0, 40 points, then its settings record.
    EXPECT_EQ(LittleEndian::GetI32(p + 45), 0);
    EXPECT_EQ(LittleEndian::GetI32(p + 49), 40);
    EXPECT_EQ(LittleEndian::GetF32(p + 53 + 8 * 3), 1.5f);
    // The settings record starts right after the 40 points of curve 0, at byte 53 + 320 = 373.
    const unsigned char* set = p + 53 + 40 * 8;
    EXPECT_EQ(LittleEndian::GetI32(set), s.GetSettings(0).YStep);
    EXPECT_EQ(set[4], 1);
    EXPECT_EQ(LittleEndian::GetF64(set + 8), s.GetSettings(0).YMult);
    EXPECT_EQ(set[16], 1);
    EXPECT_EQ(std::memcmp(set + 32, "\xD2\xEE\xEA\0", 4), 0); // "Ток" in Windows-1251
    EXPECT_EQ(std::memcmp(set + 52, "\xEA\xC0\0", 3), 0);     // "кА"
    // The gaps between the settings fields must be written as zeros, so the same plot always
    // produces the same bytes.
    for (int i : {5, 6, 7, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_EQ(set[i], 0) << i;
}

TEST_F(GraphFileTest, OlderVersionsAreRead) {
    const TPointsVector points = Points(5, 2.0f);
    // 986379: the 64-byte settings, no X origin fraction.
    TcurveSettings set;
    set.YStep = 250;
    set.YMult = 0.0; // read as 1.0
    set.Visible = 0;
    set.YScale = 4.5;
    SetLegendText(set, "sig1");
    SetUnitsText(set, "MPa");
    unsigned char record[CurveSettingsFileSize];
    EncodeCurveSettings(set, record);
    const std::string v379 = OldHeader(GraphFileVersionNoXOrigin, 0.5, 1000.0, 50, 1) +
                             CurveRecordHead(3, 5) + PointBytes(points) +
                             std::string(reinterpret_cast<char*>(record), sizeof record);
    TScope a;
    a.SetXOrigin(-100);
    // Taken after the origin is moved, to show that reading a file without an X origin fraction
    // leaves the plot's own value in place.
    const double xFrac = a.XOriginFrac();
    ASSERT_EQ(ReadBytes(a, v379), 1);
    EXPECT_EQ(a.XOriginFrac(), xFrac); // kept from before reading
    EXPECT_EQ(a.YOriginFrac(), 0.5);
    EXPECT_EQ(a.YOrigin(), 158); // round(315 * 0.5)
    EXPECT_EQ(a.XMult(), 1000.0);
    EXPECT_EQ(a.XStep(), 50);
    EXPECT_EQ(a.XAxis(), TAxisKind::Distance);
    EXPECT_EQ(a.GetSettings(3).YMult, 1.0);
    EXPECT_EQ(a.GetSettings(3).YStep, 250);
    EXPECT_EQ(a.GetPoints(3).size(), 5u);

    // 986378: the 48-byte settings record, no YMult.
    unsigned char old[OldCurveSettingsFileSize] = {};
    LittleEndian::PutI32(old, 20);
    old[4] = 1;
    old[5] = 1;
    LittleEndian::PutF64(old + 8, 7.25);
    std::memcpy(old + 16, "IGit", 4);
    std::memcpy(old + 36, "kA", 2);
    const std::string v378 = OldHeader(GraphFileVersionOldSettings, 0.25, 1.0, 25, 1) +
                             CurveRecordHead(0, 5) + PointBytes(points) +
                             std::string(reinterpret_cast<char*>(old), sizeof old);
    TScope b;
    ASSERT_EQ(ReadBytes(b, v378), 1);
    const TcurveSettings got = b.GetSettings(0);
    EXPECT_EQ(got.YStep, 20);
    EXPECT_EQ(got.Visible, 1);
    EXPECT_EQ(got.Active, 1);
    EXPECT_EQ(got.YScale, 7.25);
    EXPECT_EQ(got.YMult, 1.0);
    EXPECT_EQ(LegendText(got), "IGit");
    EXPECT_EQ(UnitsText(got), "kA");
    // The plot is fresh and the file carries no X origin fraction, so the plot's starting fraction
    // stays.
    EXPECT_EQ(b.XOriginFrac(), 0.0);
}

TEST_F(GraphFileTest, RefusedFilesLeaveThePlotAsItWas) {
    const std::string good = Bytes(SamplePlot());
    // Each helper copies the good bytes and overwrites one little-endian field: the version at 0,
    // the curve count at 33, or the first curve's point count at 49.
    auto withVersion = [&](std::int32_t v) {
        std::string b = good;
        LittleEndian::PutI32(reinterpret_cast<unsigned char*>(b.data()), v);
        return b;
    };
    auto withCount = [&](std::int32_t c) {
        std::string b = good;
        LittleEndian::PutI32(reinterpret_cast<unsigned char*>(b.data() + 33), c);
        return b;
    };
    auto withFirstCount = [&](std::int32_t n) {
        std::string b = good;
        LittleEndian::PutI32(reinterpret_cast<unsigned char*>(b.data() + 49), n);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"version only", good.substr(0, 4)},
        {"header cut short", good.substr(0, 44)},
        {"unknown version", withVersion(986381)},
        {"older unknown version", withVersion(986377)},
        {"text", "this is not a graph"},
        {"negative curve count", withCount(-1)},
        {"first curve cut inside its points", good.substr(0, 45 + 8 + 100)},
        {"first curve without its settings", good.substr(0, 45 + 8 + 320 + 63)},
        {"absurd point count", withFirstCount(0x7FFFFFFF)},
        {"negative point count", withFirstCount(-5)},
    };
    // Each case starts from a plot holding one unrelated curve. A refused read must leave that
    // curve, its legend and the X step exactly as they were.
    for (const Case& c : cases) {
        TScope s;
        s.PutCurve(9, Points(4, 1.0f), true, "kept", "u", 3);
        const int xStep = s.XStep();
        EXPECT_EQ(ReadBytes(s, c.bytes), 0) << c.what;
        EXPECT_EQ(s.CurveCount(), 1) << c.what;
        EXPECT_EQ(s.GetLegend(9), "kept") << c.what;
        EXPECT_EQ(s.XStep(), xStep) << c.what;
    }

    TScope missing;
    EXPECT_EQ(missing.ReadGraphFile(Path("no such file.gdt")), 0);
}

TEST_F(GraphFileTest, PlotWithoutCurvesIsSavedButRefusedWithItsHeaderTaken) {
    TScope empty;
    empty.PutCurve(0, Points(5, 1.0f), true, "x", "u", 0);
    // Curves are removed after the scale is fitted, so the header written next carries the
    // non-default X step and multiplier. The file is then 45 bytes, the header only.
    empty.FitXScale(0, 50); // XMult 1000, XStep 5000
    empty.RemoveCurve(0);
    ASSERT_TRUE(empty.WriteGraphFile(Path("empty.gdt")));
    EXPECT_EQ(fs::file_size(Path("empty.gdt")), 45u);
    TScope s;
    // Unlike the refusals above, this file is refused with 0, yet its header has already replaced
    // the reader's X step and multiplier.
    EXPECT_EQ(s.ReadGraphFile(Path("empty.gdt")), 0);
    EXPECT_EQ(s.CurveCount(), 0);
    EXPECT_EQ(s.XStep(), 5000);
    EXPECT_EQ(s.XMult(), 1000.0);
}

TEST_F(GraphFileTest, DamagedCurveRecordEndsTheReadingWithTheCurvesBeforeIt) {
    const TScope original = SamplePlot();
    const std::string good = Bytes(original);
    // The offsets where the first and second records end: 45 + 392 = 437 and 437 + 168 = 605.
    const std::size_t first = 45 + 8 + 40 * 8 + 64;
    const std::size_t second = first + 8 + 12 * 8 + 64;
    // Every cut of the file: the header and complete records decide the result.
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        TScope s;
        const int result = ReadBytes(s, good.substr(0, cut));
        // A cut is read as 1 once at least the first record is complete, and the curve count
        // follows the complete records. For example, a cut at 604 keeps one curve and a cut at 605
        // keeps two.
        const int complete = cut >= good.size() ? 3 : cut >= second ? 2 : cut >= first ? 1 : 0;
        ASSERT_EQ(result, complete > 0 ? 1 : 0) << cut;
        ASSERT_EQ(s.CurveCount(), complete) << cut;
    }
    // A count announcing more curves than follow: the file is taken with those there are.
    std::string more = good;
    LittleEndian::PutI32(reinterpret_cast<unsigned char*>(more.data() + 33), 1000000);
    TScope s;
    EXPECT_EQ(ReadBytes(s, more), 1);
    ExpectSameCurves(original, s);
    // An absurd point count in the second record keeps the first curve only.
    std::string absurd = good;
    // 0x20000000 points at 8 bytes each would need 4 GiB, far beyond the bytes that follow. The
    // reader stops at the second record and keeps the first.
    LittleEndian::PutI32(reinterpret_cast<unsigned char*>(absurd.data() + first + 4), 0x20000000);
    TScope t;
    EXPECT_EQ(ReadBytes(t, absurd), 1);
    EXPECT_EQ(t.CurveCount(), 1);
}

TEST_F(GraphFileTest, ExportOfThreeAndFivePointsUnderACommaLocale) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // setlocale returns null when the locale is not installed. The export then runs under the C
    // locale, and the log line below records that.
    const char* cLocale = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    TScope s;
    s.PutCurve(0, {{0, 1}, {1, -1234}, {2, 1e-6f}}, true, "Длинная легенда кривой", "кА", 0);
    // The curves differ in length, and the rows pair points by index. The t column shows the
    // five-point curve's X values 0 to 40, and the three-point curve gets "-" after its third
    // point. Its own X values 1 and 2 never appear.
    s.PutCurve(1, {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}, true, "two words", "", 0);
    ASSERT_TRUE(s.WriteDatFile(Path("e.dat")));
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    if (!cLocale) GTEST_LOG_(INFO) << "ru_RU.UTF-8 is not installed; exported under C only";

    const std::string expected = "            t Длинная_леге"
                                 "    two_words\n"
                                 "          mks           кА            -\n"
                                 "   0.000E+000   1.000E+000   0.000E+000\n"
                                 "   1.000E+001  -1.234E+003   1.000E+000\n"
                                 "   2.000E+001   1.000E-006   2.000E+000\n"
                                 "   3.000E+001            -   3.000E+000\n"
                                 "   4.000E+001            -   4.000E+000\n";
    // The file holds Windows-1251; compare through the reader's UTF-8 and by raw shape.
    const std::string text = ReadText(Path("e.dat"));
    // The two nested finds locate the end of the second line. From there on, only the ASCII number
    // rows are compared byte for byte.
    EXPECT_EQ(text.substr(text.find('\n', text.find('\n') + 1) + 1),
              expected.substr(expected.find("   0.000E+000")));
    const auto names = ReadHeaderFields(Path("e.dat"), 1);
    ASSERT_EQ(names.size(), 3u);
    // The legend's space is written as an underscore, as with "two words" below.
    EXPECT_EQ(names[1], "Длинная_леге"); // the first 12 characters
    EXPECT_EQ(names[2], "two_words");
    EXPECT_EQ(ReadColumnUnits(Path("e.dat"), 1), "кА");
    EXPECT_EQ(ReadAxisKind(Path("e.dat")), TAxisKind::Time);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_EQ(line.size(), 39u) << line;
}

TEST_F(GraphFileTest, ExportOfManyCurvesReadsBackEveryColumn) {
    TScope s;
    s.SetXAxis(TAxisKind::Distance);
    // Curve k gets Y values starting at k * 1000, so each column read back shows which curve it
    // came from. Column 0 holds X, which puts curve k in column k + 1.
    for (int k = 0; k < 100; ++k) {
        TPointsVector points;
        for (int i = 0; i < 20; ++i)
            points.push_back({i * 0.25f, k * 1000.0f + i});
        s.PutCurve(k, points, true, "c" + std::to_string(k), "MPa", 0);
    }
    ASSERT_TRUE(s.WriteDatFile(Path("many.dat")));
    EXPECT_EQ(ReadAxisKind(Path("many.dat")), TAxisKind::Distance);
    EXPECT_EQ(ReadHeaderFields(Path("many.dat"), 1).size(), 101u);
    EXPECT_EQ(ReadHeaderFields(Path("many.dat"), 2)[0], "mm");
    for (int column : {1, 77, 78, 100}) {
        const TPointsVector points = ReadColumnPoints(Path("many.dat"), 0, column);
        ASSERT_EQ(points.size(), 20u) << column;
        EXPECT_FLOAT_EQ(points[19].X, 4.75f);
        // The tolerance grows with the value, since the numbers pass through text with a few
        // significant digits.
        EXPECT_NEAR(points[19].Y, (column - 1) * 1000.0f + 19, 1e-3 * (column - 1) * 1000 + 1e-3);
    }
}

TEST_F(GraphFileTest, ExportWithoutCurvesHoldsTheHeaderOfTheFirstColumn) {
    TScope s;
    ASSERT_TRUE(s.WriteDatFile(Path("none.dat")));
    // With no curves, only the X column's two header lines are written, each right-aligned in 13
    // characters.
    EXPECT_EQ(ReadText(Path("none.dat")), "            t\n          mks\n");
}

TEST_F(GraphFileTest, PictureIs640By480InTheImageSchemeAndThePlotComesBack) {
    TScope s = SamplePlot();
    s.SetColorScheme(ScreenColorScheme());
    // The plot is drawn at the picture's own size in the image scheme, while it shows the screen
    // scheme.
    ASSERT_TRUE(SavePlotPicture(s, ImageColorScheme(), Path("p.bmp")));
    const QImage picture(QString::fromStdString(Path("p.bmp")), "BMP");
    ASSERT_EQ(picture.size(), QSize(PictureWidth, PictureHeight));
    // Two pixels near the bottom edge: one must be white and one at x = 90 black, with alpha
    // masked off.
    EXPECT_EQ(picture.pixel(300, 470) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.pixel(90, 470) & 0xFFFFFF, 0u);
    // After saving, the plot must have its own size, screen colours and X origin again.
    EXPECT_EQ(s.Width(), 520);
    EXPECT_EQ(s.Height(), 380);
    EXPECT_EQ(s.ColorScheme().Background, ScreenColorScheme().Background);
    EXPECT_EQ(s.XOrigin(), -61);
}

TEST_F(GraphFileTest, CommittedSamplesOfEveryVersionAreTaken) {
    // The directory is fixed at build time through KELVARO_SOURCE_DIR, so the test reads the
    // sample files kept in the source tree.
    const fs::path samples = fs::path(KELVARO_SOURCE_DIR) / "tests/graph/gdt";
    struct Case {
        const char* file;
        int curves;
        bool distance;
    } cases[] = {
        {"time_two_curves.gdt", 2, false},   {"time_flags_panned.gdt", 2, false},
        {"distance_one_curve.gdt", 1, true}, {"v986379.gdt", 2, false},
        {"v986378.gdt", 2, false},           {"engine_301_two_runs.gdt", 2, false},
    };
    for (const Case& c : cases) {
        TScope s;
        ASSERT_EQ(s.ReadGraphFile((samples / c.file).string()), 1) << c.file;
        EXPECT_EQ(s.CurveCount(), c.curves) << c.file;
        EXPECT_EQ(s.XAxis() == TAxisKind::Distance, c.distance) << c.file;
    }
    // The 48-byte record file is read again to check the flags it carries: curve 0 active, curve 1
    // hidden, with its legend.
    TScope flags;
    ASSERT_EQ(flags.ReadGraphFile((samples / "v986378.gdt").string()), 1);
    EXPECT_EQ(flags.FirstActive(), 0);
    EXPECT_EQ(flags.GetSettings(1).Visible, 0);
    EXPECT_EQ(flags.GetLegend(1), "UrCh");
}
