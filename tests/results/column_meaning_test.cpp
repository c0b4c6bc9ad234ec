// The meanings the results tree shows: every table and column the engine writes has one, so a
// renamed column or a new table cannot go without its tool tip unnoticed.
#include "results/ColumnMeaning.h"
#include "results/ResultListing.h"
#include "results/ResultReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(ColumnMeaning, EveryTableAndColumnOfARealRunIsExplained) {
    const fs::path reference = fs::path(KELVARO_SOURCE_DIR) / "tests/engine/reference";
    int tables = 0;
    for (const std::string& file : Results::ListResultEntries(reference.string())) {
        ++tables;
        EXPECT_FALSE(Results::TableMeaning(file).empty()) << file;
        for (const std::string& column : Results::ReadHeaderFields((reference / file).string(), 1))
            EXPECT_FALSE(Results::ColumnMeaning(file, column).empty()) << file << ": " << column;
    }
    EXPECT_EQ(tables, 12); // the eight tables and four profiles of the reference run
}

// The lookup takes the table into account: sig1 means different things in 303 and 307. The name is
// matched as given, trailing space included in "Wch/Vch ". An unknown column, or a file the engine
// does not write, gives an empty meaning.
TEST(ColumnMeaning, TheSameNameMeansWhatItsTableHolds) {
    const struct {
        const char* File;
        const char* Column;
        const char* Meaning;
    } rows[] = {
        {"301_ElectricParams.dat", "IGit", "ток генератора, кА"},
        {"301_ElectricParams.dat", "dWdTch", "мощность канала, МВт (в таблице под подписью kJ)"},
        {"302_ChannelParams.dat", "Wch/Vch ", "удельная энергия канала, кДж/см³"},
        {"303_PressureParams.dat", "sig1", "радиальное напряжение в материале у патрона, МПа"},
        {"307_MatParams_mid.dat", "sig1", "радиальное напряжение, МПа"},
        {"SRad_012.5_mks.dat", "s1_12.5mks", "радиальное напряжение, МПа"},
        {"STan_012.5_mks.dat", "Rgr", "радиус границы патрона, м"},
        {"301_ElectricParams.dat", "nosuch", ""},
        {"notes.txt", "IGit", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Results::ColumnMeaning(r.File, r.Column), r.Meaning) << r.File << " " << r.Column;
}

// The user guide's list of columns says what the tool tips say.
TEST(ColumnMeaning, TheUserGuideListsEveryColumnWithItsMeaning) {
    // The help page is read whole into one string, so each search below looks through the full
    // text.
    const fs::path root(KELVARO_SOURCE_DIR);
    std::ifstream in(root / "app/resources/help/index.html");
    ASSERT_TRUE(in);
    std::stringstream guide;
    guide << in.rdbuf();
    const fs::path reference = root / "tests/engine/reference";
    for (const std::string& file : Results::ListResultEntries(reference.string())) {
        if (file.rfind("SRad_", 0) == 0 || file.rfind("STan_", 0) == 0) continue; // one paragraph
        // The table line must appear verbatim: the file name in code, an em dash, then exactly the
        // text TableMeaning returns.
        EXPECT_NE(guide.str().find("<code>" + file + "</code> — " + Results::TableMeaning(file)),
                  std::string::npos)
            << file;
        for (std::string column : Results::ReadHeaderFields((reference / file).string(), 1)) {
            // The spaces around a header field are trimmed, because the guide writes names without
            // them. A field of only spaces becomes empty, since find_first_not_of returns npos and
            // erase(0, npos) clears it.
            column.erase(0, column.find_first_not_of(' '));
            column.erase(column.find_last_not_of(' ') + 1);
            // The whole table row must match, so the name and its meaning must sit together in one
            // row of the guide.
            const std::string row = "<tr><td><code>" + column + "</code></td><td>" +
                                    Results::ColumnMeaning(file, column) + "</td></tr>";
            EXPECT_NE(guide.str().find(row), std::string::npos) << row;
        }
    }
}
