/*
 * Works out window rectangles from plain rectangles: a spot for a new window among the open ones,
 * a saved window pulled back inside an area, cascade and tiled layouts with per-window floors, a
 * saved main window fitted to a screen, and the screen a rectangle covers most. NewWindowPlace
 * scores the clamped candidate corners from Candidates with Overlap and CoversATitleBar, and
 * breaks ties with ReadsBefore. MovedInside and FitToScreen keep a rectangle inside with
 * ClampInto. No state is kept between calls.
 */
#include "main/core/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Main {

namespace {

long long Area(const QRect& r) {
    // Widened before multiplying so a large rectangle cannot overflow int; the empty rectangle
    // that intersected() gives for disjoint ones counts 0.
    return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

long long Overlap(const QRect& r, const QList<QRect>& others) {
    long long sum = 0;
    for (const QRect& o : others)
        sum += Area(r.intersected(o));
    return sum;
}

// Its title bar would lie on another window's title bar.
bool CoversATitleBar(const QPoint& p, const QList<QRect>& others) {
    return std::any_of(others.begin(), others.end(), [&](const QRect& o) {
        // Example: p = (100, 100) against a window at (110, 90) differs by 10 and 10, both under
        // 24, so it covers that title bar.
        return std::abs(o.left() - p.x()) < CascadeStep && std::abs(o.top() - p.y()) < CascadeStep;
    });
}

// One coordinate moved so that a length `size` from it lies within [low, low + room).
int ClampInto(int value, int low, int room, int size) {
    // The upper bound is the last start that still fits, or low when size exceeds room: low 0,
    // room 1000, size 400 gives [0, 600], so 700 becomes 600, and size 1200 pins it to 0.
    return std::clamp(value, low, std::max(low, low + room - size));
}

// The places worth trying: the area's corners, beside and below every other window, and the
// cascade's steps; each moved inside the area.
QList<QPoint> Candidates(const QRect& area, const QList<QRect>& others, QSize size) {
    QList<QPoint> raw{area.topLeft(),
                      {area.right() + 1 - size.width(), area.top()},
                      {area.left(), area.bottom() + 1 - size.height()},
                      {area.right() + 1 - size.width(), area.bottom() + 1 - size.height()}};
    for (const QRect& o : others) {
        // right() is left + width - 1, so right() + 1 is the first column past o; these points put
        // the window beside, below, left of and above o, and level with it at the area's edge.
        raw << QPoint(o.right() + 1, o.top()) << QPoint(o.left(), o.bottom() + 1)
            << QPoint(o.right() + 1, area.top()) << QPoint(area.left(), o.bottom() + 1)
            << QPoint(o.left() - size.width(), o.top())
            << QPoint(o.left(), o.top() - size.height());
    }
    // Starts at k = 1 because the area's top-left is already the first corner, and stops before
    // the window would cross the right or bottom edge.
    for (int k = 1; area.left() + k * CascadeStep + size.width() <= area.right() + 1 &&
                    area.top() + k * CascadeStep + size.height() <= area.bottom() + 1;
         ++k)
        raw << area.topLeft() + QPoint(k * CascadeStep, k * CascadeStep);
    QList<QPoint> out;
    for (const QPoint& p : raw) {
        const QPoint inside(ClampInto(p.x(), area.left(), area.width(), size.width()),
                            ClampInto(p.y(), area.top(), area.height(), size.height()));
        // Clamping can send several points to one place; only the first is kept, so the order
        // stays stable.
        if (!out.contains(inside)) out << inside;
    }
    return out;
}

bool ReadsBefore(const QPoint& a, const QPoint& b) {
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
}

} // namespace

QRect NewWindowPlace(const QRect& area, const QList<QRect>& others, QSize wanted, QSize minimum) {
    // Example: area 800x600, wanted 520x380, minimum 240x150 gives 520x380; in an area 200 wide
    // the width 200 is raised to 240, too wide, so the window goes at the top-left.
    const QSize size = wanted.boundedTo(area.size()).expandedTo(minimum);
    if (size.width() > area.width() || size.height() > area.height())
        return QRect(area.topLeft(), size);
    const QList<QPoint> places = Candidates(area, others, size);

    // A free place, the first in reading order.
    const QPoint* best = nullptr;
    for (const QPoint& p : places)
        if (Overlap(QRect(p, size), others) == 0 && (!best || ReadsBefore(p, *best))) best = &p;
    if (best) return QRect(*best, size);

    // Else the least overlap, keeping the other windows' title bars in sight where it can;
    // when even that hides much of the window, the cascade's first step left clear, so that
    // many windows stand in order, each title bar under the last.
    const bool anyClear = std::any_of(places.begin(), places.end(),
                                      [&](const QPoint& p) { return !CoversATitleBar(p, others); });
    long long least = std::numeric_limits<long long>::max();
    for (const QPoint& p : places) {
        if (anyClear && CoversATitleBar(p, others)) continue;
        const long long overlap = Overlap(QRect(p, size), others);
        // best is still null here on the first place, but that place always beats the maximum, so
        // ReadsBefore is reached only once best is set.
        if (overlap < least || (overlap == least && ReadsBefore(p, *best))) {
            least = overlap;
            best = &p;
        }
    }
    // Accepted when at most half the window is covered: a 520x380 window (197 600 px) passes with
    // up to 98 800 px of overlap.
    if (least * 2 <= Area(QRect(*best, size))) return QRect(*best, size);
    // Unlike Candidates, this starts at k = 0, the area's top-left itself.
    for (int k = 0; area.left() + k * CascadeStep + size.width() <= area.right() + 1 &&
                    area.top() + k * CascadeStep + size.height() <= area.bottom() + 1;
         ++k) {
        const QPoint step = area.topLeft() + QPoint(k * CascadeStep, k * CascadeStep);
        if (!CoversATitleBar(step, others)) return QRect(step, size);
    }
    return QRect(*best, size);
}

QRect MovedInside(const QRect& window, const QRect& area, QSize minimum) {
    // Bounding by the area raised to minimum lets a minimum larger than the area win; a 900x700
    // window in 800x600 becomes 800x600, then ClampInto slides it inside.
    const QSize size = window.size().boundedTo(area.size().expandedTo(minimum)).expandedTo(minimum);
    return QRect(QPoint(ClampInto(window.left(), area.left(), area.width(), size.width()),
                        ClampInto(window.top(), area.top(), area.height(), size.height())),
                 size);
}

QList<QRect> CascadeRects(const QRect& area, const QList<QSize>& floors) {
    QList<QRect> out;
    const int n = static_cast<int>(floors.size());
    // Example: an 800x600 area and three windows give 752x552 each, at offsets 0, 24 and 48.
    const QSize shared = area.size() - QSize((n - 1) * CascadeStep, (n - 1) * CascadeStep);
    for (int i = 0; i < n; ++i)
        out << QRect(area.topLeft() + QPoint(i * CascadeStep, i * CascadeStep),
                     shared.expandedTo(floors[i]));
    return out;
}

QList<QRect> TiledRects(const QRect& area, const QList<QSize>& floors, TTiling tiling) {
    QList<QRect> out;
    const int n = static_cast<int>(floors.size());
    if (n == 0) return out;
    const bool across = tiling == TTiling::SideBySide;
    const int length = across ? area.width() : area.height();
    const int share = length / n;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        // The last window takes what the division left over.
        const int own = i == n - 1 ? std::max(share, length - at) : share;
        if (across) {
            const QSize size = QSize(own, area.height()).expandedTo(floors[i]);
            out << QRect(area.topLeft() + QPoint(at, 0), size);
            // Advancing by the real width lets a window raised to its floor push the rest along:
            // width 1000 and three floors of 400 place them at 0, 400 and 800, and the last still
            // gets 333 raised to 400.
            at += size.width();
        } else {
            const QSize size = QSize(area.width(), own).expandedTo(floors[i]);
            out << QRect(area.topLeft() + QPoint(0, at), size);
            at += size.height();
        }
    }
    return out;
}

TFrameFit FitToScreen(const TFrameFit& saved, const QMargins& frame, const QRect& screen,
                      QSize minimum) {
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The frame is taken off the screen size so the whole outer rectangle can fit; minimum applies
    // to the client only.
    const QSize client = saved.ClientSize.boundedTo(screen.size() - extra).expandedTo(minimum);
    const QRect outer(saved.FramePos, client + extra);
    if (screen.contains(outer)) return {saved.FramePos, client};
    return {QPoint(ClampInto(outer.left(), screen.left(), screen.width(), outer.width()),
                   ClampInto(outer.top(), screen.top(), screen.height(), outer.height())),
            client};
}

int ScreenFor(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty()) return -1;
    int best = 0;
    // Coverage must be strictly greater to win, so a window on no screen gets index 0 and ties go
    // to the lower index.
    long long most = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const long long covered = Area(window.intersected(screens[i]));
        if (covered > most) {
            most = covered;
            best = i;
        }
    }
    return best;
}

} // namespace Main
