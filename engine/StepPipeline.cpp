#include "engine/StepPipeline.h"

#include "engine/Bubble.h"
#include "engine/Channel.h"
#include "engine/Circuit.h"
#include "engine/Front.h"
#include "engine/ResultFiles.h"
#include "engine/WaveScheme.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace Engine {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> WorkerCpu100ns{0};

// Node ranges start on a cache line of the cell arrays (8 doubles, arrays 64-byte aligned), so
// neighbouring threads share no line of the twelve cell arrays, only one of the two node arrays.
constexpr int RangeAlign = 8;
// Fewest nodes per thread: below this the hand-offs cost more than the range.
constexpr int MinRangeNodes = 8;
// Fewest nodes of work per thread the automatic choice gives two threads, and more than two (a
// range's hand-offs cost about as much as a few dozen nodes; with more threads, more of them).
constexpr int AutoMinShareTwo = 48;
constexpr int AutoMinShareMore = 160;
// Steps of a pipelined segment before the ranges are rebalanced to the grown front.
constexpr long long SegmentSteps = 4096;
// Steps of a serial segment that measures the serial loop, of a serial segment while the
// pipeline is backed off, and of a pipelined probe after a back-off.
constexpr long long MeasureSteps = 256;
constexpr long long BackoffSteps = 2048;
constexpr long long ProbeSteps = 256;
// The pipeline must beat the serial loop by this factor to be kept.
constexpr double KeepRatio = 0.93;
// A wait of the calling thread this long, and longer than a few steps of a range, means a worker
// has lost its core; this many of them in a segment end it, when the choice is automatic.
constexpr double StallNs = 200000;
constexpr double StallSteps = 4;
constexpr int MaxStalls = 3;
// How long a waiting thread yields before it sleeps between looks.
constexpr std::chrono::microseconds YieldFor{300};
// How long an idle worker spins for the next segment before it sleeps.
constexpr std::chrono::microseconds IdleSpin{100};
// Pipelined segments between two measurements of the serial loop.
constexpr int RemeasureEvery = 32;
// Longest back-off, in serial segments.
constexpr int MaxBackoff = 64;
// Steps in flight are at most 2 per thread apart; the step lengths are kept this long.
constexpr int TauRingSize = 64;
static_assert(TauRingSize >= 2 * MaxThreads, "a step length is overwritten while still in use");

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Waits until ready() holds: a short spin, since a neighbour that runs is a few hundred
// nanoseconds away; then yielding the core, since a neighbour that waits for a core may need it;
// after a longer wait, short sleeps, so that more threads than cores do not keep the kernel busy
// with yields. Returns the nanoseconds waited (0 without a wait: the common case reads no clock).
template <class F> std::int64_t WaitUntil(F ready) {
    if (ready()) return 0;
    const Clock::time_point start = Clock::now();
    for (int spin = 0; !ready(); ++spin) {
        if (spin < 256) {
            CpuRelax();
        } else if (Clock::now() - start < YieldFor) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// A step counter on its own cache line.
struct alignas(64) TCounter {
    std::atomic<std::int64_t> Value{0};
};

// What one thread of the pipeline publishes. Done: the last step in which its range's last node
// has moved (the next thread's first node needs it). CellDone: the last step in which the cell
// just inside its range, Bound, has been updated (the previous thread's last node needs it).
struct TSlot {
    TCounter Done;
    TCounter CellDone;
    TCounter Exited;     // the last segment this worker has left
    std::int64_t WaitNs; // written by the thread during a segment, read after it
};

// The ranges of a segment: thread k moves nodes Bound[k] + 1 to Bound[k + 1] (the last one to
// NAct) and updates cells Bound[k] to Bound[k + 1] - 1; thread 0 also the transfer medium.
struct TSegment {
    std::int64_t First = 0; // number of its first step
    int Threads = 0;
    int Bound[MaxThreads + 1] = {};
};

struct TSegmentResult {
    EStepEnd End = EStepEnd::Continue;
    long long Steps = 0;
    bool Stalled = false; // ended early: the calling thread waited too long for a worker
    std::int64_t WaitNs[MaxThreads] = {};
};

class TPipeline {
public:
    TPipeline(TEngineState& s, const TEngineLink& link) : S(s), Link(link) {}
    ~TPipeline() { Stop(); }
    TPipeline(const TPipeline&) = delete;
    TPipeline& operator=(const TPipeline&) = delete;

    // Creates the workers once; false if none could be created.
    bool Start(int workers) {
        if (!Workers.empty()) return true;
        try {
            for (int k = 1; k <= workers; ++k)
                Workers.emplace_back([this, k] { WorkerMain(k); });
        } catch (...) {
            // Fewer threads than asked for: run with those that exist.
        }
        return !Workers.empty();
    }
    int WorkerCount() const { return static_cast<int>(Workers.size()); }

    // Runs pipelined steps with the given ranges from step `first` until a step that needs the
    // whole grid (a result row), the end of the run, or `maxSteps` steps. Drains the pipeline.
    // A few waits for a worker longer than stallNs end the segment early (0: never).
    TSegmentResult Run(const TSegment& segment, long long maxSteps, double stallNs);

private:
    void Stop() {
        if (Workers.empty()) return;
        Quit.store(true, std::memory_order_relaxed);
        Gen.fetch_add(1, std::memory_order_release);
        Gen.notify_all();
        for (std::thread& w : Workers)
            w.join();
        Workers.clear();
    }
    void WorkerMain(int k);
    void WorkerSegment(int k);
    EStepEnd LeadStep(std::int64_t m, std::int64_t& waitNs);

    TEngineState& S;
    const TEngineLink Link;
    std::vector<std::thread> Workers;
    TSlot Slots[MaxThreads];
    TSegment Seg;
    double TauRing[TauRingSize] = {};
    alignas(64) std::atomic<std::int32_t> Gen{0};
    std::atomic<bool> Quit{false};
    alignas(64) std::atomic<std::int64_t> StopAfter{0};
};

void TPipeline::WorkerMain(int k) {
    std::int32_t seen = 0;
    for (;;) {
        // Between segments the calling thread writes one row set: a spin of a bounded time
        // catches the next segment without a sleep. Longer pauses (wire stage, serial turns)
        // sleep; so does a worker on a busy machine, where it must not keep asking for a core.
        const Clock::time_point idle = Clock::now();
        for (int spin = 1; Gen.load(std::memory_order_acquire) == seen; ++spin) {
            CpuRelax();
            if (spin % 64 == 0 && Clock::now() - idle > IdleSpin) break;
        }
        Gen.wait(seen, std::memory_order_acquire);
        seen = Gen.load(std::memory_order_acquire);
        if (Quit.load(std::memory_order_relaxed)) break;
        if (k < Seg.Threads) WorkerSegment(k);
        Slots[k].Exited.Value.store(seen, std::memory_order_release);
    }
    WorkerCpu100ns.fetch_add(ThreadCpuNs() / 100, std::memory_order_relaxed);
}

void TPipeline::WorkerSegment(int k) {
    TEngineState& s = S;
    const bool last = k == Seg.Threads - 1;
    const int from = Seg.Bound[k] + 1;
    const int to = last ? 0 : Seg.Bound[k + 1];
    TSlot& inner = Slots[k - 1];
    TSlot& self = Slots[k];
    TSlot& outer = Slots[last ? k : k + 1];
    std::int64_t waited = 0;
    for (std::int64_t m = Seg.First;; ++m) {
        bool go = false;
        waited += WaitUntil([&] {
            if (inner.Done.Value.load(std::memory_order_acquire) >= m) return go = true;
            // The calling thread publishes where the segment ends instead of its next step.
            return StopAfter.load(std::memory_order_acquire) < m;
        });
        if (!go) break;
        const double tau = TauRing[m % TauRingSize];
        if (last) PublishNAct(s, Link);
        // First node, and the cell between it and the inner neighbour's last node.
        WaveMaterialRange(s, tau, from, from, from - 1);
        self.CellDone.Value.store(m, std::memory_order_release);
        if (last) {
            WaveMaterialRange(s, tau, from + 1, s.NAct, from);
            UpdateGhostCell(s);
            AdvanceFront(s);
        } else {
            WaveMaterialRange(s, tau, from + 1, to - 1, from);
            // The last node reads the outer neighbour's first cell of the previous step.
            waited += WaitUntil(
                [&] { return outer.CellDone.Value.load(std::memory_order_acquire) >= m - 1; });
            WaveMaterialRange(s, tau, to, to, to - 1);
        }
        self.Done.Value.store(m, std::memory_order_release);
    }
    self.WaitNs = waited;
}

// Step m on the calling thread: the serial part of the step, the transfer medium and the first
// material range. The print check was done by the caller (no row is due).
EStepEnd TPipeline::LeadStep(std::int64_t m, std::int64_t& waitNs) {
    TEngineState& s = S;
    if (const EStepEnd end = AdvanceTime(s, Link); end != EStepEnd::Continue) return end;
    PublishProgress(s, Link, false);
    s.tUs = s.t * 1e6;
    s.Vch = Pi * (s.RNode[2] * s.RNode[2]) * s.P.WireLength;
    StepCircuit(s);
    StepChannel(s);
    const double tau = s.tau;
    TauRing[m % TauRingSize] = tau;
    const int bound = Seg.Bound[1];
    WaveMediumNodes(s, tau);
    WaveMaterialRange(s, tau, s.NInt, bound - 1, s.NInt);
    waitNs +=
        WaitUntil([&] { return Slots[1].CellDone.Value.load(std::memory_order_acquire) >= m - 1; });
    WaveMaterialRange(s, tau, bound, bound, bound - 1);
    Slots[0].Done.Value.store(m, std::memory_order_release);
    WaveMediumCells(s, tau);
    StepBubble(s);
    return EStepEnd::Continue;
}

TSegmentResult TPipeline::Run(const TSegment& segment, long long maxSteps, double stallNs) {
    Seg = segment;
    for (int k = 0; k < segment.Threads; ++k) {
        Slots[k].Done.Value.store(segment.First - 1, std::memory_order_relaxed);
        Slots[k].CellDone.Value.store(segment.First - 1, std::memory_order_relaxed);
        Slots[k].WaitNs = 0;
    }
    StopAfter.store(std::numeric_limits<std::int64_t>::max(), std::memory_order_relaxed);
    const std::int32_t gen = Gen.fetch_add(1, std::memory_order_release) + 1;
    Gen.notify_all();

    TSegmentResult r;
    std::int64_t m = segment.First;
    int stalls = 0;
    for (; r.Steps < maxSteps; ++m) {
        if (S.tPrint < S.t) break; // a row is due: it needs the whole grid
        const std::int64_t waited = r.WaitNs[0];
        r.End = LeadStep(m, r.WaitNs[0]);
        if (r.End != EStepEnd::Continue) break;
        ++r.Steps;
        // A worker that lost its core holds up every step until it gets one back.
        if (stallNs > 0 && static_cast<double>(r.WaitNs[0] - waited) > stallNs &&
            ++stalls >= MaxStalls) {
            r.Stalled = true;
            ++m;
            break;
        }
    }
    // Step m is not pipelined: the workers finish step m - 1 and leave.
    StopAfter.store(m - 1, std::memory_order_release);
    for (int k = 1; k <= WorkerCount(); ++k)
        WaitUntil([&] { return Slots[k].Exited.Value.load(std::memory_order_acquire) == gen; });
    for (int k = 1; k < segment.Threads; ++k)
        r.WaitNs[k] = Slots[k].WaitNs;
    return r;
}

int AlignUp(int i) {
    return (i + RangeAlign - 1) / RangeAlign * RangeAlign;
}

// Where the ranges of `threads` threads start, for the chain NInt..NAct and a calling thread
// whose own work (circuit, channel, transfer medium, bubble) is worth `lead` chain nodes; false
// if the chain is too short for that many ranges.
bool PlaceRanges(const TEngineState& s, int threads, double lead, TSegment& seg) {
    const int chain = s.NAct - s.NInt + 1;
    const double share = (lead + chain) / threads;
    seg.Threads = threads;
    int lowest = s.NInt + MinRangeNodes; // the calling thread keeps some of the chain
    for (int k = 1; k < threads; ++k) {
        const double want = s.NInt - 1 + share * k - lead;
        const int b = static_cast<int>(std::lround(want / RangeAlign)) * RangeAlign;
        seg.Bound[k] = std::max(b, AlignUp(lowest));
        lowest = seg.Bound[k] + MinRangeNodes;
    }
    return s.NAct - seg.Bound[threads - 1] >= MinRangeNodes;
}

// Where the pipeline may run: after the explosion, on the two-layer grid, with the border
// profile written and the front in the material.
bool PipelineStage(const TEngineState& s) {
    return s.WireStage == 0 && s.TwoLayer == 1 && s.BorderWritten == 1 && s.NAct > s.NInt;
}

// The processors this process may run on (fewer than the machine's under an affinity mask).
int AutoThreads() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    return std::clamp(cores, 1, MaxThreads);
}

// The work of one step in chain nodes: the chain itself and the calling thread's own work.
double StepWork(const TEngineState& s, double lead) {
    return s.NAct - s.NInt + 1 + lead;
}

// The automatic choice: stretches of the pipeline timed against stretches of the serial loop, in
// wall time per step and unit of work (both include whatever the machine's load takes from
// them). A pipeline that does not pay is dropped for a number of serial stretches that doubles
// with every failed try, so a busy machine costs few tries.
class TAutoControl {
public:
    enum class EPlan { Measure, Serial, Pipeline };

    EPlan Plan(long long& length) {
        if (SerialNs == 0 || PipelinedSince >= RemeasureEvery) {
            length = MeasureSteps;
            return EPlan::Measure;
        }
        if (SerialLeft > 0) {
            --SerialLeft;
            length = BackoffSteps;
            return EPlan::Measure;
        }
        length = Probing ? ProbeSteps : SegmentSteps;
        return EPlan::Pipeline;
    }

    // The serial loop's time for a step of this much work.
    double SerialStepNs(double work) const { return SerialNs * work; }

    void Serial(double nsPerWork) {
        SerialNs = nsPerWork;
        PipelinedSince = 0;
    }

    // The most threads to try: halved by each failure with more than two, as when the machine
    // (or the process's share of it) has fewer free cores than the processor has.
    int ThreadCap(int n) const { return std::min(n, Cap); }

    void Pipelined(double nsPerWork, int threads) {
        ++PipelinedSince;
        if (nsPerWork > KeepRatio * SerialNs && threads > 2) {
            Cap = threads / 2;
        } else if (nsPerWork > KeepRatio * SerialNs) {
            SerialLeft = Backoff;
            Backoff = std::min(2 * Backoff, MaxBackoff);
            Probing = true;
        } else {
            Backoff = 1;
            Probing = false;
        }
    }

private:
    double SerialNs = 0;    // latest serial measurement, 0 before the first
    int PipelinedSince = 0; // pipelined stretches since that measurement
    int SerialLeft = 0;     // serial stretches still to run before the pipeline is tried again
    int Backoff = 1;        // serial stretches after the next failed try
    bool Probing = false;   // the next pipelined stretch is a short try
    int Cap = MaxThreads;   // most threads to try
};

// The calling thread's share of the chain. Besides its material range it has work of its own
// (circuit, channel, transfer medium, bubble), worth `Lead` chain nodes: a first guess, then
// learned from the waits of every judged pipelined stretch.
class TRangeBalance {
public:
    explicit TRangeBalance(const TEngineState& s) : LeadNodes(30 + 0.2 * s.NInt) {}

    double Lead() const { return LeadNodes; }

    // After a pipelined stretch of `steps` steps on `threads` threads that took `ns`: the thread
    // that waited more had less to do. In chain nodes, half the difference of the waits per step
    // (a damped step), at the measured time per node.
    void Learn(const TEngineState& s, const TSegmentResult& r, int threads, long long steps,
               double ns) {
        double others = 0;
        for (int k = 1; k < threads; ++k)
            others += static_cast<double>(r.WaitNs[k]);
        others /= threads - 1;
        const double stepNs = ns / static_cast<double>(steps);
        const double nodeNs = stepNs * threads / StepWork(s, LeadNodes);
        const double wait0 = static_cast<double>(r.WaitNs[0]) / steps;
        const double excess = wait0 - others / steps;
        // Both waiting long is the machine's load, not the ranges: no lesson. Otherwise a
        // bounded step; the lead may turn negative (a worker slowed by another process gets
        // less of the chain).
        const double chain = StepWork(s, 0);
        if (std::min(wait0, others / steps) < 0.1 * stepNs) {
            const double shift = std::clamp(-0.5 * excess / nodeNs, -chain / 32, chain / 32);
            LeadNodes = std::clamp(LeadNodes + shift, -0.5 * chain, chain);
        }
    }

private:
    double LeadNodes; // the calling thread's own work, chain nodes (may be negative)
};

// One stretch of steps as planned: how it runs, how long at most, on how many threads.
struct TStretch {
    TAutoControl::EPlan Plan = TAutoControl::EPlan::Pipeline;
    long long Length = SegmentSteps; // most steps
    int Threads = 1;
    bool Judge = true; // its timing counts (not the first stretch of new threads)
    TSegment Seg;      // the ranges, for a pipelined stretch
};

// What a stretch did.
struct TStretchDone {
    EStepEnd End = EStepEnd::Continue;
    long long Steps = 0;
    double Ns = 0;        // wall time
    double WorkStart = 0; // work of a step at its start, chain nodes
    TSegmentResult Pipe;  // the pipeline's waits and stall, for a pipelined stretch
};

// The steps of a run on more than one thread: serial steps wherever a step needs the whole grid,
// stretches of the pipeline elsewhere, planned, timed and learned from between stretches.
class TThreadedRun {
public:
    TThreadedRun(TEngineState& s, const TEngineLink& link, int wanted, bool automatic)
        : S(s), Link(link), Wanted(wanted), Automatic(automatic),
          // Large (the slots are cache-line aligned): on the heap.
          Pipe(std::make_unique<TPipeline>(s, link)), Balance(s) {}

    EStepEnd Run(long long left) {
        while (left > 0) {
            if (S.tPrint < S.t || !PipelineStage(S)) {
                // A row is due, or the grid is not the two-layer one with the front in the
                // material.
                const EStepEnd end = Step(S, Link);
                if (end != EStepEnd::Continue) return end;
                ++StepNo;
                --left;
                continue;
            }
            TStretch stretch = Plan(left);
            const TStretchDone done = RunStretch(stretch);
            StepNo += done.Steps;
            left -= done.Steps;
            if (done.End != EStepEnd::Continue) return done.End;
            Learn(stretch, done);
        }
        return EStepEnd::Continue;
    }

private:
    TStretch Plan(long long left) {
        TStretch st;
        st.Threads = Wanted;
        if (Automatic) {
            const int work = static_cast<int>(StepWork(S, Balance.Lead()));
            const int fed = std::max(work / AutoMinShareMore, work / AutoMinShareTwo >= 2 ? 2 : 1);
            st.Threads = Control.ThreadCap(std::min(st.Threads, fed));
            if (st.Threads >= 2) st.Plan = Control.Plan(st.Length);
        }
        if (st.Plan == TAutoControl::EPlan::Pipeline && st.Threads >= 2 && !Started) {
            // The first stretch of new threads tells little: they start with cold caches.
            Started = true;
            Pipe->Start(Wanted - 1);
            st.Judge = false;
        }
        if (st.Plan == TAutoControl::EPlan::Pipeline) {
            st.Threads = std::min(st.Threads, Pipe->WorkerCount() + 1);
            if (st.Threads < 2 || !PlaceRanges(S, st.Threads, Balance.Lead(), st.Seg)) {
                // The chain is still too short: look again soon, as it grows.
                st.Plan = TAutoControl::EPlan::Serial;
                st.Length = MeasureSteps;
            }
        }
        st.Length = std::min(st.Length, left);
        st.Seg.First = StepNo + 1;
        return st;
    }

    TStretchDone RunStretch(const TStretch& st) {
        TStretchDone done;
        done.WorkStart = StepWork(S, Balance.Lead());
        const Clock::time_point start = Clock::now();
        if (st.Plan == TAutoControl::EPlan::Pipeline) {
            const double stageNs = Control.SerialStepNs(StepWork(S, Balance.Lead())) / st.Threads;
            done.Pipe = Pipe->Run(st.Seg, st.Length,
                                  Automatic ? std::max(StallNs, StallSteps * stageNs) : 0);
            done.End = done.Pipe.End;
            done.Steps = done.Pipe.Steps;
        } else {
            // The serial loop up to the next row.
            while (done.Steps < st.Length && !(S.tPrint < S.t)) {
                done.End = Step(S, Link);
                if (done.End != EStepEnd::Continue) break;
                ++done.Steps;
            }
        }
        done.Ns = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        return done;
    }

    void Learn(const TStretch& st, const TStretchDone& done) {
        if (done.Pipe.Stalled) {
            Control.Pipelined(std::numeric_limits<double>::infinity(), st.Threads);
            return;
        }
        if (done.Steps < 64 || !st.Judge) return; // too short to tell anything
        const double nsPerWork =
            done.Ns / (0.5 * (done.WorkStart + StepWork(S, Balance.Lead())) * done.Steps);
        if (st.Plan == TAutoControl::EPlan::Measure) {
            Control.Serial(nsPerWork);
        } else if (st.Plan == TAutoControl::EPlan::Pipeline) {
            if (Automatic) Control.Pipelined(nsPerWork, st.Threads);
            Balance.Learn(S, done.Pipe, st.Threads, done.Steps, done.Ns);
        }
    }

    TEngineState& S;
    const TEngineLink& Link;
    const int Wanted; // threads asked for (or, automatic, the processor's)
    const bool Automatic;
    std::unique_ptr<TPipeline> Pipe;
    bool Started = false; // the workers have been created
    TAutoControl Control;
    TRangeBalance Balance;
    std::int64_t StepNo = 0; // steps computed by this run
};

EStepEnd RunSerial(TEngineState& s, const TEngineLink& link, long long left) {
    for (; left > 0; --left) {
        const EStepEnd end = Step(s, link);
        if (end != EStepEnd::Continue) return end;
    }
    return EStepEnd::Continue;
}

} // namespace

std::int64_t WorkerCpuTime() {
    return WorkerCpu100ns.load(std::memory_order_relaxed);
}

EStepEnd RunSteps(TEngineState& s, const TEngineLink& link, int threads, long long maxSteps) {
    const bool automatic = threads <= 0;
    const int wanted = automatic ? AutoThreads() : std::min(threads, MaxThreads);
    const long long left = maxSteps < 0 ? std::numeric_limits<long long>::max() : maxSteps;
    if (wanted <= 1) return RunSerial(s, link, left);
    return TThreadedRun(s, link, wanted, automatic).Run(left);
}

} // namespace Engine
