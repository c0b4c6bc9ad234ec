// Where windows go: a new graph window among the open ones, a reopened one moved into the work
// area, cascade and tilings with the graph windows' floor, the main window's saved place fitted
// to the screen it opens on.
#include "main/core/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace Main;

namespace {

// Default size of a new graph window; the expected rectangles below use it whenever the area has
// room for it.
const QSize Graph{520, 380};
// Smallest graph window: no placement below shrinks a window past it, even when the area is
// smaller.
const QSize GraphMin{240, 150};

} // namespace

TEST(NewWindowPlace, WhollyInsideTheWorkAreaWhereverItFits) {
    // The progress window at the area's top-left corner, 420 by 330. Rows that list it as the only
    // open window test placement around it.
    const QRect progress(0, 0, 420, 330); // the progress window at the area's corner
    const struct {
        const char* What;
        QRect Area;
        QList<QRect> Others;
        QRect Expected;
    } rows[] = {
        {"empty area: the corner", {0, 0, 1000, 600}, {}, {0, 0, 520, 380}},
        {"beside the progress window", {0, 0, 1000, 600}, {progress}, {420, 0, 520, 380}},
        // No free place: the corner that covers the progress window least, all of it in view.
        {"narrow area beside the progress window",
         {0, 0, 760, 500},
         {progress},
         {240, 120, 520, 380}},
        {"below when the side is taken", {0, 0, 600, 800}, {{0, 0, 600, 330}}, {0, 330, 520, 380}},
        {"area smaller than the window: as large as the area",
         {0, 0, 400, 300},
         {},
         {0, 0, 400, 300}},
        {"area smaller than the minimum: the minimum at the corner",
         {0, 0, 200, 100},
         {},
         {0, 0, 240, 150}},
    };
    // In the narrow 760 by 500 row there is no room beside the progress window (420 + 520 > 760)
    // and none below it (330 + 380 > 500). Of the four corners, the bottom-right at (240, 120)
    // overlaps it by only 180 by 210, the least of the four.
    for (const auto& r : rows)
        EXPECT_EQ(NewWindowPlace(r.Area, r.Others, Graph, GraphMin), r.Expected) << r.What;
}

TEST(NewWindowPlace, ManyGraphsStayInsideAndKeepTheirTitleBarsApart) {
    // "Отдельные графики" of a file with eight columns, one after another.
    for (const QRect area :
         {QRect(0, 0, 1000, 600), QRect(0, 0, 700, 450), QRect(0, 0, 1900, 900)}) {
        // Each new place joins the open list, so every call sees all windows placed before it, as
        // a run of eight "Отдельные графики" would.
        QList<QRect> open;
        for (int i = 0; i < 8; ++i) {
            const QRect place = NewWindowPlace(area, open, Graph, GraphMin);
            EXPECT_TRUE(area.contains(place)) << i << " in " << area.width();
            // Two windows clash when their top-left corners are less than CascadeStep apart both
            // across and down, which would stack their title bars.
            for (const QRect& o : open)
                EXPECT_FALSE(std::abs(o.left() - place.left()) < CascadeStep &&
                             std::abs(o.top() - place.top()) < CascadeStep)
                    << i << " in " << area.width();
            open << place;
        }
    }
}

// Windows reopened at their saved place are moved into the area and grown to the minimum; the size
// shrinks only when the window is larger than the area.
TEST(MovedInside, ReopenedWindowsComeBackInView) {
    const QRect area(0, 0, 800, 500);
    const struct {
        const char* What;
        QRect Saved;
        QRect Expected;
    } rows[] = {
        {"inside: unchanged", {100, 50, 520, 380}, {100, 50, 520, 380}},
        {"past the right edge", {700, 50, 520, 380}, {280, 50, 520, 380}},
        {"above and left", {-50, -20, 520, 380}, {0, 0, 520, 380}},
        {"larger than the area", {30, 30, 1200, 900}, {0, 0, 800, 500}},
        {"below the minimum", {10, 10, 100, 80}, {10, 10, 240, 150}},
    };
    // For example, "past the right edge" keeps its size and moves left to 800 - 520 = 280.
    for (const auto& r : rows)
        EXPECT_EQ(MovedInside(r.Saved, area, GraphMin), r.Expected) << r.What;
    // An area smaller than the minimum: the window's corner at the area's corner.
    EXPECT_EQ(MovedInside({50, 50, 520, 380}, {0, 0, 200, 100}, GraphMin), QRect(0, 0, 240, 150));
}

// Tiling and cascade keep each window at least at its floor. A column that does not fit runs past
// the area, which the area then scrolls.
TEST(Arrangement, GraphWindowsAreNeverSqueezedBelowTheirFloor) {
    const QSize progress(420, 330); // fixed: its floor is its size
    const struct {
        const char* What;
        QRect Area;
        QList<QSize> Floors;
        TTiling Tiling;
        QList<QRect> Expected;
    } rows[] = {
        {"two above each other, room enough",
         {0, 0, 900, 700},
         {ArrangedGraphFloor, ArrangedGraphFloor},
         TTiling::OneAboveAnother,
         {{0, 0, 900, 350}, {0, 350, 900, 350}}},
        {"three above each other in a low area: the area scrolls",
         {0, 0, 900, 600},
         {ArrangedGraphFloor, ArrangedGraphFloor, ArrangedGraphFloor},
         TTiling::OneAboveAnother,
         {{0, 0, 900, 300}, {0, 300, 900, 300}, {0, 600, 900, 300}}},
        {"side by side, the last takes the odd pixel",
         {0, 0, 1001, 500},
         {ArrangedGraphFloor, ArrangedGraphFloor},
         TTiling::SideBySide,
         {{0, 0, 500, 500}, {500, 0, 501, 500}}},
        {"side by side in a narrow area, beside the progress window",
         {0, 0, 900, 500},
         {progress, ArrangedGraphFloor, ArrangedGraphFloor},
         TTiling::SideBySide,
         {{0, 0, 420, 500}, {420, 0, 400, 500}, {820, 0, 400, 500}}},
    };
    // In the narrow row, 900 - 420 leaves 240 for each graph, below the floor, so each graph keeps
    // its floor width of 400 and the last one ends at 1220.
    for (const auto& r : rows)
        EXPECT_EQ(TiledRects(r.Area, r.Floors, r.Tiling), r.Expected) << r.What;

    // The 900 by 700 case below shows a step of 24. Eight windows in 700 by 450 then get 700 - 7 ×
    // 24 = 532 across; the height 450 - 168 = 282 is raised to 300 by the floor.
    const QList<QRect> cascade =
        CascadeRects({0, 0, 700, 450}, QList<QSize>(8, ArrangedGraphFloor));
    ASSERT_EQ(cascade.size(), 8);
    EXPECT_EQ(cascade[0], QRect(0, 0, 532, 300));
    EXPECT_EQ(cascade[7].topLeft(), QPoint(7 * CascadeStep, 7 * CascadeStep));
    for (const QRect& r : cascade)
        EXPECT_EQ(r.size(), QSize(532, 300));
    EXPECT_EQ(CascadeRects({0, 0, 900, 700}, {ArrangedGraphFloor, ArrangedGraphFloor}),
              (QList<QRect>{{0, 0, 876, 676}, {24, 24, 876, 676}}));
}

// The saved place is the frame's inside, while Frame holds the title bar and border margins around
// it. In the large row, 700 - 2 by 450 - 21 gives 698 by 429, and past the right edge, 1400 - 2 -
// 800 = 598.
TEST(FitToScreen, TheSavedPlaceComesBackAndALargeWindowIsFittedToTheScreen) {
    const QRect screen(0, 0, 1400, 900);
    const QMargins openbox(1, 20, 1, 1); // title bar and borders
    const QSize minimum(600, 400);
    const struct {
        const char* What;
        TFrameFit Saved;
        QMargins Frame;
        QRect Screen;
        TFrameFit Expected;
    } rows[] = {
        {"fits: exactly where it was",
         {{100, 140}, {800, 600}},
         openbox,
         screen,
         {{100, 140}, {800, 600}}},
        {"fits without a frame", {{100, 140}, {800, 600}}, {}, screen, {{100, 140}, {800, 600}}},
        // Saved at scale 1, opened at scale 2: the screen is half as large in the window's units.
        {"larger than the screen",
         {{100, 100}, {1360, 840}},
         openbox,
         {0, 0, 700, 450},
         {{0, 0}, {698, 429}}},
        {"larger than the screen, no frame yet",
         {{100, 100}, {1360, 840}},
         {},
         {0, 0, 700, 450},
         {{0, 0}, {700, 450}}},
        {"partly past the right edge",
         {{1000, 100}, {800, 600}},
         openbox,
         screen,
         {{598, 100}, {800, 600}}},
        {"on a screen to the left",
         {{-1500, 100}, {800, 600}},
         openbox,
         {-1920, 0, 1920, 1080},
         {{-1500, 100}, {800, 600}}},
        {"screen below the minimum: the minimum at its corner",
         {{50, 50}, {800, 600}},
         openbox,
         {0, 0, 512, 384},
         {{0, 0}, {600, 400}}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FitToScreen(r.Saved, r.Frame, r.Screen, minimum), r.Expected) << r.What;
}

// ScreenFor returns the index of the screen with the largest overlap, 0 when none overlaps, and -1
// when there are no screens.
TEST(FitToScreen, TheScreenTheWindowCoversMostElseThePrimary) {
    const QList<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(ScreenFor({100, 100, 800, 600}, screens), 0);
    // Across x 1800 to 2600 the window lies 120 wide on screen 0 and 680 wide on screen 1.
    EXPECT_EQ(ScreenFor({1800, 100, 800, 600}, screens), 1);
    EXPECT_EQ(ScreenFor({5000, 5000, 800, 600}, screens), 0); // that screen is gone
    EXPECT_EQ(ScreenFor({0, 0, 10, 10}, {}), -1);
}
