/*
 * Runs a study's points on this machine, each as a runner child process, with no more running at
 * once than Setup.Cpus. The owner calls Step again and again: it reaps ended children, kills them
 * when a stop is overdue, and starts waiting points. Each child writes progress lines on a pipe
 * whose read end Fds lists and ReadProgress parses. Stop sends SIGTERM and lets each child record
 * its own stop; KillNow, which the destructor also runs, sends SIGKILL and gives up on children
 * after a moment. Each change of a point's state is saved to the study file, and a failed save
 * stops the study.
 */
#include "project/study/StudyQueue.h"

#include "project/ProjectLock.h"
#include "project/study/StudyStates.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

// Passed to posix_spawn, so each child gets this process's environment.
extern char** environ;

namespace Project {

namespace fs = std::filesystem;

namespace {

// The descriptor a point's runner writes its progress lines on.
constexpr int ChildProgressFd = 3;
constexpr int MaxThreads = 64;
// How long KillNow waits for its killed points to end, and its pause between looks.
constexpr std::chrono::milliseconds ReapWithin{300};
constexpr useconds_t ReapPauseUs = 5000;

std::string SystemText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// "signal 9 (Killed)".
std::string SignalText(int signal) {
    const char* name = ::strsignal(signal);
    return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

} // namespace

int PointThreads(int cpus, int remaining) {
    // Threads are shared out only when there are more CPUs than points left: 16 CPUs and 3 points
    // give 5 threads each, 200 CPUs and 2 points give 64, the cap, and 4 CPUs and 6 points give 1.
    if (remaining < 1 || cpus <= remaining) return 1;
    return std::min(MaxThreads, cpus / remaining);
}

TStudyQueue::TStudyQueue(TStudy study, Model::TModelParams base, TQueueSetup setup)
    : State(std::move(study)), Base(base), Setup(std::move(setup)) {
    // At least one run at a time; with zero, Step would never start a point.
    Setup.Cpus = std::max(1, Setup.Cpus);
}

TStudyQueue::~TStudyQueue() {
    KillNow();
}

void TStudyQueue::SignalRuns(int signal) const {
    for (const TRunningPoint& run : Runs)
        ::kill(run.Pid, signal);
}

void TStudyQueue::KillNow() {
    // With nothing running, nothing is killed and the study is not saved.
    if (Runs.empty()) return;
    Stopping = true;
    SignalRuns(SIGKILL);
    // A killed process normally ends at once; one stuck in the kernel (a hung network disk)
    // ends only when the kernel lets it go. Its close is not waited for beyond a moment: it is
    // left to end as a zombie, marked lost as any killed point.
    const auto until = std::chrono::steady_clock::now() + ReapWithin;
    for (;;) {
        ReapEnded();
        if (Runs.empty() || std::chrono::steady_clock::now() >= until) break;
        ::usleep(ReapPauseUs);
    }
    // A child still not reaped is marked from its own record or, when it has none, as killed by
    // SIGKILL.
    for (TRunningPoint& run : Runs)
        EndUnreaped(run);
    Runs.clear();
    Save();
}

void TStudyQueue::KillOverdue() {
    // Acts only after Stop, only once per stop, and only while runs are left; a negative
    // KillAfterMs never kills.
    if (!Stopping || Killed || Runs.empty() || Setup.KillAfterMs < 0) return;
    if (std::chrono::steady_clock::now() - StoppedAt < std::chrono::milliseconds(Setup.KillAfterMs))
        return;
    SignalRuns(SIGKILL);
    Killed = true;
}

int TStudyQueue::Remaining() const {
    const auto waiting =
        std::count_if(State.Points.begin(), State.Points.end(),
                      [](const TStudyPoint& p) { return p.State == EPointState::Waiting; });
    return int(waiting) + int(Runs.size());
}

void TStudyQueue::SetCpus(int cpus) {
    Setup.Cpus = std::max(1, cpus);
}

bool TStudyQueue::Done() const {
    // After a stop, the queue is done as soon as its children are gone, even with points still
    // waiting.
    return Runs.empty() && (Stopping || Remaining() == 0);
}

std::vector<int> TStudyQueue::Fds() const {
    std::vector<int> fds;
    for (const TRunningPoint& run : Runs)
        if (run.ProgressFd >= 0) fds.push_back(run.ProgressFd);
    return fds;
}

void TStudyQueue::Stop() {
    if (Stopping) return;
    // Sent only once, since later calls return above; StoppedAt starts the KillAfterMs wait that
    // KillOverdue checks.
    SignalRuns(SIGTERM);
    Stopping = true;
    StoppedAt = std::chrono::steady_clock::now();
}

void TStudyQueue::Step(int maxStarts) {
    if (ReapEnded()) Save();
    KillOverdue();
    int started = 0;
    for (TStudyPoint& point : State.Points) {
        // A start that fails still counts against maxStarts. A failed save inside StartPoint sets
        // Stopping, which ends the loop.
        if (Stopping || int(Runs.size()) >= Setup.Cpus || started >= maxStarts) break;
        if (point.State != EPointState::Waiting) continue;
        StartPoint(point);
        ++started;
    }
}

bool TStudyQueue::ReapEnded() {
    bool ended = false;
    for (std::size_t i = 0; i < Runs.size();) {
        TRunningPoint& run = Runs[i];
        ReadProgress(run);
        int status = 0;
        pid_t reaped = 0;
        // With WNOHANG, waitpid gives 0 while the child runs; that result and -1 both leave the
        // run in place. EINTR is retried.
        while ((reaped = ::waitpid(run.Pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (reaped != run.Pid) {
            ++i;
            continue;
        }
        EndPoint(run, status);
        Runs.erase(Runs.begin() + std::ptrdiff_t(i));
        ended = true;
    }
    return ended;
}

void TStudyQueue::StartPoint(TStudyPoint& point) {
    TRunningPoint run;
    run.Index = point.Index;
    // Remaining still counts this point, as it is Waiting: with 8 CPUs, 1 point running and this
    // one, 8/2 gives 4 threads.
    run.Threads = PointThreads(Setup.Cpus, Remaining());
    // A task id left from the cluster is dropped, so the point no longer counts as in the
    // cluster's queue.
    point.JobId.clear();
    const TCountDirResult made =
        Dirs.CreateCountDir(Setup.ProjectDir, State.BaseFile, PointParams(Base, point));
    if (!made.Ok) {
        point.State = EPointState::Failed;
        point.Reason =
            "cannot make its calculation directory: " + made.FailedPath + ": " + made.Reason;
        Save();
        return;
    }
    point.CalcDir = made.CalcName;
    point.State = EPointState::Running;
    point.Reason.clear();
    // The point is saved as running before its child starts. A failed save calls Stop, which the
    // check below sees.
    Save();
    if (Stopping) {
        // The study could not record the point: it is not started.
        point.State = EPointState::Stopped;
        point.Reason = "not started: the study was stopped";
        return;
    }
    std::string error;
    if (!Spawn(run, error)) {
        point.State = EPointState::Failed;
        point.Reason = error;
        Save();
        return;
    }
    Runs.push_back(std::move(run));
}

bool TStudyQueue::Spawn(TRunningPoint& run, std::string& error) {
    int pipeFds[2];
    // Both ends close on exec, so children started later do not inherit them.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot start its run: " + SystemText(errno);
        return false;
    }
    // Kept off descriptor 3 itself, so that the child's copy loses its close-on-exec flag.
    const int writeEnd = ::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
    ::close(pipeFds[1]);
    const std::string log =
        (fs::path(Setup.StudyDir) / ("point-" + std::to_string(run.Index) + ".log")).string();
    std::vector<std::string> args{Setup.RunnerPath,
                                  "--study-point",
                                  Setup.StudyDir,
                                  "--index",
                                  std::to_string(run.Index),
                                  "--threads",
                                  std::to_string(run.Threads),
                                  "--progress-fd",
                                  std::to_string(ChildProgressFd)};
    args.insert(args.end(), Setup.RunnerOptions.begin(), Setup.RunnerOptions.end());
    std::vector<char*> argv;
    // argv points into args, so args must outlive the posix_spawn call below.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null; stdout goes to point-<index>.log, emptied at each start, and stderr is
    // joined to it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, ChildProgressFd);
    // Its own process group: a Ctrl-C at the terminal reaches the owner alone, which stops
    // each point once; a second signal would end a point before it recorded its stop.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // The child gets these four signals at their default action, with nothing blocked, whatever
    // this process has set.
    for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, Setup.RunnerPath.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    // The parent's write end was closed just above, so the read end reports end of file once every
    // copy of the write end is closed. On a failed start the read end is closed too.
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = "cannot start " + Setup.RunnerPath + ": " + SystemText(rc);
        return false;
    }
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    run.Pid = pid;
    run.ProgressFd = pipeFds[0];
    return true;
}

void TStudyQueue::ReadProgress(TRunningPoint& run) {
    if (run.ProgressFd < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(run.ProgressFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file, or any error but EAGAIN, closes the descriptor for good; EAGAIN only
            // means nothing more for now.
            if (n == 0 || errno != EAGAIN) {
                ::close(run.ProgressFd);
                run.ProgressFd = -1;
            }
            break;
        }
        run.Pending.append(buf, std::size_t(n));
    }
    for (std::size_t nl; (nl = run.Pending.find('\n')) != std::string::npos;) {
        // A line that does not parse is skipped; the last line that parses becomes the progress.
        if (const auto p = ParsePointProgress(std::string_view(run.Pending).substr(0, nl))) {
            run.Progress = *p;
            run.HasProgress = true;
        }
        run.Pending.erase(0, nl + 1);
    }
    // A line that never ends is not progress: it is dropped rather than kept growing.
    if (run.Pending.size() > 1024) run.Pending.clear();
}

TStudyPoint* TStudyQueue::TakeRecord(TRunningPoint& run) {
    ReadProgress(run);
    if (run.ProgressFd >= 0) ::close(run.ProgressFd);
    run.ProgressFd = -1;
    auto point = std::find_if(State.Points.begin(), State.Points.end(),
                              [&](const TStudyPoint& p) { return p.Index == run.Index; });
    if (point == State.Points.end()) return nullptr;
    // Its own record tells how its run went; the study's other points are not read again.
    TStudy one;
    one.Points = {*point};
    UpdateStates(one, Setup.ProjectDir, TProjectLock::HostName());
    *point = one.Points.front();
    // Running or Lost means the run left no end record, so the caller names how the process ended.
    const bool noEndRecord =
        point->State == EPointState::Running || point->State == EPointState::Lost;
    return noEndRecord ? &*point : nullptr;
}

void TStudyQueue::MarkSignalled(TStudyPoint& point, int signal) const {
    // During a stop, a point ended by SIGTERM with no end record counts as stopped. Any other
    // signal, or a SIGTERM outside a stop, counts as lost.
    if (Stopping && signal == SIGTERM) {
        point.State = EPointState::Stopped;
        point.Reason = "stopped before its run began";
    } else {
        point.State = EPointState::Lost;
        point.Reason = "its process was killed by " + SignalText(signal);
    }
}

void TStudyQueue::EndPoint(TRunningPoint& run, int waitStatus) {
    TStudyPoint* point = TakeRecord(run);
    // Null means the point's own record already tells how it ended, or the point is not in the
    // study.
    if (!point) return;
    if (WIFSIGNALED(waitStatus)) {
        MarkSignalled(*point, WTERMSIG(waitStatus));
    } else {
        // The child exited on its own but left no end record, so it is lost, with its log named.
        point->State = EPointState::Lost;
        point->Reason =
            "its process ended with status " +
            std::to_string(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1) +
            " without a record; see " +
            (fs::path(Setup.StudyDir) / ("point-" + std::to_string(run.Index) + ".log")).string();
    }
}

void TStudyQueue::EndUnreaped(TRunningPoint& run) {
    // A child never reaped is treated as killed by KillNow's SIGKILL.
    if (TStudyPoint* point = TakeRecord(run)) MarkSignalled(*point, SIGKILL);
}

void TStudyQueue::Save() {
    if (std::string why = SaveStudyFile(Setup.StudyDir, State); !why.empty()) {
        // Only the first failure is kept. Stop sends SIGTERM to the runs, and no more points
        // start.
        if (FailureText.empty()) FailureText = std::move(why);
        Stop();
    }
}

} // namespace Project
