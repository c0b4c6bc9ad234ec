// Hands the poller's messages from its thread to the progress window on the GUI thread. The
// poller calls Post/PostCalcStop, which only post an event to this object and never block; the
// GUI thread then applies the message to the attached window if it still exists, so a window
// closed during a run is never touched.
//
//     TProgressRelay relay;                              // lives as long as the main window
//     connect(&relay, &TProgressRelay::CalcStop, main, &TMainForm::CalcStop);
//     relay.Attach(form);                                // before each start
//     model.StartProgress(relay, setup);                 // the poller posts to the relay
// CalcStop() is emitted when the engine did not start within 5 s (window or not) and when the
// attached window has shown the end of the run; a window closed during the run has already
// asked for the stop through its StopRequested(). Messages posted before the latest
// Attach (a previous run's) are dropped. Destroy the relay only after the poller has ended.
#pragma once

#include "model/calc/Progress.h"

#include <QObject>
#include <QPointer>
#include <atomic>

namespace Model {

class TProgressForm;

class TProgressRelay : public QObject, public TProgressSink {
    Q_OBJECT
public:
    explicit TProgressRelay(QObject* parent = nullptr);

    // GUI thread. The window of the next run (may be null); starts a new run's generation.
    void Attach(TProgressForm* form);
    TProgressForm* Form() const { return Attached.data(); }

    // Any thread.
    void Post(TProgressMsg msg) override;
    void PostCalcStop() override;

signals:
    void CalcStop();

protected:
    void customEvent(QEvent* event) override;

private:
    QPointer<TProgressForm> Attached;
    std::atomic<int> CurrentGeneration{0};
};

} // namespace Model
