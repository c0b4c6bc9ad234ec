// The writer every save goes through: a file is replaced whole or not at all, whatever the disk
// does. Each case prepares a directory (a plain one, or a tmpfs of its own for a full or a
// read-only disk), writes, and checks the file, its mode, and that no temporary file is left.
#include "base/FileWriter.h"
#include "base/ProcessIdentity.h"

#include "tests/support/Tmpfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

using namespace Base;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteOld(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Every temporary file the writer could have left anywhere under dir.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(WriteTempPrefix, 0) == 0)
            out.push_back(e.path().string());
    return out;
}

class TScratch {
public:
    TScratch() {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-writer-XXXXXX").string();
        Dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TScratch() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Dir;
};

enum class TDisk { Plain, Full, ReadOnly };

struct TCase {
    const char* Name;
    TDisk Disk;
    // Prepares dir and returns the path to write.
    std::function<std::string(const std::string& dir)> Prepare;
    int Errno;                  // 0: the write succeeds
    std::string FileAfterwards; // the path whose bytes are checked ("" = the written path)
    std::string Expected;       // its bytes afterwards
    mode_t Mode;                // its mode afterwards (0: not checked)
};

const std::string NewBytes(9000, 'n'); // more than two pages, so a full disk refuses it
const std::string OldBytes = "old bytes";

// 127 two-byte letters and one more byte: the longest name a directory entry takes.
std::string LongName() {
    std::string name;
    for (int i = 0; i < 127; ++i)
        name += "ж";
    return name + "g";
}

// Runs the cases on a plain directory (disks false) or on the faulty disks (true).
void RunCases(bool disks) {
    // A umask other than the usual one, so that the new file's mode shows it is respected.
    struct TUmask {
        mode_t Kept = ::umask(027);
        ~TUmask() { ::umask(Kept); }
    } umask;
    const TCase cases[] = {
        {"a new file gets the mode a plain create gives", TDisk::Plain,
         [](const std::string& d) { return d + "/new.gdt"; }, 0, "", NewBytes, 0640},
        {"an old file keeps its mode bits", TDisk::Plain,
         [](const std::string& d) {
             WriteOld(d + "/old.cfg", OldBytes, 0751);
             return d + "/old.cfg";
         },
         0, "", NewBytes, 0751},
        {"a symbolic link is written through, its target beside it", TDisk::Plain,
         [](const std::string& d) {
             fs::create_directories(d + "/real");
             fs::create_directories(d + "/links");
             WriteOld(d + "/real/target.svg", OldBytes, 0604);
             fs::create_symlink("../real/target.svg", d + "/links/picture.svg");
             return d + "/links/picture.svg";
         },
         0, "/real/target.svg", NewBytes, 0604},
        {"a dangling link gets its target made", TDisk::Plain,
         [](const std::string& d) {
             fs::create_symlink("made.dat", d + "/link.dat");
             return d + "/link.dat";
         },
         0, "/made.dat", NewBytes, 0640},
        {"a name of 255 bytes is saved, and saved again", TDisk::Plain,
         [](const std::string& d) {
             WriteOld(d + "/" + LongName(), OldBytes);
             return d + "/" + LongName();
         },
         0, "", NewBytes, 0644},
        {"a missing directory is told", TDisk::Plain,
         [](const std::string& d) { return d + "/gone/x.kvpr"; }, ENOENT, "/gone/x.kvpr", "", 0},
        {"a directory in the way is told", TDisk::Plain,
         [](const std::string& d) {
             fs::create_directories(d + "/x.gdt");
             return d + "/x.gdt";
         },
         EISDIR, "", "", 0},
        {"a full disk leaves the old bytes", TDisk::Full,
         [](const std::string& d) {
             WriteOld(d + "/old.gdt", OldBytes);
             return d + "/old.gdt";
         },
         ENOSPC, "", OldBytes, 0644},
        {"a read-only disk leaves the old bytes", TDisk::ReadOnly,
         [](const std::string& d) {
             WriteOld(d + "/old.kvpr", OldBytes, 0600);
             return d + "/old.kvpr";
         },
         EROFS, "", OldBytes, 0600},
    };
    for (const TCase& c : cases) {
        if ((c.Disk != TDisk::Plain) != disks) continue;
        SCOPED_TRACE(c.Name);
        TScratch scratch;
        std::unique_ptr<TTmpfs> disk;
        std::string dir = scratch.Dir;
        if (c.Disk != TDisk::Plain) {
            disk = std::make_unique<TTmpfs>();
            KELVARO_REQUIRE_TMPFS(*disk);
            dir = disk->Dir();
        }
        const std::string path = c.Prepare(dir);
        if (c.Disk == TDisk::Full) disk->Fill();
        if (c.Disk == TDisk::ReadOnly) {
            ASSERT_TRUE(disk->SetReadOnly(true));
        }

        const TFileWriteResult r = WriteWholeFile(path, NewBytes);
        // A second save over the first must work as well (a leftover would show here too).
        const TFileWriteResult again = r ? WriteWholeFile(path, NewBytes) : r;

        if (c.Disk == TDisk::ReadOnly) {
            ASSERT_TRUE(disk->SetReadOnly(false));
        }
        if (c.Disk == TDisk::Full) disk->Free();
        EXPECT_EQ(r.Ok(), c.Errno == 0) << r.Reason();
        EXPECT_EQ(again.Ok(), c.Errno == 0) << again.Reason();
        EXPECT_EQ(r.ErrorNumber(), c.Errno) << r.Reason();
        if (c.Errno != 0) {
            EXPECT_EQ(r.Reason(), std::generic_category().message(c.Errno));
        }
        const std::string checked = c.FileAfterwards.empty() ? path : dir + c.FileAfterwards;
        if (!c.Expected.empty()) {
            EXPECT_EQ(ReadAll(checked), c.Expected);
        }
        if (c.Mode != 0) {
            EXPECT_EQ(ModeOf(checked), c.Mode);
        }
        if (c.FileAfterwards == "/real/target.svg") {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>());
    }
}

} // namespace

TEST(FileWriter, ReplacesWholeOrLeavesTheOldFileAsItWas) {
    RunCases(false);
}

TEST(FileWriter, OnAFullOrReadOnlyDiskTheOldFileKeepsItsBytes) {
    RunCases(true);
}

TEST(FileWriter, FailureTextNamesTheFileAndTheSystemsReason) {
    EXPECT_EQ(WriteFailureText("Не удалось записать файл графика", "/p/g.gdt",
                               TFileWriteResult::SystemError(ENOSPC)),
              "Не удалось записать файл графика\n/p/g.gdt\nNo space left on device");
    EXPECT_EQ(TFileWriteResult::Failure("encoder gave up").Reason(), "encoder gave up");
    EXPECT_FALSE(TFileWriteResult::Failure("x"));
    EXPECT_TRUE(TFileWriteResult());
}

// A writer killed during a save leaves its temporary file; the next save in that directory
// removes the files whose writer is gone and leaves everything else.
TEST(FileWriter, ASaveRemovesTheTemporaryFilesOfWritersThatAreGone) {
    const TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    const std::string host = HostName();
    if (host.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") !=
        std::string::npos)
        GTEST_SKIP() << "a host name that files carry changed: " << host;
    const std::uint64_t myStart = ProcessStartTime(::getpid()).value_or(0);
    ASSERT_NE(myStart, 0u) << "no /proc";
    const std::string me = std::to_string(::getpid()), parent = std::to_string(::getppid());
    const std::string parentStart = std::to_string(ProcessStartTime(::getppid()).value_or(0));
    const std::string start = std::to_string(myStart), later = std::to_string(myStart + 1);
    // No process ever has this id: the kernel's pids stay below 2^22.
    const std::string dead = "4194304";

    const std::vector<std::string> gone = {
        ".kv-" + host + "-" + dead + "-" + start + "-Ab3dE9",
        ".kv-" + host + "-" + me + "-" + later + "-Zz0Zz0", // a reused id: another start time
        ".kv-" + host + "-" + dead + "-0-q1w2e3",           // a writer without /proc, dead
    };
    const std::vector<std::string> kept = {
        ".kv-" + host + "-" + me + "-" + start + "-Ab3dE9", // this very process
        ".kv-" + host + "-" + parent + "-" + parentStart + "-Ab3dE9",
        ".kv-" + host + "-" + me + "-0-Ab3dE9", // alive, start time unknown
        ".kv-elsewhere-" + dead + "-" + start + "-Ab3dE9",
        ".kv-Ab3dE9", // an earlier version's: its writer cannot be told
        ".kv-lock-Ab3dE9",
        ".kv-" + host + "-" + dead + "-" + start + "-Ab3dE",
        ".kv-" + host + "-" + dead + "-" + start + "-Ab3dE9.gdt",
        ".kv-" + host + "-0" + dead + "-" + start + "-Ab3dE9",
        ".kv-" + host + "-" + dead + "-" + start + "-Ab_dE9",
        ".kv-" + host + "-" + dead + "--Ab3dE9",
        "kv-" + host + "-" + dead + "-" + start + "-Ab3dE9",
        "notes.txt",
    };
    for (const std::string& name : gone)
        WriteOld(scratch.Dir + "/" + name, OldBytes);
    for (const std::string& name : kept)
        WriteOld(scratch.Dir + "/" + name, OldBytes);
    // A directory and a link of a dead writer's name are not files of ours.
    const std::string deadDir = ".kv-" + host + "-" + dead + "-" + start + "-Dir000";
    const std::string deadLink = ".kv-" + host + "-" + dead + "-" + start + "-Lnk000";
    fs::create_directory(scratch.Dir + "/" + deadDir);
    fs::create_symlink("notes.txt", scratch.Dir + "/" + deadLink);

    // A writer that is killed between making its temporary file and the rename.
    const pid_t child = ::fork();
    if (child == 0) {
        std::string name = WriteTempTemplate(scratch.Dir);
        ::_exit(::mkstemp(name.data()) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    const std::string childMark = "-" + std::to_string(child) + "-";
    const auto childFiles = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(scratch.Dir))
            n += e.path().filename().string().find(childMark) != std::string::npos;
        return n;
    };
    ASSERT_EQ(childFiles(), 1);

    ASSERT_TRUE(WriteWholeFile(scratch.Dir + "/project.kvpr", NewBytes).Ok());
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({deadDir, deadLink, "project.kvpr"});
    std::set<std::string> present;
    for (const auto& e : fs::directory_iterator(scratch.Dir))
        present.insert(e.path().filename().string());
    EXPECT_EQ(present, expected);
    EXPECT_EQ(ReadAll(scratch.Dir + "/project.kvpr"), NewBytes);
}
