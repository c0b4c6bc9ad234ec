/*
 * Tests the binary project file of TAppConfig: the byte layout of saves, round trips, the earlier
 * format, cut or lying files, record operations and the Saved flag, failed saves, damaged-copy
 * names and long file names. TBytes builds expected files by hand from little-endian int32s and
 * NUL-padded fixed fields. ProjectFileTest gives each test its own directory. Around loads of cut
 * or altered bytes, AllocationProbe checks that no single allocation reaches 4096 bytes, whatever
 * counts the file announces.
 */
#include "project/AppConfig.h"

#include "tests/project/allocation_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

using namespace Project;

namespace fs = std::filesystem;

namespace {

// Project file bytes put together by hand, item by item, as the format lays them out.
struct TBytes {
    // The bytes built so far. Each call appends and returns *this, so calls chain.
    std::string s;
    // Appends the low 32 bits of v, least significant byte first. So -1 and 0xFFFFFFFF both give
    // FF FF FF FF.
    TBytes& I32(std::int64_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((u >> (8 * i)) & 0xFF);
        return *this;
    }
    // Appends a field exactly width bytes long: t cut to width, or padded with NULs. A text of
    // exactly width bytes leaves no NUL.
    TBytes& Text(std::string_view t, std::size_t width) {
        std::string field(t.substr(0, width));
        field.resize(width, '\0');
        s += field;
        return *this;
    }
    TBytes& Zeros(std::size_t n) { return Text("", n); }
};

class ProjectFileTest : public ::testing::Test {
protected:
    fs::path dir;
    // The directory name carries the process id and the test's name, so concurrent runs and
    // different tests never share files. TearDown removes it.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kelvaro_project_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes bytes under the test directory and returns the path for LoadFromFile.
    std::string Write(const std::string& bytes, const std::string& name = "p.kvpr") {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Saves into memory. A failed save fails the calling test but still returns what was written.
std::string Saved(const TAppConfig& c) {
    std::ostringstream out;
    EXPECT_TRUE(c.SaveToStream(out));
    return out.str();
}

// A graph with Left -20, Height 480 and Width 640. Its file name is the caption plus ".gdt".
TGraphParams Graph(std::int32_t top, const std::string& caption, TCurveList curves) {
    TGraphParams g;
    g.Top = top;
    g.Left = -20;
    g.Height = 480;
    g.Width = 640;
    g.Caption = caption;
    g.FileName = caption + ".gdt";
    g.Curves = std::move(curves);
    return g;
}

// Copies the text into the fixed-size record, cut to the record's size. Bytes past the text keep
// what a new TCalcParams holds.
TCalcParams Calc(std::string_view text) {
    TCalcParams c;
    std::memcpy(c.Text.data(), text.data(), std::min(text.size(), c.Text.size()));
    return c;
}

const std::string Cyr = "\xD0\x93\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA"; // "График" in UTF-8
const std::string Cyr1251 = "\xC3\xF0\xE0\xF4\xE8\xEA";                     // the same in 1251

} // namespace

TEST_F(ProjectFileTest, EmptyProjectIs112Bytes) {
    TAppConfig c;
    c.ProjectName = "Project 1";
    // Magic, the 100-byte name field, then graph count 0 and calculation count 0: 4 + 100 + 4 + 4
    // = 112.
    const std::string expected = TBytes().I32(1711407).Text("Project 1", 100).I32(0).I32(0).s;
    ASSERT_EQ(expected.size(), 112u);
    EXPECT_EQ(Saved(c), expected);
    // The magic as its four little-endian bytes.
    EXPECT_EQ(expected.substr(0, 4), std::string("\x2F\x1D\x1A\x00", 4));
}

TEST_F(ProjectFileTest, OneGraphWithTwoCurvesIsLaidOutByteForByte) {
    TAppConfig c;
    c.ProjectName = Cyr;
    // The UTF-8 name is saved as its six Windows-1251 bytes. Curve key -2 stays a signed int32.
    c.AddGraph(3, Graph(10, " Graph 3", {{0, "IGit"}, {-2, Cyr}}));
    // A graph entry is its id, four geometry ints, a 100-byte caption, a 255-byte file name and
    // five zero bytes. Then come the curve count and 104 bytes per curve. The last int32 is the
    // calculation count.
    const std::string expected = TBytes()
                                     .I32(1711407)
                                     .Text(Cyr1251, 100)
                                     .I32(1)
                                     .I32(3)
                                     .I32(10)
                                     .I32(-20)
                                     .I32(480)
                                     .I32(640)
                                     .Text(" Graph 3", 100)
                                     .Text(" Graph 3.gdt", 255)
                                     .Zeros(5)
                                     .I32(2)
                                     .I32(0)
                                     .Text("IGit", 100)
                                     .I32(-2)
                                     .Text(Cyr1251, 100)
                                     .I32(0)
                                     .s;
    // 112 + 4 + 376 + 4 + 2 * 104 = 704.
    ASSERT_EQ(expected.size(), 704u);
    EXPECT_EQ(Saved(c), expected);
}

TEST_F(ProjectFileTest, SaveAndLoadGiveTheSameProject) {
    TAppConfig c;
    c.ProjectName = "Opyt " + Cyr;
    c.Path = (dir / "proj").string(); // created by the save
    c.FileName = "p.kvpr";
    c.AddGraph(0, Graph(1, "[calc1] Graph 0", {{0, "IGit"}, {1, "UrCh"}, {1, "UrCh"}}));
    c.AddGraph(7, Graph(-5, Cyr, {}));
    // A calculation record keeps even the bytes behind its NUL.
    c.Calcs[-3] = Calc(std::string("first\0old tail", 14));
    // 255 bytes with no NUL. This fills the text of a 259-byte calculation entry after its 4-byte
    // id.
    c.Calcs[12] = Calc(std::string(255, 'x'));
    ASSERT_TRUE(c.SaveToFile());
    // A successful save marks the project saved and opened.
    EXPECT_EQ(c.Saved, 1);
    EXPECT_TRUE(c.Opened);

    TAppConfig d;
    EXPECT_EQ(d.LoadFromFile(c.FullFileName()), ProjectLoaded);
    EXPECT_EQ(d.Path, c.Path);
    EXPECT_EQ(d.FileName, "p.kvpr");
    EXPECT_EQ(d.ProjectName, c.ProjectName);
    EXPECT_EQ(d.Graphs, c.Graphs);
    EXPECT_EQ(d.Calcs, c.Calcs);
    EXPECT_EQ(d.Saved, 1);
    EXPECT_TRUE(d.Opened);
    EXPECT_FALSE(d.LoadedInPart);

    // Loading by the remembered name, over what is already there: entries are replaced by id.
    d.Graphs[7].Caption = "changed";
    d.Graphs[99] = Graph(0, "kept", {});
    // With no argument the reload reads FullFileName(). Graph 99, absent from the file, survives
    // it.
    EXPECT_EQ(d.LoadFromFile(), ProjectLoaded);
    EXPECT_EQ(d.Graphs.at(7).Caption, Cyr);
    EXPECT_EQ(d.Graphs.count(99), 1u);
}

// Texts longer than their fields are cut on a character boundary, leaving room for the NUL;
// characters with no Windows-1251 form become '?'.
TEST_F(ProjectFileTest, LongTextsAreCutToTheirFields) {
    std::string longCyr;
    for (int i = 0; i < 150; ++i)
        longCyr += "\xD0\xAF"; // Я, two bytes in UTF-8, one in Windows-1251
    TAppConfig c;
    c.ProjectName = longCyr;
    // Graph 0 does not exist yet, so AddCurve creates it, with a 300-byte curve name.
    c.AddCurve(0, 0, std::string(300, 'n'));
    c.Graphs[0].Caption = "\xE4\xB8\xAD" + std::string(200, 'c'); // a CJK character first
    c.Graphs[0].FileName = std::string(400, 'f');
    const std::string bytes = Saved(c);
    // Header 108, then one graph of 4 + 376 + 4 + one 104-byte curve, then the calculation count:
    // 600 bytes.
    ASSERT_EQ(bytes.size(), 4u + 100 + 4 + (4 + 376 + 4 + 104) + 4);
    // The last byte of the 100-byte name field is the NUL.
    EXPECT_EQ(bytes[4 + 99], '\0');

    std::istringstream in(bytes);
    TAppConfig d;
    ASSERT_EQ(d.LoadFromStream(in), ProjectLoaded);
    // 99 letters fit before the NUL, and each comes back as two UTF-8 bytes.
    EXPECT_EQ(d.ProjectName, longCyr.substr(0, 2 * 99));
    // The CJK character becomes '?', which leaves room for 98 'c's before the NUL.
    EXPECT_EQ(d.Graphs.at(0).Caption, "?" + std::string(98, 'c'));
    // 254 of the 255 bytes, as the last one holds the NUL.
    EXPECT_EQ(d.Graphs.at(0).FileName, std::string(254, 'f'));
    EXPECT_EQ(d.Graphs.at(0).Curves.at(0).Name, std::string(99, 'n'));
}

// A field that the file fills to its last byte without a NUL is read as the whole field.
TEST_F(ProjectFileTest, FieldWithoutNulIsTheWholeField) {
    // Four zero geometry ints, then a caption and file name that fill their fields with no NUL,
    // then five padding bytes.
    const std::string bytes = TBytes()
                                  .I32(1711407)
                                  .Text(std::string(100, 'p'), 100)
                                  .I32(1)
                                  .I32(0)
                                  .Zeros(16)
                                  .Text(std::string(100, 'c'), 100)
                                  .Text(std::string(255, 'f'), 255)
                                  .Text("\x01\x02\x03\x04\x05", 5) // padding, ignored
                                  .I32(1)
                                  .I32(4)
                                  .Text(std::string(100, 'n'), 100)
                                  .I32(0)
                                  .s;
    std::istringstream in(bytes);
    TAppConfig c;
    ASSERT_EQ(c.LoadFromStream(in), ProjectLoaded);
    EXPECT_EQ(c.ProjectName, std::string(100, 'p'));
    EXPECT_EQ(c.Graphs.at(0).Caption, std::string(100, 'c'));
    EXPECT_EQ(c.Graphs.at(0).FileName, std::string(255, 'f'));
    EXPECT_EQ(c.Graphs.at(0).Curves, (TCurveList{{4, std::string(100, 'n')}}));
}

TEST_F(ProjectFileTest, EarlierFormatIsReadAndSavedInTheCurrentOne) {
    // 40 + 11 + 1 = 52 bytes. This fills the earlier format's file name field with no NUL.
    const std::string fileName52 = std::string(40, 'g') + "[12345].gdt" + "Z"; // 52 bytes
    // Under the earlier magic, a graph header is 16 + 100 + 52 = 168 bytes, and a calculation is
    // an id and a 50-byte text.
    const std::string bytes = TBytes()
                                  .I32(1711391)
                                  .Text("Old", 100)
                                  .I32(1)
                                  .I32(2)
                                  .I32(11)
                                  .I32(12)
                                  .I32(13)
                                  .I32(14)
                                  .Text("Caption", 100)
                                  .Text(fileName52, 52)
                                  .I32(1)
                                  .I32(0)
                                  .Text("IGit", 100)
                                  .I32(1)
                                  .I32(9)
                                  .Text(std::string(50, 'k'), 50)
                                  .s;
    // Header, one graph of 4 + 168 + 4 + one curve, the calculation count, and one calculation of
    // 4 + 50.
    ASSERT_EQ(bytes.size(), 4u + 100 + 4 + (4 + 168 + 4 + 104) + 4 + (4 + 50));
    TAppConfig c;
    ASSERT_EQ(c.LoadFromFile(Write(bytes)), ProjectLoaded);
    EXPECT_FALSE(c.LoadedInPart);
    const TGraphParams& g = c.Graphs.at(2);
    EXPECT_EQ(g.Top, 11);
    EXPECT_EQ(g.Left, 12);
    EXPECT_EQ(g.Height, 13);
    EXPECT_EQ(g.Width, 14);
    EXPECT_EQ(g.Caption, "Caption");
    EXPECT_EQ(g.FileName, fileName52);
    EXPECT_EQ(g.Curves, (TCurveList{{0, "IGit"}}));
    EXPECT_EQ(c.Calcs.at(9), Calc(std::string(50, 'k')));

    ASSERT_TRUE(c.SaveToFile());
    const std::string now = Read(c.FullFileName());
    // The save uses the current magic and widths, so the graph header grows to 376 and the
    // calculation to 259.
    EXPECT_EQ(now.substr(0, 4), std::string("\x2F\x1D\x1A\x00", 4));
    EXPECT_EQ(now.size(), 4u + 100 + 4 + (4 + 376 + 4 + 104) + 4 + 259);
    TAppConfig d;
    ASSERT_EQ(d.LoadFromFile(c.FullFileName()), ProjectLoaded);
    EXPECT_EQ(d.Graphs, c.Graphs);
    EXPECT_EQ(d.Calcs, c.Calcs);
}

// Files that are not project files, or not there, leave the open project as it was; only Path
// and FileName follow the name that was tried.
TEST_F(ProjectFileTest, MissingFileAndWrongTypeChangeNothing) {
    // Only bytes 6 and 7 are non-zero. At 256 bytes the file is long enough to be refused for its
    // content, not its length.
    std::string cfg(256, '\0');
    cfg[6] = '\x10';
    cfg[7] = '\x40'; // a model cfg file begins with a double
    struct Case {
        const char* what;
        std::string path;
        int result;
    };
    // A path that cannot be opened as a file gives ProjectFileMissing. A file that opens but lacks
    // the magic followed by a whole 100-byte name gives ProjectFileWrongType: 99 bytes of name
    // after the magic fall short.
    const Case cases[] = {
        {"missing file", (dir / "none.kvpr").string(), ProjectFileMissing},
        {"a directory", dir.string() + "/", ProjectFileMissing},
        {"model cfg file", Write(cfg, "m.cfg"), ProjectFileWrongType},
        {"empty file", Write("", "e.kvpr"), ProjectFileWrongType},
        {"three bytes", Write(std::string("\x2F\x1D\x1A", 3), "3.kvpr"), ProjectFileWrongType},
        {"other magic", Write(TBytes().I32(1711408).Zeros(108).s, "o.kvpr"), ProjectFileWrongType},
        {"magic and a cut name", Write(TBytes().I32(1711407).Zeros(99).s, "n.kvpr"),
         ProjectFileWrongType},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TAppConfig c;
        c.ProjectName = "kept";
        c.AddCurve(1, 5, "IGit");
        c.Calcs[2] = Calc("calc");
        const TGraphMap graphs = c.Graphs;
        EXPECT_EQ(c.LoadFromFile(k.path), k.result);
        EXPECT_EQ(c.ProjectName, "kept");
        EXPECT_EQ(c.Graphs, graphs);
        EXPECT_EQ(c.Calcs.size(), 1u);
        EXPECT_EQ(c.Saved, 0);
        EXPECT_FALSE(c.Opened);
        EXPECT_EQ(c.FullFileName(), k.path); // Path and FileName follow the name tried
    }
}

// Cut off anywhere: before the end of the name the file is no project file; after it, every
// entry that lies wholly inside the file is loaded and the rest is dropped.
TEST_F(ProjectFileTest, FileCutOffAnywhereLoadsTheWholeEntriesBeforeTheCut) {
    TAppConfig full;
    full.ProjectName = "cut";
    full.AddGraph(0, Graph(1, "a", {{0, "IGit"}, {1, "UrCh"}}));
    full.AddGraph(5, Graph(2, "b", {}));
    full.Calcs[1] = Calc("one");
    full.Calcs[2] = Calc("two");
    const std::string bytes = Saved(full);
    // Offsets where entries end. The header is 108 bytes. Graph a is 384 + 2 * 104, graph b is 384
    // with no curves. Then come the calculation count and two 259-byte calculations.
    const std::size_t graphA = 108 + 384 + 2 * 104, graphB = graphA + 384;
    const std::size_t calcCount = graphB + 4, calc1 = calcCount + 259, calc2 = calc1 + 259;
    ASSERT_EQ(bytes.size(), calc2);

    // Every prefix, from empty to the whole file.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        std::istringstream in(bytes.substr(0, n));
        TAppConfig c;
        AllocationProbe::Start();
        const int result = c.LoadFromStream(in);
        EXPECT_LT(AllocationProbe::Stop(), 4096u);
        // The name field ends at byte 104, so any shorter prefix is not a project file.
        if (n < 104) {
            EXPECT_EQ(result, ProjectFileWrongType);
            EXPECT_FALSE(c.Opened);
            continue;
        }
        ASSERT_EQ(result, ProjectLoaded);
        EXPECT_TRUE(c.Opened);
        // Only the full length loads whole.
        EXPECT_EQ(c.LoadedInPart, n < bytes.size());
        EXPECT_EQ(c.ProjectName, "cut");
        const std::size_t graphs = (n >= graphA) + (n >= graphB);
        // Calculations count only once the calculation count itself lies inside the prefix.
        const std::size_t calcs = n >= calcCount ? (n >= calc1) + (n >= calc2) : 0;
        ASSERT_EQ(c.Graphs.size(), graphs);
        ASSERT_EQ(c.Calcs.size(), calcs);
        if (graphs > 0) {
            EXPECT_EQ(c.Graphs.at(0), full.Graphs.at(0));
        }
        if (calcs > 0) {
            EXPECT_EQ(c.Calcs.at(1), full.Calcs.at(1));
        }
    }
}

// Counts that announce more than the file holds, or that are negative, are never trusted with an
// allocation: reading stops, or (for counts below one) reads no entries, as the format says.
TEST_F(ProjectFileTest, ImpossibleCountsAreNeverAllocated) {
    TAppConfig full;
    full.AddGraph(0, Graph(1, "a", {{0, "IGit"}, {1, "UrCh"}}));
    full.AddGraph(5, Graph(2, "b", {}));
    full.Calcs[1] = Calc("one");
    const std::string good = Saved(full);
    // Offsets of the counts. The graph count follows the magic and name. Graph 0's curve count
    // follows its id and 376-byte header. The calculation count follows both graphs and graph 0's
    // two curves: 108 + 768 + 208.
    const std::size_t graphCount = 104, curveCount = 108 + 4 + 376;
    const std::size_t calcCount = 108 + 2 * 384 + 2 * 104;

    struct Case {
        const char* what;
        std::size_t at;
        std::int64_t value;
        std::size_t graphs;
        std::size_t calcs;
        bool inPart;
    };
    // A count above the entries present loads those present and marks the load in part. A negative
    // graph or calculation count reads no entries and is not in part. A curve count with its top
    // bit set drops its graph and stops reading.
    const Case cases[] = {
        {"graph count 2^31-1", graphCount, std::numeric_limits<std::int32_t>::max(), 2, 0, true},
        {"graph count three", graphCount, 3, 2, 0, true},
        {"graph count -1 (no graphs; the next int32, id 0, is the calc count)", graphCount, -1, 0,
         0, false},
        {"curve count 2^32-1", curveCount, 0xFFFFFFFF, 0, 0, true},
        {"curve count 2^31", curveCount, 0x80000000, 0, 0, true},
        {"calc count 2^31-1", calcCount, std::numeric_limits<std::int32_t>::max(), 2, 1, true},
        {"calc count two", calcCount, 2, 2, 1, true},
        {"calc count -7", calcCount, -7, 2, 0, false},
        {"calc count min", calcCount, std::numeric_limits<std::int32_t>::min(), 2, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string bytes = good;
        // Overwrites the four bytes of one count in an otherwise whole file.
        bytes.replace(k.at, 4, TBytes().I32(k.value).s);
        std::istringstream in(bytes);
        TAppConfig c;
        AllocationProbe::Start();
        EXPECT_EQ(c.LoadFromStream(in), ProjectLoaded);
        EXPECT_LT(AllocationProbe::Stop(), 4096u);
        EXPECT_EQ(c.Graphs.size(), k.graphs);
        EXPECT_EQ(c.Calcs.size(), k.calcs);
        EXPECT_EQ(c.LoadedInPart, k.inPart);
    }
}

TEST_F(ProjectFileTest, SecondEntryWithTheSameIdReplacesTheFirst) {
    const std::string entry = TBytes().Zeros(376).s;
    // Two graphs, both id 4. The first has Top 1 and one curve, the second Top 2 and none. Then
    // two calculations, both id 8.
    const std::string bytes = TBytes()
                                  .I32(1711407)
                                  .Zeros(100)
                                  .I32(2)
                                  .I32(4)
                                  .Text(TBytes().I32(1).s + entry.substr(4), 376)
                                  .I32(1)
                                  .I32(0)
                                  .Text("first", 100)
                                  .I32(4)
                                  .Text(TBytes().I32(2).s + entry.substr(4), 376)
                                  .I32(0)
                                  .I32(2)
                                  .I32(8)
                                  .Text("a", 255)
                                  .I32(8)
                                  .Text("b", 255)
                                  .s;
    std::istringstream in(bytes);
    TAppConfig c;
    ASSERT_EQ(c.LoadFromStream(in), ProjectLoaded);
    // The later entry replaces the earlier one whole: Top 2, no curves, text "b".
    ASSERT_EQ(c.Graphs.size(), 1u);
    EXPECT_EQ(c.Graphs.at(4).Top, 2);
    EXPECT_TRUE(c.Graphs.at(4).Curves.empty());
    EXPECT_EQ(c.Calcs.at(8), Calc("b"));
}

TEST_F(ProjectFileTest, NewGraphIdIsTheSmallestFreeId) {
    struct Case {
        std::vector<std::int32_t> ids;
        std::int32_t expected;
    };
    // The result is the smallest id not below zero that no graph uses. Negative ids and gaps far
    // above do not change it.
    const Case cases[] = {
        {{}, 0},     {{0, 1, 3}, 2}, {{1, 2}, 0},         {{0, 1, 2}, 3},
        {{1, 2}, 0}, {{-5}, 0},      {{-2, -1, 0, 2}, 1}, {{0, 100000}, 1},
    };
    for (const Case& k : cases) {
        TAppConfig c;
        for (std::int32_t id : k.ids)
            c.AddGraph(id, {});
        EXPECT_EQ(c.NewGraphId(), k.expected) << ::testing::PrintToString(k.ids);
    }
    TAppConfig c;
    for (std::int32_t id : {0, 1, 2})
        c.AddGraph(id, {});
    // Deleting graph 0 makes it free again.
    c.DeleteGraph(0);
    EXPECT_EQ(c.NewGraphId(), 0);
}

TEST_F(ProjectFileTest, HasCurveComparesWholeNamesExactly) {
    TAppConfig c;
    EXPECT_FALSE(c.HasCurve("IGit"));
    c.AddCurve(0, 0, "u");
    c.AddCurve(3, 1, "IGit");
    c.AddCurve(3, 2, Cyr);
    struct Case {
        std::string name;
        bool has;
    };
    // Curves of all graphs are searched. A match is byte-exact, case-sensitive and whole, and the
    // empty name matches nothing.
    const Case cases[] = {{"u", true},      {"U", false}, {"IGit", true}, {"IGi", false},
                          {"IGit ", false}, {Cyr, true},  {"", false}};
    for (const Case& k : cases)
        EXPECT_EQ(c.HasCurve(k.name), k.has) << k.name;
}

// Which operations mark the project changed, and what each leaves of the records.
TEST_F(ProjectFileTest, RecordOperationsAndTheSavedFlag) {
    TAppConfig c;
    // A new config counts as saved and not opened, with an empty name.
    EXPECT_EQ(c.Saved, 1);
    EXPECT_FALSE(c.Opened);
    EXPECT_TRUE(c.ProjectName.empty());

    c.AddCurve(7, 0, "IGit"); // no graph 7 yet: created with zero geometry and empty texts
    EXPECT_EQ(c.Saved, 0);
    EXPECT_EQ(c.Graphs.at(7), (TGraphParams{0, 0, 0, 0, "", "", {{0, "IGit"}}}));
    // Curves are appended in order, and repeated keys are kept.
    c.AddCurve(7, TCurveParams{2, "UrCh"});
    c.AddCurve(7, 0, "again");

    c.Saved = 1;
    EXPECT_FALSE(c.DeleteCurve(7, 9));
    EXPECT_FALSE(c.DeleteCurve(8, 0));
    c.DeleteGraph(8);
    EXPECT_EQ(c.Saved, 1);            // nothing found, nothing changed
    EXPECT_TRUE(c.DeleteCurve(7, 0)); // the first curve with that key
    EXPECT_EQ(c.Saved, 0);
    EXPECT_EQ(c.Graphs.at(7).Curves, (TCurveList{{2, "UrCh"}, {0, "again"}}));

    c.Saved = 1;
    // Adding over an existing id replaces the whole record, curves included.
    c.AddGraph(7, Graph(3, "replaced", {}));
    EXPECT_EQ(c.Saved, 0);
    EXPECT_TRUE(c.Graphs.at(7).Curves.empty());

    c.Saved = 1;
    c.DeleteGraph(7);
    EXPECT_EQ(c.Saved, 0);
    EXPECT_TRUE(c.Graphs.empty());

    c.AddGraph(1, {});
    c.Saved = 1;
    c.ClearGraphs();
    EXPECT_EQ(c.Saved, 0);
    EXPECT_TRUE(c.Graphs.empty());

    c.ProjectName = "name";
    c.Path = dir.string();
    c.FileName = "a.kvpr";
    c.AddGraph(1, {});
    c.Calcs[1] = Calc("x");
    ASSERT_TRUE(c.SaveToFile());
    EXPECT_TRUE(c.Opened);
    c.AddGraph(2, {});
    // Clear drops graphs and calculations and resets Saved and Opened. The name and file location
    // stay.
    c.Clear();
    EXPECT_EQ(c.Saved, 1);
    EXPECT_FALSE(c.Opened);
    EXPECT_TRUE(c.Graphs.empty());
    EXPECT_TRUE(c.Calcs.empty());
    EXPECT_EQ(c.ProjectName, "name");
    EXPECT_EQ(c.FullFileName(), dir.string() + "/a.kvpr");
}

// A save that cannot be carried out reports it with the system's reason, keeps the project
// marked unsaved, and leaves the previous file whole.
TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFileAndTheUnsavedMark) {
    TAppConfig c;
    c.ProjectName = "first";
    c.Path = dir.string();
    c.FileName = "p.kvpr";
    ASSERT_TRUE(c.SaveToFile());
    const std::string before = Read(c.FullFileName());

    c.ProjectName = "second";
    c.AddGraph(0, {});
    {
        // The process may write no file beyond 200 bytes: the new file is cut by the system,
        // as by a full disk. (The signal for it is ignored, as the write's error is enough.)
        struct rlimit kept {};
        ::getrlimit(RLIMIT_FSIZE, &kept);
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
        // it lets the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = kept;
        small.rlim_cur = 200;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Base::TFileWriteResult r = c.SaveToFile();
        ::setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(r);
        // Reason carries the system's message for the error.
        EXPECT_EQ(r.Reason(), "File too large");
    }
    EXPECT_EQ(c.Saved, 0);
    EXPECT_EQ(Read(c.FullFileName()), before);
    // Only the project file remains; no temporary file is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    TAppConfig d;
    d.Path = (dir / "no" / "such" / "dir").string(); // only one level is created
    d.FileName = "p.kvpr";
    EXPECT_FALSE(d.SaveToFile());
    EXPECT_FALSE(d.Opened);
}

// The sample projects committed beside these tests (the fuzz seeds) load whole.
TEST_F(ProjectFileTest, SampleProjectsLoadWhole) {
    const std::string samples = std::string(KELVARO_SOURCE_DIR) + "/tests/project/data/projects/";
    struct Case {
        const char* file;
        std::string name;
        std::size_t graphs;
        std::size_t calcs;
    };
    const Case cases[] = {
        {"empty.kvpr", "Project 1", 0, 0},
        {"two_graphs.kvpr", "\xD0\x9E\xD0\xBF\xD1\x8B\xD1\x82 1", 2, 1}, // "Опыт 1"
        {"earlier.kvpr", "Old", 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        TAppConfig c;
        ASSERT_EQ(c.LoadFromFile(samples + k.file), ProjectLoaded);
        EXPECT_FALSE(c.LoadedInPart);
        EXPECT_EQ(c.ProjectName, k.name);
        EXPECT_EQ(c.Graphs.size(), k.graphs);
        EXPECT_EQ(c.Calcs.size(), k.calcs);
    }
}

// A project file cut inside a record or announcing more than it holds says how much was read.
TEST_F(ProjectFileTest, LoadInPartCountsWhatWasAnnouncedAndWhatWasRead) {
    TAppConfig full;
    for (int i = 0; i < 5; ++i)
        full.AddGraph(i, Graph(i, "g" + std::to_string(i), {{0, "IGit"}}));
    full.Calcs[1] = Calc("one");
    full.Calcs[2] = Calc("two");
    full.Calcs[3] = Calc("three");
    const std::string bytes = Saved(full);
    const std::size_t graph = 384 + 104; // id, header and curve count; one curve
    const std::size_t calcCount = 108 + 5 * graph;
    // Counts are graphs announced, graphs read, calculations announced, calculations read, with -1
    // for a count that was not read. The text is empty for a whole load.
    const struct {
        std::size_t Size;
        TLoadCounts Counts;
        const char* Text;
    } cases[] = {
        {106, {-1, 0, -1, 0}, "Проект загружен не полностью: число графиков не прочитано"},
        {108 + 2 * graph + 100,
         {5, 2, -1, 0},
         "Проект загружен не полностью: прочитано графиков 2 из 5"},
        {calcCount + 2, {5, 5, -1, 0}, "Проект загружен не полностью: число расчетов не прочитано"},
        {calcCount + 4 + 259 + 10,
         {5, 5, 3, 1},
         "Проект загружен не полностью: прочитано расчетов 1 из 3"},
        {bytes.size(), {5, 5, 3, 3}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        std::istringstream in(bytes.substr(0, c.Size));
        TAppConfig loaded;
        ASSERT_EQ(loaded.LoadFromStream(in), ProjectLoaded);
        EXPECT_EQ(loaded.LoadCounts, c.Counts);
        EXPECT_EQ(loaded.PartialLoadText(), c.Text);
    }
    // A count beyond the data: five graphs announced, two in the file.
    std::string announced = bytes.substr(0, 108 + 2 * graph);
    // Five graphs are announced and the bytes end after two of them.
    std::istringstream in(announced);
    TAppConfig loaded;
    ASSERT_EQ(loaded.LoadFromStream(in), ProjectLoaded);
    EXPECT_EQ(loaded.PartialLoadText(), "Проект загружен не полностью: прочитано графиков 2 из 5");
    // Clear also forgets the counts, so the text becomes empty.
    loaded.Clear();
    EXPECT_EQ(loaded.PartialLoadText(), "");
}

TEST(DamagedCopyName, BesideTheProjectNumberedAndCutToAFileName) {
    std::string longName; // 126 two-byte letters: 252 bytes, then ".kvpr"
    for (int i = 0; i < 126; ++i)
        longName += "ж";
    // The name is the stem before the last extension, then ".damaged", then "-n" for n above 1,
    // then ".kvpr". A name without an extension keeps its whole stem. The stem is cut on a letter
    // boundary so the whole fits in 255 bytes.
    const struct {
        std::string File;
        int Number;
        std::string Expected;
    } cases[] = {
        {"P.kvpr", 1, "P.damaged.kvpr"},
        {"P.kvpr", 2, "P.damaged-2.kvpr"},
        {"a.b.kvpr", 12, "a.b.damaged-12.kvpr"},
        {"noext", 1, "noext.damaged.kvpr"},
        // 255 - 13 bytes of ".damaged.kvpr" leave 242: 121 letters.
        {longName + ".kvpr", 1, longName.substr(0, 242) + ".damaged.kvpr"},
        // 255 - 15 leave 240: 120 letters.
        {longName + ".kvpr", 2, longName.substr(0, 240) + ".damaged-2.kvpr"},
        // An odd room never splits a letter: "x" + letters, 242 bytes of room -> x + 120 letters.
        {"x" + longName + ".kvpr", 1, "x" + longName.substr(0, 240) + ".damaged.kvpr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(DamagedCopyName(c.File, c.Number), c.Expected);
        EXPECT_LE(DamagedCopyName(c.File, c.Number).size(), 255u);
    }
}

// Before the first save over a file that loaded in part, its remains are kept beside it under
// a free name; later saves keep nothing more. A failed keep writes nothing.
TEST_F(ProjectFileTest, FirstSaveAfterALoadInPartKeepsTheDamagedFile) {
    TAppConfig full;
    for (int i = 0; i < 5; ++i)
        full.AddGraph(i, Graph(i, "g" + std::to_string(i), {}));
    // 108 bytes of header, two whole 384-byte graphs, then 50 bytes into the third, so the load is
    // in part with two graphs.
    const std::string damaged = Saved(full).substr(0, 108 + 2 * 384 + 50);
    const std::string path = Write(damaged, "P.kvpr");
    // Takes the first free name, so the kept copy must move to "-2".
    Write("taken", "P.damaged.kvpr");

    TAppConfig c;
    ASSERT_EQ(c.LoadFromFile(path), ProjectLoaded);
    ASSERT_TRUE(c.LoadedInPart);
    EXPECT_EQ(c.Graphs.size(), 2u);
    ASSERT_TRUE(c.SaveToFile());
    EXPECT_EQ(c.DamagedCopy, (dir / "P.damaged-2.kvpr").string());
    EXPECT_EQ(Read(c.DamagedCopy), damaged);
    EXPECT_EQ(Read((dir / "P.damaged.kvpr").string()), "taken");
    const std::string saved = Read(path);
    EXPECT_NE(saved, damaged);

    c.ProjectName = "again";
    // A later save keeps no further copy and leaves the kept one as it was.
    ASSERT_TRUE(c.SaveToFile());
    EXPECT_FALSE(fs::exists(dir / "P.damaged-3.kvpr"));
    EXPECT_EQ(Read((dir / "P.damaged-2.kvpr").string()), damaged);

    // A project file reached through a link: the remains are the file's, not a second link
    // that the save would then fill with the new bytes.
    fs::create_directories(dir / "real");
    const std::string target = Write(damaged, "real/Q.kvpr");
    // Q.kvpr in the test directory is a link to the real file.
    fs::create_symlink(target, dir / "Q.kvpr");
    TAppConfig linked;
    ASSERT_EQ(linked.LoadFromFile((dir / "Q.kvpr").string()), ProjectLoaded);
    ASSERT_TRUE(linked.SaveToFile());
    // The remains go into a regular file beside the link, the target gets the new bytes, and the
    // link stays a link.
    EXPECT_EQ(Read((dir / "Q.damaged.kvpr").string()), damaged);
    EXPECT_FALSE(fs::is_symlink(dir / "Q.damaged.kvpr"));
    EXPECT_NE(Read(target), damaged);
    EXPECT_TRUE(fs::is_symlink(dir / "Q.kvpr"));
}

// The temporary file of a save has a short name of its own: a project file name of 255 bytes
// is saved, and saved again.
TEST_F(ProjectFileTest, ProjectFileNameOf255BytesIsSaved) {
    TAppConfig c;
    c.Path = dir.string();
    // 250 + 5 = 255 bytes.
    c.FileName = std::string(250, 'p') + ".kvpr";
    c.AddGraph(0, Graph(1, "a", {}));
    const Base::TFileWriteResult first = c.SaveToFile();
    EXPECT_TRUE(first) << first.Reason();
    c.AddGraph(1, Graph(2, "b", {}));
    // The second save replaces the existing file of that long name.
    const Base::TFileWriteResult second = c.SaveToFile();
    EXPECT_TRUE(second) << second.Reason();
    EXPECT_EQ(c.Saved, 1);
    TAppConfig back;
    ASSERT_EQ(back.LoadFromFile(c.FullFileName()), ProjectLoaded);
    EXPECT_EQ(back.Graphs.size(), 2u);
}
