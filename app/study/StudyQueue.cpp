/*
 * Runs a study's waiting points as child runner processes on this host, keeps the study file in
 * step with their states, and reports each change. The owner loads the study under its lock with
 * TakeUp (or the second constructor), then calls Step again and again, watching Fds for progress
 * lines. Stop asks every point to end with SIGTERM and Step sends SIGKILL once KillAfterMs has
 * passed; KillNow and the destructor kill at once. Runs are children this queue spawned and reaps
 * with waitpid; Adoptees are running points left by an earlier owner on this host, followed only
 * by whether their process is still there. Every change is written through Save, and a failed
 * write stops the queue.
 */
#include "study/StudyQueue.h"

#include "base/ProcessIdentity.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "study/StudyCluster.h"
#include "study/StudyStates.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

// Passed to posix_spawn so each runner gets this process's environment.
extern char** environ;

using namespace Project;

namespace Study {

namespace fs = std::filesystem;

namespace {

// The descriptor a point's runner writes its progress lines on.
constexpr int ChildProgressFd = 3;
// The most threads one point is given, however many CPUs are free.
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

// Shares the CPUs among the points still to run. With 16 CPUs and 3 remaining each gets 5; with 4
// CPUs and 10 remaining each gets 1; with 200 CPUs and 1 remaining it gets 64.
int PointThreads(int cpus, int remaining) {
    if (remaining < 1 || cpus <= remaining) return 1;
    return std::min(MaxThreads, cpus / remaining);
}

// Starts with an empty study; TakeUp must fill State and Base before Step has anything to run.
TStudyQueue::TStudyQueue(TQueueSetup setup) : Setup(std::move(setup)) {
    Setup.Cpus = std::max(1, Setup.Cpus);
}

// Points already running on this host are adopted at once, so Step does not start them again.
TStudyQueue::TStudyQueue(TStudy study, Model::TModelParams base, TQueueSetup setup)
    : State(std::move(study)), Base(base), Setup(std::move(setup)) {
    Setup.Cpus = std::max(1, Setup.Cpus);
    AdoptRunning();
}

// Every refusal releases the lock. Success returns with the lock still held and State, Base and
// the saved file in step. The steps run in order: open, read base, update states, remove unstarted
// dirs, plan, check, save, adopt.
TTakeUp TStudyQueue::TakeUp(const TPointCheck& check) {
    TTakeUp took;
    const auto refuse = [&](std::string why) {
        Lock.Release();
        took.Error = std::move(why);
        return took;
    };
    TStudyOpen open = OpenStudyLocked(Setup.StudyDir, Lock, false);
    if (!open.Study) {
        // When another process holds the lock, its holder is passed back to name it.
        if (!Lock.Held()) took.Holder = Lock.Holder();
        return refuse(open.Error);
    }
    TStudy study = std::move(*open.Study);
    const TBaseRead base = ReadStudyBase(Setup.StudyDir, study);
    if (!base.Params) return refuse(base.Error);
    if (std::string warning = UpdateStudyStates(study, Setup.ProjectDir, EUpdateFor::Resume);
        !warning.empty())
        took.Warnings.push_back(std::move(warning));
    for (std::string& problem : RemoveUnstartedDirs(study, Setup.ProjectDir, Setup.StudyDir))
        took.Warnings.push_back(std::move(problem));
    const TResumePlan plan = PlanResume(study);
    // Points still in a cluster's queue run when their tasks start, not again here.
    std::vector<int> toCheck = NotInQueue(study, plan.Run);
    // Points dropped by NotInQueue are still queued on a cluster, so a local resume would run them
    // twice.
    if (!Setup.ForCluster && toCheck.size() < plan.Run.size())
        return refuse("points of this study still wait in the cluster's queue: resume it with "
                      "--slurm, or --cancel them first");
    // Points to re-check join those to run, sorted by index for the check.
    toCheck.insert(toCheck.end(), plan.Check.begin(), plan.Check.end());
    std::sort(toCheck.begin(), toCheck.end());
    // Without a check the points stand as checked when the study was made: refused ones stay.
    if (check) {
        took.Refused = check(study, toCheck, *base.Params);
        ApplyCheck(study, toCheck, took.Refused);
    }
    // Counts every point checked, including the refused ones.
    took.ToRun = int(toCheck.size());
    State = std::move(study);
    Base = *base.Params;
    // State and Base are already replaced; NotWritten tells the caller that the file on disk is
    // behind them.
    if (std::string why = SaveStudyFile(Setup.StudyDir, State); !why.empty()) {
        took.NotWritten = true;
        return refuse(std::move(why));
    }
    // Runs after the save, so adoption looks at the states just written.
    AdoptRunning();
    took.Adopted = int(Adoptees.size());
    took.Ok = true;
    return took;
}

TSubmitted TStudyQueue::SubmitToCluster(const std::vector<std::string>& sbatchWords) {
    return SubmitStudy(
        {Setup.ProjectDir, Setup.StudyDir, Setup.RunnerPath, Setup.RunnerOptions, sbatchWords},
        State, Base);
}

// Only local Running points are eligible: those with no cluster JobId and with a calculation
// directory. Points already in Runs or Adoptees are skipped, so calling it again never tracks a
// point twice.
void TStudyQueue::AdoptRunning() {
    const std::string host = TProjectLock::HostName();
    for (const TStudyPoint& point : State.Points) {
        if (point.State != EPointState::Running || !point.JobId.empty() || point.CalcDir.empty())
            continue;
        const auto ours = [&](const auto& r) { return r.Index == point.Index; };
        if (std::any_of(Runs.begin(), Runs.end(), ours) ||
            std::any_of(Adoptees.begin(), Adoptees.end(), ours))
            continue;
        const std::optional<TRunStateRecord> record =
            ReadRunState((fs::path(Setup.ProjectDir) / point.CalcDir).string());
        // Only this host's processes can be looked at, and so waited for.
        if (!record || record->State != TRunStateKind::Running || record->Host != host ||
            Base::WriterGone(record->Host, record->Pid, record->ProcessStart, host))
            continue;
        Adoptees.push_back({point.Index, record->Pid, record->ProcessStart});
    }
}

// An adoptee whose process has gone is dropped and its point is re-read from its own record
// through a one-point study. i moves on only when nothing was erased. Returns true so the caller
// saves.
bool TStudyQueue::FollowAdopted() {
    const std::string host = TProjectLock::HostName();
    bool ended = false;
    for (std::size_t i = 0; i < Adoptees.size();) {
        const TAdoptedPoint a = Adoptees[i];
        if (!Base::WriterGone(host, a.Pid, a.Start, host)) {
            ++i;
            continue;
        }
        Adoptees.erase(Adoptees.begin() + std::ptrdiff_t(i));
        ended = true;
        const auto point = std::find_if(State.Points.begin(), State.Points.end(),
                                        [&](const TStudyPoint& p) { return p.Index == a.Index; });
        if (point == State.Points.end()) continue;
        // Its record tells how it ended; one still saying running is a run that died (lost).
        TStudy one;
        one.Points = {*point};
        UpdateStates(one, Setup.ProjectDir, host, EUpdateFor::Resume);
        *point = one.Points.front();
    }
    return ended;
}

// Asks the chooser for more points only when nothing is waiting or running and the queue is not
// stopping. The new points start later in the same Step. If they cannot be added, the first
// failure is kept and the queue stops.
void TStudyQueue::ChooseMore() {
    if (!Setup.Chooser || Stopping || Remaining() > 0) return;
    const std::vector<std::vector<double>> values = Setup.Chooser->Next(State);
    if (values.empty()) return;
    if (std::string why = AddPoints(State, values); !why.empty()) {
        if (FailureText.empty()) FailureText = "the points chosen could not be added: " + why;
        Stop();
        return;
    }
    Save();
}

// The start-time match keeps a reused pid from being signalled.
void TStudyQueue::SignalAdopted(int signal) const {
    // The pid came from a file: it is signalled only while it is still that process.
    for (const TAdoptedPoint& a : Adoptees)
        if (Base::ProcessStartTime(a.Pid) == a.Start) ::kill(pid_t(a.Pid), signal);
}

TStudyQueue::~TStudyQueue() {
    KillNow();
}

// These are unreaped children, so each pid still belongs to its run and cannot have been reused.
void TStudyQueue::SignalRuns(int signal) const {
    for (const TRunningPoint& run : Runs)
        ::kill(run.Pid, signal);
}

// Stopping is set first so no further point starts. It waits up to 300 ms, looking every 5 ms, for
// the killed processes to end.
void TStudyQueue::KillNow() {
    if (Runs.empty() && Adoptees.empty()) return;
    Stopping = true;
    SignalRuns(SIGKILL);
    SignalAdopted(SIGKILL);
    // A killed process normally ends at once; one stuck in the kernel (a hung network disk)
    // ends only when the kernel lets it go. Its close is not waited for beyond a moment: it is
    // left to end as a zombie, marked lost as any killed point.
    const auto until = std::chrono::steady_clock::now() + ReapWithin;
    for (;;) {
        ReapEnded();
        FollowAdopted();
        if ((Runs.empty() && Adoptees.empty()) || std::chrono::steady_clock::now() >= until) break;
        ::usleep(ReapPauseUs);
    }
    // Runs still unreaped are read from their records and marked killed, then dropped; their
    // processes are left behind as zombies.
    for (TRunningPoint& run : Runs)
        EndUnreaped(run);
    Runs.clear();
    // Adoptees that have not ended are marked killed without re-reading their records.
    for (const TAdoptedPoint& a : Adoptees)
        for (TStudyPoint& p : State.Points)
            if (p.Index == a.Index) MarkSignalled(p, SIGKILL);
    Adoptees.clear();
    Save();
}

void TStudyQueue::KillOverdue() {
    // Runs at most once per Stop, because Killed blocks a second pass. A negative KillAfterMs
    // never escalates. With KillAfterMs 30000, the first Step 30 s after Stop sends SIGKILL.
    if (!Stopping || Killed || (Runs.empty() && Adoptees.empty()) || Setup.KillAfterMs < 0) return;
    if (std::chrono::steady_clock::now() - StoppedAt < std::chrono::milliseconds(Setup.KillAfterMs))
        return;
    SignalRuns(SIGKILL);
    SignalAdopted(SIGKILL);
    Killed = true;
}

int TStudyQueue::Remaining() const {
    const auto waiting =
        std::count_if(State.Points.begin(), State.Points.end(),
                      [](const TStudyPoint& p) { return p.State == EPointState::Waiting; });
    // Counts waiting, spawned and adopted points. StartPoint uses this for thread sharing, and
    // ChooseMore and Done use it too.
    return int(waiting) + int(Runs.size()) + int(Adoptees.size());
}

void TStudyQueue::SetCpus(int cpus) {
    Setup.Cpus = std::max(1, cpus);
}

// With no process left, the queue is done either once stopped or once nothing waits.
bool TStudyQueue::Done() const {
    return Runs.empty() && Adoptees.empty() && (Stopping || Remaining() == 0);
}

std::vector<int> TStudyQueue::Fds() const {
    // Only descriptors still open are listed, for the owner to poll.
    std::vector<int> fds;
    for (const TRunningPoint& run : Runs)
        if (run.ProgressFd >= 0) fds.push_back(run.ProgressFd);
    return fds;
}

void TStudyQueue::Stop() {
    // Repeated calls do nothing, so StoppedAt, the start of KillOverdue's clock, marks the first
    // stop.
    if (Stopping) return;
    SignalRuns(SIGTERM);
    SignalAdopted(SIGTERM);
    Stopping = true;
    StoppedAt = std::chrono::steady_clock::now();
}

// Order matters: reap and follow first, then save, then escalate a kill, then choose more, then
// start points in study order. Starting stops at Stopping, at Cpus processes in total, or at
// maxStarts new starts. The returned changes compare each point's state before and after.
std::vector<TPointChange> TStudyQueue::Step(int maxStarts) {
    std::vector<EPointState> before;
    for (const TStudyPoint& point : State.Points)
        before.push_back(point.State);
    const bool reaped = ReapEnded();
    if (FollowAdopted() || reaped) Save();
    KillOverdue();
    ChooseMore();
    int started = 0;
    for (TStudyPoint& point : State.Points) {
        if (Stopping || int(Runs.size() + Adoptees.size()) >= Setup.Cpus || started >= maxStarts)
            break;
        if (point.State != EPointState::Waiting) continue;
        StartPoint(point);
        ++started;
    }
    std::vector<TPointChange> changes;
    // Points chosen in this step were waiting before it.
    before.resize(State.Points.size(), EPointState::Waiting);
    for (std::size_t i = 0; i < State.Points.size(); ++i)
        if (State.Points[i].State != before[i])
            changes.push_back({State.Points[i].Index, before[i], State.Points[i].State});
    return changes;
}

// Progress is read before reaping, so lines written just before exit are kept. waitpid is retried
// on EINTR; a result other than the pid (0 while running, or an error) leaves the run in place.
bool TStudyQueue::ReapEnded() {
    bool ended = false;
    for (std::size_t i = 0; i < Runs.size();) {
        TRunningPoint& run = Runs[i];
        ReadProgress(run);
        int status = 0;
        pid_t reaped = 0;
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

// Threads are worked out while this point still counts as waiting. The point is saved as Running
// with its directory before its process exists, so the study file always names the directory of
// any run.
void TStudyQueue::StartPoint(TStudyPoint& point) {
    TRunningPoint run;
    run.Index = point.Index;
    run.Threads = PointThreads(Setup.Cpus, Remaining());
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
    Save();
    // Save may have failed and called Stop, so the point is not spawned. It is marked Stopped and
    // is not saved again.
    if (Stopping) {
        // The study could not record the point: it is not started.
        point.State = EPointState::Stopped;
        point.Reason = "not started: the study was stopped";
        return;
    }
    std::string error;
    // On failure the point keeps its new calculation directory and is saved as Failed with the
    // spawn error.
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
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot start its run: " + SystemText(errno);
        return false;
    }
    // Kept off descriptor 3 itself, so that the child's copy loses its close-on-exec flag.
    const int writeEnd = ::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
    ::close(pipeFds[1]);
    // Each run's stdout and stderr go to this file, truncated on each start. EndPoint names it for
    // runs that end without a record.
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
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin reads /dev/null, stdout goes to the log, and stderr is a copy of stdout.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, ChildProgressFd);
    // Its own process group: a Ctrl-C at the terminal reaches the owner alone, which stops
    // each point once; a second signal would end a point before it recorded its stop.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no signals blocked and default actions for these four, whatever the
    // owner has set up.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 makes the child lead a new group with its own pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, Setup.RunnerPath.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    // posix_spawn returns its error number rather than setting errno.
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

// Reads until EAGAIN and closes the pipe on end of file or on any other error. Each complete line
// that parses replaces Progress, and lines that do not parse are skipped.
void TStudyQueue::ReadProgress(TRunningPoint& run) {
    if (run.ProgressFd < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(run.ProgressFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) {
                ::close(run.ProgressFd);
                run.ProgressFd = -1;
            }
            break;
        }
        run.Pending.append(buf, std::size_t(n));
    }
    for (std::size_t nl; (nl = run.Pending.find('\n')) != std::string::npos;) {
        if (const auto p = ParsePointProgress(std::string_view(run.Pending).substr(0, nl))) {
            run.Progress = *p;
            run.HasProgress = true;
        }
        run.Pending.erase(0, nl + 1);
    }
    // A line that never ends is not progress: it is dropped rather than kept growing.
    if (run.Pending.size() > 1024) run.Pending.clear();
}

// The point is re-read from its own record after a final drain of progress. It returns the point
// only when the record does not end it (still Running, or Lost), so the caller supplies the
// reason; it returns nullptr when the record has an end state or the index is unknown.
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
    const bool noEndRecord =
        point->State == EPointState::Running || point->State == EPointState::Lost;
    return noEndRecord ? &*point : nullptr;
}

void TStudyQueue::MarkSignalled(TStudyPoint& point, int signal) const {
    // Only a SIGTERM sent by Stop counts as a stop; a SIGTERM from anywhere else, and every other
    // signal, marks the point Lost.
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
    if (!point) return;
    if (WIFSIGNALED(waitStatus)) {
        MarkSignalled(*point, WTERMSIG(waitStatus));
    } else {
        point->State = EPointState::Lost;
        // A run that exits without writing an end record is lost; the status is -1 when the
        // process did not exit normally.
        point->Reason =
            "its process ended with status " +
            std::to_string(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1) +
            " without a record; see " +
            (fs::path(Setup.StudyDir) / ("point-" + std::to_string(run.Index) + ".log")).string();
    }
}

void TStudyQueue::EndUnreaped(TRunningPoint& run) {
    // A run not reaped after SIGKILL is treated as killed unless its record shows it ended.
    if (TStudyPoint* point = TakeRecord(run)) MarkSignalled(*point, SIGKILL);
}

void TStudyQueue::Save() {
    // Only the first failure is kept. Stopping on a failed write means no point runs without the
    // study file showing it.
    if (std::string why = SaveStudyFile(Setup.StudyDir, State); !why.empty()) {
        if (FailureText.empty()) FailureText = std::move(why);
        Stop();
    }
}

} // namespace Study
