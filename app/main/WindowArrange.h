// The windows put where they are seen: the main window's saved place on the screen it opens on,
// cascade and the two tilings of the work area with graph windows never squeezed below the size
// where their buttons cover the plot, and the log's opening height.
//
//     window.move(savedLeft, savedTop);               // the outer corner, frame included
//     window.resize(savedWidth, savedHeight);         // the client size
//     Main::FitToItsScreen(window);                   // before it is shown, and once framed
//     const QRect kept = Main::SavedPlace(window);    // outer corner and client size to store
//     Main::ArrangeWindows(*mdiArea, Main::TArrangement::Cascade);
#pragma once

#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QWidget;

namespace Main {

// The main window's place as "Main.ini" keeps it: the outer top-left corner (frame included,
// as move() takes it) and the client size, of the normal (not maximised) window.
QRect SavedPlace(const QWidget& window);

// A window larger than the screen it opens on is made to fit it, and one lying partly outside
// it is moved in; a window that fits stays where it is. Before the window is shown its frame is
// not known: the fit is done again once the window manager has framed it.
void FitToItsScreen(QWidget& window);

enum class TArrangement { Cascade, OneAboveAnother, SideBySide };
// The work area's visible, not minimised windows in creation order; graph windows kept at
// least at ArrangedGraphFloor (the area scrolls to the rest).
void ArrangeWindows(QMdiArea& area, TArrangement arrangement);

// A new child of the work area: wholly in its visible part, beside the open windows where there
// is room, at the wanted size or smaller down to the minimum.
void PlaceNewWindow(QMdiArea& area, QMdiSubWindow& window, QSize wanted, QSize minimum);

// The log's height (pixels) at which it shows five lines.
int FiveLinesHeight(const QPlainTextEdit& log);

} // namespace Main
