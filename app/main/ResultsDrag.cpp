/*
 * Turns a left-button press on the results tree followed by a short move into a copy drag that
 * carries the pressed node, encoded under the result-node MIME type. The node is taken at the
 * press, so a refresh between press and move cannot change what is dragged. holdTick, treeHeld and
 * endTreeDrag hold back refresh ticks while the button is down and replay one through TickAgain
 * once the wait ends.
 */
#include "main/ResultsDrag.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

namespace Main {

namespace {

constexpr int TreeDragDistance = 5; // pixels the mouse moves before a node drag begins

} // namespace

TResultsDrag::TResultsDrag(QTreeWidget& tree, std::function<QString()> resultDir,
                           std::function<void()> tickAgain)
    : Tree(tree), ResultDir(std::move(resultDir)), TickAgain(std::move(tickAgain)) {
    Tree.viewport()->installEventFilter(this);
}

// A child item is one column, numbered by its 1-based place under its file: the third child gives
// 3. A top-level item is the whole file, with all its children numbered 1 to childCount.
std::optional<Graph::TResultNodeDrag> TResultsDrag::nodeOf(const QTreeWidgetItem* item) const {
    if (!item) return std::nullopt;
    Graph::TResultNodeDrag node;
    node.ResultDir = ResultDir();
    if (const QTreeWidgetItem* file = item->parent()) {
        node.FileName = file->text(0);
        node.Columns.push_back(
            {file->indexOfChild(const_cast<QTreeWidgetItem*>(item)) + 1, item->text(0)});
        return node;
    }
    node.FileName = item->text(0);
    node.WholeFile = true;
    for (int i = 0; i < item->childCount(); ++i)
        node.Columns.push_back({i + 1, item->child(i)->text(0)});
    return node;
}

std::optional<Graph::TResultNodeDrag> TResultsDrag::selectedNode() const {
    const QList<QTreeWidgetItem*> items = Tree.selectedItems();
    // Only the first selected item is used.
    return items.isEmpty() ? std::nullopt : nodeOf(items.front());
}

QMimeData* TResultsDrag::resultNodeMimeData(const QTreeWidgetItem& item) const {
    auto* mime = new QMimeData;
    if (const auto node = nodeOf(&item))
        mime->setData(Graph::ResultNodeMimeType, Graph::EncodeResultNode(*node));
    return mime;
}

bool TResultsDrag::holdTick() {
    if (!treeHeld()) return false;
    TickDeferred = true;
    return true;
}

bool TResultsDrag::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Tree.viewport() && resultsTreeMouse(e)) return true;
    return QObject::eventFilter(watched, e);
}

bool TResultsDrag::resultsTreeMouse(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        TreeDragPending = true;
        TreeDragStart = m->position().toPoint();
        // Pressing on empty space gives no node, so the following moves start no drag.
        TreeDragNode = nodeOf(Tree.itemAt(TreeDragStart));
        return false;
    }
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (!TreeDragPending || !TreeDragNode || !(m->buttons() & Qt::LeftButton)) return false;
        // Moving 3 pixels right and 2 down gives a Manhattan length of 5, which is enough to
        // start.
        if ((m->position().toPoint() - TreeDragStart).manhattanLength() < TreeDragDistance)
            return false;
        auto* mime = new QMimeData;
        mime->setData(Graph::ResultNodeMimeType, Graph::EncodeResultNode(*TreeDragNode));
        auto* drag = new QDrag(&Tree);
        drag->setMimeData(mime);
        // exec blocks in its own event loop until the drop; the flag keeps treeHeld from ending
        // the wait during that loop, and returning true keeps the tree from also acting on this
        // move.
        TreeDragRunning = true;
        drag->exec(Qt::CopyAction);
        TreeDragRunning = false;
        endTreeDrag();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release still reaches the tree, so it can select the item as usual.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) endTreeDrag();
        return false;
    default:
        return false;
    }
}

bool TResultsDrag::treeHeld() {
    // A release that reached another window (a box opened meanwhile) ends the wait as well.
    if (TreeDragPending && !TreeDragRunning && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        endTreeDrag();
    return TreeDragPending;
}

void TResultsDrag::endTreeDrag() {
    TreeDragPending = false;
    TreeDragNode.reset();
    // Pending and the node are cleared first, so a tick asked for by TickAgain is not held again.
    if (!TickDeferred) return;
    // The refresh that waited for the button comes now.
    TickDeferred = false;
    TickAgain();
}

} // namespace Main
