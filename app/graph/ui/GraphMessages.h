// The messages a graph window sends to the main window: custom events numbered like the window
// messages they stand for (1024 + 101 .. 105). Each carries by value everything the main window
// needs, so it stays valid when the window or the tree item it came from is gone by the time it
// is handled.
//
//     bool TMainWindow::event(QEvent* e) {
//         if (const auto* m = Graph::AsGraphMessage(e)) {
//             switch (m->Kind()) {
//             case Graph::TGraphMessageKind::Closed: DeleteGraph(m->GraphId); ...
//             case Graph::TGraphMessageKind::NodeDropped: for (auto& c : m->Node.Columns) ...
//             ...
//             }
//             return true;
//         }
//         return QMainWindow::event(e);
//     }
#pragma once

#include "graph/ui/GraphMime.h"

#include <QEvent>
#include <QString>

#include <cstdint>

namespace Graph {

// Window-message numbers: WM_USER (1024) + 101 .. 105.
enum class TGraphMessageKind : int {
    Closed = 1024 + 101,        // the window closes (sent, handled before the window goes)
    CurveDeleted = 1024 + 102,  // CurveKey was deleted (-1: nothing was selected)
    NodeDropped = 1024 + 103,   // a results-tree node was dropped on the window: Node
    CurveCopied = 1024 + 104,   // a curve was copied in under CurveKey with Legend
    LegendChanged = 1024 + 105, // the plot changed so the project must be saved again: a legend
                                // renamed (CurveKey, Legend) or a whole graph file loaded (-1)
};

inline constexpr QEvent::Type WM_GRAPH_CLOSED =
    static_cast<QEvent::Type>(TGraphMessageKind::Closed);
inline constexpr QEvent::Type WM_GRAPH_CURVE_DELETED =
    static_cast<QEvent::Type>(TGraphMessageKind::CurveDeleted);
inline constexpr QEvent::Type WM_GRAPH_NODE_DROPPED =
    static_cast<QEvent::Type>(TGraphMessageKind::NodeDropped);
inline constexpr QEvent::Type WM_GRAPH_CURVE_COPIED =
    static_cast<QEvent::Type>(TGraphMessageKind::CurveCopied);
inline constexpr QEvent::Type WM_GRAPH_LEGEND_CHANGED =
    static_cast<QEvent::Type>(TGraphMessageKind::LegendChanged);

class TGraphMessage : public QEvent {
public:
    TGraphMessage(TGraphMessageKind kind, std::int32_t graphId, std::int32_t curveKey = 0)
        : QEvent(static_cast<QEvent::Type>(kind)), GraphId(graphId), CurveKey(curveKey) {}
    TGraphMessageKind Kind() const { return static_cast<TGraphMessageKind>(type()); }

    std::int32_t GraphId;  // the graph window's id
    std::int32_t CurveKey; // deleted, copied or renamed curve; 0 when none applies
    QString Legend;        // legend of a copied or renamed curve
    TResultNodeDrag Node;  // the dropped results-tree node (NodeDropped only)
};

// The message an event is, or nothing for any other event.
inline const TGraphMessage* AsGraphMessage(const QEvent* e) {
    const int t = static_cast<int>(e->type());
    if (t < static_cast<int>(TGraphMessageKind::Closed) ||
        t > static_cast<int>(TGraphMessageKind::LegendChanged))
        return nullptr;
    return dynamic_cast<const TGraphMessage*>(e);
}

} // namespace Graph
