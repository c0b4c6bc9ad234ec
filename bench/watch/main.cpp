// kelvaro-bench-watch: the cost of watching a calculation.
//
// Runs the default model and a long model (the default with EndTime 300 us) several times each,
// alternately
//   bare:    load the engine, set-up and run on this thread, unload; no watchers;
//   watched: TBurstModel::Start with the progress poller and the tick thread, until WaitForEnd;
// and prints the median wall times and the overhead of the watched runs in percent.
//
// Usage: kelvaro-bench-watch [--runs N] [--lib NAME] [--dir DIR]
//   --runs N    runs of each kind per model (default 5)
//   --lib NAME  engine library (default Kelvaro_eng)
//   --dir DIR   directory searched first for it (default: the program's directory)
#include "BurstModel.h"
#include "Dll.h"
#include "ModelParams.h"
#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using TInitFunc = int32_t (*)(double*, double*, double*, double*, double*, double*, double*, char*);
using TRunFunc = double (*)();

struct TOptions {
    int Runs = 5;
    std::string Lib = "Kelvaro_eng";
    std::string Dir;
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

// The engine called as plainly as possible: same thread, no watchers.
double BareRun(const TOptions& opt, TModelParams params) {
    TScratchDir out;
    char dirArg[OutDirCapacity] = {};
    std::snprintf(dirArg, sizeof dirArg, "%s/%*s", out.Path.c_str(), OutDirPadding, "");
    const auto t0 = Clock::now();
    {
        Dll::TDll lib(opt.Lib, opt.Dir);
        const auto init = reinterpret_cast<TInitFunc>(lib.GetFunc("BURST_mp_INITFUNC"));
        const auto run = reinterpret_cast<TRunFunc>(lib.GetFunc("BURST_mp_BURSTCOUNT"));
        TModelParams& p = params;
        if (init(&p.Gen.C, &p.Mat.Density, &p.TrMat.Density, &p.Wire.Density,
                 &p.Time.PrintPeriodTime, &p.Grid.LengthTrMat, &p.Other.ChPress, dirArg) == 0) {
            std::fprintf(stderr, "the engine refused the model\n");
            std::exit(1);
        }
        run();
    }
    return Seconds(Clock::now() - t0);
}

struct TWatchedResult {
    double Seconds = 0;
    long Messages = 0;
    int Ticks = 0;
};

TWatchedResult WatchedRun(const TOptions& opt, const TModelParams& params, TBurstModel& model) {
    TScratchDir out;
    model.Params = params;
    model.EngineChoice = 2; // keep LibName as set below
    std::snprintf(model.LibName, sizeof model.LibName, "%s", opt.Lib.c_str());
    model.LibDir = opt.Dir;
    model.SetOutDir(out.Path);
    TCountingSink sink;
    std::atomic<int> ticks{0};
    const TProgressSetup setup = MakeProgressSetup(params.Grid, params.Time);
    const auto t0 = Clock::now();
    if (!model.Start()) std::exit(1);
    model.StartProgress(sink, setup);
    model.StartTick([&] { ticks.fetch_add(1); });
    model.WaitForEnd();
    TWatchedResult r{Seconds(Clock::now() - t0), sink.Messages.load(), ticks.load()};
    if (model.ExitCode != 0 || model.InitResult == 0 || sink.Stops.load() != 0) {
        std::fprintf(stderr, "the watched run failed: %s\n", model.LastError.c_str());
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
        else {
            std::fprintf(stderr,
                         "usage: kelvaro-bench-watch [--runs N] [--lib NAME] [--dir DIR]\n");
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
        const char* name;
        TModelParams params;
    } models[] = {{"default", DefaultDialogModel()}, {"long (EndTime 300 us)", longModel}};

    std::printf("%d runs of each kind per model, alternating; medians of wall time\n", opt.Runs);
    std::printf("%-24s %12s %12s %10s %10s %7s\n", "model", "bare s", "watched s", "overhead",
                "messages", "ticks");
    TBurstModel model;
    for (const auto& m : models) {
        std::vector<double> bare, watched;
        TWatchedResult last;
        BareRun(opt, m.params); // warm the page cache and the loader once
        for (int i = 0; i < opt.Runs; ++i) {
            bare.push_back(BareRun(opt, m.params));
            last = WatchedRun(opt, m.params, model);
            watched.push_back(last.Seconds);
        }
        const double b = Median(bare);
        const double w = Median(watched);
        std::printf("%-24s %12.4f %12.4f %9.2f%% %10ld %7d\n", m.name, b, w, (w - b) / b * 100,
                    last.Messages, last.Ticks);
        std::fflush(stdout);
    }
    return 0;
}
