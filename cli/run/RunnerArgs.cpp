/*
 * Turns kelvaro-run's argument list into a TRunnerArgs and decides whether the options fit
 * together. ParseRunnerArgs walks the arguments once. It splits options from positionals and fills
 * the fields through small number parsers, each of which rejects trailing text and values out of
 * range. The first error ends the walk and comes back in TArgsResult::Error with Ok left false.
 * After the walk, --help skips every cross-check, the study-folder commands go to
 * CheckStudyFolderCommand, and otherwise the model path, the output and the study options are
 * checked against each other. RunnerUsage builds the help text once and hands out a pointer into
 * it.
 */
#include "cli/run/RunnerArgs.h"

#include "results/ResultListing.h"

#include <charconv>

namespace Cli {

namespace {

// Accepts only a decimal integer that fills the whole text and lies from 0 to 5. from_chars must
// succeed and stop exactly at the end, so "3x" and " 3" fail, and so does an empty string, which
// has no digits.
bool ParsePriority(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= 0 && value <= 5;
}

// "auto" (0) or a whole number of threads from 1 to 64.
bool ParseThreads(const std::string& text, int& value) {
    // "auto" is tested before from_chars because it is not numeric; it is stored as 0, which the
    // fields holding threads and jobs read as automatic.
    if (text == "auto") {
        value = 0;
        return true;
    }
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // The range starts at 1 so that 0 can only mean auto: "0" is refused, "12" gives 12.
    return r.ec == std::errc() && r.ptr == end && value >= 1 && value <= 64;
}

// A whole number from lo to hi.
bool ParseWhole(const std::string& text, int lo, int hi, int& value) {
    // Same whole-text and range test as ParsePriority, with bounds from the caller:
    // ParseWhole("2", 3, 1023, v) parses but fails the range check.
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

// The study commands that name an existing study take no model file and no output.
std::string CheckStudyFolderCommand(const TRunnerArgs& a, std::size_t positionals) {
    // Each non-empty folder option counts once, so "--resume A --status B" counts 2 and is
    // refused.
    const int commands = int(!a.ResumeDir.empty()) + int(!a.StatusDir.empty()) +
                         int(!a.StudyPointDir.empty()) + int(!a.CancelDir.empty());
    if (commands > 1) return "give one of --resume, --status, --study-point and --cancel";
    // On this path --slurm is accepted only with --resume; with --status, --study-point or
    // --cancel alone it is refused.
    if (a.Slurm && a.ResumeDir.empty()) return "--slurm goes with --vary or --resume";
    if (!a.Varies.empty()) return "--vary makes a new study; it goes with neither of them";
    if (positionals > 0) return "a study's own model is used: no model file is given";
    if (!a.OutDir.empty() || !a.ProjectDir.empty())
        return "a study's points run in its project: no output is given";
    // PointIndex stays -1 unless --index was given, so only an explicit index with --resume or
    // --status alone is refused.
    if (a.PointIndex >= 0 && a.StudyPointDir.empty() && a.CancelDir.empty())
        return "--index goes with --study-point or --cancel";
    // Jobs is 0 both by default and for "--jobs auto", so "--jobs auto" with --status passes; only
    // an explicit number is refused.
    if (a.Jobs > 0 && a.ResumeDir.empty()) return "--jobs goes with --vary or --resume";
    // An empty text means the command is acceptable; the caller tests for emptiness.
    return {};
}

} // namespace

const char* RunnerUsage() {
    // A function-local static, built on the first call, because Results::ResultDirName is joined
    // in at run time and the text cannot be one literal. Returning c_str() of the static keeps the
    // pointer valid after the call.
    static const std::string text =
        std::string(
            "Usage: kelvaro-run [options] MODEL.cfg [OUTDIR]\n"
            "       kelvaro-run --vary NAME=FROM:TO:COUNT[:log] | --vary NAME=V1,V2,...\n"
            "                   [--name NAME] --project DIR [--jobs N|auto] [options] MODEL.cfg\n"
            "       kelvaro-run --resume DIR/.studies/NAME [--jobs N|auto] [--slurm]\n"
            "       kelvaro-run --status DIR/.studies/NAME\n"
            "       kelvaro-run --study-point DIR/.studies/NAME [--index N]\n"
            "       kelvaro-run --cancel DIR/.studies/NAME [--index N]\n"
            "Runs one calculation of the model in MODEL.cfg, or a parameter study of it.\n"
            "\n"
            "Output (exactly one):\n"
            "  --out DIR          write the result files into DIR (also: OUTDIR after the model)\n"
            "  --project DIR      make a calculation directory in the project directory DIR, as\n"
            "                     the desktop program does (named by date and minute, with the\n"
            "                     cfg copy, ReadmeModel.txt and ") +
        Results::ResultDirName +
        "/ for the results)\n"
        "Model:\n"
        "  --set NAME=VALUE   change one parameter before the run (repeatable), e.g.\n"
        "                     gen.U=25000 trmat.SparkK=180 time.EndTime=3e-4; SI units, as\n"
        "                     the model file holds them (grid lengths in micrometres)\n"
        "  --list             print every parameter as NAME=VALUE and exit\n"
        "  --grid-study       run the model with both grid steps h, h/2 and h/4 and print how\n"
        "                     the results change from grid to grid (OUTDIR, if given, keeps\n"
        "                     the three runs in h1/, h2/, h4/)\n"
        "Engine:\n"
        "  --engine eng|alt   engine build Kelvaro_eng (default) or Kelvaro_alt\n"
        "  --priority 0..5    calculation thread priority: 0 critical, 1 highest, 2 above\n"
        "                     normal, 3 normal (default), 4 below normal, 5 lowest\n"
        "  --threads N|auto   threads of the calculation: auto (default) lets the engine use\n"
        "                     several cores where that pays; the result files are the same\n"
        "  --progress-fd N    write progress lines \"t=<us> t_end=<us> cell=<n> Wch=<J>\n"
        "                     state=<state>\" on descriptor N, at most every 0.5 s, and a\n"
        "                     last one with the end state (finished, stopped, broken-off,\n"
        "                     failed, refused)\n"
        "Parameter studies (in .studies/NAME of the project; one process per point):\n"
        "  --vary NAME=FROM:TO:COUNT[:log]  or  --vary NAME=V1,V2,...\n"
        "                     vary one parameter, named and in units as --set; up to four\n"
        "                     times for every combination (the first varies slowest), at\n"
        "                     most 1000 points; needs --project\n"
        "  --name NAME        the study's name (default: the date and minute)\n"
        "  --jobs N|auto      points run at once: auto (default) one per CPU\n"
        "  --resume DIR       run a study's waiting, stopped, lost and failed points\n"
        "  --status DIR       print the states of a study's points\n"
        "  --study-point DIR  run one point of a study into the calculation directory its\n"
        "                     owner made; --index N or SLURM_ARRAY_TASK_ID picks it\n"
        "  --slurm            with --vary or --resume: submit the points to run as one Slurm\n"
        "                     job array (sbatch) instead of running them here; exit 0 once\n"
        "                     submitted, with the job id printed; --status then asks the\n"
        "                     cluster (squeue, scontrol) how they stand\n"
        "  --slurm-opt \"...\" more sbatch options, e.g. \"--partition=short --time=00:30:00\";\n"
        "                     the study keeps those that choose where and how long its tasks\n"
        "                     run, and --resume --slurm without --slurm-opt uses them again\n"
        "  --cancel DIR       scancel the study's waiting and running tasks (--index N: one\n"
        "                     point's); points that had not started are marked stopped and\n"
        "                     their empty calculation directories removed\n"
        "  --help             this text\n"
        "\n"
        "Exit status: 0 finished, 1 bad arguments or model file, 2 model refused,\n"
        "3 engine library not loaded or bound, 4 a result file could not be written,\n"
        "5 the solution stopped being finite, 130 stopped by Ctrl-C (143 by SIGTERM).\n"
        "A study: 0 every point finished, 6 a point did not finish or was refused, 1 bad\n"
        "arguments or study, 4 its study file could not be written, 130/143 stopped\n"
        "(running points stopped, waiting ones kept for --resume).\n";
    return text.c_str();
}

TArgsResult ParseRunnerArgs(const std::vector<std::string>& args) {
    // Ok stays false until one of the accepting returns at the end sets it, so every early return
    // is a failure.
    TArgsResult r;
    TRunnerArgs& a = r.Args;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // Stores the message and returns a copy of r, so each "return fail(...)" ends parsing with Ok
    // false and the fields parsed so far.
    auto fail = [&r](std::string message) {
        r.Error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and anything not starting with '-' count as positionals; after "--" every
        // argument does, even "--out".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Only long options split at '=', and at the first one: "--set=gen.U=25000" gives the name
        // "--set" and the value "gen.U=25000". "-h=x" keeps the whole text as its name and ends as
        // an unknown option.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Every other name is a flag or unknown; these take a value after '=' or as the next
        // argument.
        const bool takesValue = name == "--out" || name == "--project" || name == "--set" ||
                                name == "--engine" || name == "--priority" || name == "--threads" ||
                                name == "--progress-fd" || name == "--vary" || name == "--name" ||
                                name == "--jobs" || name == "--resume" || name == "--status" ||
                                name == "--study-point" || name == "--index" ||
                                name == "--slurm-opt" || name == "--cancel";
        // The next argument is taken even if it starts with '-': "--out --list" sets OutDir to
        // "--list" and consumes it through ++i.
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            value = args[++i];
        } else if (!takesValue && hasValue) {
            // A flag written with a value, such as "--list=1", is refused rather than ignored.
            return fail("option " + name + " takes no value");
        }
        if (name == "--out") {
            a.OutDir = value;
        } else if (name == "--project") {
            a.ProjectDir = value;
        } else if (name == "--set") {
            a.Sets.push_back(value);
        } else if (name == "--engine") {
            // eng maps to 1 and alt to 0, the encoding TRunnerArgs::EngineChoice documents.
            if (value == "eng")
                a.EngineChoice = 1;
            else if (value == "alt")
                a.EngineChoice = 0;
            else
                return fail("--engine must be eng or alt, not '" + value + "'");
        } else if (name == "--priority") {
            if (!ParsePriority(value, a.PriorityIndex))
                return fail("--priority must be a whole number from 0 to 5, not '" + value + "'");
        } else if (name == "--threads") {
            if (!ParseThreads(value, a.Threads))
                return fail("--threads must be auto or a whole number from 1 to 64, not '" + value +
                            "'");
        } else if (name == "--progress-fd") {
            // The lower bound 3 leaves out descriptors 0 to 2, standard input, output and error.
            if (!ParseWhole(value, 3, 1023, a.ProgressFd))
                return fail("--progress-fd must be a descriptor number from 3 to 1023, not '" +
                            value + "'");
        } else if (name == "--vary") {
            a.Varies.push_back(value);
        } else if (name == "--name") {
            a.StudyName = value;
        } else if (name == "--jobs") {
            if (!ParseThreads(value, a.Jobs))
                return fail("--jobs must be auto or a whole number from 1 to 64, not '" + value +
                            "'");
        } else if (name == "--resume") {
            a.ResumeDir = value;
        } else if (name == "--status") {
            a.StatusDir = value;
        } else if (name == "--study-point") {
            a.StudyPointDir = value;
        } else if (name == "--index") {
            // Any value from 0 to 999999 passes here; whether it names a point of the study is
            // checked where the study is read.
            if (!ParseWhole(value, 0, 999999, a.PointIndex))
                return fail("--index must be a whole number from 0, not '" + value + "'");
        } else if (name == "--slurm") {
            a.Slurm = true;
        } else if (name == "--slurm-opt") {
            a.SlurmOpt = value;
        } else if (name == "--cancel") {
            a.CancelDir = value;
        } else if (name == "--list") {
            a.List = true;
        } else if (name == "--grid-study") {
            a.GridStudy = true;
        } else if (name == "--help" || name == "-h") {
            // "-h" is the only short option; any other single-dash option falls through to the
            // unknown-option error.
            a.Help = true;
        } else {
            return fail("unknown option " + name);
        }
    }
    // --help ends parsing as a success before any positional or combination check, so "--help
    // --vary x" is accepted.
    if (a.Help) {
        r.Ok = true;
        return r;
    }
    // Checked before the branch below, so it holds for the folder commands as well as for new runs
    // and studies.
    if (!a.SlurmOpt.empty() && !a.Slurm) return fail("--slurm-opt goes with --slurm");
    // Any folder command takes the whole study path and skips the model-file and output checks
    // below.
    if (!a.ResumeDir.empty() || !a.StatusDir.empty() || !a.StudyPointDir.empty() ||
        !a.CancelDir.empty()) {
        if (std::string why = CheckStudyFolderCommand(a, positional.size()); !why.empty())
            return fail(why);
        r.Ok = true;
        return r;
    }
    if (positional.empty()) return fail("no model file given");
    // With three positionals the error names the third, the first that has no place.
    if (positional.size() > 2) return fail("too many arguments: '" + positional[2] + "'");
    a.ModelPath = positional[0];
    if (positional.size() == 2) {
        // OUTDIR and --out are two spellings of the same field, so giving both is refused instead
        // of one overwriting the other.
        if (!a.OutDir.empty()) return fail("both --out and OUTDIR given");
        a.OutDir = positional[1];
    }
    if (!a.OutDir.empty() && !a.ProjectDir.empty())
        return fail("give either an output directory or --project, not both");
    if (a.GridStudy && !a.ProjectDir.empty())
        return fail("--grid-study keeps its runs in OUTDIR (or nowhere), not in a project");
    // --vary needs --project and is refused alongside --grid-study or --list, both of which bypass
    // the normal run.
    if (!a.Varies.empty() && (a.ProjectDir.empty() || a.GridStudy || a.List))
        return fail("--vary makes a study in a project: give --project DIR");
    if (a.Varies.empty() && !a.StudyName.empty()) return fail("--name goes with --vary");
    if (a.Varies.empty() && a.Slurm) return fail("--slurm goes with --vary or --resume");
    // On this path no study point is being run, so any index of 0 or above is refused.
    if (a.PointIndex >= 0) return fail("--index goes with --study-point");
    if (a.Jobs > 0 && a.Varies.empty()) return fail("--jobs goes with --vary or --resume");
    // --list and --grid-study may run without an output. The check above has already ruled out
    // giving both an output directory and --project, so at most one output remains.
    if (a.OutDir.empty() && a.ProjectDir.empty() && !a.List && !a.GridStudy)
        return fail("no output: give --out DIR, --project DIR or OUTDIR");
    r.Ok = true;
    return r;
}

} // namespace Cli
