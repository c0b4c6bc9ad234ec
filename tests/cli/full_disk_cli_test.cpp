// Calculations on a disk that fills up: the record of how a run ended still reaches the disk, the
// study and the program read it as a failed write, and a start with no room leaves nothing behind.
// Each case mounts a small tmpfs of its own (as root); without one the case is skipped.
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "study/StudyStates.h"
#include "tests/support/Tmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Project;
using namespace Study;

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path BinDir = KELVARO_BIN_DIR;
const fs::path DefModel = BinDir / "Models" / "DefModel.cfg";

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// kelvaro-run with its output kept in files outside the small disk.
TRun RunRunner(const std::vector<std::string>& args, const fs::path& logDir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (logDir / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (logDir / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string program = (BinDir / "kelvaro-run").string();
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    TRun r;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.Out = ReadText(logDir / "stdout");
    r.Err = ReadText(logDir / "stderr");
    return r;
}

// The default model writing a row every nanosecond: it fills a small disk within a fraction of
// a microsecond of model time.
const std::vector<std::string> Filling = {"--set", "time.PrintPeriodTime=1e-9"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<fs::path> SubDirs(const fs::path& dir) {
    std::vector<fs::path> dirs;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_directory() && e.path().filename().string()[0] != '.') dirs.push_back(e.path());
    return dirs;
}

class FullDiskCli : public ::testing::Test {
protected:
    TTmpfs disk; // 256 KB
    fs::path logs;

    void SetUp() override {
        logs = fs::temp_directory_path() / ("kelvaro_full_disk_" + std::to_string(getpid()));
        fs::create_directories(logs);
    }
    void TearDown() override { fs::remove_all(logs); }
};

} // namespace

// The running record keeps real blocks for the end record beside it; on a disk with no byte left
// the end record takes their place whole, and the study and the program read a failed write.
TEST_F(FullDiskCli, TheEndRecordIsWrittenIntoTheRoomKeptForIt) {
    KELVARO_REQUIRE_TMPFS(disk);
    const std::string calc = disk / "calc";
    fs::create_directories(calc);
    const TRunStateRecord running = RunningRecord();
    ASSERT_TRUE(WriteRunState(calc, running));
    struct stat st {};
    ASSERT_EQ(::stat((calc + "/" + RunStateSpareName).c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), MaxRunStateBytes);
    EXPECT_GE(static_cast<std::size_t>(st.st_blocks) * 512, MaxRunStateBytes); // not sparse

    disk.Fill();
    ASSERT_FALSE(Base::WriteWholeFile(disk / "probe", "x")) << "the disk is not full";
    TRunStateRecord end = running;
    end.State = TRunStateKind::WriteFailed;
    end.ModelTimeUs = 12.5;
    end.Detail = calc + "/dat-files/301_ElectricParams.dat: No space left on device";
    const Base::TFileWriteResult written = WriteRunState(calc, end);
    ASSERT_TRUE(written) << written.Reason();
    EXPECT_EQ(ReadRunState(calc), end);
    EXPECT_FALSE(fs::exists(calc + "/" + RunStateSpareName));

    const TPointStanding standing = StandingFromRun(end, TProjectLock::HostName());
    EXPECT_EQ(standing.State, EPointState::Failed);
    EXPECT_NE(standing.Reason.find("No space left on device"), std::string::npos);
    const std::string shown = RunStateText(end, RunOutcome(end, TProjectLock::HostName()), ',');
    EXPECT_EQ(shown.rfind("Расчет прерван на 12,5 мкс: не удалось записать файл", 0), 0u) << shown;
}

// A run that fills its disk ends with its record written: failed, with the file and the reason.
TEST_F(FullDiskCli, ARunThatFillsItsDiskRecordsTheFailedWrite) {
    KELVARO_REQUIRE_TMPFS(disk);
    const fs::path project = disk / "project";
    const TRun r =
        RunRunner(With(Filling, {"--project", project.string(), DefModel.string()}), logs);
    EXPECT_EQ(r.Status, 4) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("cannot write"), std::string::npos) << r.Err;
    const std::vector<fs::path> calcs = SubDirs(project);
    ASSERT_EQ(calcs.size(), 1u);
    const auto record = ReadRunState(calcs[0].string());
    ASSERT_TRUE(record) << ReadText(calcs[0] / RunStateFileName);
    EXPECT_EQ(record->State, TRunStateKind::WriteFailed);
    EXPECT_NE(record->Detail.find(calcs[0].string() + "/dat-files/"), std::string::npos)
        << record->Detail;
    EXPECT_NE(record->Detail.find(": No space left on device"), std::string::npos)
        << record->Detail;
    EXPECT_GT(record->ModelTimeUs, 0);
    EXPECT_FALSE(fs::exists(calcs[0] / RunStateSpareName));
}

// A study's point that fills the disk is failed with the file and the reason, not lost. The
// study's own file cannot take that on the full disk; its status reads it once there is room.
TEST_F(FullDiskCli, AStudyPointThatFillsItsDiskFailedWithTheReason) {
    KELVARO_REQUIRE_TMPFS(disk);
    const fs::path project = disk / "project";
    const fs::path study = project / ".studies" / "U";
    const TRun run = RunRunner(With(Filling, {"--vary", "gen.U=20000", "--name", "U", "--project",
                                              project.string(), DefModel.string()}),
                               logs);
    EXPECT_NE(run.Status, 0) << run.Out << run.Err;
    disk.Free();
    const TRun status = RunRunner({"--status", study.string()}, logs);
    EXPECT_NE(status.Out.find("failed"), std::string::npos) << status.Out << status.Err;
    EXPECT_NE(status.Out.find("a result file could not be written: " + project.string()),
              std::string::npos)
        << status.Out;
    EXPECT_NE(status.Out.find("No space left on device"), std::string::npos) << status.Out;
    EXPECT_EQ(status.Out.find("lost"), std::string::npos) << status.Out;
}

// A start with no room for its files takes away the calculation directory it made.
TEST_F(FullDiskCli, ARunStartedOnAFullDiskLeavesNoDirectory) {
    KELVARO_REQUIRE_TMPFS(disk);
    const fs::path project = disk / "project";
    fs::create_directories(project);
    disk.Fill();
    const TRun r = RunRunner({"--project", project.string(), DefModel.string()}, logs);
    EXPECT_NE(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << r.Err;
    EXPECT_TRUE(SubDirs(project).empty());
}
