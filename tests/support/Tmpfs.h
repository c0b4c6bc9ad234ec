// A small memory file system of the test's own, for the faults of a real disk: a full disk and a
// read-only one. Mounting needs the superuser; where it cannot be done the test is skipped with
// the reason, except under CI=true, where a skipped disk test would hide a lost file.
//
//     TTmpfs disk;                 // 256 KB, mounted on a fresh directory
//     KELVARO_REQUIRE_TMPFS(disk); // skips (or fails under CI) when it could not be mounted
//     ...write the old files...
//     disk.Fill();                 // no byte left
//     ...the save fails; the old files are checked...
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class TTmpfs {
public:
    explicit TTmpfs(const char* options = "size=256k") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-tmpfs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            Why = "no scratch directory: " + std::string(std::strerror(errno));
            return;
        }
        Dir_ = pattern;
        if (::mount("tmpfs", Dir_.c_str(), "tmpfs", 0, options) != 0) {
            Why = "cannot mount a tmpfs on " + Dir_ + ": " + std::strerror(errno) +
                  " (these tests need the superuser)";
            return;
        }
        Mounted_ = true;
    }
    ~TTmpfs() {
        if (Mounted_) ::umount2(Dir_.c_str(), MNT_DETACH);
        if (!Dir_.empty()) ::rmdir(Dir_.c_str());
    }
    TTmpfs(const TTmpfs&) = delete;
    TTmpfs& operator=(const TTmpfs&) = delete;

    bool Mounted() const { return Mounted_; }
    const std::string& Dir() const { return Dir_; }
    std::string operator/(const std::string& name) const { return Dir_ + "/" + name; }

    // Makes the file system read-only (true) or writable again (false).
    bool SetReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", Dir_.c_str(), "tmpfs", flags, nullptr) == 0;
    }

    // Takes every free byte with a filler file; Free() gives them back.
    void Fill() {
        const int fd = ::open((*this / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0) return;
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void Free() { std::filesystem::remove(*this / ".filler"); }
    // Gives back the last `bytes` (whole pages) of the filler.
    void Release(std::uintmax_t bytes) {
        const std::string filler = *this / ".filler";
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(filler, ec);
        if (!ec) std::filesystem::resize_file(filler, size > bytes ? size - bytes : 0, ec);
    }

    std::string Why;

private:
    std::string Dir_;
    bool Mounted_ = false;
};

// Skips the test with the reason when the tmpfs is not there; under CI=true that is a failure.
#define KELVARO_REQUIRE_TMPFS(disk)                                                                \
    do {                                                                                           \
        if (!(disk).Mounted()) {                                                                   \
            const char* ci = std::getenv("CI");                                                    \
            if (ci && std::string(ci) == "true") FAIL() << (disk).Why;                             \
            GTEST_SKIP() << (disk).Why;                                                            \
        }                                                                                          \
    } while (false)
