// The runner's machine-readable progress for a study's owner (--progress-fd N): the line of
// project/study/PointProgress.h at most every 0.5 s while the run goes, and a last one with the
// end state. A reader that went away costs the run nothing: the lines are dropped.
//
//     TProgressFd fd(args.ProgressFd, setup.EndTimeUs);     // -1: writes nothing
//     while (running) fd.Running(display.Snapshot());      // due lines only
//     fd.End(display.Snapshot(), "finished");
#pragma once

#include "cli/run/TerminalProgress.h"

#include <chrono>
#include <string>

namespace Cli {

class TProgressFd {
public:
    TProgressFd(int fd, double endTimeUs);
    void Running(const TProgressState& state);
    void End(const TProgressState& state, const std::string& endState);

private:
    void Write(const TProgressState& state, const std::string& word);

    int Fd;
    double EndTimeUs;
    std::chrono::steady_clock::time_point Last{};
    bool Written = false;
};

} // namespace Cli
