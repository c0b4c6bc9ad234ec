/*
 * Tests the binary model file, in which WriteCfg stores a TModelParams record as 256 bytes of
 * little-endian doubles and ReadCfg loads it back as CfgReadOk, CfgReadWrongSize or CfgReadFailed.
 * A fixture gives each test its own temporary directory and removes it afterwards. WriteBytes lays
 * down raw files of chosen sizes, so a read can be compared byte for byte with what was on disk.
 */
#include "model/CfgFile.h"
#include "model/ModelFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Model;

namespace fs = std::filesystem;

namespace {

class CfgFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The run's random seed and the test's name make the directory distinct for each test, so
        // files left by one test cannot feed another test's reads.
        dir = fs::temp_directory_path() /
              ("kelvaro_cfg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
        const fs::path p = dir / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to a reader.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
};

// Byte i is i*7+3 cut to 8 bits (3, 10, 17, ...), so neighbouring bytes differ and a shifted or
// partial copy shows up in a byte comparison.
std::vector<unsigned char> Pattern(std::size_t n) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

// The whole record is compared as bytes, so -0.0 against 0.0 and NaN against NaN are told apart,
// which double == would not do.
bool SameBytes(const TModelParams& a, const TModelParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(CfgFileTest, WriteThenReadGivesTheSameBytes) {
    TModelParams p = DefaultDialogModel();
    p.Mat.CoefA = 1234.5; // a value the dialog would never produce is kept as it is
    // -0.0 equals 0.0 as a double; only the byte comparison below notices a lost sign.
    p.Other.tPist = -0.0;
    const std::string path = (dir / "m.cfg").string();
    ASSERT_TRUE(WriteCfg(path, p));
    EXPECT_EQ(fs::file_size(path), 256u);

    // q starts from a different default set, so equal bytes prove the read overwrote every field.
    TModelParams q = BurstModelDefaults();
    EXPECT_EQ(ReadCfg(path, q), CfgReadOk);
    EXPECT_TRUE(SameBytes(p, q));
}

TEST_F(CfgFileTest, FileIsLittleEndianDoublesAtTheRecordOffsets) {
    TModelParams p{};
    p.Gen.C = 1.0;        // offset 0
    p.Other.kPist = -2.0; // offset 248
    const std::string path = (dir / "m.cfg").string();
    ASSERT_TRUE(WriteCfg(path, p));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b(256);
    in.read(reinterpret_cast<char*>(b.data()), 256);
    // 1.0 is 0x3FF0000000000000 and -2.0 is 0xC000000000000000; little-endian order puts the high
    // bytes last.
    const std::vector<unsigned char> one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    const std::vector<unsigned char> minusTwo = {0, 0, 0, 0, 0, 0, 0, 0xC0};
    EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 8), one);
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 248, b.end()), minusTwo);
}

TEST_F(CfgFileTest, FileSizesGiveTheirResults) {
    struct Case {
        std::size_t size;
        int result;
        bool replaced;
    };
    // Files under 256 bytes fail and leave the model alone; 256 or more bytes replace it, and
    // sizes other than 256 still report CfgReadWrongSize.
    const Case cases[] = {
        {0, CfgReadFailed, false}, {100, CfgReadFailed, false},   {255, CfgReadFailed, false},
        {256, CfgReadOk, true},    {257, CfgReadWrongSize, true}, {300, CfgReadWrongSize, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<unsigned char> bytes = Pattern(c.size);
        const std::string path = WriteBytes("f" + std::to_string(c.size) + ".cfg", bytes);
        const TModelParams before = BurstModelDefaults();
        TModelParams p = before;
        EXPECT_EQ(ReadCfg(path, p), c.result);
        if (c.replaced) {
            // Only the first 256 bytes count, so the extra bytes of the 257- and 300-byte files
            // are ignored.
            EXPECT_EQ(std::memcmp(&p, bytes.data(), 256), 0);
        } else {
            // A failed read leaves the model exactly as it was.
            EXPECT_TRUE(SameBytes(p, before));
        }
    }
}

TEST_F(CfgFileTest, MissingFileAndDirectoryFailToRead) {
    TModelParams p = BurstModelDefaults();
    EXPECT_EQ(ReadCfg((dir / "none.cfg").string(), p), CfgReadFailed);
    // A directory path fails in the same way as a missing file and also leaves the model
    // unchanged.
    EXPECT_EQ(ReadCfg(dir.string(), p), CfgReadFailed);
    EXPECT_TRUE(SameBytes(p, BurstModelDefaults()));
}

TEST_F(CfgFileTest, WriteIntoMissingDirectoryIsReported) {
    // The parent directories are not created by the test, so the write must report false.
    EXPECT_FALSE(WriteCfg((dir / "no" / "such" / "m.cfg").string(), BurstModelDefaults()));
}
