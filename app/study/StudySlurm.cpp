/*
 * Builds the Slurm job-array script and the sbatch arguments for a study, runs Slurm's commands
 * (sbatch, squeue, scontrol) without a shell and under a time limit, parses their text output, and
 * turns what they report into point states. Each cluster point's JobId is "<array job>_<task>".
 * LookUpCluster gathers the array jobs of points still waiting or running, asks squeue about each
 * one, and asks scontrol once per job about tasks that have left the queue. UpdateClusterStates
 * then weighs that lookup against each point's own run-state record in ClusterStanding, and a
 * record with an end outranks anything the cluster says.
 */
#include "study/StudySlurm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The spawned commands get this process's environment through it, and posix_spawnp searches its
// PATH.
extern char** environ;

using namespace Project;

namespace Study {

namespace fs = std::filesystem;

namespace {

// The whole view must be decimal digits that fit an int and are not negative: "12" passes, while
// "", "12x", "-1" and an overflowing value fail.
bool ParseInt(std::string_view s, int& value) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && value >= 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Splits at runs of blanks and yields no empty fields: "  a\tb \r" gives {"a", "b"}. The views
// point into line, so line must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A trailing newline adds no empty last line ("a\nb\n" gives {"a", "b"}), but a blank line in the
// middle does. A '\r' stays on its line, and Fields drops it as a blank.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// The tasks of a range list "1-3,7,9-13:2", with a throttle "%4" after it ignored.
std::vector<int> ExpandRanges(std::string_view text) {
    // Trace of "1-3,7,9-13:2%4": the throttle is cut, then the runs give 1,2,3 / 7 / 9,11,13. A
    // single malformed run empties the whole result, including runs already expanded.
    if (const std::size_t pct = text.find('%'); pct != std::string_view::npos)
        text = text.substr(0, pct);
    std::vector<int> out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view run = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        int step = 1, from = 0, to = 0;
        if (const std::size_t colon = run.find(':'); colon != std::string_view::npos) {
            if (!ParseInt(run.substr(colon + 1), step) || step < 1) return {};
            run = run.substr(0, colon);
        }
        const std::size_t dash = run.find('-');
        if (!ParseInt(run.substr(0, dash), from)) return {};
        to = from;
        if (dash != std::string_view::npos && !ParseInt(run.substr(dash + 1), to)) return {};
        // A reversed range is refused, and a span over a million is refused so a bad line cannot
        // make a huge list.
        if (to < from || to - from > 1000000) return {};
        for (int i = from; i <= to; i += step)
            out.push_back(i);
    }
    return out;
}

// Returns the value of the first "key=value" field: with key "JobState", "JobState=FAILED" gives
// "FAILED". A missing key and an empty value both give an empty view.
std::string_view ValueOf(const std::vector<std::string_view>& fields, std::string_view key) {
    for (const std::string_view f : fields)
        if (f.size() > key.size() && f.substr(0, key.size()) == key && f[key.size()] == '=')
            return f.substr(key.size() + 1);
    return {};
}

} // namespace

// Single quotes keep everything literal in sh. An inner quote becomes '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s' and "" becomes ''.
std::string ShellQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Splits option text as sh would, without any expansion: blanks separate words, single quotes are
// literal, and a backslash outside quotes takes the next character. For example `--mem=4G
// --comment "a b"` gives {"--mem=4G", "--comment", "a b"}. An unclosed quote or a trailing
// backslash returns no words and the error text instead.
TWordSplit SplitOptionWords(std::string_view text) {
    TWordSplit r;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord) r.Words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // This is set before the quote cases, so '' or "" still makes an empty word.
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return {{}, "the closing ' is missing"};
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return {{}, "the closing \" is missing"};
                if (text[i] == '"') break;
                // Inside double quotes a backslash escapes only ", \, $ and `; in "a\nb" the
                // backslash is kept.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[i + 1]) != std::string_view::npos)
                    ++i;
                word += text[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return {{}, "a backslash ends the text"};
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) r.Words.push_back(std::move(word));
    return r;
}

// The inverse of SplitOptionWords: a word with no blank, quote or backslash goes out as it is, and
// any other word, including an empty one, is quoted with ShellQuoted, so splitting the text gives
// the same words back.
std::string OptionWordsText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        const bool plain = !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
            return IsBlank(c) || c == '\'' || c == '"' || c == '\\';
        });
        text += plain ? word : ShellQuoted(word);
    }
    return text;
}

// Sorts, drops duplicates and joins consecutive runs: {5,1,2,3,3,9} gives "1-3,5,9", and an empty
// list gives "".
std::string ArrayIndices(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::string out;
    for (std::size_t i = 0; i < indexes.size();) {
        std::size_t j = i;
        while (j + 1 < indexes.size() && indexes[j + 1] == indexes[j] + 1)
            ++j;
        if (!out.empty()) out += ',';
        out += std::to_string(indexes[i]);
        if (j > i) out += '-' + std::to_string(indexes[j]);
        i = j + 1;
    }
    return out;
}

// The script runs under /bin/sh. Its last line execs the runner with each option quoted
// separately, takes the thread count from SLURM_CPUS_PER_TASK (1 when unset), and passes the
// quoted study directory.
std::string JobArrayScript(const std::vector<int>& indexes, const std::string& runnerPath,
                           const std::vector<std::string>& runnerOptions,
                           const std::string& studyDir) {
    std::string command = "exec " + ShellQuoted(runnerPath);
    for (const std::string& option : runnerOptions)
        command += " " + ShellQuoted(option);
    // The logs are named relative to the job's working directory, the study folder (sbatch is
    // started there and given --chdir), so no path with blanks or quotes goes into an option line.
    return "#!/bin/sh\n"
           "# One task per point of the study; the task's point is SLURM_ARRAY_TASK_ID.\n"
           "#SBATCH --array=" +
           ArrayIndices(indexes) +
           "\n"
           "#SBATCH --ntasks=1\n"
           "#SBATCH --cpus-per-task=1\n"
           "#SBATCH --output=slurm-%A_%a.out\n"
           "#SBATCH --error=slurm-%A_%a.err\n" +
           command + " --threads \"${SLURM_CPUS_PER_TASK:-1}\" --study-point " +
           ShellQuoted(studyDir) + "\n";
}

// The job name keeps only letters, digits, '-', '.' and '_': a study "my study" gives
// "kelvaro-my_study". --chdir=. relies on sbatch being started in the study folder.
std::vector<std::string> SbatchArgs(const std::string& studyName,
                                    const std::vector<std::string>& userWords) {
    // The name goes into scontrol's one-line records, whose fields are split at blanks.
    std::string name = "kelvaro-" + studyName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            c = '_';
    std::vector<std::string> args = {"sbatch", "--parsable", "--job-name=" + name, "--chdir=."};
    args.insert(args.end(), userWords.begin(), userWords.end());
    // "--" ends the options: the script is never taken as the value of a last user word.
    args.push_back("--");
    args.push_back(SlurmScriptName);
    return args;
}

// Accepts either sbatch's plain line "Submitted batch job 1234" or a --parsable line "1234" or
// "1234;cluster". The first line that yields a decimal id wins, and the id is returned as text.
std::optional<std::string> ParseSubmittedJobId(std::string_view output) {
    for (std::string_view line : Lines(output)) {
        const std::vector<std::string_view> f = Fields(line);
        std::string_view id;
        if (f.size() == 4 && f[0] == "Submitted" && f[1] == "batch" && f[2] == "job")
            id = f[3];
        else if (f.size() == 1)
            id = f[0].substr(0, f[0].find(';'));
        int number = 0;
        if (ParseInt(id, number)) return std::string(id);
    }
    return std::nullopt;
}

// Index 7 of array job "1234" gives "1234_7"; ParseTaskJobId reads that form back.
std::string TaskJobId(const std::string& arrayJobId, int index) {
    return arrayJobId + "_" + std::to_string(index);
}

// Splits at the first '_', and both sides must be plain non-negative numbers, so "1234_[1-3]" and
// "abc_1" give nothing.
std::optional<TTaskId> ParseTaskJobId(std::string_view jobId) {
    const std::size_t at = jobId.find('_');
    if (at == std::string_view::npos) return std::nullopt;
    TTaskId id{std::string(jobId.substr(0, at)), 0};
    int number = 0;
    if (!ParseInt(id.ArrayJob, number) || !ParseInt(jobId.substr(at + 1), id.Task))
        return std::nullopt;
    return id;
}

// Reads lines of "<job>_<task> <STATE>". A bracketed range such as "1234_[4-9%2]" gives each of
// its tasks the same state. Lines of other jobs, or lines without exactly two fields, are skipped.
std::map<int, std::string> ParseQueueTasks(std::string_view text, const std::string& arrayJob) {
    std::map<int, std::string> out;
    const std::string prefix = arrayJob + "_";
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string_view> f = Fields(line);
        // The '_' in the prefix keeps job "12" from matching lines of job "123".
        if (f.size() != 2 || f[0].substr(0, prefix.size()) != prefix) continue;
        std::string_view tasks = f[0].substr(prefix.size());
        if (tasks.size() >= 2 && tasks.front() == '[' && tasks.back() == ']')
            tasks = tasks.substr(1, tasks.size() - 2);
        for (const int task : ExpandRanges(tasks))
            out[task] = std::string(f[1]);
    }
    return out;
}

// Each line is one key=value record. Records of other array jobs, or records without a JobState,
// are skipped. An ArrayTaskId range gives every task in it the same state and exit code, and a
// later record overwrites an earlier one for the same task.
std::map<int, TControllerTask> ParseControllerTasks(std::string_view text,
                                                    const std::string& arrayJob) {
    std::map<int, TControllerTask> out;
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string_view> f = Fields(line);
        if (ValueOf(f, "ArrayJobId") != arrayJob) continue;
        const TControllerTask task{std::string(ValueOf(f, "JobState")),
                                   std::string(ValueOf(f, "ExitCode"))};
        if (task.State.empty()) continue;
        for (const int i : ExpandRanges(ValueOf(f, "ArrayTaskId")))
            out[i] = task;
    }
    return out;
}

// Queue states where the task has not begun its run; ClusterStanding counts every other state
// squeue shows as running.
bool QueueStateWaits(std::string_view state) {
    return state == "PENDING" || state == "REQUEUED" || state == "REQUEUE_HOLD" ||
           state == "REQUEUE_FED" || state == "RESV_DEL_HOLD";
}

// Checks in order: an ended record decides; with no answer from the cluster the point keeps its
// state; a task still in the queue waits or runs; a point already ended keeps its end. A task that
// has left the queue while its point waits or runs is Stopped if cancelled, and otherwise Lost
// with the controller's state, e.g. "(FAILED, exit code 1:0)". A record still showing Running
// falls through to the cluster's view.
TPointStanding ClusterStanding(const TStudyPoint& point, const TTaskSeen& seen,
                               const std::optional<TRunStateRecord>& record,
                               const std::string& thisHost) {
    if (record && record->State != TRunStateKind::Running)
        return StandingFromRun(*record, thisHost);
    if (!seen.Answered) return {point.State, point.Reason};
    if (!seen.QueueState.empty()) {
        if (QueueStateWaits(seen.QueueState)) return {EPointState::Waiting, {}};
        return {EPointState::Running, {}};
    }
    if (point.State != EPointState::Waiting && point.State != EPointState::Running)
        return {point.State, point.Reason};
    const std::string state = seen.Controller ? seen.Controller->State : std::string();
    // The reason depends on the record: a record shows the run had started, while no record means
    // the task was cancelled before it started.
    if (state == "CANCELLED")
        return {EPointState::Stopped, record ? "cancelled on the cluster before its run recorded "
                                               "its end"
                                             : CancelledBeforeStart};
    std::string reason = "the cluster task left the queue without an end record";
    if (seen.Controller)
        reason +=
            " (" + state +
            (seen.Controller->ExitCode.empty() ? "" : ", exit code " + seen.Controller->ExitCode) +
            ")";
    return {EPointState::Lost, reason};
}

// Spawns argv through PATH with stdin on /dev/null and stdout and stderr on pipes, and reads both
// until they close. At limitS it sends SIGKILL; if the pipes are still open 5 s later it stops
// reading. Each stream keeps at most MaxCommandOutputBytes. Status is the exit code, or 128 plus
// the signal (137 after SIGKILL).
TCommandResult RunCommand(const std::vector<std::string>& argv, const std::string& workDir,
                          int limitS) {
    TCommandResult r;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // The pipe ends start as -1, so only the ones actually opened are closed.
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        r.Error = "no pipe for the command's output";
        for (const int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or reading would never see end-of-file.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        r.Error = argv[0] + ": " + std::error_code(spawned, std::generic_category()).message();
        return r;
    }
    r.Started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.Output, &r.ErrorOutput};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 && !killed) {
            kill(pid, SIGKILL); // the pipes close when it ends
            killed = true;
        } else if (left.count() <= -5000) {
            break; // something it started still holds the pipes open: its output is given up
        }
        // The wait is capped at one second so the deadline is checked again; EINTR just loops.
        if (poll(fds, 2, killed ? 1000 : static_cast<int>(std::min<long>(left.count(), 1000))) <
                0 &&
            errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Past the bound the output is read and dropped, so the command is not blocked.
                const std::size_t room =
                    MaxCommandOutputBytes - std::min(MaxCommandOutputBytes, sinks[k]->size());
                sinks[k]->append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (killed) r.Error = argv[0] + " did not answer within " + std::to_string(limitS) + " s";
    return r;
}

// Only points still waiting or running with a parseable JobId count. The set drops duplicate jobs
// and orders them as strings.
std::vector<std::string> OpenArrayJobs(const TStudy& study) {
    std::set<std::string> jobs;
    for (const TStudyPoint& p : study.Points)
        if (p.State == EPointState::Waiting || p.State == EPointState::Running)
            if (const std::optional<TTaskId> id = ParseTaskJobId(p.JobId))
                jobs.insert(id->ArrayJob);
    return {jobs.begin(), jobs.end()};
}

namespace {

// squeue names a job the controller no longer keeps as invalid; it is simply not in the queue.
bool UnknownJob(const TCommandResult& r) {
    // When squeue fails with this text, the job is treated as having left the queue, not as a
    // failed lookup.
    return r.ErrorOutput.find("Invalid job id") != std::string::npos;
}

} // namespace

// RunCommand's own error (spawn failure or timeout) wins. Otherwise the first line of stderr is
// used, or of stdout when stderr is empty, after "<what> ended with status N".
std::string CommandProblem(const std::string& what, const TCommandResult& r) {
    if (!r.Error.empty()) return r.Error;
    const std::string& said = r.ErrorOutput.empty() ? r.Output : r.ErrorOutput;
    const std::string line = said.substr(0, said.find('\n'));
    return what + " ended with status " + std::to_string(r.Status) +
           (line.empty() ? "" : ": " + line);
}

// If squeue fails for a job, its points get no entry, so their states stay as they are; only the
// last such error is kept in seen.Error. scontrol is asked at most once per job, and only when
// some task is missing from the queue; if it fails, Controller stays empty and the Lost reason
// carries no detail.
TClusterLookup LookUpCluster(const TStudy& study) {
    TClusterLookup seen;
    for (const std::string& job : OpenArrayJobs(study)) {
        const TCommandResult queue = RunCommand({"squeue", "-h", "-r", "-j", job, "-o", "%i %T"});
        if (!queue.Started || (queue.Status != 0 && !UnknownJob(queue))) {
            seen.Error = CommandProblem("squeue", queue);
            continue;
        }
        const std::map<int, std::string> queued =
            queue.Status == 0 ? ParseQueueTasks(queue.Output, job) : std::map<int, std::string>{};
        std::map<int, TControllerTask> ended;
        bool askedController = false;
        for (const TStudyPoint& p : study.Points) {
            const std::optional<TTaskId> id = ParseTaskJobId(p.JobId);
            if (!id || id->ArrayJob != job) continue;
            // Every point of this array job gets an entry, ended points too; ClusterStanding keeps
            // their ended states.
            TTaskSeen& task = seen.Tasks[p.JobId];
            task.Answered = true;
            if (const auto q = queued.find(id->Task); q != queued.end()) {
                task.QueueState = q->second;
                continue;
            }
            if (!askedController) {
                // Without accounting only the controller tells how a task left, and only for a
                // few minutes; after that the run-state.txt alone tells.
                const TCommandResult c = RunCommand({"scontrol", "-o", "show", "job", job});
                if (c.Started && c.Status == 0) ended = ParseControllerTasks(c.Output, job);
                askedController = true;
            }
            if (const auto c = ended.find(id->Task); c != ended.end()) task.Controller = c->second;
        }
    }
    return seen;
}

// For the study's cluster points, the cluster's view is combined with the run-state read from each
// point's directory. A standing with the same state and no reason counts as no change; one with a
// reason is passed on even when the state is the same.
void UpdateClusterStates(TStudy& study, const std::string& projectDir, const TClusterLookup& seen,
                         const std::string& thisHost) {
    UpdatePointStates(
        study, projectDir, EPointsOf::Cluster,
        [&](const TStudyPoint& point, const std::string& dir) -> std::optional<TPointStanding> {
            const auto found = seen.Tasks.find(point.JobId);
            TPointStanding now =
                ClusterStanding(point, found == seen.Tasks.end() ? TTaskSeen{} : found->second,
                                ReadRunState(dir), thisHost);
            if (now.State == point.State && now.Reason.empty()) return std::nullopt;
            return now;
        });
}

} // namespace Study
