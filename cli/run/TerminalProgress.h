// The runner's progress display: a sink of the progress poller that draws one status line on
// the terminal (redrawn in place), or, when the output is not a terminal, prints a plain line
// now and then.
#pragma once

#include "model/calc/Progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace Cli {

// What the poller has reported so far.
struct TProgressState {
    int64_t ModelTimeUs = 0;  // VAR
    int64_t Wch = 0;          // delivered energy, J, truncated
    int64_t Cell = 0;         // front cell, VAR2
    int64_t CellTotal = 0;    // the cell count the front cell is shown against
    double CellStepMm = 0;    // mm per cell for the front's distance
    double DistTotalMm = 0;   // the distance the front's distance is shown against
    bool WholeDomain = false; // the front has passed to the material (the display's switch)
    bool Ended = false;       // the poller's final messages have come
    bool EngineNotStarted = false;
    int64_t FinalCpuMs = 0;
    int64_t FinalModelTimeUs = 0;
    int64_t FinalWch = 0;
};

// The initial state from the progress set-up: the transfer medium's cells and distance.
TProgressState InitialProgressState(const Model::TProgressSetup& setup);

// Applies one poller message to the state (the rules the progress window follows).
void ApplyProgressMsg(TProgressState& state, const Model::TProgressMsg& msg,
                      const Model::TProgressSetup& setup);

// The status line: model time against the final time, percentage, front cell and distance,
// energy and elapsed wall time.
std::string ProgressLine(const TProgressState& state, const Model::TProgressSetup& setup,
                         int64_t elapsedMs);

class TTerminalProgress : public Model::TProgressSink {
public:
    // out: where the line goes; redraw: a terminal (the line is redrawn in place) or not (a
    // plain line at most every plainPeriod).
    TTerminalProgress(const Model::TProgressSetup& setup, std::FILE* out, bool redraw,
                      std::chrono::milliseconds plainPeriod = std::chrono::seconds(5));

    // Poller thread.
    void Post(Model::TProgressMsg msg) override;
    void PostCalcStop() override;

    // Owner's thread. Waits until the poller has finished or the time-out has passed; true when
    // finished.
    bool WaitFinished(std::chrono::milliseconds timeout);
    // Draws the line now if it is due (always on a terminal).
    void Draw();
    // Ends the display: the final line on a terminal, and a line break after it.
    void Finish();
    // Writes a message line without breaking the status line.
    void Message(std::FILE* stream, const std::string& text);
    TProgressState Snapshot();

private:
    const Model::TProgressSetup Setup;
    std::FILE* const Out;
    const bool Redraw;
    const std::chrono::milliseconds PlainPeriod;
    const std::chrono::steady_clock::time_point StartTime;
    std::chrono::steady_clock::time_point LastPlain;
    bool LineShown = false;

    std::mutex Mutex;
    std::condition_variable Changed;
    TProgressState State;
    bool Finished = false;
};

} // namespace Cli
