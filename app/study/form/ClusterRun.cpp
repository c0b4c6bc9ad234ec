#include "study/form/ClusterRun.h"

#include "study/StudyCluster.h"
#include "study/StudyFolder.h"
#include "study/StudyQueue.h"
#include "study/StudySlurm.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace Study {

using namespace Project;
using namespace Study;

namespace {

// sinfo answers within a second or two when the controller is up; a cluster that takes longer
// is too slow to be offered.
constexpr int ProbeLimitS = 20;

// Runs job on the global pool and hands its result to answer on the GUI thread while context
// lives. Nothing of context is touched off the GUI thread.
template <typename T>
void PostBack(QObject* context, std::function<T()> job, std::function<void(const T&)> answer) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [guard, job = std::move(job), answer = std::move(answer)]() mutable {
            T result = job();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, result = std::move(result), answer = std::move(answer)] {
                    if (guard) answer(result);
                },
                Qt::QueuedConnection);
        });
}

// The study read under its lock; with mayWatch a study another owner holds is read all the
// same, to be shown and not written.
bool OpenLocked(const TClusterSetup& setup, TStudyLock& lock, bool mayWatch, TClusterAnswer& a) {
    TStudyOpen open = OpenStudyLocked(setup.StudyDir, lock, mayWatch);
    if (!open.Study) {
        a.Problems.push_back(open.Error);
        return false;
    }
    a.ReadOnly = !open.Held.empty();
    a.Study = std::move(open.Study);
    return true;
}

bool Write(const TClusterSetup& setup, const TStudy& study, TClusterAnswer& a) {
    if (std::string why = SaveStudyFile(setup.StudyDir, study); !why.empty()) {
        a.Problems.push_back(std::move(why));
        return false;
    }
    return true;
}

// The points a resume planned on planned sends again, in index order: those still in the queue
// run when their tasks start; the rest are checked before they go.
std::vector<int> Resent(const TStudy& planned, const TResumePlan& plan) {
    std::vector<int> indexes = NotInQueue(planned, plan.Run);
    indexes.insert(indexes.end(), plan.Check.begin(), plan.Check.end());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

TClusterAvailability ProbeCluster() {
    if (!FoundOnPath("sbatch"))
        return {false, QStringLiteral("sbatch не найден: на этом компьютере нет команд Slurm.")};
    const TCommandResult r = RunCommand({"sinfo", "-h"}, {}, ProbeLimitS);
    if (r.Started && r.Status == 0) return {true, {}};
    return {false, QStringLiteral("Кластер не отвечает: ") +
                       QString::fromStdString(CommandProblem("sinfo", r))};
}

void ProbeClusterAsync(QObject* context, std::function<void(const TClusterAvailability&)> answer,
                       std::function<TClusterAvailability()> probe) {
    PostBack<TClusterAvailability>(context, std::move(probe), std::move(answer));
}

std::vector<int> PointsToResend(const TStudy& study) {
    TStudy planned = study;
    const TResumePlan plan = PlanResume(planned);
    return Resent(planned, plan);
}

TClusterAnswer SubmitClusterStudy(const TClusterSetup& setup,
                                  const std::vector<std::string>& sbatchWords, bool resume,
                                  const std::vector<TPointRefusal>& refused) {
    TClusterAnswer a;
    a.Job = EClusterJob::Submit;
    TQueueSetup owner;
    owner.ProjectDir = setup.ProjectDir;
    owner.StudyDir = setup.StudyDir;
    owner.RunnerPath = setup.RunnerPath;
    owner.RunnerOptions = setup.RunnerOptions;
    owner.ForCluster = true;
    TStudyQueue queue(owner);
    // The points were checked on the GUI thread (a new study's in its dialog); the queue takes
    // the refusals of those it plans to send.
    const TPointCheck check = [&](const TStudy&, const std::vector<int>& checked,
                                  const Model::TModelParams&) {
        std::vector<TPointRefusal> still;
        for (const TPointRefusal& r : refused)
            if (std::find(checked.begin(), checked.end(), r.Index) != checked.end())
                still.push_back(r);
        return still;
    };
    const TTakeUp took = queue.TakeUp(resume || !refused.empty() ? check : TPointCheck());
    a.Problems = took.Warnings;
    if (!took.Ok) {
        a.Problems.push_back(took.Error);
        return a;
    }
    const TSubmitted sent = queue.SubmitToCluster(sbatchWords);
    a.Study = queue.Study();
    a.Problems.insert(a.Problems.end(), sent.Errors.begin(), sent.Errors.end());
    a.JobId = sent.JobId;
    a.Ok = sent.End == ESubmitEnd::Submitted || sent.End == ESubmitEnd::NothingWaits;
    return a;
}

TClusterAnswer RefreshClusterStudy(const TClusterSetup& setup) {
    TClusterAnswer a;
    a.Job = EClusterJob::Refresh;
    TStudyLock lock;
    if (!OpenLocked(setup, lock, true, a)) return a;
    TStudy& study = *a.Study;
    const TStudy before = study;
    if (const std::string w = UpdateStudyStates(
            study, setup.ProjectDir, a.ReadOnly ? EUpdateFor::Running : EUpdateFor::Resume);
        !w.empty())
        a.Problems.push_back(w);
    if (!a.ReadOnly)
        for (std::string& p : RemoveUnstartedDirs(study, setup.ProjectDir, setup.StudyDir))
            a.Problems.push_back(std::move(p));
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
    if (taken.End == ECancelEnd::NotCancelled) {
        a.Problems.push_back(taken.Error);
        return a;
    }
    for (std::string& p : RemoveUnstartedDirs(study, setup.ProjectDir, setup.StudyDir))
        a.Problems.push_back(std::move(p));
    a.Ok = Write(setup, study, a);
    return a;
}

TClusterRun::TClusterRun(TClusterSetup setup, QObject* parent)
    : QObject(parent), Setup(std::move(setup)) {}

bool TClusterRun::StartJob(std::function<TClusterAnswer()> job) {
    if (JobRunning) return false;
    JobRunning = true;
    PostBack<TClusterAnswer>(this, std::move(job), [this](const TClusterAnswer& a) {
        JobRunning = false;
        emit Answered(a);
    });
    return true;
}

bool TClusterRun::Submit(std::vector<std::string> sbatchWords, bool resume,
                         std::vector<TPointRefusal> refused) {
    return StartJob(
        [setup = Setup, words = std::move(sbatchWords), resume, refused = std::move(refused)] {
            return SubmitClusterStudy(setup, words, resume, refused);
        });
}

bool TClusterRun::Refresh() {
    return StartJob([setup = Setup] { return RefreshClusterStudy(setup); });
}

bool TClusterRun::Cancel() {
    return StartJob([setup = Setup] { return CancelClusterStudy(setup); });
}

} // namespace Study
