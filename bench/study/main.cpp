// kelvaro-bench-study: a study's points through the queue against the same calculations run
// alone, with the kelvaro-run and the default model of the program directory.
//
//   sequential:  each point's calculation alone, one after another, on one thread (and with
//                --auto also on auto threads); their sum over the CPUs is what a perfect queue
//                would take;
//   study:       kelvaro-run --vary over the same points with --jobs CPUS;
//   one point:   a study of one point against the same calculation alone (--threads 1), for
//                the cost of the study around a point.
// Prints the median wall times of --repeat rounds and the ratios.
//
// Usage: kelvaro-bench-study [--points N] [--cpus N] [--repeat N] [--auto] [--dir DIR]
//   --points N  points of gen.U from 15000 to 25000 (default 8)
//   --cpus N    points at once, and the divisor of the sequential sum (default 2)
//   --repeat N  rounds (default 1; each round of the default takes about 3 minutes here)
//   --auto      also time the points one after another on auto threads
//   --dir DIR   scratch directory (default: the system's temporary directory)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct TOptions {
    int Points = 8;
    int Cpus = 2;
    int Repeat = 1;
    bool Auto = false;
    fs::path Dir = fs::temp_directory_path();
};

fs::path ProgramDir() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// Runs the runner with its output thrown away; its wall time, s (negative when it failed).
double TimedRun(const std::vector<std::string>& args) {
    const fs::path runner = ProgramDir() / "kelvaro-run";
    std::vector<std::string> all{runner.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kelvaro-bench-study: kelvaro-run %s failed\n", args.front().c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string Value(int point, int points) {
    const double u = points == 1 ? 20000 : 15000 + 10000.0 * point / (points - 1);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", u);
    return buf;
}

bool ParseOptions(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--points" && hasValue)
            o.Points = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cpus" && hasValue)
            o.Cpus = std::max(1, std::atoi(argv[++i]));
        else if (a == "--repeat" && hasValue)
            o.Repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && hasValue)
            o.Dir = argv[++i];
        else if (a == "--auto")
            o.Auto = true;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TOptions o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs("Usage: kelvaro-bench-study [--points N] [--cpus N] [--repeat N] [--auto] "
                   "[--dir DIR]\n",
                   stderr);
        return 1;
    }
    const std::string model = (ProgramDir() / "Models" / "DefModel.cfg").string();
    const fs::path scratch = o.Dir / ("kelvaro-bench-study-" + std::to_string(getpid()));
    const std::string vary = "gen.U=15000:25000:" + std::to_string(o.Points);
    std::vector<double> seqOne, seqAuto, study, pointAlone, pointStudy;
    for (int round = 0; round < o.Repeat; ++round) {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        fs::create_directories(scratch);
        const std::string p = (scratch / "P").string();
        double one = 0, autoSum = 0;
        for (int k = 0; k < o.Points; ++k) {
            const std::string set = "gen.U=" + Value(k, o.Points);
            one += TimedRun({"--threads", "1", "--set", set, "--project", p, model});
            if (o.Auto)
                autoSum += TimedRun({"--threads", "auto", "--set", set, "--project", p, model});
        }
        seqOne.push_back(one);
        seqAuto.push_back(autoSum);
        study.push_back(
            TimedRun({"--vary", vary, "--jobs", std::to_string(o.Cpus), "--project", p, model}));
        pointAlone.push_back(
            TimedRun({"--threads", "1", "--set", "gen.U=20000", "--project", p, model}));
        pointStudy.push_back(
            TimedRun({"--vary", "gen.U=20000", "--jobs", "1", "--project", p, model}));
        std::printf("round %d: sequential one thread %.2f s, study %.2f s, one point alone %.2f "
                    "s, as a study %.2f s\n",
                    round + 1, one, study.back(), pointAlone.back(), pointStudy.back());
        std::fflush(stdout);
        fs::remove_all(scratch, ec);
    }
    const double ideal = Median(seqOne) / o.Cpus;
    std::printf("\n%d default-model points (%s), %d CPUs, medians of %d round%s:\n", o.Points,
                vary.c_str(), o.Cpus, o.Repeat, o.Repeat == 1 ? "" : "s");
    std::printf("  one after another, one thread:   %8.2f s (sum); / %d CPUs = %.2f s\n",
                Median(seqOne), o.Cpus, ideal);
    if (o.Auto) std::printf("  one after another, auto threads: %8.2f s\n", Median(seqAuto));
    std::printf("  the study, --jobs %d:             %8.2f s  (%.3fx of the sum / CPUs)\n", o.Cpus,
                Median(study), Median(study) / ideal);
    std::printf("  one point alone, one thread:     %8.2f s\n", Median(pointAlone));
    std::printf("  the same point as a study:       %8.2f s  (%+.1f%%)\n", Median(pointStudy),
                (Median(pointStudy) / Median(pointAlone) - 1) * 100);
    return 0;
}
