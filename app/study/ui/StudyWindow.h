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
//     connect(w, &TStudyWindow::openCalc, ...);              // "Открыть расчет"
//     connect(w, &TStudyWindow::compare, ...);               // "Сравнить": the points' calcs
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

namespace Studies {

class TStudyWindow : public QWidget {
    Q_OBJECT
public:
    struct TServices {
        // The check of the listed points of study on the base set, in the program's words.
        std::function<std::vector<Project::TPointRefusal>(const Project::TStudy& study,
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

    // Runs the study's waiting points; false, with the reason told by failed(), when the lock
    // or the base model cannot be had.
    bool start();
    // On a cluster, during a refresh, each is kept (resume() true) and done when it answers.
    void stop();
    bool resume();

    // Sends the study's waiting points to the cluster with these sbatch options; from then on
    // the window follows the study there. The answer comes later; a refusal is told by failed().
    void submitToCluster(const QString& sbatchOptions);
    // The study runs on a cluster: it keeps running when the window or the program closes.
    bool onCluster() const { return Cluster != nullptr; }
    bool clusterBusy() const { return Cluster && Cluster->busy(); }

    bool running() const { return Queue != nullptr; }
    // The running points were asked to stop; the window waits for their ends.
    bool stopping() const { return Queue && Queue->StopAsked(); }
    // Kills the points still running and records their ends now: when they cannot be waited for
    // any longer.
    void endNow();
    const Project::TStudyQueue* queue() const { return Queue.get(); }
    bool readOnly() const { return ReadOnly; }
    const Project::TStudy& study() const { return State; }
    const QString& studyDir() const { return Dir; }
    QTableWidget* table() const { return Table; }
    QLabel* header() const { return Header; }
    QPushButton* button(const QString& objectName) const;
    // The calculation of the selected row, relative to the project; empty when none.
    QString selectedCalc() const;
    // What the timer does, also for tests that do not wait for it.
    void tick();

signals:
    void openCalc(const QString& calcDir);
    // "Сравнить": the calculations of the points that have one.
    void compare(const std::vector<std::string>& calcs);
    void runningChanged(bool running);
    void failed(const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildTable();
    // The study file as it stands (a viewer's states brought up to date); none, with the
    // reason in the header, when it cannot be read.
    std::optional<Project::TStudy> readFromDisk();
    // Takes the study's new states: the key figures of points just ended are read, those of
    // points no longer ended are forgotten.
    void adopt(Project::TStudy now);
    void showStates();
    // Feeds each running point's progress to its remaining-time estimate.
    void lookAtPoints();
    void showRow(int row);
    bool setCell(int row, int column, const QString& text, Qt::Alignment align = Qt::AlignLeft,
                 const QString& tip = {});
    // The columns fitted to the view (Model::FitColumns); and again after the tick, when text
    // wants more than its column's room.
    void fitColumns();
    void wantWidth(int column, const QString& text);
    void readFigures(int index);
    void updateNotifiers();
    void ended();
    void updateButtons();
    // Looks at who owns the study and, while someone does or just did, reads its states.
    void follow();
    Project::TQueueSetup queueSetup() const;
    // The refusal while another owner holds the study, naming it as the banner does.
    QString heldText() const;
    // The queue takes the study up (lock, plan, checks, study file) and the window drives it.
    bool takeUp(const Project::TPointCheck& check);
    void makeClusterRun();
    bool resumeOnCluster();
    void clusterAnswered(const TClusterAnswer& answer);
    void refreshCluster();
    void cancelOnCluster();
    void doClusterWish();

    QString ProjectDir;
    QString Dir;
    TServices Services;
    Project::TStudy State;
    bool ReadOnly = false;
    std::optional<Project::TLockInfo> Holder; // the other owner the window follows
    std::unique_ptr<Project::TStudyQueue> Queue;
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
    QLabel* Header = nullptr;
    QTableWidget* Table = nullptr;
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

} // namespace Studies
