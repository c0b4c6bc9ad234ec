// Where the count command's run stands, without widgets: started, its stop line written, its
// end reported. The main window's run (TRunControl) keeps one and asks it what the count
// command, the tick and the enabled states may do.
//
// The states of a run:
//   Idle     - nothing started yet, or the end of the last start has come back (OnEnd);
//   Running  - started: the count command aborts it, the tick refreshes its results tree;
//   Ending   - "Stop caculations." is written (the progress window's last values came, or it
//              was stopped): over for the user, while the engine's threads take a few more
//              milliseconds to report the end (the next start waits for them).
//
//     TRunState run;
//     run.Started(model.RunNumber());               // Running
//     if (run.StopDue()) { log("Stop..."); run.StopWritten(); }   // Ending
//     if (run.Ended(end)) ...                       // Idle; false: an earlier start's late end
//     run.Active(model.IsRunning());                // what the count command and menus go by
//     const QString failure = RunEndFailure(end);   // empty: the run ended as it should
#pragma once

#include "model/calc/BurstModel.h"

#include <QString>

#include <cstdint>

namespace Main {

enum class TRunPhase { Idle, Running, Ending };

class TRunState {
public:
    // A start the engine took: its end will carry this number.
    void Started(std::uint64_t runNumber);
    // "Stop caculations." is written for the last start.
    void StopWritten() { StopLogged = true; }
    // The last start has not had its stop line yet (once per start: the progress window's
    // stop message and the run's end both ask).
    bool StopDue() const { return !StopLogged; }
    // The end of a run came back: kept when it is the last start's; false for any other.
    bool Ended(const Model::TRunEnd& end);

    TRunPhase Phase() const;
    // A calculation runs for the user: the engine still computes, or the run has not had its
    // stop line yet.
    bool Active(bool engineRunning) const { return engineRunning || Phase() == TRunPhase::Running; }
    // How the last run that ended went, as the model reported it.
    const Model::TRunEnd& LastEnd() const { return LastEnd_; }

private:
    std::uint64_t RunNumber = 0; // of the last start, to match its end
    bool EndAwaited = false;     // a start whose end has not come back yet
    bool StopLogged = true;
    Model::TRunEnd LastEnd_;
};

// What went wrong in a run that ended, in the program's words, its first line the log's:
// the engine's error, a set-up that refused the model, or the engine breaking off (a result file
// not written, a solution no longer finite). Empty for a run that ended at its end time or on a
// stop request: only such a run is shown as a finished calculation.
QString RunEndFailure(const Model::TRunEnd& end);

} // namespace Main
