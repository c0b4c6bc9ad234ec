// Moves the mouse pointer, so a pan can go on past the window's edge. Behind a seam because the
// pointer can be moved on X11 only (elsewhere the real mover does nothing) and because tests
// must not move the pointer of the person running them.
#pragma once

#include <QPoint>

class QWidget;

namespace Graph {

class TCursorMover {
public:
    virtual ~TCursorMover() = default;
    // Puts the pointer at `local`, in the coordinates of `widget`.
    virtual void MoveTo(QWidget& widget, QPoint local) = 0;
};

// QCursor::setPos.
class TQtCursorMover : public TCursorMover {
public:
    void MoveTo(QWidget& widget, QPoint local) override;
};

} // namespace Graph
