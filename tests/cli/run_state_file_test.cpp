// run-state.txt: what the program and the runner write into a calculation directory, how it
// reads back, what damage it survives, the rule for a run whose process is gone, and the
// calculations list's cache of the records.
#include "model/calc/BurstModel.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateCache.h"
#include "project/calcdir/RunStateFile.h"
#include "project/launch/RunRecord.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Project;

namespace fs = std::filesystem;

namespace {

class TCalcDir {
public:
    TCalcDir() {
        fs::remove_all(Dir);
        fs::create_directories(Dir / "dat-files");
    }
    ~TCalcDir() { fs::remove_all(Dir); }
    const fs::path Dir = fs::temp_directory_path() /
                         ("kelvaro_run_state_" + std::to_string(getpid()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TRunStateRecord Sample(TRunStateKind state, double timeUs, std::string detail = {}) {
    TRunStateRecord r;
    r.State = state;
    r.Host = "bench-7";
    r.Pid = 4242;
    r.ProcessStart = 123456789;
    r.Started = 1797000000;
    r.ModelTimeUs = timeUs;
    r.Detail = std::move(detail);
    return r;
}

// A process id that was just in use and is free now.
std::int64_t GonePid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

} // namespace

TEST(RunStateFile, EveryEndReadsBackAsWritten) {
    const TCalcDir calc;
    const std::vector<TRunStateRecord> records = {
        Sample(TRunStateKind::Running, 0),
        Sample(TRunStateKind::Finished, 30.5),
        Sample(TRunStateKind::Stopped, 18.0),
        Sample(TRunStateKind::NotFinite, 12.25),
        Sample(TRunStateKind::WriteFailed, 7.125,
               "/p/c/dat-files/301_ElectricParams.dat: No "
               "space left on device"),
        Sample(TRunStateKind::Refused, 0, "Ошибка загрузки библиотеки: Kelvaro_alt"),
    };
    for (const TRunStateRecord& r : records) {
        ASSERT_TRUE(WriteRunState(calc.Dir.string(), r).Ok());
        EXPECT_EQ(ReadRunState(calc.Dir.string()), r) << FormatRunState(r);
    }
    // Beside the cfg copy, never a cfg file itself, nothing in the result directory.
    EXPECT_TRUE(fs::is_regular_file(calc.Dir / "run-state.txt"));
    EXPECT_TRUE(fs::is_empty(calc.Dir / "dat-files"));
    // A reason over several lines is kept on one.
    const TRunStateRecord twoLines = Sample(TRunStateKind::Refused, 0, "first\nsecond");
    EXPECT_EQ(ParseRunState(FormatRunState(twoLines))->Detail, "first second");
}

TEST(RunStateFile, DamagedFilesReadAsNone) {
    const std::string good = FormatRunState(Sample(TRunStateKind::Stopped, 18.0));
    ASSERT_TRUE(ParseRunState(good));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<std::string> damaged = {
        "",
        good.substr(0, good.size() / 2),                        // cut off
        replaced("kelvaro run state 1", "kelvaro run state 2"), // another version
        replaced("state=stopped", "state=paused"),
        replaced("pid=4242", "pid=-1"),
        replaced("pid=4242", "pid=99999999999999999999999"),
        replaced("model_time_us=18.000", "model_time_us=nan"),
        replaced("model_time_us=18.000", "model_time_us=1e300"),
        replaced("model_time_us=18.000", "t=18"), // a stop without its time
        replaced("host=bench-7", "host="),
        good + "pid=1\n", // a key twice
        good + "no equals sign\n",
        replaced("bench-7", std::string("bench\0", 6)),
        good + std::string(MaxRunStateBytes, '#'),
    };
    for (const std::string& text : damaged)
        EXPECT_FALSE(ParseRunState(text)) << text.substr(0, 200);

    // The file itself: too long, a directory, missing.
    const TCalcDir calc;
    EXPECT_FALSE(ReadRunState(calc.Dir.string()));
    std::ofstream(calc.Dir / "run-state.txt") << good << std::string(MaxRunStateBytes, ' ');
    EXPECT_FALSE(ReadRunState(calc.Dir.string()));
    fs::remove(calc.Dir / "run-state.txt");
    fs::create_directory(calc.Dir / "run-state.txt");
    EXPECT_FALSE(ReadRunState(calc.Dir.string()));
}

TEST(RunStateFile, RunningWithItsProcessGoneEndedWithoutARecord) {
    const std::string host = TProjectLock::HostName();
    const TRunStateRecord mine = RunningRecord();
    ASSERT_EQ(mine.Host, host);
    ASSERT_EQ(mine.Pid, getpid());

    TRunStateRecord gone = mine;
    gone.Pid = GonePid();
    TRunStateRecord reused = mine; // this process's id, another start time
    reused.ProcessStart += 1;
    TRunStateRecord elsewhere = gone; // another host's processes cannot be looked at
    elsewhere.Host = host + "-other";
    TRunStateRecord stopped = gone;
    stopped.State = TRunStateKind::Stopped;
    TRunStateRecord finished = gone;
    finished.State = TRunStateKind::Finished;

    EXPECT_EQ(RunOutcome(mine, host), TRunOutcome::Running);
    EXPECT_EQ(RunOutcome(gone, host), TRunOutcome::Lost);
    EXPECT_EQ(RunOutcome(reused, host), TRunOutcome::Lost);
    EXPECT_EQ(RunOutcome(elsewhere, host), TRunOutcome::Running);
    EXPECT_EQ(RunOutcome(stopped, host), TRunOutcome::Incomplete);
    EXPECT_EQ(RunOutcome(finished, host), TRunOutcome::Finished);

    EXPECT_EQ(RunStateText(Sample(TRunStateKind::Stopped, 18.04), TRunOutcome::Incomplete, ','),
              "Расчет остановлен на 18,0 мкс.");
    EXPECT_NE(RunStateText(gone, TRunOutcome::Lost, ',').find("без записи о конце"),
              std::string::npos);
    EXPECT_EQ(RunStateText(mine, TRunOutcome::Running, ','), "");
    EXPECT_EQ(RunStateText(finished, TRunOutcome::Finished, ','), "");
}

TEST(RunStateFile, EndOfARunAsRecorded) {
    const TRunStateRecord running = Sample(TRunStateKind::Running, 0);
    Model::TRunEnd end;
    end.InitResult = 1;
    EXPECT_EQ(EndRecord(running, end, 30.5).State, TRunStateKind::Finished);
    end.Stopped = true;
    const TRunStateRecord stopped = EndRecord(running, end, 18.0);
    EXPECT_EQ(stopped.State, TRunStateKind::Stopped);
    EXPECT_EQ(stopped.ModelTimeUs, 18.0);
    EXPECT_EQ(stopped.Pid, running.Pid);
    end.Fault = Model::TRunFault::NotFinite;
    end.FaultText = "12.5";
    const TRunStateRecord broken = EndRecord(running, end, 12.0);
    EXPECT_EQ(broken.State, TRunStateKind::NotFinite);
    EXPECT_EQ(broken.ModelTimeUs, 12.5); // the engine's own word on where
    end.Fault = Model::TRunFault::WriteFailed;
    end.FaultText = "/p/301_ElectricParams.dat: No space left on device";
    EXPECT_EQ(EndRecord(running, end, 7.0).Detail, end.FaultText);
    end.Fault = Model::TRunFault::None;
    end.InitResult = 0;
    end.SetupRefusal = "the wire is longer than the gap";
    const TRunStateRecord refused = EndRecord(running, end, 0);
    EXPECT_EQ(refused.State, TRunStateKind::Refused);
    EXPECT_EQ(refused.Detail, end.SetupRefusal);

    // The reached time is that of the last complete row of the electric table.
    const TCalcDir calc;
    const fs::path res = calc.Dir / "dat-files";
    EXPECT_EQ(ReachedTimeUs(res.string(), 17.0), 17.0);
    std::ofstream(res / "301_ElectricParams.dat")
        << "t IGit\nmks kA\n 1.750E+001 2.0E+000\n 1.800E+001 2.1E+000\n 1.8";
    EXPECT_EQ(ReachedTimeUs(res.string(), 17.0), 18.0);
}

// The calculations list's cache reads back what each file says now: a rewrite of the same size
// with its modification time put back, damage, a removal and a new file.
TEST(RunStateFile, TheCacheFollowsTheFileThroughEveryChange) {
    const TCalcDir calc;
    const std::string dir = calc.Dir.string();
    const std::string file = dir + "/" + RunStateFileName;
    TRunStateCache cache;
    const auto pass = [&] {
        const TRunStateRecord* r = cache.Read(dir);
        std::optional<TRunStateRecord> seen = r ? std::optional(*r) : std::nullopt;
        cache.EndPass();
        return seen;
    };
    EXPECT_EQ(pass(), std::nullopt) << "no file yet";
    const TRunStateRecord first = Sample(TRunStateKind::Stopped, 12.5);
    ASSERT_TRUE(WriteRunState(dir, first).Ok());
    EXPECT_EQ(pass(), first);
    EXPECT_EQ(pass(), first) << "unchanged";

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const TRunStateRecord second = Sample(TRunStateKind::Stopped, 13.5);
    ASSERT_EQ(FormatRunState(second).size(), FormatRunState(first).size());
    ASSERT_TRUE(WriteRunState(dir, second).Ok());
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(pass(), second) << "rewritten within the same modification time";

    std::ofstream(file) << "damaged\n";
    EXPECT_EQ(pass(), std::nullopt);
    fs::remove(file);
    EXPECT_EQ(pass(), std::nullopt);
    ASSERT_TRUE(WriteRunState(dir, first).Ok());
    EXPECT_EQ(pass(), first) << "written again";
}

// The program runs in the user's locale; the record is for programs and keeps its point there.
// A record that an earlier version wrote with the locale's comma still reads.
TEST(RunStateFile, ModelTimeKeepsItsPointInACommaLocale) {
    const TCommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale installed";
    const TRunStateRecord stopped = Sample(TRunStateKind::Stopped, 46.6);
    const std::string text = FormatRunState(stopped);
    EXPECT_NE(text.find("\nmodel_time_us=46.600\n"), std::string::npos) << text;
    EXPECT_EQ(ParseRunState(text), stopped);

    std::string earlier = text;
    earlier.replace(earlier.find("46.600"), 6, "46,600");
    EXPECT_EQ(ParseRunState(earlier), stopped) << earlier;
    for (const char* damaged : {"46,6,00", "46.6,00", ",", "46,600 "}) {
        std::string bad = text;
        bad.replace(bad.find("46.600"), 6, damaged);
        EXPECT_FALSE(ParseRunState(bad)) << damaged;
    }
    // The text for people keeps the user's mark.
    EXPECT_NE(RunStateText(stopped, TRunOutcome::Incomplete, ',').find("46,6 мкс"),
              std::string::npos);
}
