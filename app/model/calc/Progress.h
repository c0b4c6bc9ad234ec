// The progress poller: watches the engine variables of a running calculation and posts progress
// messages to a sink. The desktop program's progress window and the runner's terminal display
// are two sinks of this one poller.
//
// Usage (see BurstModel.h for the whole sequence):
//     TProgressSetup setup = MakeProgressSetup(model.Params.Grid, model.Params.Time);
//     window.Show(setup);                          // bar maxima, EndTimeText for the time line
//     model.Start();  model.StartProgress(sink, setup);
// The poller works on its own copy of the set-up. The texts it composes travel inside the
// messages by value, so a sink shares nothing with the poller's thread.
#pragma once

#include "model/ModelParams.h"

#include <cstdint>
#include <string>

namespace Model {

class TRunSignals;

// Message numbers, counted from the first private window message number 1024.
inline constexpr int32_t WM_USER_BASE = 1024;
inline constexpr int32_t WM_CALC_TIME = WM_USER_BASE + 1;    // W: Wch truncated, L: VAR
inline constexpr int32_t WM_CALC_CELL = WM_USER_BASE + 2;    // W: previous cell, L: VAR2
inline constexpr int32_t WM_CALC_ITER = WM_USER_BASE + 3;    // W: ms since watching, L: VAR3
inline constexpr int32_t WM_CALC_END = WM_USER_BASE + 4;     // W: selector, L: value below
inline constexpr int32_t WM_CALC_CELLMAX = WM_USER_BASE + 5; // W: 0, L: new cell bar maximum
inline constexpr int32_t WM_CALC_STOP = WM_USER_BASE + 6;    // to the main window
inline constexpr int32_t WM_CALC_TICK = WM_USER_BASE + 100;  // to the main window

// Selectors of WM_CALC_END, posted in this order at the end of a run.
inline constexpr int64_t CalcEndCpuTime = 10;   // L: CpuTimeMs, low 32 bits
inline constexpr int64_t CalcEndModelTime = 13; // L: final VAR
inline constexpr int64_t CalcEndWch = 14;       // L: final Wch truncated

struct TProgressMsg {
    int32_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    // With WM_CALC_CELL: the cell and distance lines for this cell. With WM_CALC_CELL and
    // WM_CALC_CELLMAX: the totals in force after the message.
    std::string CellText;
    std::string DistText;
    std::string CellTotalText;
    std::string DistTotalText;
};

// Receives the poller's messages on the poller's thread. Implementations hand them over to
// their own thread (post, queue) and must not block waiting for the model's owner.
class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    // WM_CALC_TIME .. WM_CALC_CELLMAX.
    virtual void Post(TProgressMsg msg) = 0;
    // WM_CALC_STOP for the main window: the engine did not start within 5 s.
    virtual void PostCalcStop() = 0;
};

// Counters and texts of the progress display, made from the model before a start.
struct TProgressSetup {
    int32_t TotalCells = 0; // cells of the whole domain as the display counts them
    int32_t TrCells = 0;    // cells of the transfer medium
    int32_t CellSwitch = 0; // cell after which the cell line counts the whole domain
    float CellStepMm = 0;   // grid step turning a cell index into a distance, mm
    int32_t CellBarMax = 0; // initial maximum of the cell bar
    int32_t TimeSteps = 0;  // maximum of the time bar: whole microseconds of EndTime + 1
    std::string CellTotalText;
    std::string DistTotalText;
    std::string EndTimeText;
    double EndTimeUs = 0;        // the final model time, us
    double StepMat = 0;          // material step (m), for the switch to the whole domain
    char DecimalSeparator = '.'; // of the numbers in the texts (',' in a comma locale)
    // Pause between the poller's passes. Each wake-up costs CPU (about 30 us on a virtual
    // machine), so 1 ms takes about 3% of a core; a terminal display that refreshes a few times
    // a second can pause longer and leave that to the engines of a parameter sweep.
    int32_t PollIntervalMs = 1;
};

TProgressSetup MakeProgressSetup(const TGridParams& grid, const TTimeParams& time,
                                 char decimalSeparator = '.');

// The poller. Waits at most 5 s for the engine to start (else PostCalcStop), then posts a
// message whenever a watched value changes, pausing PollIntervalMs between passes (the end of the
// run cuts a pause short), and after the run the three WM_CALC_END messages; then reports its
// final read (RunSignals.h), after which the engine may be released.
void ProgressThread(TRunSignals& run, TProgressSetup setup, TProgressSink& sink);

// Time of day of a millisecond count: "hh:mm:ss.zzz" (hours wrap at 24).
std::string FormatMs(int64_t ms);

// Display texts shared by the progress sinks.
// Percentage of the time bar: truncate(t / TimeSteps x 100), shown as at most 99 until the end.
int32_t TimePercent(int64_t modelTimeUs, int32_t timeSteps);
// "Время t из EndTimeText мкс"
std::string TimeLineText(int64_t modelTimeUs, const std::string& endTimeText);
// "Количество итераций: n x 100"
std::string IterText(int64_t hundreds);
// "Время счета: " + FormatMs
std::string CountTimeText(int64_t ms);
// "Процессорное время: " + FormatMs
std::string CpuTimeText(int64_t ms);

} // namespace Model
