// Shared by the graph window tests: a recorder of what a graph window tells the main window (its
// signals and its status tips), a cursor mover that only records, and a plot filled with curves
// whose pixels are easy to find.
#pragma once

#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphMime.h"

#include <QCoreApplication>
#include <QObject>
#include <QStatusTipEvent>
#include <QStringList>

#include <vector>

namespace GraphUiTest {

enum class TGraphMessageKind { Closed, CurveDeleted, NodeDropped, CurveCopied, LegendChanged };

struct TRecorded {
    TGraphMessageKind Kind;
    std::int32_t GraphId;
    std::int32_t CurveKey;
    QString Legend;
    Graph::TResultNodeDrag Node;
};

class TRecorder : public QObject {
public:
    std::vector<TRecorded> Messages;
    QStringList StatusTips; // texts for the main window's first status panel, in order
    // Records the form's signals, as they are emitted.
    void Watch(Graph::TGraphForm& form) {
        using Graph::TGraphForm;
        using K = TGraphMessageKind;
        connect(&form, &TGraphForm::Closed, this, [this](std::int32_t id) {
            Messages.push_back({K::Closed, id, 0, {}, {}});
        });
        connect(&form, &TGraphForm::CurveDeleted, this, [this](std::int32_t id, int key) {
            Messages.push_back({K::CurveDeleted, id, key, {}, {}});
        });
        connect(&form, &TGraphForm::NodeDropped, this,
                [this](std::int32_t id, const Graph::TResultNodeDrag& node) {
                    Messages.push_back({K::NodeDropped, id, 0, {}, node});
                });
        connect(&form, &TGraphForm::CurveCopied, this,
                [this](std::int32_t id, int key, const QString& legend) {
                    Messages.push_back({K::CurveCopied, id, key, legend, {}});
                });
        connect(&form, &TGraphForm::LegendChanged, this,
                [this](std::int32_t id, int key, const QString& legend) {
                    Messages.push_back({K::LegendChanged, id, key, legend, {}});
                });
    }
    std::vector<TRecorded> Take() { return std::exchange(Messages, {}); }
    bool event(QEvent* e) override {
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
