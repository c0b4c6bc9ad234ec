// kelvaro-run: one calculation of a model without the desktop program.
#include "cli/run/Runner.h"

#include <csignal>
#include <string>
#include <vector>

using namespace Cli;

namespace {

volatile std::sig_atomic_t StopSignal = 0;

// Only records the request: the main thread asks the engine to stop, so the result files are
// closed properly. A second signal of the same kind ends the program at once.
extern "C" void OnStopSignal(int signal) {
    StopSignal = signal;
}

void InstallStopHandler(int signal) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    InstallStopHandler(SIGINT);
    InstallStopHandler(SIGTERM);
    return RunKelvaro(std::vector<std::string>(argv + 1, argv + argc), StopSignal);
}
