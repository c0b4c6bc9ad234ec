// The graph window driven as a user drives it: mouse events at the pixels the plot engine
// reports, keys, the pop-up menus' commands, the legend editor, and drops built from the
// source window's drag data. Messages to the main window are caught by a recording receiver.
#include "GraphUiTestSupport.h"

#include "graph/ui/GraphForm.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace Graph;
using namespace GraphUiTest;
using Widgets::TMsgButton;
using Widgets::TMsgIcon;
using Widgets::TScriptedDialogs;

namespace {

// Curve 0 rises over 300 mks, curve 1 stays level, curve 2 is hidden: three legend entries.
void FillPlot(TScope& s) {
    TPointsVector rise, level, wave;
    for (int i = 0; i <= 300; ++i) {
        rise.push_back({float(i), float(i) / 10.f});
        level.push_back({float(i), 5.f});
        wave.push_back({float(i), float(i % 20)});
    }
    s.PutCurve(0, rise, true, "Ток", "kA", 0);
    s.PutCurve(1, level, true, "Напряжение", "kV", 0);
    s.PutCurve(2, wave, false, "Мощность", "MW", 0);
    s.FitXScale(0, 0);
}

// The first pixel of the plot area where the plot engine finds the curve's line.
QPoint CurvePixel(const TScope& s, int key) {
    for (int x = TScope::AxisColumn + 20; x < s.Width(); x += 7)
        for (int y = 1; y < s.AxisRow(); ++y)
            if (s.HitCurve(x, y) == key) return {x, y};
    ADD_FAILURE() << "no pixel of curve " << key;
    return {};
}

QPoint LegendPixel(const TScope& s, int key) {
    return {TScope::AxisColumn / 2, s.LegendTop(key) + 6};
}

void Mouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(w.mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void Press(QWidget& w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, p, button, button);
}

void Release(QWidget& w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void MoveHeld(QWidget& w, QPoint p) {
    Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

void Key(QObject& target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&target, &e);
}

// A drop as Qt delivers it: the drag enters (where the window accepts or refuses), then drops.
// Returns whether the window accepted the drag.
bool Drop(TGraphForm& onto, const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&onto, &enter);
    QDropEvent e(QPointF(200, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&onto, &e);
    return enter.isAccepted();
}

class GraphForm : public ::testing::Test {
protected:
    std::unique_ptr<TGraphForm> MakeForm(std::int32_t id, bool distance = false) {
        auto form = std::make_unique<TGraphForm>(id, QString(" Graph %1").arg(id), &Receiver,
                                                 Dialogs, Mover);
        Receiver.Watch(*form);
        form->resize(520, 380);
        form->Scope().SetXAxis(distance ? Results::TAxisKind::Distance : Results::TAxisKind::Time);
        FillPlot(form->Scope());
        form->show();
        form->UpdateGraph();
        QObject::connect(form.get(), &TGraphForm::MenuRequested,
                         [this](QMenu* menu, QPoint) { Menus.push_back(menu); });
        return form;
    }
    void TearDown() override {
        EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join("; ").toStdString();
    }

    TRecorder Receiver;
    TScriptedDialogs Dialogs;
    TFakeCursorMover Mover;
    std::vector<QMenu*> Menus;
};

TEST_F(GraphForm, SelectsByLegendAndByLineAndOffersTheRightMenu) {
    auto form = MakeForm(1);
    TScope& s = form->Scope();

    // Left press on a legend entry selects that curve and highlights it alone.
    Press(*form, LegendPixel(s, 1));
    Release(*form, LegendPixel(s, 1));
    EXPECT_EQ(form->ActCurveIndex(), 1);
    EXPECT_EQ(s.FirstActive(), 1);

    // Right press on the hidden curve's legend: selected, and only "Показать" is offered.
    Press(*form, LegendPixel(s, 2), Qt::RightButton);
    EXPECT_EQ(form->ActCurveIndex(), 2);
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus.back(), form->CurveMenu());
    EXPECT_FALSE(form->HideAction()->isVisible());
    EXPECT_TRUE(form->ShowAction()->isVisible());

    // Right press on a visible curve's line: selected, "Скрыть" offered.
    const QPoint onLine = CurvePixel(s, 0);
    Press(*form, onLine, Qt::RightButton);
    EXPECT_EQ(form->ActCurveIndex(), 0);
    ASSERT_EQ(Menus.size(), 2u);
    EXPECT_EQ(Menus.back(), form->CurveMenu());
    EXPECT_TRUE(form->HideAction()->isVisible());
    EXPECT_FALSE(form->ShowAction()->isVisible());

    // Right press on empty plot: nothing selected, the file menu comes up.
    const QPoint empty(s.Width() - 5, 3);
    ASSERT_EQ(s.HitCurve(empty.x(), empty.y()), -1);
    Press(*form, empty, Qt::RightButton);
    EXPECT_EQ(form->ActCurveIndex(), -1);
    EXPECT_EQ(s.FirstActive(), -1);
    ASSERT_EQ(Menus.size(), 3u);
    EXPECT_EQ(Menus.back(), form->FileMenu());

    // Hovering a legend entry shows its legend as a hint and highlights it with the selection.
    Press(*form, LegendPixel(s, 0));
    Release(*form, LegendPixel(s, 0));
    Mouse(*form, QEvent::MouseMove, LegendPixel(s, 1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->CurrentHint(), "Напряжение");
    EXPECT_EQ(s.GetSettings(0).Active, 1);
    EXPECT_EQ(s.GetSettings(1).Active, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.get(), &leave);
    EXPECT_EQ(form->CurrentHint(), "");
    EXPECT_EQ(s.GetSettings(1).Active, 0);
    EXPECT_TRUE(Receiver.Take().empty());
}

TEST_F(GraphForm, ReadoutOfTheActiveCurveGoesToTheStatusPanel) {
    auto form = MakeForm(1);
    TScope& s = form->Scope();
    const auto at = [&s](double x) {
        return QPoint(static_cast<int>(s.XOrigin() + x * s.XScale() + 0.5), s.AxisRow() / 2);
    };
    const auto hover = [&form](QPoint p) {
        Mouse(*form, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    };

    // No active curve: the plot says nothing to the status panel.
    hover(at(100));
    EXPECT_TRUE(Receiver.StatusTips.isEmpty());

    Press(*form, LegendPixel(s, 0));
    Release(*form, LegendPixel(s, 0));
    hover(at(100));
    hover(at(100)); // the same text is not sent again
    hover(at(200.2));
    Press(*form, LegendPixel(s, 1));
    Release(*form, LegendPixel(s, 1));
    hover(at(40));
    hover(LegendPixel(s, 1)); // outside the plot the readout is cleared
    hover(at(40));
    QEvent enterButton(QEvent::Enter);
    QApplication::sendEvent(form->ResetButton(), &enterButton); // so it is over a button
    hover(at(40));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.get(), &leave);
    EXPECT_EQ(Receiver.StatusTips,
              QStringList({"t = 100 мкс  Ток = 10 кА", "t = 200 мкс  Ток = 20 кА",
                           "t = 40 мкс  Напряжение = 5 кВ", "", "t = 40 мкс  Напряжение = 5 кВ", "",
                           "t = 40 мкс  Напряжение = 5 кВ", ""}));
    EXPECT_EQ(form->CurrentReadout(), "");
}

TEST_F(GraphForm, WheelZoomsXAboutThePointerAndHomeFitsAgain) {
    auto form = MakeForm(1);
    TScope& s = form->Scope();
    const int fitted = s.XStep();
    const QPoint p(300, s.AxisRow() / 2);
    const auto dataX = [&s, p] {
        return (p.x() - s.XOrigin()) * s.XStep() * 10.0 / (s.Width() - TScope::AxisColumn) /
               s.XMult();
    };
    const double before = dataX();
    const auto wheel = [&form, p](int delta) {
        QWheelEvent e(QPointF(p), QPointF(form->mapToGlobal(p)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.get(), &e);
    };
    wheel(60); // half a notch: nothing yet
    EXPECT_EQ(s.XStep(), fitted);
    wheel(60);
    wheel(120);
    EXPECT_LT(s.XStep(), fitted);
    EXPECT_LT(s.XOrigin(), TScope::AxisColumn);
    const double pixelUnits = s.XStep() * 10.0 / (s.Width() - TScope::AxisColumn) / s.XMult();
    EXPECT_NEAR(dataX(), before, pixelUnits);
    wheel(-240);
    EXPECT_EQ(s.XStep(), fitted);

    // Home fits X to hold the curves whole: 500 us for curves to 300 us, where the first fit
    // of the new graph stops at 250 us.
    wheel(120);
    Key(*form, Qt::Key_Home);
    EXPECT_EQ(fitted, 25);
    EXPECT_EQ(s.XStep(), 50);
    EXPECT_EQ(s.XMult(), 1.0);
    EXPECT_EQ(s.XOrigin(), TScope::AxisColumn);
}

// Shift + wheel zooms Y about the pointer: the selected curve, or every curve; the plain wheel
// leaves Y alone.
TEST_F(GraphForm, ShiftWheelZoomsYAboutThePointer) {
    auto form = MakeForm(1);
    TScope expected = form->Scope();
    const QPoint p(300, 60);
    const auto wheel = [&form, p](int delta, Qt::KeyboardModifiers mods, QPoint turn = {}) {
        QWheelEvent e(QPointF(p), QPointF(form->mapToGlobal(p)), QPoint(),
                      turn.isNull() ? QPoint(0, delta) : turn, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.get(), &e);
    };
    const auto same = [&](const char* what) {
        const TScope& s = form->Scope();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s.GetSettings(k).YStep, expected.GetSettings(k).YStep) << what << k;
        EXPECT_EQ(s.YOrigin(), expected.YOrigin()) << what;
        EXPECT_EQ(s.XStep(), expected.XStep()) << what;
    };

    const int origin = expected.YOrigin();
    wheel(120, Qt::ShiftModifier); // nothing selected: every curve
    expected.ZoomYAt(p.y(), true, -1);
    same("all in ");
    EXPECT_NE(form->Scope().YOrigin(), origin); // the zero row moved to hold the pointer's value

    Press(*form, LegendPixel(form->Scope(), 1));
    Release(*form, LegendPixel(form->Scope(), 1));
    wheel(-120, Qt::ShiftModifier); // the selected curve only
    expected.ZoomYAt(p.y(), false, 1);
    same("one out ");
    // A Shift + wheel the system turned sideways is the same turn.
    wheel(0, Qt::ShiftModifier, QPoint(-120, 0));
    expected.ZoomYAt(p.y(), false, 1);
    same("sideways ");

    wheel(120, Qt::NoModifier);
    expected.ZoomXAt(p.x(), true);
    same("plain ");
}

// Ctrl + drag draws a box and zooms to it on release; Escape drops it, a click-sized box does
// nothing, and the press picks no curve.
TEST_F(GraphForm, CtrlDragZoomsToTheBoxDrawn) {
    auto form = MakeForm(1);
    TScope& s = form->Scope();
    const auto ctrl = [&form](QEvent::Type type, QPoint p, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(form->mapToGlobal(p)), button, buttons,
                      Qt::ControlModifier);
        QApplication::sendEvent(form.get(), &e);
    };
    const QPoint from = CurvePixel(s, 0); // on a line: a plain press would select it
    const QPoint to = from + QPoint(80, 60);
    TScope expected = s;

    ctrl(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    ctrl(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->ActCurveIndex(), -1);
    EXPECT_EQ(s.XOrigin(), expected.XOrigin()); // no pan
    // The box is drawn over the plot, which itself is unchanged.
    const QImage shown = form->grab().toImage();
    const QPoint edge((from.x() + to.x()) / 2, to.y() - 1);
    EXPECT_NE(shown.pixel(edge), s.Bitmap().pixel(edge));
    EXPECT_NE(shown.pixel(from.x(), (from.y() + to.y()) / 2),
              s.Bitmap().pixel(from.x(), (from.y() + to.y()) / 2));

    Key(*form, Qt::Key_Escape);
    ctrl(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(s.XStep(), expected.XStep());
    EXPECT_EQ(s.GetSettings(0).YStep, expected.GetSettings(0).YStep);
    EXPECT_EQ(form->grab().toImage().pixel(edge), s.Bitmap().pixel(edge)); // the box is gone

    ctrl(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton); // a click
    ctrl(QEvent::MouseButtonRelease, from + QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(s.XStep(), expected.XStep());

    ctrl(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    ctrl(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    // Another button meanwhile neither moves the box's corner nor opens a menu.
    ctrl(QEvent::MouseButtonPress, {400, 50}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(Menus.empty());
    ctrl(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(expected.ZoomToBox(from, to, -1));
    EXPECT_EQ(s.XStep(), expected.XStep());
    EXPECT_EQ(s.XOrigin(), expected.XOrigin());
    EXPECT_EQ(s.YOrigin(), expected.YOrigin());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(s.GetSettings(k).YStep, expected.GetSettings(k).YStep) << "curve " << k;

    // With a curve selected only its Y follows the box.
    Press(*form, LegendPixel(s, 1));
    Release(*form, LegendPixel(s, 1));
    const TcurveSettings other = s.GetSettings(0);
    ctrl(QEvent::MouseButtonPress, {150, 50}, Qt::LeftButton, Qt::LeftButton);
    ctrl(QEvent::MouseButtonRelease, {400, 250}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(expected.ZoomToBox({150, 50}, {400, 250}, 1));
    EXPECT_EQ(s.GetSettings(1).YStep, expected.GetSettings(1).YStep);
    EXPECT_EQ(s.GetSettings(0).YStep, other.YStep);
    EXPECT_EQ(form->ActCurveIndex(), 1);
}

TEST_F(GraphForm, PanMovesTheOriginsAndWrapsAtTheEdges) {
    auto form = MakeForm(1);
    TScope& s = form->Scope();
    const int x0 = s.XOrigin();
    const int y0 = s.YOrigin();

    Press(*form, {300, 150});
    MoveHeld(*form, {260, 170});
    EXPECT_EQ(s.XOrigin(), x0 - 40);
    EXPECT_EQ(s.YOrigin(), y0 + 20);

    // Past the left edge the pointer jumps to the right edge, and the pan goes on from there
    // as if the window went on: the right edge counts as the window's width further left.
    MoveHeld(*form, {-5, 170});
    ASSERT_EQ(Mover.Moves.size(), 1u);
    EXPECT_EQ(Mover.Moves[0], QPoint(form->width(), 170));
    EXPECT_EQ(s.XOrigin(), x0 - 40); // the wrapping step itself moves nothing
    MoveHeld(*form, {form->width() - 10, 170});
    EXPECT_EQ(s.XOrigin(), x0 - 300 - 10);

    // Past the bottom edge the pointer goes to the top.
    MoveHeld(*form, {form->width() - 10, form->height() + 4});
    ASSERT_EQ(Mover.Moves.size(), 2u);
    EXPECT_EQ(Mover.Moves[1], QPoint(form->width() - 10, 0));
    MoveHeld(*form, {form->width() - 10, 2});
    EXPECT_EQ(s.YOrigin(), y0 + (form->height() + 2 - 150));

    // After the release, moves no longer pan.
    Release(*form, {form->width() - 10, 2});
    const int x1 = s.XOrigin();
    Mouse(*form, QEvent::MouseMove, {200, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(s.XOrigin(), x1);
}

TEST_F(GraphForm, ButtonsZoomTheSelectedCurveOrAllAndResetTheScale) {
    auto form = MakeForm(1);
    TScope expected = form->Scope();
    auto same = [&] {
        const TScope& s = form->Scope();
        EXPECT_EQ(s.XStep(), expected.XStep());
        EXPECT_EQ(s.XMult(), expected.XMult());
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.GetSettings(k).YStep, expected.GetSettings(k).YStep) << "curve " << k;
            EXPECT_EQ(s.GetSettings(k).YMult, expected.GetSettings(k).YMult) << "curve " << k;
        }
    };

    form->YUpButton()->click(); // nothing selected: every curve
    expected.ZoomYInAll();
    same();
    form->YDnButton()->click();
    form->YDnButton()->click();
    expected.ZoomYOutAll();
    expected.ZoomYOutAll();
    same();

    Press(*form, LegendPixel(form->Scope(), 1));
    Release(*form, LegendPixel(form->Scope(), 1));
    form->YUpButton()->click(); // the selected curve only
    expected.ZoomYIn(1);
    same();

    form->XDnButton()->click();
    expected.ZoomXIn();
    same();
    form->XUpButton()->click();
    form->XUpButton()->click();
    expected.ZoomXOut();
    expected.ZoomXOut();
    same();

    form->ResetButton()->click();
    expected.ResetScale();
    same();
    EXPECT_EQ(form->Scope().XOrigin(), expected.XOrigin());
    EXPECT_EQ(form->Scope().YOrigin(), expected.YOrigin());
}

TEST_F(GraphForm, ButtonsStayAtTheBottomAtTheMinimumSize) {
    auto form = MakeForm(1);
    form->resize(240 - 8, 150 - 30); // the sub-window's minimum less its frame
    EXPECT_EQ(form->YDnButton()->geometry().bottom() + 1, form->height() - 10);
    EXPECT_EQ(form->YUpButton()->geometry().bottom() + 1, form->YDnButton()->y());
    EXPECT_EQ(form->XDnButton()->y(), form->YDnButton()->y());
    EXPECT_EQ(form->Scope().AxisRow(), form->height() - 45);
    EXPECT_EQ(form->Scope().Width(), form->width());
}

TEST_F(GraphForm, LegendEditorTakesEnterAndDropsEscapeAndPressesElsewhere) {
    auto form = MakeForm(7);
    TScope& s = form->Scope();
    form->SetActCurveIndex(1);

    // Escape: nothing changes, nothing is told.
    form->RenameActiveLegend();
    ASSERT_TRUE(form->LegendEditorOpen());
    QLineEdit* editor = form->LegendEditorWidget();
    EXPECT_EQ(editor->text(), "Напряжение");
    EXPECT_EQ(editor->x(), s.LegendLeft(1));
    EXPECT_NEAR(editor->geometry().center().y(), s.LegendTop(1) + 6, 1); // on the legend's line
    editor->setText("U2");
    Key(*editor, Qt::Key_Escape);
    EXPECT_FALSE(form->LegendEditorOpen());
    EXPECT_EQ(s.GetLegend(1), "Напряжение");

    // A press elsewhere drops the edit the same way.
    form->RenameActiveLegend();
    form->LegendEditorWidget()->setText("U3");
    Press(*form, {300, 100});
    Release(*form, {300, 100});
    EXPECT_FALSE(form->LegendEditorOpen());
    EXPECT_EQ(s.GetLegend(1), "Напряжение");
    EXPECT_TRUE(Receiver.Take().empty());

    // Enter: the legend is taken, and the main window learns the project changed.
    form->SetActCurveIndex(1);
    form->RenameActiveLegend();
    editor = form->LegendEditorWidget();
    editor->setText("Напряжение на шине");
    Key(*editor, Qt::Key_Return);
    EXPECT_FALSE(form->LegendEditorOpen());
    EXPECT_EQ(s.GetLegend(1), "Напряжение на шине");
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::LegendChanged);
    EXPECT_EQ(messages[0].GraphId, 7);
    EXPECT_EQ(messages[0].CurveKey, 1);
    EXPECT_EQ(messages[0].Legend, "Напряжение на шине");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The editor is a framed box with room for a whole legend at the window's font, at the legend
// entry and inside the window even when the window is at its smallest.
TEST_F(GraphForm, LegendEditorIsAFramedBoxForNineteenCharactersInsideTheWindow) {
    auto form = MakeForm(8);
    const QString full = QStringLiteral("18.55_1:WMШЖЮ_Ток_W"); // 19 wide characters
    ASSERT_EQ(full.size(), 19);
    const auto check = [&](int key, const char* what) {
        form->SetActCurveIndex(key);
        form->RenameActiveLegend();
        QLineEdit* editor = form->LegendEditorWidget();
        ASSERT_NE(editor, nullptr) << what;
        EXPECT_TRUE(editor->hasFrame()) << what;
        EXPECT_EQ(editor->font(), form->font()) << what;
        EXPECT_TRUE(form->rect().contains(editor->geometry())) << what;
        // Room for the whole legend before any typing, so the box does not jump as one types.
        const int width = editor->width();
        editor->setText(full);
        editor->home(false);
        EXPECT_EQ(editor->width(), width) << what;
        // All 19 characters in view: with the caret after the last one, the text has not
        // scrolled, so the first character still sits at the box's left.
        editor->end(false);
        EXPECT_EQ(editor->cursorPositionAt(QPoint(5, editor->height() / 2)), 0) << what;
        Key(*editor, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    check(1, "full size ");
    EXPECT_EQ(form->Scope().GetLegend(1), "Напряжение");
    form->resize(240 - 8, 150 - 30);
    check(2, "smallest ");
}

TEST_F(GraphForm, DeleteKeyOnAButtonDeletesTheSelectedCurveOtherKeysNothing) {
    auto form = MakeForm(3);
    form->SetActCurveIndex(1);
    Key(*form->YUpButton(), Qt::Key_A);
    Key(*form->XDnButton(), Qt::Key_Space);
    EXPECT_EQ(form->Scope().CurveCount(), 3);

    Key(*form->XDnButton(), Qt::Key_Delete);
    EXPECT_EQ(form->Scope().CurveCount(), 2);
    EXPECT_FALSE(form->Scope().Curves().count(1));
    EXPECT_EQ(form->ActCurveIndex(), -1);

    // With nothing selected Delete removes nothing, but still tells key -1.
    Key(*form, Qt::Key_Delete);
    EXPECT_EQ(form->Scope().CurveCount(), 2);
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::CurveDeleted);
    EXPECT_EQ(messages[0].GraphId, 3);
    EXPECT_EQ(messages[0].CurveKey, 1);
    EXPECT_EQ(messages[1].CurveKey, -1);
}

// The window's keys, on the window and through a button that has the focus: Up and Down step
// the active curve round the three curves, Shift+F10 and the Menu key open the curve menu of the
// active curve or the file menu with none active; other keys change nothing.
TEST_F(GraphForm, ArrowsStepTheActiveCurveAndTheMenuKeysOpenTheRightMenu) {
    auto form = MakeForm(4);
    TScope& s = form->Scope();
    Key(*form, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus.back(), form->FileMenu());
    form->FileMenu()->hide();

    const struct {
        QObject* Target;
        int Key;
        int Active;
    } steps[] = {{form.get(), Qt::Key_Up, 0},        {form.get(), Qt::Key_Up, 1},
                 {form->XUpButton(), Qt::Key_Up, 2}, {form.get(), Qt::Key_Up, 0},
                 {form.get(), Qt::Key_Down, 2},      {form->YDnButton(), Qt::Key_Down, 1},
                 {form.get(), Qt::Key_F10, 1},       {form->YUpButton(), Qt::Key_Left, 1}};
    for (const auto& step : steps) {
        Key(*step.Target, step.Key);
        EXPECT_EQ(form->ActCurveIndex(), step.Active) << step.Key;
        EXPECT_EQ(s.FirstActive(), step.Active) << step.Key;
    }
    EXPECT_EQ(Menus.size(), 1u); // F10 alone opens nothing

    // Curve 1 is visible: the curve menu offers "Скрыть"; curve 2 is hidden: "Показать".
    Key(*form, Qt::Key_Menu);
    ASSERT_EQ(Menus.size(), 2u);
    EXPECT_EQ(Menus.back(), form->CurveMenu());
    EXPECT_TRUE(form->HideAction()->isVisible());
    form->CurveMenu()->hide();
    Key(*form->XDnButton(), Qt::Key_Up);
    Key(*form->XDnButton(), Qt::Key_Menu);
    ASSERT_EQ(Menus.size(), 3u);
    EXPECT_EQ(Menus.back(), form->CurveMenu());
    EXPECT_TRUE(form->ShowAction()->isVisible());
    form->CurveMenu()->hide();
    EXPECT_EQ(s.CurveCount(), 3);
    EXPECT_TRUE(Receiver.Take().empty());
}

TEST_F(GraphForm, CurveMenuHidesShowsSpreadsAndDeletes) {
    auto form = MakeForm(2);
    TScope& s = form->Scope();
    form->SetActCurveIndex(0);
    form->HideAction()->trigger();
    EXPECT_EQ(s.GetSettings(0).Visible, 0);
    form->ShowAction()->trigger();
    EXPECT_EQ(s.GetSettings(0).Visible, 1);

    form->SetActCurveIndex(1);
    form->SpreadActiveScale();
    for (int k : {0, 2}) {
        EXPECT_EQ(s.GetSettings(k).YStep, s.GetSettings(1).YStep);
        EXPECT_EQ(s.GetSettings(k).YMult, s.GetSettings(1).YMult);
    }

    form->SetActCurveIndex(-1); // no selection: the commands change nothing
    const TScope before = s;
    form->HideActiveCurve();
    form->SpreadActiveScale();
    form->RenameActiveLegend();
    EXPECT_FALSE(form->LegendEditorOpen());
    EXPECT_EQ(s.GetSettings(0).Visible, before.GetSettings(0).Visible);

    form->SetActCurveIndex(2);
    form->DeleteActiveCurve();
    EXPECT_EQ(s.CurveCount(), 2);
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::CurveDeleted);
    EXPECT_EQ(messages[0].CurveKey, 2);
}

TEST_F(GraphForm, CurveDropsCopyToAnotherWindowOfTheSameXKindOnly) {
    auto source = MakeForm(1);
    auto target = MakeForm(2);
    auto distance = MakeForm(3, true);
    target->Scope().RemoveCurve(1); // the next free key of the target is 1
    source->SetActCurveIndex(2);
    source->Scope().SetActive(2);

    std::unique_ptr<QMimeData> mime(source->CurveMimeData(2));

    // Onto its own window: refused, nothing changes, nothing is asked.
    EXPECT_FALSE(Drop(*source, *mime));
    EXPECT_EQ(source->Scope().CurveCount(), 3);

    // Onto a distance graph: refused with the message.
    Dialogs.Answers.push_back(TMsgButton::Ok);
    Drop(*distance, *mime);
    EXPECT_EQ(distance->Scope().CurveCount(), 3);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, "Не совпадает размерность по оси Х!");
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Внимание!");
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);

    // Onto another time graph: copied under its next free key, source untouched.
    EXPECT_TRUE(Drop(*target, *mime));
    ASSERT_TRUE(target->Scope().Curves().count(1));
    EXPECT_EQ(target->Scope().GetLegend(1), "Мощность");
    EXPECT_EQ(target->Scope().GetPoints(1).size(), 301u);
    EXPECT_EQ(target->Scope().GetSettings(1).YStep, source->Scope().GetSettings(2).YStep);
    EXPECT_EQ(target->Scope().GetSettings(1).Visible, 0);
    EXPECT_EQ(target->Scope().GetSettings(1).Active, 1); // arrives highlighted, as dragged
    EXPECT_EQ(source->Scope().CurveCount(), 3);
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::CurveCopied);
    EXPECT_EQ(messages[0].GraphId, 2);
    EXPECT_EQ(messages[0].CurveKey, 1);
    EXPECT_EQ(messages[0].Legend, "Мощность");
}

TEST_F(GraphForm, NodeDropIsPassedToTheMainWindowWithItsValues) {
    auto form = MakeForm(5);
    const TResultNodeDrag node{"/p/c1/dat-files", "wave.dat", true, {{1, "P1"}, {2, "P2"}}};
    QMimeData mime;
    mime.setData(ResultNodeMimeType, EncodeResultNode(node));
    EXPECT_TRUE(Drop(*form, mime));
    EXPECT_EQ(form->Scope().CurveCount(), 3); // the main window adds the columns
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::NodeDropped);
    EXPECT_EQ(messages[0].GraphId, 5);
    EXPECT_EQ(messages[0].Node, node);

    QMimeData other;
    other.setText("not ours");
    EXPECT_FALSE(Drop(*form, other));
}

TEST_F(GraphForm, ClosingTellsTheMainWindowOnceBeforeItGoes) {
    auto form = MakeForm(70000);
    form->close();
    // A direct call: it is there without running the event loop.
    ASSERT_EQ(Receiver.Messages.size(), 1u);
    EXPECT_EQ(Receiver.Messages[0].Kind, TGraphMessageKind::Closed);
    EXPECT_EQ(Receiver.Messages[0].GraphId, 70000);
    form->show();
    form->close();
    EXPECT_EQ(Receiver.Messages.size(), 1u);
}

TEST_F(GraphForm, InASubWindowClosingAndTheCaptionReachTheMainWindow) {
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    auto* form = new TGraphForm(8, " Graph 8", &Receiver, Dialogs, Mover);
    Receiver.Watch(*form);
    QMdiSubWindow* sub = TGraphForm::AddToMdiArea(area, form);
    sub->show();
    EXPECT_EQ(sub->size(), QSize(520, 380));
    EXPECT_EQ(sub->minimumSize(), QSize(240, 150));
    EXPECT_EQ(sub->windowTitle(), " Graph 8");
    EXPECT_EQ(form->Scope().Width(), form->width()); // the plot fills the client area
    form->setWindowTitle("Разряд");
    EXPECT_EQ(sub->windowTitle(), "Разряд");

    sub->close(); // deletes both
    ASSERT_EQ(Receiver.Messages.size(), 1u);
    EXPECT_EQ(Receiver.Messages[0].Kind, TGraphMessageKind::Closed);
    EXPECT_EQ(Receiver.Messages[0].GraphId, 8);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

} // namespace
