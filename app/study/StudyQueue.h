// The owner of a study on this machine, and the queue that runs its waiting points, each as its
// own runner process ("kelvaro-run --study-point ... --index N"), so a fault in one point cannot
// harm the others or the owner. It keeps min(CPUs, waiting) points running with one thread each;
// a point started when fewer points remain than CPUs gets CPUs / remaining threads, so the last
// points use the cores the others left. No shell is involved: the runner gets its arguments as a
// vector.
//
// TakeUp() makes it the study's owner: it takes the study's lock, reads the study file, brings
// the states up to date, removes the directories of points that never started, plans the resume,
// reads the base model, checks the points to run, applies the check and writes the study file.
// The runner and the study window only drive it and show what it reports; neither plans a
// resume or writes the study file itself. A point whose run another owner started and whose
// process still runs on this host (its run-state names it, by pid and start time) is adopted:
// followed until its process ends and then read from its record, not run again.
//
// While it runs it makes a point's calculation directory as the count command makes one when it
// starts the point (the calculations list shows it from then on), records it as running in the
// study file, reads the point's run-state.txt when its process ends and writes the study file
// again. A point killed by a signal is lost, with the signal; the others go on. A study file that
// cannot be written stops the study: the running points are stopped and marked, and Failure()
// says why.
//
// Nothing blocks: Step() does what is due and returns the points whose states changed, so a
// poll() loop or a timer drives it. A stop sends the points SIGTERM and the steps go on until
// each has recorded its stop and ended; with KillAfterMs set, a point still running that long
// after the stop is killed (and marked lost, as any killed point). The destructor kills what is
// left and reaps it, waiting a moment at most: a point that does not end by then (stuck on a hung
// disk) is left behind as a zombie and marked lost, so the owner's close never hangs on it.
//
//     TStudyQueue queue({projectDir, studyDir, runnerPath, {"--engine", "alt"}, 2});
//     const TTakeUp took = queue.TakeUp(check);      // lock, plan, check, study file
//     if (!took.Ok) fail(took.Holder ? "held by ..." : took.Error);
//     while (!queue.Done()) {
//         std::vector<pollfd> fds = ...queue.Fds()...;  poll(fds, n, 100);
//         if (stopRequested) queue.Stop();
//         for (const TPointChange& c : queue.Step()) show(c);
//     }
//     if (!queue.Failure().empty()) ... the study was stopped for it ...
//
// On a cluster the steps are the cluster's: after TakeUp (with ForCluster set) SubmitToCluster
// sends the waiting points, and the study's lock goes with the queue.
//
// Tests and callers that hold the lock themselves give the study and base to the constructor.
#pragma once

#include "model/ModelParams.h"
#include "project/calcdir/CountDir.h"
#include "study/PointProgress.h"
#include "study/StudyCluster.h"
#include "study/StudyFile.h"
#include "study/StudyFolder.h"
#include "study/StudyStates.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <sys/types.h>

#include <string>
#include <vector>

namespace Study {

struct TQueueSetup {
    std::string ProjectDir;
    std::string StudyDir;
    std::string RunnerPath;                 // the kelvaro-run to start
    std::vector<std::string> RunnerOptions; // passed to every point ("--engine", "alt", ...)
    int Cpus = 1;                           // points at once, and the threads they share
    int KillAfterMs = -1; // a point still running this long after Stop() is killed; < 0: never
    // Chooses points as the study goes (a search): asked whenever no point waits or runs, what
    // it gives is added as a set and run. None: the study's points are all it runs.
    std::shared_ptr<TPointChooser> Chooser = nullptr;
    // A take-up for a cluster submission: points that wait in a cluster's queue are left to it.
    // Without it such points refuse the take-up, as they would run twice.
    bool ForCluster = false;
};

// The check of the listed points of study on the base set, the refusals in the caller's words.
using TPointCheck = std::function<std::vector<TPointRefusal>(
    const TStudy& study, const std::vector<int>& indexes, const Model::TModelParams& base)>;

// What TakeUp did, for its caller to show.
struct TTakeUp {
    bool Ok = false;
    // Another live owner holds the study (Ok is false): who, as the lock names it.
    std::optional<Project::TLockInfo> Holder;
    std::string Error;                 // why the study was not taken up (in the runner's words)
    bool NotWritten = false;           // the study file could not be written
    std::vector<std::string> Warnings; // the cluster not asked, directories not removed
    std::vector<TPointRefusal> Refused;
    int ToRun = 0;   // points that run or were checked to run
    int Adopted = 0; // points another owner started that still run: followed, not run again
};

// A point whose state a step changed.
struct TPointChange {
    int Index = 0;
    EPointState Was = EPointState::Waiting;
    EPointState Now = EPointState::Waiting;
};

// A point another owner started whose process still runs on this host: followed by its pid.
struct TAdoptedPoint {
    int Index = 0;
    std::int64_t Pid = 0;
    std::uint64_t Start = 0; // the process's start time, as its run-state names it
};

// A point whose process runs.
struct TRunningPoint {
    int Index = 0;
    pid_t Pid = -1;
    int Threads = 1;
    int ProgressFd = -1;     // the read end of its --progress-fd pipe
    std::string Pending;     // a progress line not yet complete
    TPointProgress Progress; // its last progress line
    bool HasProgress = false;
};

// The thread count of a point started when `remaining` points (itself included) have not ended.
int PointThreads(int cpus, int remaining);

class TStudyQueue {
public:
    // An owner still to take its study up (TakeUp).
    explicit TStudyQueue(TQueueSetup setup);
    // The caller holds the study's lock and has checked the points: study and base as they are.
    TStudyQueue(TStudy study, Model::TModelParams base, TQueueSetup setup);
    // Points still running are killed, reaped and marked (see KillNow).
    ~TStudyQueue();
    TStudyQueue(const TStudyQueue&) = delete;
    TStudyQueue& operator=(const TStudyQueue&) = delete;

    // Takes the study up as its owner (see the top): after it the steps run what it planned.
    // Nothing is written when the lock, the file or the base cannot be had; a failed write of
    // the study file is an error too. Without a check (a new study, checked as it was made) the
    // points stand as they are: refused ones stay refused.
    TTakeUp TakeUp(const TPointCheck& check);

    // Sends the study's waiting points to a Slurm cluster instead (SubmitStudy: each set of
    // points added at once as its own job array), under the lock TakeUp took.
    TSubmitted SubmitToCluster(const std::vector<std::string>& sbatchWords);

    // Reads the progress lines, takes in the points that ended (its own and the adopted ones),
    // starts waiting points while there is room, at most maxStarts of them. Never blocks; a
    // start writes to the disk (the point's directory, the study file), so an event loop starts
    // one per step and steps again for the next, letting its own events through between them.
    // The points whose states changed, in index order.
    std::vector<TPointChange> Step(int maxStarts = std::numeric_limits<int>::max());
    // Asks every running point to stop (the runner's SIGTERM: it closes its files and records
    // the stop); no more points start, the waiting ones stay waiting.
    void Stop();
    bool StopAsked() const { return Stopping; }
    // Kills the points still running, reaps them and records their ends: the last resort when
    // they cannot be waited for any longer. It waits a fraction of a second at most; a point
    // not reaped by then is marked lost as killed and no longer followed.
    void KillNow();
    // Nothing runs and nothing more will start.
    bool Done() const;
    // The points allowed at once from now on (at least 1): a calculation started beside the
    // study takes a core and gives it back when it ends. Running points are not stopped when
    // it falls; fewer start until they end.
    void SetCpus(int cpus);
    int Cpus() const { return Setup.Cpus; }

    // The read ends of the running points' progress pipes, to wait on.
    std::vector<int> Fds() const;
    const TStudy& Study() const { return State; }
    const std::vector<TRunningPoint>& Running() const { return Runs; }
    const std::vector<TAdoptedPoint>& Adopted() const { return Adoptees; }
    const Model::TModelParams& BaseParams() const { return Base; }
    // Why the study was stopped: its file could not be written. Empty otherwise.
    const std::string& Failure() const { return FailureText; }

private:
    // The study's points that run under another owner's process on this host.
    void AdoptRunning();
    // Takes in the adopted points whose processes ended; whether one did.
    bool FollowAdopted();
    void SignalAdopted(int signal) const;
    // Adds the points the chooser gives once nothing waits or runs.
    void ChooseMore();
    void StartPoint(TStudyPoint& point);
    bool Spawn(TRunningPoint& run, std::string& error);
    void ReadProgress(TRunningPoint& run);
    void SignalRuns(int signal) const;
    // Takes in the runs whose processes ended, without blocking; whether one did (the study
    // file is not written).
    bool ReapEnded();
    // Closes run's pipe and brings its point up from its record; the point when the record
    // has no end, for the caller to say how its process ended.
    TStudyPoint* TakeRecord(TRunningPoint& run);
    void MarkSignalled(TStudyPoint& point, int signal) const;
    void EndPoint(TRunningPoint& run, int waitStatus);
    // A run killed but not reaped: marked as killed, its process left to end unwatched.
    void EndUnreaped(TRunningPoint& run);
    void Save();
    int Remaining() const;
    void KillOverdue();

    TStudy State;
    Model::TModelParams Base;
    TQueueSetup Setup;
    Project::TCountDirMaker Dirs;
    std::vector<TRunningPoint> Runs;
    std::vector<TAdoptedPoint> Adoptees;
    TStudyLock Lock; // held from TakeUp on
    bool Stopping = false;
    bool Killed = false;                               // the overdue points were sent SIGKILL
    std::chrono::steady_clock::time_point StoppedAt{}; // when Stop() was first asked
    std::string FailureText;
};

} // namespace Study
