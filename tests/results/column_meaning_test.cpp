// The meanings the results tree shows: every table and column the engine writes has one, so a
// renamed column or a new table cannot go without its tool tip unnoticed.
#include "results/ColumnMeaning.h"
#include "results/ResultListing.h"
#include "results/ResultReader.h"

#include <gtest/gtest.h>

#include <filesystem>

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
