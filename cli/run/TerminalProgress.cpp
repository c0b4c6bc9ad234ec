/*
 * Turns the engine poller's messages into a status line. Post and PostCalcStop run on the poller
 * thread and change State under Mutex, waking WaitFinished once the final message or a stop has
 * come. Draw, Finish and Message run on the owner's thread and read a copy of State through
 * Snapshot. They print either one line redrawn in place or a plain line at most every PlainPeriod.
 * LineShown is touched only by these owner-side calls and tells Message to end a redrawn line
 * first.
 */
#include "cli/run/TerminalProgress.h"

#include <charconv>

using namespace Model;

namespace Cli {

namespace {

// One decimal in fixed notation, e.g. 12.345 gives "12.3". 400 characters hold the widest double
// in fixed form (309 integer digits), so to_chars has room for any value.
std::string Fixed1(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

} // namespace

TProgressState InitialProgressState(const TProgressSetup& setup) {
    TProgressState s;
    s.CellTotal = setup.CellSwitch;
    s.CellStepMm = setup.CellStepMm;
    // The distance runs over the transfer medium, e.g. a 0.5 mm step and 200 cells give 100 mm.
    s.DistTotalMm = static_cast<double>(setup.CellStepMm) * setup.TrCells;
    return s;
}

void ApplyProgressMsg(TProgressState& s, const TProgressMsg& msg, const TProgressSetup& setup) {
    switch (msg.Msg) {
    case WM_CALC_TIME:
        s.ModelTimeUs = msg.LParam;
        s.Wch = msg.WParam;
        break;
    case WM_CALC_CELL:
        s.Cell = msg.LParam;
        break;
    case WM_CALC_CELLMAX:
        // The front is near the cartridge boundary: from now on it is shown against the whole
        // domain, counted with the material's step.
        s.WholeDomain = true;
        s.CellTotal = msg.LParam;
        // StepMat is scaled by 1000 to the millimetre units of CellStepMm and DistTotalMm.
        s.CellStepMm = setup.StepMat * 1000;
        s.DistTotalMm = setup.StepMat * static_cast<double>(msg.LParam) * 1000;
        break;
    case WM_CALC_END:
        // The end report comes as separate messages told apart by WParam. Only the Wch one sets
        // Ended, so the run counts as ended on that message whatever the order of the others.
        if (msg.WParam == CalcEndCpuTime) s.FinalCpuMs = msg.LParam;
        if (msg.WParam == CalcEndModelTime) s.FinalModelTimeUs = s.ModelTimeUs = msg.LParam;
        if (msg.WParam == CalcEndWch) {
            s.FinalWch = s.Wch = msg.LParam;
            s.Ended = true;
        }
        break;
    default:
        break;
    }
}

std::string ProgressLine(const TProgressState& s, const TProgressSetup& setup, int64_t elapsedMs) {
    // Ended forces 100 so the last line reads complete even when TimePercent falls short of it.
    const int32_t percent = s.Ended ? 100 : TimePercent(s.ModelTimeUs, setup.TimeSteps);
    std::string line = "t " + std::to_string(s.ModelTimeUs) + " of " + setup.EndTimeText + " us " +
                       std::to_string(percent) + "%";
    line += " | front cell " + std::to_string(s.Cell) + " of " + std::to_string(s.CellTotal) +
            (s.WholeDomain ? " (medium + material)" : " (transfer medium)");
    // Distance is cell times step, e.g. cell 40 at 0.5 mm prints "20.0".
    line += ", " + Fixed1(static_cast<double>(s.Cell) * s.CellStepMm) + " of " +
            Fixed1(s.DistTotalMm) + " mm";
    line += " | energy " + std::to_string(s.Wch) + " J";
    line += " | " + FormatMs(elapsedMs);
    return line;
}

TTerminalProgress::TTerminalProgress(const TProgressSetup& setup, std::FILE* out, bool redraw,
                                     std::chrono::milliseconds plainPeriod)
    : Setup(setup), Out(out), Redraw(redraw), PlainPeriod(plainPeriod),
      StartTime(std::chrono::steady_clock::now()), LastPlain(StartTime),
      State(InitialProgressState(setup)) {}

void TTerminalProgress::Post(TProgressMsg msg) {
    std::lock_guard lock(Mutex);
    ApplyProgressMsg(State, msg, Setup);
    if (State.Ended) {
        Finished = true;
        Changed.notify_all();
    }
}

void TTerminalProgress::PostCalcStop() {
    std::lock_guard lock(Mutex);
    State.EngineNotStarted = true;
    Finished = true;
    Changed.notify_all();
}

bool TTerminalProgress::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex);
    // The predicate covers a finish posted before the wait began and spurious wake-ups.
    return Changed.wait_for(lock, timeout, [this] { return Finished; });
}

TProgressState TTerminalProgress::Snapshot() {
    std::lock_guard lock(Mutex);
    return State;
}

void TTerminalProgress::Draw() {
    const auto now = std::chrono::steady_clock::now();
    // LastPlain starts at StartTime, so in plain mode the first line appears one period after the
    // start.
    if (!Redraw && now - LastPlain < PlainPeriod) return;
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - StartTime).count();
    // Snapshot takes the lock only for the copy, so printing never blocks the poller.
    const std::string line = ProgressLine(Snapshot(), Setup, elapsed);
    if (Redraw) {
        // Back to the line's start, the new text, and clear what a longer line left behind.
        std::fprintf(Out, "\r%s\033[K", line.c_str());
        LineShown = true;
    } else {
        std::fprintf(Out, "%s\n", line.c_str());
        LastPlain = now;
    }
    std::fflush(Out);
}

void TTerminalProgress::Finish() {
    if (Redraw) {
        const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - StartTime)
                                    .count();
        // Plain mode prints no final line here; it only flushes.
        std::fprintf(Out, "\r%s\033[K\n", ProgressLine(Snapshot(), Setup, elapsed).c_str());
        LineShown = false;
    }
    std::fflush(Out);
}

void TTerminalProgress::Message(std::FILE* stream, const std::string& text) {
    // The break goes to Out so a message on another stream starts on a fresh line.
    if (Redraw && LineShown) {
        std::fputs("\n", Out);
        std::fflush(Out);
        LineShown = false;
    }
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

} // namespace Cli
