// Dragging nodes out of the results tree onto graph windows, and what a node of that tree
// stands for: a column of a result file, or the whole file with its columns.
//
// While the left button is held on the tree, the once-a-second refresh of the tree waits: it
// would refill the tree under the pointer, and the node a drag carries must stay what the user
// pressed on. The refresh that waited is asked for again once the button is released.
//
//     TResultsDrag drag(*resultsTree, [this] { return resDir(); }, [this] { ...post a tick... });
//     if (drag.holdTick()) return;          // a tick came while the button is held: it waits
//     if (const auto node = drag.selectedNode()) ...open its columns as graphs...
//     QMimeData* mime = drag.resultNodeMimeData(*item);   // what a drag of `item` carries
#pragma once

#include "graph/ui/GraphMime.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

namespace Main {

class TResultsDrag : public QObject {
public:
    // `resultDir` tells the directory of the files the tree shows now; `tickAgain` asks for the
    // refresh that waited for the button. The tree must outlive this object.
    TResultsDrag(QTreeWidget& tree, std::function<QString()> resultDir,
                 std::function<void()> tickAgain);

    std::optional<Graph::TResultNodeDrag> nodeOf(const QTreeWidgetItem* item) const;
    std::optional<Graph::TResultNodeDrag> selectedNode() const;
    // What a drag of that node carries (a column, or a file with its columns).
    QMimeData* resultNodeMimeData(const QTreeWidgetItem& item) const;

    // A refresh tick arrived: true when the button is held on the tree, and the tick waits
    // until it is released.
    bool holdTick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool resultsTreeMouse(QEvent* e); // true: the event was taken (a drag started)
    bool treeHeld();                  // the button pressed on the tree is still held
    void endTreeDrag();

    QTreeWidget& Tree;
    const std::function<QString()> ResultDir;
    const std::function<void()> TickAgain;
    bool TreeDragPending = false; // left button held on the tree
    bool TreeDragRunning = false; // inside the drag's own event loop
    bool TickDeferred = false;    // a refresh waits for the button
    QPoint TreeDragStart;         // where the button went down, viewport pixels
    std::optional<Graph::TResultNodeDrag> TreeDragNode; // what a drag from there carries
};

} // namespace Main
