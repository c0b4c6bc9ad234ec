// Where windows go, without a window: a new graph window in the work area, a reopened one moved
// back into it, cascade and the two tilings with a floor under the graph windows' size, and the
// main window's saved place fitted to the screen it opens on. Rectangles in, rectangles out, in
// the pixels of the area they are given in (work-area viewport or desktop).
//
//     const QRect place = NewWindowPlace(viewport, openWindows, {520, 380}, {240, 150});
//     sub->setGeometry(place);                                   // wholly in view when it fits
//     sub->setGeometry(MovedInside(saved, viewport, {240, 150})); // a reopened graph
//     const auto rects = TiledRects(viewport, floors, TTiling::OneAboveAnother);
//     const TFrameFit fit = FitToScreen({framePos, clientSize}, frame, screenArea, {600, 400});
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace Main {

// A graph window in a cascade or a tiling is never squeezed below this: below it the zoom
// buttons cover the plot and the legend. The work area scrolls instead.
inline constexpr QSize ArrangedGraphFloor{400, 300};
// One cascade step down and right, about a title bar (pixels).
inline constexpr int CascadeStep = 24;

// A window of `wanted` size (not below `minimum`, not above the area when the minimum allows)
// placed in `area` among the `others`: the first free place in reading order where it lies
// wholly inside and overlaps none of them; else the place inside that overlaps them least,
// never with its title bar on another window's title bar where another place is left; when
// that would still hide half of it, the first cascade step whose title bar is clear.
QRect NewWindowPlace(const QRect& area, const QList<QRect>& others, QSize wanted, QSize minimum);

// A window put back where it was, made smaller to fit the area (not below `minimum`) and moved
// so that it lies wholly inside; a window larger than the area even at its minimum keeps the
// area's top-left corner in view.
QRect MovedInside(const QRect& window, const QRect& area, QSize minimum);

// Cascade: window i at i steps down and right, each as large as the area less the steps, but
// never below its floor (ArrangedGraphFloor for graphs, the window's own minimum otherwise).
QList<QRect> CascadeRects(const QRect& area, const QList<QSize>& floors);

enum class TTiling {
    OneAboveAnother, // each as wide as the area, the height shared
    SideBySide,      // each as high as the area, the width shared
};
// Tiling: the area shared evenly, but no window below its floor; the rest lies past the
// area's edge, to be scrolled to.
QList<QRect> TiledRects(const QRect& area, const QList<QSize>& floors, TTiling tiling);

// The main window as it is saved: the outer top-left corner (frame included) and the client
// size. The frame's margins are zero without a window manager or before it has framed the
// window.
struct TFrameFit {
    QPoint FramePos;
    QSize ClientSize;
    friend bool operator==(const TFrameFit&, const TFrameFit&) = default;
};
// The saved place on a screen whose free area is `screen`: a size larger than the screen (the
// frame included) is made to fit, not below `minimum`, and a window that lies partly outside
// is moved in. A window that fits where it is stays exactly there.
TFrameFit FitToScreen(const TFrameFit& saved, const QMargins& frame, const QRect& screen,
                      QSize minimum);

// Which of the screens (their free areas) the saved outer rectangle opens on: the one it
// covers most, else the first (the primary). -1 when there are none.
int ScreenFor(const QRect& window, const QList<QRect>& screens);

} // namespace Main
