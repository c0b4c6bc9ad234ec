// The project lock in a directory that takes no files: the project opens without a lock, and a
// lock another copy left there still holds. As root, permissions do not stop a write, so the
// directory is a read-only tmpfs mounted by the test itself.
#include "project/ProjectLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

using namespace Project;
namespace fs = std::filesystem;

namespace {

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

class ReadOnlyDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-ro-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Path = pattern;
        if (geteuid() == 0) {
            if (::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=64k") != 0) {
                const std::string why = std::string("cannot mount a tmpfs: ") + strerror(errno);
                if (InCi()) FAIL() << why;
                GTEST_SKIP() << why;
            }
            Mounted = true;
        }
    }
    void TearDown() override {
        if (Mounted) ::umount2(Path.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::permissions(Path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Path, ec);
    }
    // From now on nothing can be created in the directory.
    void MakeReadOnly() {
        if (Mounted)
            ASSERT_EQ(::mount(nullptr, Path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << strerror(errno);
        else
            fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_exec);
    }

    std::string Path;
    bool Mounted = false;
};

} // namespace

TEST_F(ReadOnlyDir, NoLockCanBeWrittenButAnotherCopysLockStillHolds) {
    const std::string theirs =
        FormatLock({"far.example", 4242, 1, "ivan", 1706756640, "0123456789abcdef"});
    std::ofstream(Path + "/" + LockFileName) << theirs;
    MakeReadOnly();

    TProjectLock lock;
    EXPECT_EQ(lock.Acquire(Path), TLockResult::HeldByOther);
    ASSERT_TRUE(lock.Holder());
    EXPECT_EQ(lock.Holder()->User, "ivan");
    EXPECT_TRUE(fs::exists(Path + "/" + LockFileName));
}

TEST_F(ReadOnlyDir, WithoutALockTheProjectOpensUnlocked) {
    MakeReadOnly();
    TProjectLock lock;
    EXPECT_EQ(lock.Acquire(Path), TLockResult::Unwritable);
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(fs::is_empty(Path));
    lock.Release();
}
