// Speed of the engine's step loop against the bare arithmetic of the wave scheme, and of the
// threaded step loop against one thread.
//
//   kelvaro-bench-engine [--repeat N] [--default-only] [--models LIST] [--threads LIST] [--load]
//
// For the default model and a long model (the default model run to 300 us, so that the whole
// material becomes active) it prints the steps, the cell updates (the sum over steps of the
// nodes visited by the wave scheme), the wall time, the time per cell update and the peak
// memory; beside them the time per cell update of the bare kernel replaying the same steps
// (the same active ranges in the same proportions) on the engine's final wave field.
// Times per update are CPU times of the running thread (on a shared machine the wall time also
// counts waits). With --repeat the figures are medians.
//
// --threads 1,auto,2 (choices: 1, N or auto) runs each model once with each choice in turn, per
// repeat, so that a passing load affects all choices alike; it prints the median wall time, the
// CPU time of the calling thread and of the workers, the speed-up against the first choice and a
// hash of all result files (equal for every choice). --models picks from default, long and short
// (the default model with a 14 mm material: a chain of about 350 nodes). --load keeps one
// busy-looping process per core running for the whole bench, as a loaded machine.
#include "bench/engine/BareKernel.h"

#include "engine/EngineSetup.h"
#include "engine/EngineState.h"
#include "engine/ResultFiles.h"
#include "engine/TimeLoop.h"
#include "model/ModelParams.h"
#include "model/calc/EngineBinding.h"

#include "engine/StepPipeline.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Model;

namespace {

using Clock = std::chrono::steady_clock;

// A run of steps with the same active range: the wave scheme visited nodes 2..NAct, with the
// material from FirstMaterial on (past NAct on the one-layer grid).
struct TSegment {
    int NAct;
    int FirstMaterial;
    long long Steps;
};

struct TEngineFigures {
    long long Steps = 0;
    long long CellUpdates = 0;
    std::vector<TSegment> Segments;
    double Seconds = 0;
    double Cpu = 0;
    double Wch = 0;
    TKernelGrid EndGrid; // the wave field at the end, the bare kernel's starting state
};

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// CPU time of this thread: on a shared machine the wall time also counts the waits.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEngineFigures RunEngine(const TModelParams& p, const std::filesystem::path& dir) {
    Model::TInProcessEngine engine;
    Engine::TEngineState& s = engine.State();

    TEngineFigures f;
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    if (engine.Setup(p, dir.string()) != Engine::EEngineSetup::Ok) {
        std::fprintf(stderr, "the engine refused the model\n");
        std::exit(1);
    }
    while (Engine::Step(s, engine.Link()) == Engine::EStepEnd::Continue) {
        ++f.Steps;
        // The wave scheme ran over nodes 2..NAct (NAct as published before the physics).
        const int var2 = engine.Nodes();
        if (s.WireStage == 0) {
            f.CellUpdates += var2 - 1;
            const int firstMaterial = s.TwoLayer == 1 ? s.NInt : var2 + 1;
            if (f.Segments.empty() || f.Segments.back().NAct != var2 ||
                f.Segments.back().FirstMaterial != firstMaterial)
                f.Segments.push_back({var2, firstMaterial, 0});
            ++f.Segments.back().Steps;
        }
    }
    Engine::CloseResultTables(s);
    f.Seconds = Seconds(start);
    f.Cpu = CpuSeconds() - cpuStart;
    f.Wch = s.Wch;

    f.EndGrid = KernelGridOf(s);
    return f;
}

// Seconds per cell update of the bare kernel replaying the engine's steps: the same active
// ranges, each for a quarter of its steps (the mix of ranges is kept, the time spent shrinks),
// on the wave field the engine ended with.
constexpr long long ReplayStride = 4;

double RunKernel(TKernelGrid g, const std::vector<TSegment>& segments) {
    long long updates = 0;
    const double start = CpuSeconds();
    for (const TSegment& segment : segments) {
        g.NAct = segment.NAct;
        g.NInt = segment.FirstMaterial;
        const long long steps = (segment.Steps + ReplayStride - 1) / ReplayStride;
        for (long long n = 0; n < steps; ++n)
            KernelStep(g);
        updates += steps * (segment.NAct - 1);
    }
    const double seconds = CpuSeconds() - start;
    // Keep the result alive.
    volatile double sink = g.RNode[g.NAct];
    (void)sink;
    return seconds / static_cast<double>(updates);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Bench(const char* name, const TModelParams& p, int repeat, const std::filesystem::path& dir) {
    std::vector<double> seconds, cpu, kernel;
    TEngineFigures f;
    for (int r = 0; r < repeat; ++r) {
        f = RunEngine(p, dir);
        seconds.push_back(f.Seconds);
        cpu.push_back(f.Cpu);
        kernel.push_back(RunKernel(f.EndGrid, f.Segments));
    }
    const double wall = Median(seconds);
    const double nsEngine = Median(cpu) / static_cast<double>(f.CellUpdates) * 1e9;
    const double nsKernel = Median(kernel) * 1e9;
    std::printf("%-8s %9lld %13lld %8.2f %8.2f %10.2f %12.2f %6.2f %9ld   (Wch %.6g J, NAct %d)\n",
                name, f.Steps, f.CellUpdates, wall, Median(cpu), nsEngine, nsKernel,
                nsEngine / nsKernel, PeakMemoryKiB(), f.Wch, f.EndGrid.NAct);
    std::fflush(stdout);
}

// FNV-1a over the bytes of every file of a directory, in name order.
std::uint64_t HashDirectory(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (const unsigned char c : file.filename().string() + text.str())
            h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

struct TThreadedFigures {
    long long Steps = 0;
    double Wall = 0, Cpu = 0, WorkerCpu = 0;
    std::uint64_t Hash = 0;
};

TThreadedFigures RunThreaded(const TModelParams& p, const std::filesystem::path& dir, int threads) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Model::TInProcessEngine engine;
    TThreadedFigures f;
    const std::int64_t workerStart = Engine::WorkerCpuTime();
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    if (engine.Setup(p, dir.string()) != Engine::EEngineSetup::Ok) {
        std::fprintf(stderr, "the engine refused the model\n");
        std::exit(1);
    }
    engine.Run(threads);
    const Engine::TEngineState* state = &engine.State();
    f.Wall = Seconds(start);
    f.Cpu = CpuSeconds() - cpuStart;
    f.WorkerCpu = static_cast<double>(Engine::WorkerCpuTime() - workerStart) * 1e-7;
    f.Hash = HashDirectory(dir);
    f.Steps = 101LL * state->RunHundreds + state->StepCount;
    return f;
}

std::string ThreadsName(int threads) {
    return threads <= 0 ? "auto" : std::to_string(threads);
}

void BenchThreaded(const char* name, const TModelParams& p, int repeat,
                   const std::vector<int>& choices, const std::filesystem::path& dir) {
    const std::size_t n = choices.size();
    std::vector<std::vector<double>> wall(n), cpu(n), workers(n);
    std::vector<std::uint64_t> hash(n);
    long long steps = 0;
    for (int r = 0; r < repeat; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            const TThreadedFigures f = RunThreaded(p, dir, choices[c]);
            wall[c].push_back(f.Wall);
            cpu[c].push_back(f.Cpu);
            workers[c].push_back(f.WorkerCpu);
            hash[c] = f.Hash;
            steps = f.Steps;
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        std::printf("%-8s %8s %9lld %8.2f %8.3f %8.2f %10.2f %8.2f   %016llx%s\n", name,
                    ThreadsName(choices[c]).c_str(), steps, Median(wall[c]),
                    Median(wall[c]) / static_cast<double>(steps) * 1e6, Median(cpu[c]),
                    Median(workers[c]), Median(wall[0]) / Median(wall[c]),
                    static_cast<unsigned long long>(hash[c]),
                    hash[c] == hash[0] ? "" : "  DIFFERENT RESULT FILES");
        std::fflush(stdout);
    }
}

std::vector<std::string> SplitList(const char* text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// One busy-looping child process per core, ended (by process id) when the bench ends.
std::vector<pid_t> StartLoad() {
    std::vector<pid_t> children;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned c = 0; c < cores; ++c) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (pid > 0) children.push_back(pid);
    }
    return children;
}

void StopLoad(const std::vector<pid_t>& children) {
    for (const pid_t pid : children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--repeat N] [--default-only] [--models default,long,short] "
                 "[--threads 1,auto,N...] [--load]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 1;
    std::vector<std::string> models = {"default", "long"};
    std::vector<int> threads;
    bool load = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--default-only") == 0)
            models = {"default"};
        else if (std::strcmp(argv[i], "--models") == 0 && i + 1 < argc)
            models = SplitList(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            for (const std::string& item : SplitList(argv[++i]))
                threads.push_back(item == "auto" ? 0 : std::max(1, std::atoi(item.c_str())));
        } else if (std::strcmp(argv[i], "--load") == 0)
            load = true;
        else
            return Usage(argv[0]);
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvaro-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<pid_t> loadProcesses = load ? StartLoad() : std::vector<pid_t>{};

    if (threads.empty())
        std::printf("%-8s %9s %13s %8s %8s %10s %12s %6s %9s\n", "model", "steps", "cell updates",
                    "wall s", "cpu s", "ns/update", "kernel ns/u", "ratio", "peak KiB");
    else
        std::printf("%-8s %8s %9s %8s %8s %8s %10s %8s   %s%s\n", "model", "threads", "steps",
                    "wall s", "us/step", "cpu s", "workers s", "speed-up",
                    "hash of the result files", load ? "   (one busy process per core)" : "");
    const TModelParams defaultModel = DefaultDialogModel();
    for (const std::string& name : models) {
        TModelParams p = defaultModel;
        if (name == "long")
            p.Time.EndTime = 300e-6;
        else if (name == "short")
            p.Grid.LengthMat = 14000;
        else if (name != "default") {
            StopLoad(loadProcesses);
            return Usage(argv[0]);
        }
        if (threads.empty())
            Bench(name.c_str(), p, repeat, dir);
        else
            BenchThreaded(name.c_str(), p, repeat, threads, dir);
    }
    StopLoad(loadProcesses);
    std::filesystem::remove_all(dir);
    return 0;
}
