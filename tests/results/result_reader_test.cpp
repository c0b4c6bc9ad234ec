/*
 * Checks the result reader against tables the engine wrote, kept in the source tree, and against
 * small files each test writes into its own temporary directory. The fixture checks compare names,
 * units, axis kind and column points. The shape checks cover short, empty, malformed, very long
 * and cut-off rows, and confirm that reading a FILE* in pieces of any size gives the same points.
 * ParseResultNumber is checked on its own, both in the classic form and while a decimal-comma C
 * locale is active.
 */
#include "results/ResultFields.h"
#include "results/ResultReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Results;

namespace fs = std::filesystem;

namespace {

// The fixtures are found through a source-tree path from the build, so the tests do not depend on
// the working directory.
const std::string Fixtures = std::string(KELVARO_SOURCE_DIR) + "/tests/results/data/";

class ResultReaderTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test name keep parallel test processes and the tests of one run
        // apart, so TearDown's remove_all deletes only this test's files.
        dir = fs::temp_directory_path() /
              ("kelvaro_reader_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& text, const std::string& name = "t.dat") {
        const fs::path p = dir / name;
        // Binary mode writes CR, LF and every byte exactly as given; a text stream on Windows
        // would turn each LF into CR LF.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// Splitting a curve into its X and Y lists lets one EXPECT_EQ compare a whole curve and print both
// lists on failure.
std::vector<float> Xs(const TPointsVector& v) {
    std::vector<float> r;
    for (const TPoints& p : v)
        r.push_back(p.X);
    return r;
}
std::vector<float> Ys(const TPointsVector& v) {
    std::vector<float> r;
    for (const TPoints& p : v)
        r.push_back(p.Y);
    return r;
}

using Strings = std::vector<std::string>;

} // namespace

// Tables as the engine writes them (12- and 13-character fields, three-digit exponents, CR LF
// from the Windows build): every name, unit and the axis kind come out as written.
TEST_F(ResultReaderTest, EngineTablesGiveTheirHeaders) {
    struct Case {
        const char* file;
        Strings names;
        Strings units;
        // True when the table's abscissa is a distance rather than time.
        bool distance;
    };
    const Case cases[] = {
        {"301_ElectricParams.dat",
         {"t", "rCh", "IGit", "UzGit", "ULGit", "UrCh", "WrGit", "dWdTch", "Wch"},
         {"mks", "Ohm", "kA", "kV", "kV", "kV", "kJ", "kJ", "kJ"},
         false},
        {"302_ChannelParams.dat",
         {"t", "RaCh", "LCh", "PCh", "RABch", "Wch/Vch", "Ragr1", "Ragr2", "TwireExpl",
          "WwireExpl"},
         {"mks", "mm", "mkH", "MPa", "kJ", "kJ/cm3", "mm", "mm", "mks", "J"},
         false},
        {"315_tWavetoBorder.dat", {"R", "P(sig)", "t"}, {"mm", "MPa", "mks"}, true},
        {"SRad_012.5_mks.dat", {"R", "s1_12.5mks", "dR"}, {"mm", "MPa", "mm"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string f = Fixtures + c.file;
        // The second argument picks the header line: 1 gives the names and 2 the units, with the
        // abscissa as field 0 in both.
        EXPECT_EQ(ReadHeaderFields(f, 1), c.names);
        EXPECT_EQ(ReadHeaderFields(f, 2), c.units);
        EXPECT_EQ(ReadAxisKind(f) == TAxisKind::Distance, c.distance);
        // Column units count from 0 with the abscissa included, so index i matches field i of the
        // units line, and one past the last gives an empty string.
        for (std::size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(ReadColumnUnits(f, static_cast<int>(i)), c.units[i]);
        EXPECT_EQ(ReadColumnUnits(f, static_cast<int>(c.units.size())), "");
    }
}

TEST_F(ResultReaderTest, EngineTableColumnsReadAsWritten) {
    const std::string f = Fixtures + "301_ElectricParams.dat";
    // The X column comes first and the Y column second; column 2 is IGit here. Exact equality
    // means the reader must give the same nearest float as these literals, including the negative
    // and the 1e-6 values.
    const TPointsVector current = ReadColumnPoints(f, 0, 2);
    EXPECT_EQ(Xs(current), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(Ys(current), (std::vector<float>{0.0f, 12.5f, -1234.0f, 1.0e-6f}));
    EXPECT_EQ(Ys(ReadColumnPoints(f, 0, 8)), (std::vector<float>{0.0f, 1e-3f, 4e-3f, 9e-3f}));

    const std::string profile = Fixtures + "SRad_012.5_mks.dat";
    const TPointsVector s1 = ReadColumnPoints(profile, 0, 1);
    EXPECT_EQ(Xs(s1), (std::vector<float>{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(Ys(s1), (std::vector<float>{-150.0f, -75.5f, 12.25f}));

    // This table gives no points at all, even though its header is read above.
    EXPECT_TRUE(ReadColumnPoints(Fixtures + "315_tWavetoBorder.dat", 0, 1).empty());

    // A whole column as a curve takes it: the same points, its units and its axis kind.
    const TColumn wave = ReadColumn(profile, 2);
    // In both files checked here, ReadColumn's points equal ReadColumnPoints with column 0 as X.
    EXPECT_EQ(Ys(wave.Points), Ys(ReadColumnPoints(profile, 0, 2)));
    EXPECT_EQ(wave.Units, "mm");
    EXPECT_EQ(wave.Axis, TAxisKind::Distance);
    const TColumn igit = ReadColumn(f, 2);
    EXPECT_EQ(igit.Units, "kA");
    EXPECT_EQ(igit.Axis, TAxisKind::Time);
    EXPECT_EQ(Xs(igit.Points), Xs(current));
    EXPECT_EQ(Ys(igit.Points), Ys(current));
}

// Files written by the engine itself (a short run of the default model): every column of every
// row reads as the same number a plain whitespace-separated read in the classic locale gives.
TEST_F(ResultReaderTest, EngineWrittenFilesReadEveryColumn) {
    for (const char* name : {"engine-301_ElectricParams.dat", "engine-302_ChannelParams.dat",
                             "engine-307_MatParams_mid.dat", "engine-SRad_003.3_mks.dat"}) {
        SCOPED_TRACE(name);
        const std::string f = Fixtures + name;
        // The reference read skips the two header lines and parses each row with operator>> in the
        // classic locale, independent of the reader under test.
        std::ifstream in(f);
        in.imbue(std::locale::classic());
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        std::vector<std::vector<float>> rows;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            std::vector<float> row;
            // Each field is parsed as a double and then cast to float, and the reader must give
            // exactly that float.
            double v;
            while (fields >> v)
                row.push_back(static_cast<float>(v));
            rows.push_back(row);
        }
        // The column count comes from the names line, and the units line must agree with it.
        const std::size_t columns = ReadHeaderFields(f, 1).size();
        ASSERT_GE(rows.size(), 10u);
        ASSERT_EQ(ReadHeaderFields(f, 2).size(), columns);
        // Column 0 is the abscissa, so each other column is read against it. Every row must give
        // one point and hold as many fields as there are names.
        for (std::size_t c = 1; c < columns; ++c) {
            const TPointsVector p = ReadColumnPoints(f, 0, static_cast<int>(c));
            ASSERT_EQ(p.size(), rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r) {
                ASSERT_EQ(rows[r].size(), columns);
                EXPECT_EQ(p[r].X, rows[r][0]);
                EXPECT_EQ(p[r].Y, rows[r][c]) << "row " << r << ", column " << c;
            }
        }
    }
}

// Rows that are short, empty, begin without a blank or end in CR; lines far longer than any
// buffer. Each row gives one point; what a row lacks is the previous row's value.
TEST_F(ResultReaderTest, DataRowsOfEveryShape) {
    // The first field is 9.0 and field i holds i.5. At 12 to 14 characters a field, one line is
    // longer than any read buffer, and column 399 reads 399.5.
    std::string wide = "  9.000E+000";
    for (int i = 1; i < 400; ++i)
        wide += "  " + std::to_string(i) + ".500E+000"; // over 4800 characters
    struct Case {
        const char* what;
        std::string body; // the rows after a two-line header
        int yColumn;
        std::vector<float> x;
        std::vector<float> y;
    };
    // Worked trace of the first case: the row "2.0" lacks a Y and keeps 10, and the empty row
    // lacks both and repeats (2, 10), giving X {1, 2, 2, 4}. Before any row the held value is 0,
    // which is why a leading empty line gives (0, 0) and a column beyond every row gives Y 0.
    const Case cases[] = {
        {"short row repeats Y, then X too",
         "  1.0  10.0\n  2.0\n\n  4.0  40.0\n",
         1,
         {1, 2, 2, 4},
         {10, 10, 10, 40}},
        {"empty lines repeat the point", "\n  1.0  2.0\n\n\n", 1, {0, 1, 1, 1}, {0, 2, 2, 2}},
        {"row starting with a digit keeps it",
         "1.000E-006  5.000E+000\n2.000E-006 6.0\n",
         1,
         {1e-6f, 2e-6f},
         {5, 6}},
        {"CR LF", "  1.0  2.0\r\n  3.0  4.0\r\n", 1, {1, 3}, {2, 4}},
        {"field that is no number keeps the value",
         "  1.0  2.0\n  x  y\n  3.0  -\n",
         1,
         {1, 1, 3},
         {2, 2, 2}},
        {"tab separates like a blank", "  1.0\t2.0  3.0\n", 1, {1}, {2}},
        {"CR inside a row separates", "1.0\r\t2.0\n", 1, {1}, {2}},
        {"blanks at the end of a row", "  1.0  2.0   \n", 1, {1}, {2}},
        {"very long row, far column", wide + "\n" + wide + "\n", 399, {9, 9}, {399.5f, 399.5f}},
        {"very long row does not end the curve", wide + "\n  1.0  2.0\n", 1, {9, 1}, {1.5f, 2}},
        {"column beyond every row", "  1.0  2.0\n  3.0  4.0\n", 5, {1, 3}, {0, 0}},
        {"negative column matches nothing", "  1.0  2.0\n", -1, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every body follows the same two header lines, so the data starts on the third line and X
        // is column "t".
        const std::string f = Write("  t  a\n  mks  u\n" + c.body);
        const TPointsVector p = ReadColumnPoints(f, 0, c.yColumn);
        EXPECT_EQ(Xs(p), c.x);
        EXPECT_EQ(Ys(p), c.y);
    }
}

// The stream is read in pieces; a line or a CR LF split between two pieces must read the same.
TEST_F(ResultReaderTest, PieceSizeDoesNotChangeWhatIsRead) {
    // The rows end in CR LF. The extra run of i % 7 blanks shifts where each field falls against a
    // piece boundary, and every eleventh row adds an empty CR LF line.
    std::string text = "     t  a  b\r\n   mks  kA  kV\r\n";
    for (int i = 0; i < 60; ++i)
        text += "  " + std::to_string(i) + ".25E-001" +
                std::string(static_cast<std::size_t>(i % 7), ' ') + "  -" + std::to_string(i * 3) +
                ".5\r\n" + (i % 11 == 0 ? "\r\n" : "");
    const std::string f = Write(text);
    const TPointsVector whole = ReadColumnPoints(f, 0, 1);
    // The 60 rows plus six empty lines (i = 0, 11, 22, 33, 44, 55), each repeating a point, give
    // 66 points.
    ASSERT_EQ(whole.size(), 66u);
    // A piece size of 1 splits every CR from its LF, while 64 holds several rows in one piece.
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 13u, 64u}) {
        SCOPED_TRACE(chunk);
        std::FILE* file = std::fopen(f.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const TPointsVector p = ReadColumnPoints(file, 0, 1, chunk);
        // Rewound so the header read sees the file from its start again after the column read.
        std::rewind(file);
        EXPECT_EQ(ReadHeaderFields(file, 2, chunk), (Strings{"mks", "kA", "kV"}));
        std::fclose(file);
        EXPECT_EQ(Xs(p), Xs(whole));
        EXPECT_EQ(Ys(p), Ys(whole));
    }
}

// A run killed, crashed or out of disk space leaves a last line without its LF. Its fields are
// not values: a row cut inside "7.459E+001" must not put a false 7.459 kA at the end of the
// curve. Whatever piece size the stream is read in.
TEST_F(ResultReaderTest, ALastLineWithoutItsLineEndIsNotRead) {
    const std::string header = "           t         rCh        IGit\n"
                               "         mks         Ohm          kA\n";
    const std::string rows = "  1.470E+001  4.209E-002  7.399E+001\n"
                             "  1.475E+001  4.209E-002  7.401E+001\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> y; // column 2
        Strings units;        // line 2
    };
    // A CR alone does not end a line, so the row cut before its LF is dropped just as a row cut
    // mid-number is. When the units line is incomplete, even the complete names line gives no
    // units and no points.
    const Case cases[] = {
        {"row cut in its last number",
         header + rows + "  1.480E+001  4.209E-002  7.459E+0",
         {73.99f, 74.01f},
         {"mks", "Ohm", "kA"}},
        {"row cut after a blank",
         header + rows + "  1.480E+001  ",
         {73.99f, 74.01f},
         {"mks", "Ohm", "kA"}},
        {"row cut before its CR's LF",
         header + rows + "  1.480E+001  4.209E-002  7.459E+001\r",
         {73.99f, 74.01f},
         {"mks", "Ohm", "kA"}},
        {"whole rows only", header + rows, {73.99f, 74.01f}, {"mks", "Ohm", "kA"}},
        {"units line cut", header.substr(0, header.size() - 5), {}, {}},
        {"units line without its LF", header.substr(0, header.size() - 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = Write(c.text);
        EXPECT_EQ(Ys(ReadColumnPoints(f, 0, 2)), c.y);
        EXPECT_EQ(ReadHeaderFields(f, 2), c.units);
        // ReadColumnUnits keeps the same rule and gives kA only when the units line ended with its
        // LF.
        EXPECT_EQ(ReadColumnUnits(f, 2), c.units.empty() ? "" : "kA");
        // A piece size of 37 ends exactly after the names line (36 characters plus LF), and sizes
        // 1 and 3 cut the last row in different places.
        for (std::size_t chunk : {1u, 3u, 37u}) {
            SCOPED_TRACE(chunk);
            std::FILE* file = std::fopen(f.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(Ys(ReadColumnPoints(file, 0, 2, chunk)), c.y);
            std::fclose(file);
        }
    }
    // A names line cut while it was written names no column, and no distance axis.
    const std::string names = Write("           R          s1");
    EXPECT_TRUE(ReadHeaderFields(names, 1).empty());
    // With no names read, the axis falls back to Time.
    EXPECT_EQ(ReadAxisKind(names), TAxisKind::Time);
    EXPECT_TRUE(ReadColumnPoints(names, 0, 1).empty());
}

TEST(WholeLinesTest, EndsAtTheLastLineEnd) {
    // Text is kept up to and including the last LF, so a CR LF line keeps its CR. Text with no LF
    // at all gives an empty string.
    EXPECT_EQ(WholeLines(""), "");
    EXPECT_EQ(WholeLines("  t"), "");
    EXPECT_EQ(WholeLines("  t\n"), "  t\n");
    EXPECT_EQ(WholeLines("  t\r\n  1.0  7.4"), "  t\r\n");
    EXPECT_EQ(WholeLines("\n\n  1"), "\n\n");
}

TEST_F(ResultReaderTest, HeaderFieldsAndAxisKind) {
    struct Case {
        const char* what;
        std::string text;
        Strings line1;
        bool distance;
    };
    // Distance is chosen only when the first name is exactly "R": "r" and "R1" are time. A run of
    // blanks, tabs or CRs separates fields, leading runs give no field, and a trailing run gives
    // one empty field. Names that are not UTF-8 are converted from Windows-1251, while UTF-8
    // passes unchanged.
    const Case cases[] = {
        {"lower-case r is time", "  r  a\n", {"r", "a"}, false},
        {"upper-case T is time", "  T  a\n", {"T", "a"}, false},
        {"R without a leading blank", "R  a\n", {"R", "a"}, true},
        {"R glued to more text", "  R1  a\n", {"R1", "a"}, false},
        {"names keep every character but blanks, tabs and CRs",
         "  t  Wch/Vch\tP(sig)\r2\r\n",
         {"t", "Wch/Vch", "P(sig)", "2"},
         false},
        {"a trailing tab gives an empty last field", "\tR\ta\t\t\n", {"R", "a", ""}, true},
        {"a trailing blank gives an empty last field", "  R  a \n", {"R", "a", ""}, true},
        {"Windows-1251 names come back as UTF-8",
         "  t  \xD2\xEE\xEA\n",
         {"t", "\xD0\xA2\xD0\xBE\xD0\xBA"},
         false},
        {"UTF-8 names are kept",
         "  t  \xD0\xA2\xD0\xBE\xD0\xBA\n",
         {"t", "\xD0\xA2\xD0\xBE\xD0\xBA"},
         false},
        {"empty first line", "\n  mks\n", {}, false},
        {"empty file", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = Write(c.text);
        EXPECT_EQ(ReadHeaderFields(f, 1), c.line1);
        EXPECT_EQ(ReadAxisKind(f) == TAxisKind::Distance, c.distance);
    }
    const std::string oneLine = Write("  t  a\n");
    EXPECT_TRUE(ReadHeaderFields(oneLine, 2).empty());
    EXPECT_EQ(ReadColumnUnits(oneLine, 0), "");
    EXPECT_TRUE(ReadHeaderFields(oneLine, 0).empty());
    EXPECT_TRUE(ReadColumnPoints(oneLine, 0, 1).empty());
    // A negative column index gives empty units even for a table that has them.
    EXPECT_EQ(ReadColumnUnits(Fixtures + "301_ElectricParams.dat", -1), "");
}

TEST_F(ResultReaderTest, FileThatCannotBeOpenedGivesNothing) {
    // A missing file and a directory both count as files that cannot be opened. Every reader gives
    // its empty result, and the axis defaults to Time.
    for (const std::string& f : {(dir / "missing.dat").string(), dir.string()}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(ReadColumnPoints(f, 0, 1).empty());
        EXPECT_TRUE(ReadHeaderFields(f, 1).empty());
        EXPECT_EQ(ReadColumnUnits(f, 1), "");
        EXPECT_EQ(ReadAxisKind(f), TAxisKind::Time);
        const TColumn none = ReadColumn(f, 1);
        EXPECT_TRUE(none.Points.empty());
        EXPECT_EQ(none.Units, "");
    }
}

TEST(ResultNumberTest, ReadsAsTheClassicExponentForm) {
    struct Case {
        const char* field;
        bool ok;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A number needs at least one digit in its mantissa; sign, point and exponent are optional.
    // Values beyond float range become infinity, values below it become zero, and subnormal values
    // are kept.
    const Case cases[] = {
        {"-1.234E+003", true, -1234.0f},
        {"+1.000E-006", true, 1e-6f},
        {"1.5e2", true, 150.0f},
        {".5", true, 0.5f},
        {"7.", true, 7.0f},
        {"1.5E", true, 1.5f},       // an exponent without digits is not part of the number
        {"1,5", true, 1.0f},        // the decimal point only
        {"2.0E+000kA", true, 2.0f}, // stops at the first character that cannot continue
        {"\t2.5", true, 2.5f},      // leading white space is skipped
        {"1.0E+100", true, inf},    // beyond float: an infinity
        {"-1.0E+100", true, -inf},
        {"1.0E-100", true, 0.0f},     // below float: zero
        {"1.0E-040", true, 1.0e-40f}, // subnormal floats are kept
        {"", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"E+003", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Starting v at 42 shows that a refused field leaves the output untouched.
        float v = 42.0f;
        EXPECT_EQ(ParseResultNumber(c.field, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 42.0f);
    }
}

// With a decimal-comma locale active (as it is once the desktop program has started under a
// Russian locale), the reader still takes the point as the decimal separator.
TEST_F(ResultReaderTest, CommaLocaleReadsTheSameNumbers) {
    const std::string f = Fixtures + "301_ElectricParams.dat";
    const TPointsVector before = ReadColumnPoints(f, 0, 2);

    // Passing nullptr only queries the locale. The result is copied because a later setlocale call
    // may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    // Several names are tried because which locales exist varies by machine; the first one whose
    // decimal point is a comma is used.
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            comma = name;
            break;
        }
    }
    if (!comma) {
        // The saved locale is restored before skipping, so later tests do not run under whichever
        // locale was tried last.
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no decimal-comma locale is installed (locale -a)";
    }
    float check = 0;
    // This shows the comma locale is really in force: the C library stops at the point and reads
    // 1.
    std::sscanf("1.5", "%f", &check); // the C library itself now stops at the point
    const TPointsVector during = ReadColumnPoints(f, 0, 2);
    float parsed = 0;
    const bool ok = ParseResultNumber("1.5E+000", parsed);
    // Everything run under the comma locale is gathered first, and the locale is restored before
    // the checks.
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(check, 1.0f) << comma;
    EXPECT_TRUE(ok);
    EXPECT_EQ(parsed, 1.5f);
    EXPECT_EQ(Xs(during), Xs(before));
    EXPECT_EQ(Ys(during), Ys(before));
}
