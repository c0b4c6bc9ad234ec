/*
 * Moves the pointer to a widget-local point mapped to screen coordinates.
 */
#include "graph/ui/CursorMover.h"

#include <QCursor>
#include <QWidget>

namespace Graph {

void TQtCursorMover::MoveTo(QWidget& widget, QPoint local) {
    QCursor::setPos(widget.mapToGlobal(local));
}

} // namespace Graph
