// kelvaro-run's parameter studies: --vary makes a study in the project and runs its points on
// this machine's cores, --resume runs a study's unfinished points again, --status prints how its
// points stand, and --study-point runs one point into the calculation directory its owner made
// (the queue's child, or a cluster's array task).
//
//     if (IsStudyFolderCommand(args)) return RunStudyFolderCommand(args, model, stopSignal);
//     ... the model file read and its --set values applied ...
//     if (!args.Varies.empty()) return RunNewStudy(args, model, stopSignal);
#pragma once

#include "cli/run/RunnerArgs.h"

#include <csignal>

namespace Model {
class TBurstModel;
}

namespace Cli {

// --resume, --status or --study-point: a command on an existing study's folder.
bool IsStudyFolderCommand(const TRunnerArgs& args);
int RunStudyFolderCommand(const TRunnerArgs& args, Model::TBurstModel& model,
                          const volatile std::sig_atomic_t& stopSignal);

// --vary: model holds the base (the model file with its --set values) and the engine choice.
int RunNewStudy(const TRunnerArgs& args, Model::TBurstModel& model,
                const volatile std::sig_atomic_t& stopSignal);

} // namespace Cli
