#include "cli/run/RunnerArgs.h"

#include "results/ResultListing.h"

#include <charconv>

namespace Cli {

namespace {

bool ParsePriority(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= 0 && value <= 5;
}

// "auto" (0) or a whole number of threads from 1 to 64.
bool ParseThreads(const std::string& text, int& value) {
    if (text == "auto") {
        value = 0;
        return true;
    }
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end && value >= 1 && value <= 64;
}

} // namespace

const char* RunnerUsage() {
    static const std::string text =
        std::string(
            "Usage: kelvaro-run [options] MODEL.cfg [OUTDIR]\n"
            "Runs one calculation of the model in MODEL.cfg.\n"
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
        "  --help             this text\n"
        "\n"
        "Exit status: 0 finished, 1 bad arguments or model file, 2 model refused,\n"
        "3 engine library not loaded or bound, 4 a result file could not be written,\n"
        "5 the solution stopped being finite, 130 stopped by Ctrl-C (143 by SIGTERM).\n";
    return text.c_str();
}

TArgsResult ParseRunnerArgs(const std::vector<std::string>& args) {
    TArgsResult r;
    TRunnerArgs& a = r.Args;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    auto fail = [&r](std::string message) {
        r.Error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const bool takesValue = name == "--out" || name == "--project" || name == "--set" ||
                                name == "--engine" || name == "--priority" || name == "--threads" ||
                                name == "--slurm-opt" || name == "--cancel";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            value = args[++i];
        } else if (!takesValue && hasValue) {
            return fail("option " + name + " takes no value");
        }
        if (name == "--out") {
            a.OutDir = value;
        } else if (name == "--project") {
            a.ProjectDir = value;
        } else if (name == "--set") {
            a.Sets.push_back(value);
        } else if (name == "--engine") {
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
            a.Help = true;
        } else {
            return fail("unknown option " + name);
        }
    }
    if (a.Help) {
        r.Ok = true;
        return r;
    }
    if (positional.empty()) return fail("no model file given");
    if (positional.size() > 2) return fail("too many arguments: '" + positional[2] + "'");
    a.ModelPath = positional[0];
    if (positional.size() == 2) {
        if (!a.OutDir.empty()) return fail("both --out and OUTDIR given");
        a.OutDir = positional[1];
    }
    if (!a.OutDir.empty() && !a.ProjectDir.empty())
        return fail("give either an output directory or --project, not both");
    if (a.GridStudy && !a.ProjectDir.empty())
        return fail("--grid-study keeps its runs in OUTDIR (or nowhere), not in a project");
    if (a.OutDir.empty() && a.ProjectDir.empty() && !a.List && !a.GridStudy)
        return fail("no output: give --out DIR, --project DIR or OUTDIR");
    r.Ok = true;
    return r;
}

} // namespace Cli
