// A run whose disk fills up breaks off with whole rows in every result file: the rows already
// written stay, and no file ends in part of a row that a reader would take for values.
//
// Needs a small file system of its own: the test mounts a tmpfs (as root), and skips with the
// reason when it cannot; with CI=true it fails instead.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using EngineTest::FreshDir;
using EngineTest::ReadFile;
using EngineTest::SmallModel;
using EngineTest::TTestEngine;
namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t DiskBytes = 256 * 1024;

class FullDiskTest : public ::testing::Test {
protected:
    fs::path Mount;
    bool Mounted = false;

    void SetUp() override {
        Mount = FreshDir("full_disk_mount");
        if (::mount("tmpfs", Mount.c_str(), "tmpfs", 0, "size=256k") == 0) {
            Mounted = true;
            return;
        }
        const std::string why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") {
            FAIL() << why;
        } else {
            GTEST_SKIP() << why;
        }
    }
    void TearDown() override {
        if (Mounted) ::umount2(Mount.c_str(), MNT_DETACH);
    }
};

bool IsTable(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.size() > 3 && name[0] == '3';
}

} // namespace

TEST_F(FullDiskTest, EveryResultFileEndsInAWholeRow) {
    // The same model on an ordinary disk: what each table holds when nothing fails.
    const fs::path reference = FreshDir("full_disk_reference");
    {
        TTestEngine engine;
        ASSERT_EQ(engine.Setup(SmallModel(), reference.string()), Engine::EEngineSetup::Ok);
        engine.Run();
        ASSERT_EQ(engine.S().Fault, 0);
    }
    // The disk fills at different points of the run: in the first rows, among the profiles, late.
    for (const std::uintmax_t freeBytes : {8u * 1024, 20u * 1024, 36u * 1024, 60u * 1024}) {
        SCOPED_TRACE(freeBytes);
        for (const auto& e : fs::directory_iterator(Mount))
            fs::remove_all(e.path());
        const fs::path filler = Mount / ".filler";
        std::ofstream(filler, std::ios::binary)
            << std::string(static_cast<std::size_t>(DiskBytes - freeBytes), 'x');
        const fs::path dir = Mount / "dat-files";
        fs::create_directory(dir);

        TTestEngine engine;
        ASSERT_EQ(engine.Setup(SmallModel(), dir.string() + "/"), Engine::EEngineSetup::Ok);
        engine.Run();
        ASSERT_EQ(engine.S().Fault, static_cast<int>(Engine::ERunFault::WriteFailed))
            << "the disk did not fill up";
        EXPECT_NE(std::string(engine.S().FaultText).find("No space left on device"),
                  std::string::npos)
            << engine.S().FaultText;

        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            ++files;
            const std::string text = ReadFile(e.path());
            SCOPED_TRACE(e.path().filename().string() + " (" + std::to_string(text.size()) +
                         " bytes)");
            if (!text.empty()) {
                EXPECT_EQ(text.back(), '\n');
            }
            // A table keeps its rows as far as they were written, exactly as they read when the
            // disk does not fill up.
            if (IsTable(e.path())) {
                const std::string whole = ReadFile(reference / e.path().filename());
                EXPECT_EQ(whole.compare(0, text.size(), text), 0);
            }
        }
        EXPECT_GE(files, 8);
    }
}
