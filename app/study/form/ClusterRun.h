// A study on a Slurm cluster as the desktop program follows it: whether the cluster can be used
// at all, and the submission, the states' refresh and the cancel of a study's tasks. Every
// cluster command may take seconds (or its time limit), so each runs on a worker thread and its
// answer is posted back to the GUI thread; one job of a study runs at a time. The study file is
// read and written only under the study lock, taken by the job for its length: a study another
// owner holds is refreshed without being written.
//
//     ProbeClusterAsync(&dialog, [&dialog](const TClusterAvailability& a) {
//         dialog.setCluster(a);                           // on the GUI thread, dialog alive
//     });
//
//     auto* run = new TClusterRun({projectDir, studyDir, runner, {"--engine", "alt"}}, window);
//     connect(run, &TClusterRun::Answered, window, [](const TClusterAnswer& a) { show(a); });
//     run->submit(SplitOptionWords(options).Words);       // after the dialog
//     run->refresh();                                     // every few seconds
//     run->cancel();                                      // Стоп
#pragma once

#include "study/StudyFile.h"
#include "study/StudyStates.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Study {

// Whether the cluster choice can be offered, and why not, for the choice's tool tip.
struct TClusterAvailability {
    bool Available = false;
    QString Why;
};

// Whether sbatch is on PATH and sinfo answers; waits on sinfo (up to its time limit), so it is
// for a worker thread.
TClusterAvailability ProbeCluster();

// Runs probe (ProbeCluster unless given) on a worker thread and calls answer on the GUI thread
// with what it found, unless context is gone by then.
void ProbeClusterAsync(QObject* context, std::function<void(const TClusterAvailability&)> answer,
                       std::function<TClusterAvailability()> probe = ProbeCluster);

struct TClusterSetup {
    std::string ProjectDir;
    std::string StudyDir;
    std::string RunnerPath;                 // the runner beside the program
    std::vector<std::string> RunnerOptions; // those a study on this machine gets
};

enum class EClusterJob { Submit, Refresh, Cancel };

// What a job found: the study as it stands after it (none when its file could not be read),
// and what went wrong, in the runner's words.
struct TClusterAnswer {
    EClusterJob Job = EClusterJob::Refresh;
    std::optional<Study::TStudy> Study;
    bool Ok = false;
    bool ReadOnly = false; // another owner holds the study: nothing was written
    std::string JobId;     // the array job a submission made
    std::vector<std::string> Problems;
};

// The jobs themselves, on the calling thread.
// Submit: the study read under its lock, on a resume its unfinished points planned again (those
// refused by the check stay refused), the waiting points sent with sbatch's words.
TClusterAnswer SubmitClusterStudy(const TClusterSetup& setup,
                                  const std::vector<std::string>& sbatchWords, bool resume,
                                  const std::vector<Study::TPointRefusal>& refused);
// Refresh: the states from the cluster and the points' run-state.txt; written when they changed
// and the lock was had. Each job that holds the lock removes the directories of the points
// cancelled before they started (RemoveUnstartedDirs).
TClusterAnswer RefreshClusterStudy(const TClusterSetup& setup);
// Cancel: scancel of the tasks still waiting or running; the unstarted ones are marked stopped.
TClusterAnswer CancelClusterStudy(const TClusterSetup& setup);

// The points a resume would send again: waiting without a task, stopped, lost, failed, refused.
std::vector<int> PointsToResend(const Study::TStudy& study);

class TClusterRun : public QObject {
    Q_OBJECT
public:
    TClusterRun(TClusterSetup setup, QObject* parent);

    bool Busy() const { return JobRunning; }
    // Each is refused (false) while another job runs.
    bool Submit(std::vector<std::string> sbatchWords, bool resume = false,
                std::vector<Study::TPointRefusal> refused = {});
    bool Refresh();
    bool Cancel();

signals:
    void Answered(const Study::TClusterAnswer& answer);

private:
    bool StartJob(std::function<TClusterAnswer()> job);

    TClusterSetup Setup;
    bool JobRunning = false;
};

} // namespace Study
