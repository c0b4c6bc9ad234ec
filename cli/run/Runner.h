// One calculation from the command line: kelvaro-run's whole flow.
#pragma once

#include "model/ModelParams.h"
#include "project/launch/Launch.h"

#include <csignal>
#include <string>
#include <vector>

namespace Cli {

// Exit statuses of kelvaro-run.
enum TRunnerExit : int {
    ExitFinished = 0,
    ExitBadInput = 1,      // bad arguments, a model file that does not read cleanly, no output
    ExitModelRefused = 2,  // the grid or physical checks or the engine's set-up refused the model
    ExitEngineMissing = 3, // the engine library could not be loaded or bound
    ExitWriteFailed = 4,   // a result file could not be written (full disk, removed directory)
    ExitDirGone = 4,       // the result directory was deleted during the run: the run was stopped
    ExitNotFinite = 5,     // the solution stopped being finite: the model is far outside its range
    ExitPointsFailed = 6,  // a study: a point did not finish or was refused
    ExitInterrupted = 130, // stopped by SIGINT (Ctrl-C); 128 + the signal number in general
};

// Runs kelvaro-run with argv[1..]. stopSignal is set (to the signal's number) by the program's
// signal handler; the run then asks the engine to stop, waits for its files to be closed, and
// returns 128 + that number.
int RunKelvaro(const std::vector<std::string>& args, const volatile std::sig_atomic_t& stopSignal);

struct TRunnerArgs;

// The run after its start: launch made the directory (or refused); the run-state record, the
// progress display and lines, the end report. The exit status as RunKelvaro gives it.
int RunLaunched(const TRunnerArgs& args, Model::TBurstModel& model,
                const Project::TLaunchResult& launch, const std::string& calcLine,
                const volatile std::sig_atomic_t& stopSignal);

// One refusal of a start in the runner's words ("model refused: gen.C = -1: must be above 0").
std::string RunnerRefusalText(const Project::TLaunchRefusal& refusal,
                              const Model::TGridParams& grid);

// Gives the --project folder, once a calculation or a study was made in it, a project file when it
// has none, so that the desktop program opens it with its calculations and studies
// (Project::ProvideFolderProject). A file that cannot be written is warned of; the run goes on.
void KeepProjectFile(const std::string& projectDir);

// Prints "kelvaro-run: text" on standard error.
void Error(const std::string& text);

// The absolute path of this kelvaro-run, which a study's points run (on this machine or as a
// cluster's tasks); empty when it cannot be told.
std::string RunnerPath();

} // namespace Cli
