// kelvaro-bench-remaining: the remaining time the progress window shows against the time that
// really remained, over real runs of the default model and of the same model run to 100 us
// (kelvaro-run of the program directory, its progress lines read from --progress-fd as a study's
// owner reads them).
//
// Each look at a run (every progress line, 0.5 s apart) feeds two estimates: the one of
// model/calc/RemainingTime.h and, for comparison, a constant pace (elapsed x what is left / what
// is done). Both are fed on two clocks: the wall clock, which the window shows and which other
// work on the machine disturbs, and the run's CPU time (with --threads 1: what the wall clock
// would be on a quiet machine). At 25, 50 and 75 % of the run, and as the worst from 25 % on,
// the error against the real remaining time is printed ("nan" where nothing shows yet, as on the
// default model's CPU time before its 5 s): medians of --repeat rounds.
//
// Usage: kelvaro-bench-remaining [--repeat N] [--threads 1|auto] [--dir DIR]
//   --repeat N   rounds of each model (default 1; a round takes about 1 minute here on a quiet
//                machine, the 100 us model most of it)
//   --threads T  the runner's threads (default 1)
//   --dir DIR    scratch directory (default: the system's temporary directory)
#include "model/calc/RemainingTime.h"
#include "study/PointProgress.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct TOptions {
    int Repeat = 1;
    std::string Threads = "1";
    fs::path Dir = fs::temp_directory_path();
};

fs::path ProgramDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// One look at the run.
struct TLook {
    double WallMs = 0;
    double CpuMs = 0;
    double TimeUs = 0;
    int64_t Cells = 0;
};

struct TRun {
    std::vector<TLook> Looks;
    double EndTimeUs = 0;
    double WallMs = 0; // the whole run
    double CpuMs = 0;
    bool Ok = false;
};

// The CPU time of a process so far, ms; nothing once it is gone.
std::optional<double> CpuMsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::atof(f.c_str());
        if (i == 15) {
            stime = std::atof(f.c_str());
            return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

TRun Record(const std::vector<std::string>& args) {
    TRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::vector<std::string> all{(ProgramDir() / "kelvaro-run").string()};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--progress-fd");
    all.push_back(std::to_string(fds[1]));
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    const auto wallMs = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return run;
    }
    std::string pending;
    char buf[4096];
    double lastCpu = 0;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        pending.append(buf, std::size_t(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const auto p = Study::ParsePointProgress(std::string_view(pending).substr(0, eol));
            pending.erase(0, eol + 1);
            lastCpu = CpuMsOf(pid).value_or(lastCpu);
            if (!p || p->State != "running") continue;
            run.EndTimeUs = p->EndTimeUs;
            run.Looks.push_back({wallMs(), lastCpu, double(p->TimeUs), p->Cell});
        }
    }
    close(fds[0]);
    run.WallMs = wallMs();
    run.CpuMs = lastCpu;
    int status = 0;
    run.Ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Of the rounds that have a value.
double Median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

// The errors of one estimator on one clock: at 25, 50, 75 % of the run and the worst from 25 %
// on, in % of the real remaining time; and when it first showed, in % of the run.
struct TErrors {
    double At[3] = {NAN, NAN, NAN};
    double Worst = NAN;
    double FirstAt = NAN;
};

enum class EClock { Wall, Cpu };
enum class EEstimator { Cells, ConstantPace };

TErrors Errors(const TRun& run, EClock clock, EEstimator how) {
    TErrors e;
    const double total = clock == EClock::Wall ? run.WallMs : run.CpuMs;
    Model::TRemainingTime remaining(run.EndTimeUs);
    const double quarters[3] = {0.25, 0.5, 0.75};
    bool taken[3] = {false, false, false};
    double worst = 0;
    for (const TLook& look : run.Looks) {
        const double ms = clock == EClock::Wall ? look.WallMs : look.CpuMs;
        std::optional<double> shown;
        if (how == EEstimator::Cells) {
            remaining.Sample(int64_t(ms), look.TimeUs, look.Cells);
            if (remaining.Shown()) shown = double(*remaining.Shown());
        } else if (look.TimeUs > 0 && ms >= Model::TRemainingTime::EarliestMs) {
            shown = ms * (run.EndTimeUs - look.TimeUs) / look.TimeUs;
        }
        // The first look at or after a quarter: its error, or none when nothing shows yet.
        const double real = total - ms;
        const double error = shown ? 100 * (*shown - real) / real : NAN;
        for (int q = 0; q < 3; ++q)
            if (!taken[q] && ms >= quarters[q] * total) {
                taken[q] = true;
                e.At[q] = error;
            }
        if (!shown) continue;
        if (std::isnan(e.FirstAt)) e.FirstAt = 100 * ms / total;
        // The last looks, seconds before the end, leave too little to measure a share of.
        if (ms >= total / 4 && real >= 2000 && std::fabs(error) > std::fabs(worst)) worst = error;
    }
    e.Worst = worst;
    return e;
}

} // namespace

int main(int argc, char** argv) {
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc)
            o.Repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--threads" && i + 1 < argc)
            o.Threads = argv[++i];
        else if (a == "--dir" && i + 1 < argc)
            o.Dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: kelvaro-bench-remaining [--repeat N] [--threads 1|auto] "
                                 "[--dir DIR]\n");
            return 1;
        }
    }
    const fs::path model = ProgramDir() / "Models" / "DefModel.cfg";
    const fs::path scratch = o.Dir / ("kelvaro-bench-remaining-" + std::to_string(getpid()));
    struct TModel {
        const char* Name;
        std::vector<std::string> Set;
    } const models[] = {{"default model", {}}, {"100 us", {"--set", "time.EndTime=1e-4"}}};

    std::printf("error of the remaining time against the real one, %% (medians of %d rounds)\n",
                o.Repeat);
    std::printf("%-14s %-5s %-13s %8s %8s %8s %8s %9s %8s\n", "model", "clock", "estimate", "25%",
                "50%", "75%", "worst", "first at", "run, s");
    int failed = 0;
    for (const TModel& m : models) {
        std::vector<TRun> runs;
        for (int r = 0; r < o.Repeat; ++r) {
            std::vector<std::string> args{model.string(), "--out", (scratch / "out").string(),
                                          "--threads", o.Threads};
            args.insert(args.end(), m.Set.begin(), m.Set.end());
            TRun run = Record(args);
            fs::remove_all(scratch);
            if (!run.Ok || run.Looks.size() < 4) {
                std::fprintf(stderr, "kelvaro-bench-remaining: the run of %s failed\n", m.Name);
                ++failed;
                continue;
            }
            runs.push_back(std::move(run));
        }
        for (EClock clock : {EClock::Wall, EClock::Cpu})
            for (EEstimator how : {EEstimator::Cells, EEstimator::ConstantPace}) {
                std::vector<double> at[3], worst, first, length;
                for (const TRun& run : runs) {
                    const TErrors e = Errors(run, clock, how);
                    for (int q = 0; q < 3; ++q)
                        at[q].push_back(e.At[q]);
                    worst.push_back(e.Worst);
                    first.push_back(e.FirstAt);
                    length.push_back((clock == EClock::Wall ? run.WallMs : run.CpuMs) / 1000);
                }
                std::printf("%-14s %-5s %-13s %+7.0f%% %+7.0f%% %+7.0f%% %+7.0f%% %8.0f%% %8.1f\n",
                            m.Name, clock == EClock::Wall ? "wall" : "cpu",
                            how == EEstimator::Cells ? "cells" : "constant pace", Median(at[0]),
                            Median(at[1]), Median(at[2]), Median(worst), Median(first),
                            Median(length));
            }
    }
    return failed == 0 ? 0 : 1;
}
