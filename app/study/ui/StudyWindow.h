// The window "Серия расчетов: <name>": one row per point (its values in the model dialog's
// units, its calculation, its state with the reason, its key figures once it has ended), and
// above the rows the points done, running and waiting, the elapsed and the remaining time.
//
// The window owns the study while it runs here: it holds the study lock and drives the queue
// from the GUI thread with a timer and a notifier per progress pipe, so the program never waits
// on a point. The queue is the study's owner: it plans, checks and keeps the study file; the
// window drives it and shows what it reports. "Стоп" stops the running points (the waiting ones
// stay), "Продолжить" resumes the study (the stopped, lost and failed points again, each point
// checked first). A study whose lock another live owner holds is shown read-only: its states
// are read again every second and nothing is written. The window looks at the lock every second,
// so it follows an owner that takes the study up after it opened, and is its own again (the
// banner gone, Продолжить free) once that owner ends.
//
// Closing the window while its points run asks first (TServices::ConfirmStop). On yes the points
// are stopped and the window hides: it goes on stepping the queue until every point has recorded
// its stop (or, past a few seconds, was killed), writes the study file, frees the lock and only
// then closes for good. Shown again meanwhile (the studies menu), it stays open.
//
// A study sent to a Slurm cluster is the cluster's to run: the window refreshes its states from
// the cluster every few seconds off the GUI thread, "Стоп" cancels its tasks and "Продолжить"
// sends its unfinished points again; either, clicked while a refresh runs, is done when the
// refresh answers. It keeps running when the window or the program closes.
//
//     TStudyWindow::TServices s{check, singleRunning, runnerPath, {"--engine", "alt"}, cpus};
//     auto* w = new TStudyWindow(projectDir, studyDir, s);   // shows the study as it stands
//     mdi->addSubWindow(w)->show();
//     w->start();                                            // a new study's waiting points
//     connect(w, &TStudyWindow::OpenCalc, ...);              // "Открыть расчет"
//     connect(w, &TStudyWindow::Compare, ...);               // "Сравнить": the points' calcs
#pragma once

#include "model/ModelParams.h"
#include "model/calc/RemainingTime.h"
#include "study/StudyFolder.h"
#include "study/StudyQueue.h"
#include "study/StudyStates.h"
#include "study/form/ClusterRun.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTableWidget;
class QTimer;

namespace Study {

class TStudyWindow : public QWidget {
    Q_OBJECT
public:
    struct TServices {
        // The check of the listed points of study on the base set, in the program's words.
        std::function<std::vector<Study::TPointRefusal>(const Study::TStudy& study,
                                                        const std::vector<int>& indexes,
                                                        const Model::TModelParams& base)>
            Check;
        // A calculation started beside the study runs: the queue lends it a core.
        std::function<bool()> SingleRunning;
        QString RunnerPath;
        QStringList RunnerOptions;
        int Cpus = 1;
        // Asked before a close stops the running points; true: stop them. Unset: no question.
        std::function<bool()> ConfirmStop;
        // A point still running this long after a stop is killed.
        int KillAfterMs = 5000;
    };

    TStudyWindow(const QString& projectDir, const QString& studyDir, TServices services,
                 QWidget* parent = nullptr);
    ~TStudyWindow() override;

    // Runs the study's waiting points; false, with the reason told by Failed(), when the lock
    // or the base model cannot be had. refused: the points the study dialog refused, which the
    // owner marks in the study file before anything runs.
    bool Start(std::vector<TPointRefusal> refused = {});
    // On a cluster, during a refresh, each is kept (Resume() true) and done when it answers.
    void Stop();
    bool Resume();

    // Sends the study's waiting points to the cluster with these sbatch options; from then on
    // the window follows the study there. The answer comes later; a refusal is told by Failed().
    void SubmitToCluster(const QString& sbatchOptions, std::vector<TPointRefusal> refused = {});
    // The study runs on a cluster: it keeps running when the window or the program closes.
    bool OnCluster() const { return Cluster != nullptr; }
    bool ClusterBusy() const { return Cluster && Cluster->Busy(); }

    bool Running() const { return Owner != nullptr; }
    // The running points were asked to stop; the window waits for their ends.
    bool Stopping() const { return Owner && Owner->StopAsked(); }
    // Kills the points still running and records their ends now: when they cannot be waited for
    // any longer.
    void EndNow();
    const Study::TStudyQueue* Queue() const { return Owner.get(); }
    bool ReadOnly() const { return ViewOnly; }
    const Study::TStudy& Current() const { return State; }
    const QString& StudyDir() const { return Dir; }
    QTableWidget* Table() const { return PointsTable; }
    QLabel* Header() const { return HeaderLabel; }
    QPushButton* Button(const QString& objectName) const;
    // The calculation of the selected row, relative to the project; empty when none.
    QString SelectedCalc() const;
    // What the timer does, also for tests that do not wait for it.
    void Tick();

signals:
    void OpenCalc(const QString& calcDir);
    // "Сравнить": the calculations of the points that have one.
    void Compare(const std::vector<std::string>& calcs);
    void RunningChanged(bool running);
    void Failed(const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildTable();
    // The study file as it stands (a viewer's states brought up to date); none, with the
    // reason in the header, when it cannot be read.
    std::optional<Study::TStudy> ReadFromDisk();
    // Takes the study's new states: the key figures of points just ended are read, those of
    // points no longer ended are forgotten.
    void Adopt(Study::TStudy now);
    void ShowStates();
    // Feeds each running point's progress to its remaining-time estimate.
    void LookAtPoints();
    void ShowRow(int row);
    bool SetCell(int row, int column, const QString& text, Qt::Alignment align = Qt::AlignLeft,
                 const QString& tip = {});
    // The columns fitted to the view (Widgets::FitColumns); and again after the tick, when text
    // wants more than its column's room.
    void FitColumns();
    void WantWidth(int column, const QString& text);
    void ReadFigures(int index);
    void UpdateNotifiers();
    void Ended();
    void UpdateButtons();
    // Looks at who owns the study and, while someone does or just did, reads its states.
    void Follow();
    Study::TQueueSetup QueueSetup() const;
    // The refusal while another owner holds the study, naming it as the banner does.
    QString HeldText() const;
    // The queue takes the study up (lock, plan, checks, study file) and the window drives it.
    bool TakeUp(const Study::TPointCheck& check);
    void MakeClusterRun();
    bool ResumeOnCluster();
    void ClusterAnswered(const TClusterAnswer& answer);
    void RefreshCluster();
    void CancelOnCluster();
    void DoClusterWish();

    QString ProjectDir;
    QString Dir;
    TServices Services;
    Study::TStudy State;
    bool ViewOnly = false;
    std::optional<Project::TLockInfo> Holder; // the other owner the window follows
    std::unique_ptr<Study::TStudyQueue> Owner;
    std::map<int, QSocketNotifier*> Notifiers;   // by descriptor
    std::map<int, std::vector<QString>> Figures; // by point: the key figures' cells
    std::map<int, QString> EndTexts;             // by point: why its run did not finish
    // A running point's start and its remaining time, as the progress window estimates a run.
    struct TPointClock {
        qint64 StartMs = 0; // on Clock
        Model::TRemainingTime Remaining;
    };
    std::map<int, TPointClock> PointClocks; // by point, while it runs
    QElapsedTimer Clock;
    double ElapsedBefore = 0;    // seconds run before the last start
    int DoneAtStart = 0;         // points already ended when the queue started
    std::vector<int> Wanted;     // px by column, its cells' width at the last fit
    bool FitQueued = false;      // a fit waits for the tick's end
    bool CloseWhenEnded = false; // closed while stopping: it goes once the points have ended,
                                 // unless it is shown again by then
    QTimer* Timer = nullptr;
    QLabel* HeaderLabel = nullptr;
    QTableWidget* PointsTable = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* ResumeButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* CompareButton = nullptr;
    TClusterRun* Cluster = nullptr;                // a study sent to a cluster: followed from there
    QTimer* ClusterTimer = nullptr;                // its states' refresh
    QLineEdit* SbatchEdit = nullptr;               // the sbatch options of a resubmission
    QString ClusterNote;                           // why the cluster could not be asked last time
    EClusterJob ClusterJob = EClusterJob::Refresh; // the job started last
    // Стоп or Продолжить clicked while a refresh ran: done when its answer comes.
    enum class EClusterWish { None, Stop, Resume };
    EClusterWish ClusterWish = EClusterWish::None;
};

} // namespace Study
