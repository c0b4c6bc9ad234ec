// The count command's run in the main window: the checks before a start, the progress window,
// the calculation directory, the start with its watchers, and what comes back from the run -
// the once-a-second tick, the progress window's stop message, the end of the run. This object
// carries out on the window what TRunState (main/core/RunState.h) says of the run:
//   Idle     - nothing started, or the last start's end came back: the count command starts;
//   Running  - started (the engine may still be setting up): the count command and the progress
//              window's Stop ask it to stop, the tick refreshes its results tree and watches its
//              directories;
//   Ending   - "Stop caculations." is written: over for the user, its end still to come
//              (runEnded shows what went wrong, RunEndFailure, and refreshes the results).
//
//     TRunControl run(basics, needs, config, session, mdi, model, dialogs); // the window owns it
//     countAction -> run.count();              // starts a calculation, or aborts the running one
//     WM_CALC_TICK in the window's event() -> run.calcTick();  // or run.tickPutOff() meanwhile
//                                        (the tick is posted to basics.Window)
//     run.active();  run.lastEnd();  run.progressForm();   // for the enabled states and tests
//
// Each start leaves "run-state.txt" in its calculation directory (calcdir/RunStateFile.h):
// running at the start, how it ended at the end; a stopped run is shown and logged with the
// model time its result tables reached.
//
// Threads: the model's end and error callbacks and the tick come on the calculation's threads;
// they only post (queued calls, an event to the window), never wait on the GUI thread.
#pragma once

#include "main/WindowBasics.h"
#include "main/core/RunState.h"
#include "project/calcdir/CountDir.h"
#include "project/calcdir/DirWatch.h"
#include "project/calcdir/RunStateFile.h"

#include "model/calc/Progress.h"

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

namespace Model {
class TBurstModel;
class TProgressForm;
class TProgressRelay;
struct TRunEnd;
} // namespace Model

namespace Widgets {
class TDialogs;
} // namespace Widgets

class QMdiArea;

namespace Project {
class TAppConfig;
struct TLaunchRefusal;
} // namespace Project

namespace Main {

class TSession;

// What the run needs of the window's left panel and of its close.
struct TRunNeeds {
    std::function<void()> RefillCalcs;              // the calculations list from the disk
    std::function<void(const QString&)> SelectCalc; // makes the calculation current
    std::function<bool()> Renaming;                 // the list's rename is under way
    std::function<void()> RefreshResults;           // the results tree afresh, with its marks
    std::function<bool()> ShuttingDown;             // the run's end then changes nothing
};

// A refused start in the program's words; the engine's own reasons stay as they are. The
// count command and the check of a study's points word their refusals alike.
QString RefusalText(const Project::TLaunchRefusal& r);

class TRunControl : public QObject {
    Q_OBJECT

public:
    // `model` is the window's model object, empty once the window has shut down. The window
    // keeps this object as a member: it goes before the window's children, and after the model.
    TRunControl(const TWindowBasics& basics, const TRunNeeds& needs,
                const Project::TAppConfig& config, TSession& session, QMdiArea& mdi,
                const std::unique_ptr<Model::TBurstModel>& model, Widgets::TDialogs& dialogs);
    ~TRunControl() override;

    // The count command: aborts the running calculation, or checks the model, makes the
    // calculation directory and starts it.
    void count();
    // The tick of the running calculation (WM_CALC_TICK, through the window's event()): the
    // deleted-directory check and the results tree of the running calculation.
    void calcTick();
    // The tick was taken off the queue without its refresh: the next request posts again.
    void tickPutOff() { TickPending = false; }
    // Asks the window for a tick; any thread. At most one waits in the queue.
    void requestTick();

    // A calculation was started and its end has not been reported yet (see TRunState::Active).
    bool active() const;
    // How the last calculation that ended went (as the model reported it).
    const Model::TRunEnd& lastEnd() const { return State.LastEnd(); }
    TRunPhase phase() const { return State.Phase(); }
    Model::TProgressForm* progressForm() const;
    QMdiSubWindow* progressWindow() const { return ProgressSub; }
    // The window closes: the progress window is no longer fed.
    void detachProgress();
    // The window closes and the run has wound down (WaitForEnd): its end is recorded, since the
    // end that was posted will not be taken any more.
    void recordEnd();
    void restoreCursor();

private:
    bool startChecks();
    void openProgressWindow();
    void startCalculation();
    void calcStopped();           // the run is over, or it never started (WM_CALC_STOP)
    void progressStopRequested(); // the progress window's Stop or close
    void logStop();
    void runEnded(const Model::TRunEnd& end);
    void checkRunDir();                    // stops the run whose directory was deleted from outside
    void showFailure(const QString& text); // in the progress window that watches this run
    // The reached time in the progress window, the record of how the run ended; the log line
    // of a stopped run (empty for any other).
    QString showEnd(const Model::TRunEnd& end);

    const TWindowBasics Basics;
    const TRunNeeds Needs;
    const Project::TAppConfig& Config;
    TSession& Session;
    QMdiArea& Mdi;
    const std::unique_ptr<Model::TBurstModel>& Burst;
    Widgets::TDialogs& Dialogs;
    TRunState State;
    Project::TCountDirMaker CountDirs;
    Model::TProgressRelay* Relay = nullptr; // child QObject
    QPointer<QMdiSubWindow> ProgressSub;
    QString RunResDir;                  // result directory of the last started calculation
    std::string RunCalcDir;             // its calculation directory, where its record is kept
    Project::TRunStateRecord RunRecord; // written as running at its start
    bool RecordOpen = false;            // it still says running
    Model::TProgressSetup RunSetup;
    Project::TDirWatch RunDirWatch; // the running calculation's directory and its result directory
    QString RunDirGoneText; // that directory was deleted from outside: what the user was told
    std::atomic<bool> TickPending{false};
};

} // namespace Main
