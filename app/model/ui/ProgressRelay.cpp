#include "model/ui/ProgressRelay.h"

#include "model/ui/ProgressForm.h"

#include <QCoreApplication>
#include <QEvent>

namespace Model {

namespace {

// One event type for every message; the message number travels inside.
const QEvent::Type ProgressEventType = static_cast<QEvent::Type>(WM_USER_BASE);

class TProgressEvent : public QEvent {
public:
    TProgressEvent(TProgressMsg msg, int generation)
        : QEvent(ProgressEventType), Msg(std::move(msg)), Generation(generation) {}
    TProgressMsg Msg;
    int Generation;
};

} // namespace

TProgressRelay::TProgressRelay(QObject* parent) : QObject(parent) {}

void TProgressRelay::Attach(TProgressForm* form) {
    Attached = form;
    CurrentGeneration.fetch_add(1);
}

void TProgressRelay::Post(TProgressMsg msg) {
    QCoreApplication::postEvent(this, new TProgressEvent(std::move(msg), CurrentGeneration.load()));
}

void TProgressRelay::PostCalcStop() {
    TProgressMsg msg;
    msg.Msg = WM_CALC_STOP;
    Post(std::move(msg));
}

void TProgressRelay::customEvent(QEvent* event) {
    if (event->type() != ProgressEventType) return QObject::customEvent(event);
    const auto* e = static_cast<TProgressEvent*>(event);
    // A previous run's message arriving after the window was set up for the next run.
    if (e->Generation != CurrentGeneration.load()) return;
    const TProgressMsg& msg = e->Msg;
    if (msg.Msg == WM_CALC_STOP) {
        emit CalcStop();
        return;
    }
    TProgressForm* form = Attached.data();
    if (!form) return; // closed during the run: closing has already asked for the stop
    form->Apply(msg);
    // The window's end message: the main window winds the finished run down.
    if (msg.Msg == WM_CALC_END && msg.WParam == CalcEndModelTime) emit CalcStop();
}

} // namespace Model
