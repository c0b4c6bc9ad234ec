#include "model/calc/Progress.h"

#include "model/calc/RunSignals.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Model {

namespace {

const char* const TransferMediumWord = "передающая среда";
const char* const MaterialWord = "материал";

// Truncation toward zero that saturates instead of overflowing; not-a-number gives 0.
template <class Int> Int TruncSaturated(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= lo) return std::numeric_limits<Int>::min();
    if (value >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

std::string WithSeparator(const char* begin, const char* end, char separator) {
    std::string text(begin, end);
    if (separator != '.')
        for (char& c : text)
            if (c == '.') c = separator;
    return text;
}

// Fixed notation with one decimal, independent of the C library's locale.
std::string Fixed1(double value, char separator) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return WithSeparator(buf, r.ptr, separator);
}

// Shortest general notation with up to 15 significant digits.
std::string General15(double value, char separator) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return WithSeparator(buf, r.ptr, separator);
}

int32_t ReadVar(int32_t* var) {
    return std::atomic_ref<int32_t>(*var).load(std::memory_order_relaxed);
}

int64_t ReadWch(float* var) {
    return TruncSaturated<int64_t>(std::atomic_ref<float>(*var).load(std::memory_order_relaxed));
}

} // namespace

TProgressSetup MakeProgressSetup(const TGridParams& grid, const TTimeParams& time,
                                 char decimalSeparator) {
    TProgressSetup s;
    s.DecimalSeparator = decimalSeparator;
    // Both lengths are divided by the material's step: the display counts the transfer medium
    // with the material's cells.
    s.TotalCells = TruncSaturated<int32_t>(grid.LengthMat / (grid.StepMat * 1e6) +
                                           grid.LengthTrMat / (grid.StepMat * 1e6));
    s.TrCells = TruncSaturated<int32_t>(grid.LengthTrMat / (grid.StepTrMat * 1e6));
    s.CellSwitch = TruncSaturated<int32_t>(static_cast<double>(s.TrCells) - 10);
    s.CellStepMm = static_cast<float>(grid.StepTrMat * 1000);
    s.CellBarMax = s.TrCells;
    s.TimeSteps = TruncSaturated<int32_t>(
        static_cast<double>(TruncSaturated<int32_t>(time.EndTime * 1e6)) + 1);
    s.CellTotalText = std::to_string(s.CellSwitch) + " " + TransferMediumWord;
    s.DistTotalText = Fixed1(grid.StepTrMat * s.TrCells * 1000, decimalSeparator);
    s.EndTimeText = General15(time.EndTime * 1e6, decimalSeparator);
    s.EndTimeUs = time.EndTime * 1e6;
    s.StepMat = grid.StepMat;
    return s;
}

void ProgressThread(TRunSignals& run, TProgressSetup setup, TProgressSink& sink) {
    if (!run.WaitStarted(5000)) {
        run.DetachPoller();
        sink.PostCalcStop();
        return;
    }
    // Valid until this thread reports its final read: the calculation thread waits for it.
    const TEngineVars vars = run.Vars();
    int32_t* const timeVar = vars.Time;
    int32_t* const cellVar = vars.Nodes;
    int32_t* const iterVar = vars.Hundreds;
    float* const wchVar = vars.Energy;
    if (!vars.Complete()) {
        run.DetachPoller();
        sink.PostCalcStop();
        return;
    }

    const auto startTick = std::chrono::steady_clock::now();
    int32_t lastTime = 0;
    int32_t lastCell = 0;
    int32_t lastIter = 0;
    bool switched = false;
    while (run.IsRunning()) {
        const int32_t t = ReadVar(timeVar);
        if (t != lastTime) {
            sink.Post({WM_CALC_TIME, ReadWch(wchVar), t, {}, {}, {}, {}});
            lastTime = t;
        }
        const int32_t c = ReadVar(cellVar);
        if (c != lastCell) {
            TProgressMsg cellMsg{WM_CALC_CELL, 0, c, {}, {}, {}, {}};
            cellMsg.DistText =
                "Расстояние " +
                Fixed1(static_cast<double>(c) * setup.CellStepMm, setup.DecimalSeparator) +
                " мм из " + setup.DistTotalText + " мм";
            cellMsg.CellText = "Ячейка " + std::to_string(c) + " из " + setup.CellTotalText + " ";
            // The front is within 10 cells of the cartridge boundary: from now on the cell line
            // counts the whole domain. The texts of this change still show the medium alone.
            if (!switched && lastCell > setup.CellSwitch) {
                switched = true;
                setup.CellSwitch = setup.TotalCells;
                setup.CellTotalText = std::to_string(setup.CellSwitch) + " " + TransferMediumWord +
                                      " + " + MaterialWord;
                setup.CellStepMm = static_cast<float>(setup.StepMat * 1000);
                setup.DistTotalText =
                    Fixed1(setup.StepMat * setup.CellSwitch * 1000, setup.DecimalSeparator);
                sink.Post({WM_CALC_CELLMAX,
                           0,
                           setup.CellSwitch,
                           {},
                           {},
                           setup.CellTotalText,
                           setup.DistTotalText});
                lastCell = c;
            }
            cellMsg.WParam = lastCell;
            cellMsg.CellTotalText = setup.CellTotalText;
            cellMsg.DistTotalText = setup.DistTotalText;
            sink.Post(std::move(cellMsg));
            lastCell = c;
        }
        const int32_t n = ReadVar(iterVar);
        if (n != lastIter) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - startTick)
                                .count();
            sink.Post({WM_CALC_ITER, ms, n, {}, {}, {}, {}});
            lastIter = n;
        }
        // A short pause rather than a bare yield: a spinning poller would take a whole core
        // from the engine, and the values change at most once per engine step anyway. The end
        // of the run ends the pause at once.
        run.WaitOver(std::max(setup.PollIntervalMs, 1));
    }
    // The calculation thread has cleared Running and waits for the final read: the bindings
    // are still valid here.
    const auto cpuLow32 = static_cast<int32_t>(static_cast<uint32_t>(run.CpuTimeMs()));
    sink.Post({WM_CALC_END, CalcEndCpuTime, cpuLow32, {}, {}, {}, {}});
    sink.Post({WM_CALC_END, CalcEndModelTime, ReadVar(timeVar), {}, {}, {}, {}});
    sink.Post({WM_CALC_END, CalcEndWch, ReadWch(wchVar), {}, {}, {}, {}});
    run.FinalReadDone();
}

std::string FormatMs(int64_t ms) {
    constexpr int64_t day = 86'400'000;
    int64_t t = ms % day;
    if (t < 0) t += day;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", static_cast<int>(t / 3'600'000),
                  static_cast<int>(t / 60'000 % 60), static_cast<int>(t / 1000 % 60),
                  static_cast<int>(t % 1000));
    return buf;
}

int32_t TimePercent(int64_t modelTimeUs, int32_t timeSteps) {
    if (timeSteps == 0) return 0;
    const int32_t p = TruncSaturated<int32_t>(static_cast<double>(modelTimeUs) / timeSteps * 100);
    // The bar shows 100% only when the run has ended.
    return p < 100 ? p : 99;
}

std::string TimeLineText(int64_t modelTimeUs, const std::string& endTimeText) {
    return "Время " + std::to_string(modelTimeUs) + " из " + endTimeText + " мкс";
}

std::string IterText(int64_t hundreds) {
    return "Количество итераций: " + std::to_string(hundreds) + " x 100";
}

std::string CountTimeText(int64_t ms) {
    return "Время счета: " + FormatMs(ms);
}

std::string CpuTimeText(int64_t ms) {
    return "Процессорное время: " + FormatMs(ms);
}

} // namespace Model
