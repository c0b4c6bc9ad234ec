// The main window's windows in view: the saved place and size of the main window through a
// close and a start, a size too large for the screen fitted to it, new graph windows wholly in
// the work area beside the progress window, cascade and tilings that never squeeze a graph
// window, and the log's opening height.
#include "MainFormFixture.h"

#include "graph/ui/GraphForm.h"
#include "main/WindowArrange.h"
#include "main/core/WindowPlacement.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>

using namespace Main;

namespace {

void WriteForm(const QString& dir, const QRect& place, int memoHeight = 47) {
    QSettings ini(dir + "/Main.ini", QSettings::IniFormat);
    ini.setValue("Form/Left", place.left());
    ini.setValue("Form/Top", place.top());
    ini.setValue("Form/Width", place.width());
    ini.setValue("Form/Height", place.height());
    ini.setValue("BottomMemo/Height", memoHeight);
}

QRect ReadForm(const QString& dir) {
    QSettings ini(dir + "/Main.ini", QSettings::IniFormat);
    return QRect(ini.value("Form/Left").toInt(), ini.value("Form/Top").toInt(),
                 ini.value("Form/Width").toInt(), ini.value("Form/Height").toInt());
}

QList<QMdiSubWindow*> GraphSubWindows(QMdiArea& area) {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder))
        if (qobject_cast<Graph::TGraphForm*>(w->widget())) out << w;
    return out;
}

void Settle() {
    TMainFixture::WaitFor([] { return false; }, 50);
}

} // namespace

TEST(MainWindowPlace, SavedPlaceComesBackAtEveryStartAndALargeSizeIsFittedToTheScreen) {
    TMainFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect kept(screen.left() + 30, screen.top() + 40, 640, 420);
    WriteForm(f.Dir, kept);
    for (int start = 0; start < 3; ++start) {
        TMainForm& w = f.Open();
        w.showAtStart();
        Settle();
        EXPECT_EQ(SavedPlace(w), kept) << start;
        EXPECT_TRUE(w.close());
        f.Window.reset();
        EXPECT_EQ(ReadForm(f.Dir), kept) << start;
    }

    // Kept at another scale or on a larger screen: fitted, not below the window's minimum.
    WriteForm(f.Dir, QRect(screen.left() + 100, screen.top() + 100, screen.width() * 2,
                           screen.height() * 2));
    TMainForm& w = f.Open();
    w.showAtStart();
    Settle();
    const QSize fitted = screen.size().expandedTo(w.minimumSize());
    EXPECT_EQ(w.frameGeometry().size(), fitted);
    EXPECT_EQ(w.frameGeometry().topLeft(), screen.topLeft());
}

TEST(MainWindowPlace, TheLogOpensAtLeastFiveLinesTall) {
    for (const int kept : {47, 150}) {
        TMainFixture f;
        WriteForm(f.Dir, QRect(20, 20, 780, 560), kept);
        TMainForm& w = f.Open();
        w.showAtStart();
        Settle();
        auto* log = w.findChild<QPlainTextEdit*>("BottomMemo");
        ASSERT_NE(log, nullptr);
        const int lines = log->viewport()->height() / log->fontMetrics().lineSpacing();
        EXPECT_GE(lines, 5) << kept;
        if (kept > FiveLinesHeight(*log)) {
            EXPECT_EQ(log->height(), kept);
        }
    }
}

TEST(MainWindowPlace, GraphWindowsOpenInViewAndArrangementsNeverSqueezeThem) {
    TMainFixture f;
    WriteForm(f.Dir, QRect(0, 0, 780, 560));
    TMainForm& w = f.Open();
    w.showAtStart();
    Settle();
    QMdiArea& area = *w.mdiArea();
    // A window standing where the progress window stands during a run.
    auto* progress = area.addSubWindow(new QWidget);
    progress->setGeometry(0, 0, 420, 330);
    progress->show();

    for (int id = 0; id < 8; ++id) {
        w.graphs().newGraphWindow(id, QStringLiteral("Graph %1").arg(id));
        const QRect placed = GraphSubWindows(area).back()->geometry();
        EXPECT_TRUE(area.viewport()->rect().contains(placed)) << id;
    }

    for (const TArrangement arrangement :
         {TArrangement::Cascade, TArrangement::OneAboveAnother, TArrangement::SideBySide}) {
        if (arrangement == TArrangement::Cascade)
            w.action("WindowCascade")->trigger();
        else if (arrangement == TArrangement::OneAboveAnother)
            w.tileHorizontally();
        else
            w.tileVertically();
        Settle();
        for (QMdiSubWindow* sub : GraphSubWindows(area)) {
            EXPECT_GE(sub->width(), ArrangedGraphFloor.width()) << int(arrangement);
            EXPECT_GE(sub->height(), ArrangedGraphFloor.height()) << int(arrangement);
        }
    }
    // Nine windows side by side do not fit: the work area scrolls to them.
    EXPECT_GT(area.horizontalScrollBar()->maximum(), 0);
}
