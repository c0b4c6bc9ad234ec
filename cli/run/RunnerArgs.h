// The command line of kelvaro-run.
#pragma once

#include <string>
#include <vector>

namespace Cli {

struct TRunnerArgs {
    std::string ModelPath;
    std::string OutDir;            // --out DIR or the second positional argument
    std::string ProjectDir;        // --project DIR
    std::vector<std::string> Sets; // "NAME=VALUE" of every --set, in order
    bool List = false;
    bool GridStudy = false; // --grid-study: the model at h, h/2 and h/4; OUTDIR optional
    bool Help = false;
    int EngineChoice = 1;  // --engine: 0 alt, 1 eng
    int PriorityIndex = 3; // --priority 0..5; normal, as the settings' default
    int Threads = 0;       // --threads: 0 auto, else at most that many threads
    int ProgressFd = -1;   // --progress-fd N: machine-readable progress lines on fd N

    // Parameter studies.
    std::vector<std::string> Varies; // "NAME=FROM:TO:COUNT[:log]" or "NAME=V1,V2,..."
    std::string StudyName;           // --name; empty: from the date and time
    int Jobs = 0;                    // --jobs: 0 auto (the CPUs), else points at once
    std::string ResumeDir;           // --resume DIR/.studies/NAME
    std::string StatusDir;           // --status DIR/.studies/NAME
    std::string StudyPointDir;       // --study-point DIR/.studies/NAME
    int PointIndex = -1;             // --index N; -1: from SLURM_ARRAY_TASK_ID

    // Parameter studies on a Slurm cluster.
    bool Slurm = false;    // --slurm: submit the study's points as a job array
    std::string SlurmOpt;  // --slurm-opt "...": sbatch options (partition, account, time limit)
    std::string CancelDir; // --cancel DIR/.studies/NAME: take its tasks off the cluster
};

struct TArgsResult {
    bool Ok = false;
    TRunnerArgs Args;
    std::string Error; // what is wrong, naming the argument
};

// Parses argv[1..]. Options take their value as the next argument or after '='. A lone "--" ends
// the options. Exactly one output (--out, --project or OUTDIR) is needed unless --list or --help.
TArgsResult ParseRunnerArgs(const std::vector<std::string>& args);

// The usage text for --help and for argument errors.
const char* RunnerUsage();

} // namespace Cli
