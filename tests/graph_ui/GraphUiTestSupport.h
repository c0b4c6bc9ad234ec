// Shared by the graph window tests: a recording receiver for the graph messages, a cursor mover
// that only records, and a plot filled with curves whose pixels are easy to find.
#pragma once

#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphMessages.h"

#include <QCoreApplication>
#include <QObject>
#include <QStatusTipEvent>
#include <QStringList>

#include <vector>

namespace GraphUiTest {

struct TRecorded {
    Graph::TGraphMessageKind Kind;
    std::int32_t GraphId;
    std::int32_t CurveKey;
    QString Legend;
    Graph::TResultNodeDrag Node;
};

class TRecorder : public QObject {
public:
    std::vector<TRecorded> Messages;
    QStringList StatusTips; // texts for the main window's first status panel, in order
    // Delivers what was posted, then hands the messages over.
    std::vector<TRecorded> Take() {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(Messages, {});
    }
    bool event(QEvent* e) override {
        if (const auto* m = Graph::AsGraphMessage(e)) {
            Messages.push_back({m->Kind(), m->GraphId, m->CurveKey, m->Legend, m->Node});
            return true;
        }
        if (e->type() == QEvent::StatusTip) {
            StatusTips.push_back(static_cast<QStatusTipEvent*>(e)->tip());
            return true;
        }
        return QObject::event(e);
    }
};

class TFakeCursorMover : public Graph::TCursorMover {
public:
    std::vector<QPoint> Moves;
    void MoveTo(QWidget&, QPoint local) override { Moves.push_back(local); }
};

} // namespace GraphUiTest
