/*
 * Places windows where they can be seen. FitNow picks the screen holding the framed window with
 * ScreenFor and applies FitToScreen's size and corner. FitToItsScreen runs it now and leaves a
 * TFrameWatch that runs it once more when the frame appears. ArrangeWindows and PlaceNewWindow
 * gather the visible, not minimised children and set the rectangles that CascadeRects, TiledRects
 * or NewWindowPlace compute. FiveLinesHeight sizes the log.
 */
#include "main/WindowArrange.h"

#include "main/core/WindowPlacement.h"

#include "graph/ui/GraphForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

namespace Main {

namespace {

// What the window manager's frame adds on each side; zero before the window is framed.
QMargins FrameMargins(const QWidget& window) {
    // Example: a frame corner at (100,70) with the client at (108,100) gives a left margin of 8
    // and a top margin of 30.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void FitNow(QWidget& window) {
    // A maximised or full-screen window is left as it is.
    if (window.isMaximized() || window.isFullScreen()) return;
    const QMargins frame = FrameMargins(window);
    const TFrameFit saved{window.pos(), window.size()};
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) // the primary first
        screens << screen->availableGeometry();
    // The screen is chosen by the whole framed rectangle, not by the client area alone.
    const QSize outer = saved.ClientSize.grownBy(frame);
    const int at = ScreenFor(QRect(saved.FramePos, outer), screens);
    // With no screen found for the window, nothing is changed.
    if (at < 0) return;
    const TFrameFit fit = FitToScreen(saved, frame, screens[at], window.minimumSize());
    // Only a changed size or corner is applied, so a window that fits gets no resize or move.
    if (fit.ClientSize != window.size()) window.resize(fit.ClientSize);
    if (fit.FramePos != window.pos()) window.move(fit.FramePos);
}

// Fits the window once more when its frame is first known: the window manager frames it only
// after it has been shown.
class TFrameWatch : public QObject {
public:
    explicit TFrameWatch(QWidget& window) : QObject(&window) {
        setObjectName(Name);
        window.installEventFilter(this);
    }
    // The object name lets FitToItsScreen find an existing watch, so repeated calls leave at most
    // one.
    static constexpr const char* Name = "FrameWatch";

    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool moved = e->type() == QEvent::Move || e->type() == QEvent::Resize;
        auto* window = static_cast<QWidget*>(watched);
        // The first Move or Resize with a frame differing from the geometry means the frame is
        // known; the watch removes itself, so the fit is repeated once only.
        if (moved && window->frameGeometry() != window->geometry()) {
            window->removeEventFilter(this);
            deleteLater();
            // After the event: a move from inside its own handler is not wanted.
            QTimer::singleShot(0, window, [guard = QPointer<QWidget>(window)] {
                // The window may be gone before the queued call runs.
                if (guard) FitNow(*guard);
            });
        }
        // Events always pass on to the window unchanged.
        return false;
    }
};

} // namespace

QRect SavedPlace(const QWidget& window) {
    // The frame's offset as it is now; a maximised window keeps the place it returns to.
    const QPoint frameOffset = window.geometry().topLeft() - window.pos();
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    return QRect(normal.topLeft() - frameOffset, normal.size());
}

void FitToItsScreen(QWidget& window) {
    FitNow(window);
    if (!window.findChild<QObject*>(TFrameWatch::Name, Qt::FindDirectChildrenOnly))
        new TFrameWatch(window);
}

void ArrangeWindows(QMdiArea& area, TArrangement arrangement) {
    QList<QMdiSubWindow*> windows;
    QList<QSize> floors;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder)) {
        // Hidden and minimised windows keep their places and take no share of the area.
        if (!w->isVisible() || w->isMinimized()) continue;
        windows << w;
        const bool graph = qobject_cast<Graph::TGraphForm*>(w->widget()) != nullptr;
        // floors stays index-aligned with windows, one entry per arranged window.
        floors << (graph ? w->minimumSize().expandedTo(ArrangedGraphFloor) : w->minimumSize());
    }
    if (windows.isEmpty()) return;
    const QRect visible = area.viewport()->rect();
    const QList<QRect> places =
        arrangement == TArrangement::Cascade
            ? CascadeRects(visible, floors)
            : TiledRects(visible, floors,
                         arrangement == TArrangement::SideBySide ? TTiling::SideBySide
                                                                 : TTiling::OneAboveAnother);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised child is made normal first, so the new geometry takes effect.
        if (w->isMaximized()) w->showNormal();
        w->setGeometry(places[i]);
        if (arrangement == TArrangement::Cascade) w->raise(); // each title bar below the last
    }
}

void PlaceNewWindow(QMdiArea& area, QMdiSubWindow& window, QSize wanted, QSize minimum) {
    QList<QRect> others;
    for (const QMdiSubWindow* w : area.subWindowList())
        if (w != &window && w->isVisible() && !w->isMinimized()) others << w->geometry();
    window.setGeometry(NewWindowPlace(area.viewport()->rect(), others, wanted, minimum));
}

int FiveLinesHeight(const QPlainTextEdit& log) {
    const QMargins frame = log.contentsMargins();
    const int margin = static_cast<int>(log.document()->documentMargin());
    // Example: a line spacing of 16, a document margin of 4 and frame margins of 1 and 1 give 80 +
    // 8 + 2 = 90.
    return 5 * log.fontMetrics().lineSpacing() + 2 * margin + frame.top() + frame.bottom();
}

} // namespace Main
