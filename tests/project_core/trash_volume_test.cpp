// An item on another file system than the user's trash goes to that volume's own trash at the
// top of its mount. The test mounts a small tmpfs of its own (it needs root).
#include "project/Trash.h"

#include "TempDir.h"
#include "tests/support/ScratchTrash.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Project;
namespace fs = std::filesystem;

namespace {

class TrashVolume : public ::testing::Test {
protected:
    void SetUp() override {
        Mount = Root.MakeDir("volume");
        if (::mount("tmpfs", Mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << "cannot mount a tmpfs on " << Mount;
            GTEST_SKIP() << "cannot mount a tmpfs (needs root): the volume trash is not tried";
        }
        Mounted = true;
    }
    void TearDown() override {
        if (Mounted) ::umount(Mount.c_str());
    }

    TTempDir Root;
    std::string Mount;
    bool Mounted = false;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(TrashVolume, ItemOnAnotherFileSystemGoesToThatVolumesTrash) {
    fs::create_directories(Mount + "/P/Calc/dat-files");
    std::ofstream(Mount + "/P/Calc/dat-files/t.dat") << "1 2\n";
    const std::string trash = Mount + "/.Trash-" + std::to_string(::geteuid());

    const TTrashOutcome t = MoveToTrash(Mount + "/P/Calc");
    ASSERT_TRUE(t.Moved) << t.Error;
    EXPECT_EQ(t.TrashedPath, trash + "/files/Calc");
    EXPECT_TRUE(fs::exists(trash + "/files/Calc/dat-files/t.dat"));
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
    // The record names the item relative to the top of the volume.
    EXPECT_EQ(ReadAll(trash + "/info/Calc.trashinfo").find("[Trash Info]\nPath=P/Calc\n"), 0u);
    EXPECT_FALSE(fs::exists(TScratchTrash::TrashDir() + "/files/Calc"));

    // Where the volume's trash cannot be made (a file has its name), nothing is moved.
    fs::remove_all(trash);
    std::ofstream(trash) << "x";
    fs::create_directories(Mount + "/P/Calc");
    const TTrashOutcome refused = MoveToTrash(Mount + "/P/Calc");
    EXPECT_FALSE(refused.Moved);
    EXPECT_FALSE(refused.Error.empty());
    EXPECT_TRUE(fs::is_directory(Mount + "/P/Calc"));
}
