/*
 * Runs a cluster study's jobs (submit, refresh and cancel) on the global thread pool and hands
 * each answer back on the GUI thread. Each job takes the study's lock, reads the study file,
 * updates the point states from the project directory and writes the file back only when it may
 * and should. TClusterRun starts one job at a time: Busy is set on start and cleared in the
 * GUI-thread answer, just before answered is emitted. ProbeCluster tells whether Slurm commands
 * exist and sinfo answers.
 */
#include "studies/core/ClusterRun.h"

#include "project/study/StudyCluster.h"
#include "project/study/StudyFolder.h"
#include "project/study/StudySlurm.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace Studies {

using namespace Project;

namespace {

// sinfo answers within a second or two when the controller is up; a cluster that takes longer
// is too slow to be offered.
constexpr int ProbeLimitS = 20;

// Runs job on the global pool and hands its result to answer on the GUI thread while context
// lives. Nothing of context is touched off the GUI thread.
template <typename T>
void PostBack(QObject* context, std::function<T()> job, std::function<void(const T&)> answer) {
    // The guard becomes null once context is destroyed, so a late result is dropped rather than
    // handed to a dead object.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [guard, job = std::move(job), answer = std::move(answer)]() mutable {
            T result = job();
            // A functor queued to the application object runs on that object's thread, the GUI
            // thread, after the job ends on a pool thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, result = std::move(result), answer = std::move(answer)] {
                    // The job always runs to its end; only the delivery depends on context still
                    // living.
                    if (guard) answer(result);
                },
                Qt::QueuedConnection);
        });
}

std::string FirstLine(const std::string& text) {
    // With no LF, find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// The study read under its lock; with mayWatch a study another owner holds is read all the
// same, to be shown and not written.
bool OpenLocked(const TClusterSetup& setup, TStudyLock& lock, bool mayWatch, TClusterAnswer& a) {
    // A non-empty text means another owner holds the study. With mayWatch the study is still read
    // but marked ReadOnly; without it, the text becomes the answer's problem.
    if (const std::string held = lock.Acquire(setup.StudyDir); !held.empty()) {
        if (!mayWatch) {
            a.Problems.push_back(held);
            return false;
        }
        a.ReadOnly = true;
    }
    TStudyRead read = ReadStudyFile(setup.StudyDir);
    if (!read.Study) {
        a.Problems.push_back(read.Error);
        return false;
    }
    a.Study = std::move(read.Study);
    return true;
}

bool Write(const TClusterSetup& setup, const TStudy& study, TClusterAnswer& a) {
    // A failed write names the study file and the reason, and returns false so the caller stops.
    if (const Model::TFileWriteResult w = WriteStudyFile(setup.StudyDir, study); !w) {
        a.Problems.push_back("cannot write " + setup.StudyDir + "/" + StudyFileName + ": " +
                             w.Reason());
        return false;
    }
    return true;
}

} // namespace

TClusterAvailability ProbeCluster() {
    // Without sbatch on the PATH, sinfo is not run at all.
    if (!FoundOnPath("sbatch"))
        return {false, QStringLiteral("sbatch не найден: на этом компьютере нет команд Slurm.")};
    const TCommandResult r = RunCommand({"sinfo", "-h"}, {}, ProbeLimitS);
    if (r.Started && r.Status == 0) return {true, {}};
    // The reason is taken in this order: the error that kept the command from starting, then the
    // first line of its error output, then its exit code.
    std::string why = !r.Error.empty()         ? r.Error
                      : !r.ErrorOutput.empty() ? FirstLine(r.ErrorOutput)
                                               : "код завершения " + std::to_string(r.Status);
    return {false, QStringLiteral("Кластер не отвечает: ") + QString::fromStdString(why)};
}

void ProbeClusterAsync(QObject* context, std::function<void(const TClusterAvailability&)> answer,
                       std::function<TClusterAvailability()> probe) {
    PostBack<TClusterAvailability>(context, std::move(probe), std::move(answer));
}

// A point is resent when its resume action is not Keep, unless it is Waiting with a job id, i.e.
// still queued. For example, a Waiting point with job id "42" is left alone; a Waiting point with
// no job id is resent.
std::vector<int> PointsToResend(const TStudy& study) {
    std::vector<int> indexes;
    for (const TStudyPoint& p : study.Points)
        if (ResumeAction(p.State) != EResumeAction::Keep &&
            !(p.State == EPointState::Waiting && !p.JobId.empty()))
            indexes.push_back(p.Index);
    return indexes;
}

TClusterAnswer SubmitClusterStudy(const TClusterSetup& setup,
                                  const std::vector<std::string>& sbatchWords, bool resume,
                                  const std::vector<TPointRefusal>& refused) {
    TClusterAnswer a;
    a.Job = EClusterJob::Submit;
    TStudyLock lock;
    // A study another owner holds cannot be submitted: there is no watch mode here.
    if (!OpenLocked(setup, lock, false, a)) return a;
    TStudy& study = *a.Study;
    const TBaseRead base = ReadStudyBase(setup.StudyDir, study);
    if (!base.Params) {
        a.Problems.push_back(base.Error);
        return a;
    }
    if (resume) {
        if (const std::string w = UpdateStudyStates(study, setup.ProjectDir, EUpdateFor::Resume);
            !w.empty())
            a.Problems.push_back(w);
        const TResumePlan plan = PlanResume(study);
        // Points still in the queue run when their tasks start; the rest were checked.
        std::vector<int> checked = NotInQueue(study, plan.Run);
        checked.insert(checked.end(), plan.Check.begin(), plan.Check.end());
        std::vector<TPointRefusal> stillRefused;
        for (const TPointRefusal& r : refused)
            if (std::find(checked.begin(), checked.end(), r.Index) != checked.end())
                stillRefused.push_back(r);
        ApplyCheck(study, checked, stillRefused);
        // The updated states are written before anything is sent; a failed write returns without
        // submitting.
        if (!Write(setup, study, a)) return a;
    }
    const TSubmitted sent = SubmitStudy(
        {setup.ProjectDir, setup.StudyDir, setup.RunnerPath, setup.RunnerOptions, sbatchWords},
        study, *base.Params);
    a.Problems.insert(a.Problems.end(), sent.Errors.begin(), sent.Errors.end());
    a.JobId = sent.JobId;
    // A study with nothing waiting to be sent also counts as success.
    a.Ok = sent.End == ESubmitEnd::Submitted || sent.End == ESubmitEnd::NothingWaits;
    return a;
}

TClusterAnswer RefreshClusterStudy(const TClusterSetup& setup) {
    TClusterAnswer a;
    a.Job = EClusterJob::Refresh;
    TStudyLock lock;
    if (!OpenLocked(setup, lock, true, a)) return a;
    TStudy& study = *a.Study;
    // The copy taken before the update lets an unchanged study skip the write.
    const TStudy before = study;
    if (const std::string w = UpdateStudyStates(
            study, setup.ProjectDir, a.ReadOnly ? EUpdateFor::Running : EUpdateFor::Resume);
        !w.empty())
        a.Problems.push_back(w);
    // The || order matters: a read-only study is never written, an unchanged one is not rewritten,
    // and otherwise Ok is whatever the write returns.
    a.Ok = a.ReadOnly || study == before || Write(setup, study, a);
    return a;
}

TClusterAnswer CancelClusterStudy(const TClusterSetup& setup) {
    TClusterAnswer a;
    a.Job = EClusterJob::Cancel;
    TStudyLock lock;
    if (!OpenLocked(setup, lock, false, a)) return a;
    TStudy& study = *a.Study;
    if (const std::string w = UpdateStudyStates(study, setup.ProjectDir, EUpdateFor::Resume);
        !w.empty())
        a.Problems.push_back(w);
    const TCancelled taken = CancelClusterPoints(study);
    // When the cancel fails, the study file is left as it was on disk.
    if (taken.End == ECancelEnd::NotCancelled) {
        a.Problems.push_back(taken.Error);
        return a;
    }
    a.Ok = Write(setup, study, a);
    return a;
}

TClusterRun::TClusterRun(TClusterSetup setup, QObject* parent)
    : QObject(parent), Setup(std::move(setup)) {}

bool TClusterRun::startJob(std::function<TClusterAnswer()> job) {
    // A second call while a job runs returns false and starts nothing. Busy is cleared only by the
    // answer, so if this object is destroyed first, Busy is never cleared.
    if (Busy) return false;
    Busy = true;
    PostBack<TClusterAnswer>(this, std::move(job), [this](const TClusterAnswer& a) {
        Busy = false;
        emit answered(a);
    });
    return true;
}

bool TClusterRun::submit(std::vector<std::string> sbatchWords, bool resume,
                         std::vector<TPointRefusal> refused) {
    return startJob(
        [setup = Setup, words = std::move(sbatchWords), resume, refused = std::move(refused)] {
            return SubmitClusterStudy(setup, words, resume, refused);
        });
}

bool TClusterRun::refresh() {
    return startJob([setup = Setup] { return RefreshClusterStudy(setup); });
}

bool TClusterRun::cancel() {
    return startJob([setup = Setup] { return CancelClusterStudy(setup); });
}

} // namespace Studies
