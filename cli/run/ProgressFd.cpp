#include "cli/run/ProgressFd.h"

#include "study/PointProgress.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace Cli {

TProgressFd::TProgressFd(int fd, double endTimeUs) : Fd(fd), EndTimeUs(endTimeUs) {
    // An owner that died must not take the run with it: a write to its closed pipe fails
    // with EPIPE instead of ending the process.
    if (Fd >= 0) std::signal(SIGPIPE, SIG_IGN);
}

void TProgressFd::Running(const TProgressState& state) {
    const auto now = std::chrono::steady_clock::now();
    if (Written && now - Last < std::chrono::milliseconds(Study::PointProgressPeriodMs)) return;
    Last = now;
    Written = true;
    Write(state, "running");
}

void TProgressFd::End(const TProgressState& state, const std::string& endState) {
    Write(state, endState);
}

void TProgressFd::Write(const TProgressState& state, const std::string& word) {
    if (Fd < 0) return;
    Study::TPointProgress p;
    p.TimeUs = state.Ended ? state.FinalModelTimeUs : state.ModelTimeUs;
    p.EndTimeUs = EndTimeUs;
    p.Cell = state.Cell;
    p.WchJ = state.Ended ? state.FinalWch : state.Wch;
    p.State = word;
    const std::string line = Study::FormatPointProgress(p);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(Fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fd = -1; // the reader is gone, or the descriptor was never open
            return;
        }
        done += std::size_t(n);
    }
}

} // namespace Cli
