// kelvaro-bench-watch: the cost of watching a calculation.
//
// Runs the default model and a long model (the default with EndTime 300 us) several times each,
// alternately
//   bare:    load the engine, set-up and run on this thread, unload; no watchers;
//   watched: TBurstModel::Start with the progress poller and the tick thread, until WaitForEnd;
// and prints the median wall times and the overhead of the watched runs in percent.
//
// Usage: kelvaro-bench-watch [--runs N] [--lib NAME] [--dir DIR] [--only default|long]
//                            [--poll MS] [--kind bare|watched]
//   --runs N    runs of each kind per model (default 5)
//   --lib NAME  engine library (default Kelvaro_eng)
//   --dir DIR   directory searched first for it (default: the program's directory)
//   --only M    run only the model "default" or "long"
//   --poll MS   the poller's pause between passes (default 1 ms, as the program uses)
//   --kind K    only the bare or only the watched runs (to run the two kinds of a long model
//               in two processes side by side; compare their CPU times)
#include "model/ModelParams.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Dll.h"
#include "model/calc/EngineBinding.h"
#include "model/calc/Progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Model;

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
    int Runs = 5;
    std::string Lib = "Kelvaro_eng";
    std::string Dir;
    std::string Only;                 // "default" or "long": that model alone
    int PollMs = 1;                   // the poller's pause between passes
    bool Bare = true, Watched = true; // which kinds to run
};

// A sink as cheap as a sink can be: it only counts, so the figure is the poller's own cost.
class TCountingSink : public TProgressSink {
public:
    void Post(TProgressMsg) override { Messages.fetch_add(1, std::memory_order_relaxed); }
    void PostCalcStop() override { Stops.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long> Messages{0};
    std::atomic<long> Stops{0};
};

class TScratchDir {
public:
    TScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        Path = pattern;
    }
    ~TScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time of the whole process (every thread), s: what the watchers add, whatever else the
// machine is doing.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct TTiming {
    double Wall = 0;
    double Cpu = 0;
};

// The engine called as plainly as possible: same thread, no watchers.
TTiming BareRun(const TOptions& opt, TModelParams params) {
    TScratchDir out;
    const TDirArg dirArg = MakeDirArg(out.Path + "/");
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    {
        Dll::TDll lib(opt.Lib, opt.Dir);
        const TEngineBinding engine(lib);
        if (engine.Init(params, dirArg) == 0) {
            std::fprintf(stderr, "the engine refused the model\n");
            std::exit(1);
        }
        engine.Run();
    }
    return {Seconds(Clock::now() - t0), ProcessCpuSeconds() - cpu0};
}

struct TWatchedResult {
    TTiming Time;
    double EngineCpu = 0; // CPU time of the calculation thread alone, as the model measured it
    long Messages = 0;
    int Ticks = 0;
};

TWatchedResult WatchedRun(const TOptions& opt, const TModelParams& params, TBurstModel& model) {
    TScratchDir out;
    model.Params = params;
    model.EngineChoice = 2; // keep LibName as set below
    std::snprintf(model.LibName, sizeof model.LibName, "%s", opt.Lib.c_str());
    model.LibDir = opt.Dir;
    model.PriorityIndex = 3; // normal, as the bare run on this thread

    model.SetOutDir(out.Path);
    TCountingSink sink;
    std::atomic<int> ticks{0};
    TProgressSetup setup = MakeProgressSetup(params.Grid, params.Time);
    setup.PollIntervalMs = opt.PollMs;
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    if (!model.Start()) std::exit(1);
    model.StartProgress(sink, setup);
    model.StartTick([&] { ticks.fetch_add(1); });
    model.WaitForEnd();
    TWatchedResult r{{Seconds(Clock::now() - t0), ProcessCpuSeconds() - cpu0},
                     model.CpuTimeMs() * 1e-3,
                     sink.Messages.load(),
                     ticks.load()};
    if (model.LastEnd.ExitCode != 0 || model.LastEnd.InitResult == 0 || sink.Stops.load() != 0) {
        std::fprintf(stderr, "the watched run failed: %s\n", model.LastEnd.Error.c_str());
        std::exit(1);
    }
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TOptions ParseArgs(int argc, char** argv) {
    TOptions opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            opt.Runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--lib" && i + 1 < argc)
            opt.Lib = argv[++i];
        else if (a == "--dir" && i + 1 < argc)
            opt.Dir = argv[++i];
        else if (a == "--kind" && i + 1 < argc && std::strcmp(argv[i + 1], "bare") == 0)
            opt.Watched = (++i, false);
        else if (a == "--kind" && i + 1 < argc && std::strcmp(argv[i + 1], "watched") == 0)
            opt.Bare = (++i, false);
        else if (a == "--poll" && i + 1 < argc)
            opt.PollMs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc &&
                 (std::strcmp(argv[i + 1], "default") == 0 ||
                  std::strcmp(argv[i + 1], "long") == 0))
            opt.Only = argv[++i];
        else {
            std::fprintf(stderr, "usage: kelvaro-bench-watch [--runs N] [--lib NAME] [--dir DIR] "
                                 "[--only default|long] [--poll MS] [--kind bare|watched]\n");
            std::exit(2);
        }
    }
    return opt;
}

} // namespace

int main(int argc, char** argv) {
    const TOptions opt = ParseArgs(argc, argv);
    try {
        Dll::TDll probe(opt.Lib, opt.Dir);
        std::printf("engine: %s\n", probe.LoadedPath().c_str());
    } catch (const Dll::EDllError& e) {
        std::fprintf(stderr, "%s (%s)\n", e.what(), e.LoaderText.c_str());
        return 1;
    }
    TModelParams longModel = DefaultDialogModel();
    longModel.Time.EndTime = 3e-4;
    const struct {
        const char* key;
        const char* name;
        TModelParams params;
    } models[] = {{"default", "default", DefaultDialogModel()},
                  {"long", "long (EndTime 300 us)", longModel}};

    std::printf("%d runs of each kind per model, alternating. wall: elapsed time; CPU: process\n"
                "CPU time of all threads; engine: CPU time of the calculation thread alone.\n"
                "Medians; overhead = watched / bare - 1. Poller pause %d ms.\n",
                opt.Runs, opt.PollMs);
    TBurstModel model;
    for (const auto& m : models) {
        if (!opt.Only.empty() && opt.Only != m.key) continue;
        std::printf("\n%s\n", m.name);
        std::vector<double> bareWall, bareCpu, watchedWall, watchedCpu, engineCpu;
        TWatchedResult last;
        for (int i = 0; i < opt.Runs; ++i) {
            TTiming bare;
            if (opt.Bare) {
                bare = BareRun(opt, m.params);
                bareWall.push_back(bare.Wall);
                bareCpu.push_back(bare.Cpu);
            }
            if (opt.Watched) {
                last = WatchedRun(opt, m.params, model);
                watchedWall.push_back(last.Time.Wall);
                watchedCpu.push_back(last.Time.Cpu);
                engineCpu.push_back(last.EngineCpu);
            }
            std::printf("  run %d: bare wall %.3f s CPU %.3f s | watched wall %.3f s CPU %.3f s "
                        "engine %.3f s, %ld messages, %d ticks\n",
                        i + 1, bare.Wall, bare.Cpu, last.Time.Wall, last.Time.Cpu, last.EngineCpu,
                        last.Messages, last.Ticks);
            std::fflush(stdout);
        }
        if (!opt.Bare || !opt.Watched) continue;
        const double bw = Median(bareWall), ww = Median(watchedWall);
        const double bc = Median(bareCpu), wc = Median(watchedCpu), ec = Median(engineCpu);
        std::printf("  median: bare wall %.3f s, watched wall %.3f s: overhead %.2f%%\n", bw, ww,
                    (ww / bw - 1) * 100);
        std::printf("  median: bare CPU %.3f s, watched CPU %.3f s: overhead %.2f%% "
                    "(watchers' share %.2f%% of the watched CPU)\n",
                    bc, wc, (wc / bc - 1) * 100, (wc - ec) / wc * 100);
        std::fflush(stdout);
    }
    return 0;
}
