#include "graph/ui/GraphForm.h"

#include "graph/PlotPicture.h"
#include "graph/Readout.h"
#include "graph/ScaleMath.h"
#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphFiles.h"
#include "graph/ui/PngSizeForm.h"
#include "results/ResultReader.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace Graph {

namespace {

using Widgets::TMsgButton;
using Widgets::TMsgIcon;

constexpr int BigButton = 33;
constexpr int SmallButton = 25;
constexpr int ButtonMargin = 10;     // between the lowest buttons and the window's bottom
constexpr int HintZoneWidth = 180;   // legend strip and the start of the plot
constexpr int CurveDragDistance = 5; // pixels the mouse moves before a legend drag begins
// Frame and text margins of the legend editor, pixels.
constexpr int LegendEditorPad = 15;
constexpr int WheelNotch = 120; // one notch of a mouse wheel, eighths of a degree

const QString GraphFilter = QStringLiteral("Kelvaro Graph files(*.gdt)");
const QString DatFilter = QStringLiteral("Dat files(*.dat)");
const QString BmpFilter = QStringLiteral("Bitmap files (*.bmp)");

std::int64_t ThisProcess() {
    return QCoreApplication::applicationPid();
}

} // namespace

TGraphForm::TGraphForm(std::int32_t graphId, const QString& caption, QObject* receiver,
                       Widgets::TDialogs& dialogs, TCursorMover& cursorMover, QWidget* parent)
    : QWidget(parent), Id(graphId), Receiver(receiver), Dialogs(dialogs), Mover(cursorMover),
      ScreenColors(ScreenColorScheme()), ImageColors(ImageColorScheme()) {
    setWindowTitle(caption);
    setMouseTracking(true); // hints follow the mouse over the legend with no button held
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // the plot covers every pixel
    Plot.SetColorScheme(ScreenColors);
    BuildButtons();
    BuildMenus();
    resize(InitialWidth, InitialHeight);
    Plot.SetSize(InitialWidth, InitialHeight);
    PlaceButtons();
}

TGraphForm::~TGraphForm() = default;

QMdiSubWindow* TGraphForm::AddToMdiArea(QMdiArea& area, TGraphForm* form) {
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setMinimumSize(MinimumWidth, MinimumHeight);
    sub->resize(InitialWidth, InitialHeight);
    return sub;
}

void TGraphForm::BuildButtons() {
    auto make = [this](const QString& text, int size, void (TGraphForm::*click)(),
                       const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setFixedSize(size, size);
        b->setToolTip(tip);
        // The buttons are for the mouse: Tab goes from window to window, and the window keeps
        // the keyboard for its own keys.
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    YUpBtn = make(QStringLiteral("/\\"), BigButton, &TGraphForm::ZoomYInClicked,
                  QStringLiteral("Растянуть по Y выбранную кривую (без выбора - все кривые)"));
    YDnBtn = make(QStringLiteral("\\/"), BigButton, &TGraphForm::ZoomYOutClicked,
                  QStringLiteral("Сжать по Y выбранную кривую (без выбора - все кривые)"));
    XUpBtn = make(QStringLiteral("<-"), BigButton, &TGraphForm::ZoomXOutClicked,
                  QStringLiteral("Сжать по оси X: видна большая часть кривых"));
    XDnBtn = make(QStringLiteral("->"), BigButton, &TGraphForm::ZoomXInClicked,
                  QStringLiteral("Растянуть по оси X: подробнее"));
    SetInitScaleBtn =
        make(QStringLiteral("+-"), SmallButton, &TGraphForm::ResetScaleClicked,
             QStringLiteral("Подобрать масштабы по данным и вернуть начало координат на место"));
}

void TGraphForm::BuildMenus() {
    auto add = [](QMenu* menu, const QString& text, const QString& hint, auto slot,
                  QObject* context) {
        QAction* a = menu->addAction(text);
        a->setStatusTip(hint);
        a->setToolTip(hint.isEmpty() ? text : hint);
        QObject::connect(a, &QAction::triggered, context, slot);
        return a;
    };
    CurveMenuPtr = new QMenu(this);
    HideAct = add(
        CurveMenuPtr, "Скрыть", "", [this] { HideActiveCurve(); }, this);
    ShowAct = add(
        CurveMenuPtr, "Показать", "", [this] { ShowActiveCurve(); }, this);
    add(
        CurveMenuPtr, "&Изменить легенду", "Изменить легенду кривой",
        [this] { RenameActiveLegend(); }, this);
    CurveMenuPtr->addSeparator();
    add(
        CurveMenuPtr, "&Распространить масштаб", "Установить масштаб данной кривой на все",
        [this] { SpreadActiveScale(); }, this);
    CurveMenuPtr->addSeparator();
    add(
        CurveMenuPtr, "Удалить", "", [this] { DeleteActiveCurve(); }, this);

    FileMenuPtr = new QMenu(this);
    add(
        FileMenuPtr, "Сохранить как изображение", "Сохранить в формате BMP",
        [this] { SaveAsImage(); }, this);
    add(
        FileMenuPtr, "Сохранить в файл данных", "Сохранить в файле *.gdt",
        [this] { SaveDataFile(); }, this);
    add(
        FileMenuPtr, "Загрузить из файла", "Загрузить из файла *.gdt", [this] { LoadDataFile(); },
        this);
    add(
        FileMenuPtr, "Экспортировать в &dat-file", "Сохранить в виде dat-файла",
        [this] { ExportDatFile(); }, this);
    FileMenuPtr->addSeparator();
    add(
        FileMenuPtr, "Сохранить как PNG", "Сохранить рисунок выбранного размера",
        [this] { SaveAsPng(); }, this);
    add(
        FileMenuPtr, "Сохранить как SVG", "Сохранить векторный рисунок в размере окна",
        [this] { SaveAsSvg(); }, this);
    add(
        FileMenuPtr, "Экспортировать в CSV", "Сохранить кривые в виде csv-файла",
        [this] { ExportCsvFile(); }, this);
    add(
        FileMenuPtr, "Копировать в буфер обмена", "Копировать рисунок в буфер обмена",
        [this] { CopyToClipboard(); }, this);
}

// The buttons sit at the bottom left, over the X labels: the two Y zoom buttons stacked, the
// two X zoom buttons beside the lower one, the reset button above them.
void TGraphForm::PlaceButtons() {
    const int yDnTop = height() - BigButton - ButtonMargin;
    const int yUpTop = yDnTop - BigButton;
    YDnBtn->move(16, yDnTop);
    YUpBtn->move(16, yUpTop);
    XUpBtn->move(57, yDnTop);
    XDnBtn->move(90, yDnTop);
    SetInitScaleBtn->move(59, yUpTop + 3);
}

void TGraphForm::ZoomYInClicked() {
    if (ActCurve >= 0)
        Plot.ZoomYIn(ActCurve);
    else
        Plot.ZoomYInAll();
    DrawAndPaint();
}

void TGraphForm::ZoomYOutClicked() {
    if (ActCurve >= 0)
        Plot.ZoomYOut(ActCurve);
    else
        Plot.ZoomYOutAll();
    DrawAndPaint();
}

void TGraphForm::ZoomXOutClicked() {
    Plot.ZoomXOut(); // the X axis shows more
    DrawAndPaint();
}

void TGraphForm::ZoomXInClicked() {
    Plot.ZoomXIn();
    DrawAndPaint();
}

void TGraphForm::ResetScaleClicked() {
    Plot.ResetScale();
    DrawAndPaint();
}

// ---- Plot and painting -----------------------------------------------------------------------

void TGraphForm::SyncPixelRatio() {
    const double ratio = devicePixelRatioF();
    if (Plot.Bitmap().devicePixelRatio() == ratio) return;
    Plot.SetDevicePixelRatio(ratio);
    Plot.Draw();
}

void TGraphForm::UpdateGraph() {
    DrawAndPaint();
}

void TGraphForm::DrawAndPaint() {
    SyncPixelRatio();
    Plot.Draw();
    update();
}

void TGraphForm::paintEvent(QPaintEvent*) {
    SyncPixelRatio(); // the window may have moved to a screen of another pixel ratio
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Plot.Bitmap());
    if (!Boxing) return;
    // The zoom box: a dashed frame in the axes' colour over a light wash of curve colour 2.
    const QRect box = QRect(Down, BoxEnd).normalized();
    QColor wash = QColor::fromRgb(ScreenColors.Curves[2]);
    wash.setAlpha(40);
    painter.fillRect(box, wash);
    painter.setPen(QPen(QColor::fromRgb(ScreenColors.Axes), 1, Qt::DashLine));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

void TGraphForm::resizeEvent(QResizeEvent*) {
    if (Closing) return;
    PlaceButtons();
    Plot.SetSize(width(), height());
    UpdateGraph();
}

void TGraphForm::showEvent(QShowEvent*) {
    if (Closing) return;
    PlaceButtons();
    Plot.SetSize(width(), height());
    UpdateGraph();
}

void TGraphForm::closeEvent(QCloseEvent* e) {
    Closing = true;
    CloseLegendEditor();
    if (!ClosedSent) {
        ClosedSent = true;
        // A direct call: the main window drops the graph's record before the window goes.
        emit Closed(Id);
    }
    e->accept();
}

// ---- Curves ----------------------------------------------------------------------------------

bool TGraphForm::TakesXAxis(Results::TAxisKind kind) {
    if (Plot.TakesXAxis(kind)) return true;
    Dialogs.Inform(this, "Не совпадает размерность по оси Х!", "Внимание!", TMsgIcon::Warning);
    return false;
}

int TGraphForm::AddCurveFromColumn(const std::string& file, int column, const std::string& name) {
    std::error_code ec;
    if (column < 1 || !std::filesystem::is_regular_file(file, ec)) return -1;
    // The axis kind is asked first: a column of the other kind is never read whole.
    const Results::TAxisKind kind = Results::ReadAxisKind(file);
    if (!TakesXAxis(kind)) return -1;
    const bool first = Plot.CurveCount() == 0;
    Results::TColumn c = Results::ReadColumn(file, column);
    const int key = Plot.NextCurveKey();
    Plot.PutCurve(key, std::move(c.Points), true, name, c.Units, 0);
    if (first) {
        // An empty plot takes the X kind and the X scale of its first curve.
        Plot.SetXAxis(kind);
        Plot.FitXScale(key, 0);
    }
    UpdateGraph();
    return key;
}

Base::TFileWriteResult TGraphForm::WriteGraphFile(const QString& path) const {
    return SaveGraphFile(Plot, path);
}

bool TGraphForm::ReadGraphFile(const QString& path) {
    if (!LoadGraphFile(Plot, path)) return false;
    ActCurve = Plot.FirstActive();
    UpdateGraph();
    return true;
}

void TGraphForm::HideActiveCurve() {
    Plot.HideCurve(ActCurve);
    DrawAndPaint();
}

void TGraphForm::ShowActiveCurve() {
    Plot.ShowCurve(ActCurve);
    DrawAndPaint();
}

void TGraphForm::SpreadActiveScale() {
    if (Plot.Curves().count(ActCurve)) Plot.SpreadYScale(ActCurve);
    DrawAndPaint();
}

void TGraphForm::DeleteActiveCurve() {
    CloseLegendEditor();
    const int key = ActCurve;
    Plot.RemoveCurve(key);
    DrawAndPaint();
    // Told with -1 too when nothing was selected: the main window then removes nothing.
    emit CurveDeleted(Id, key);
    ActCurve = -1;
}

// ---- Keys --------------------------------------------------------------------------------------

void TGraphForm::keyPressEvent(QKeyEvent* e) {
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (tab && !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore(); // Tab moves on to the next pane or window
        return;
    }
    if (Boxing && e->key() == Qt::Key_Escape)
        CancelBox();
    else
        KeyCommand(*e);
    e->accept(); // every other key is swallowed: the window has no other key commands
}

bool TGraphForm::focusNextPrevChild(bool next) {
    // The work area would keep Tab among its windows; the walk goes on through the whole main
    // window instead, so the panes are reached again.
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (!takesTab || !w->isVisible() || !w->isEnabled() || w->window() != window() ||
            isAncestorOf(w) || w->isAncestorOf(this) || w->focusProxy())
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool TGraphForm::KeyCommand(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    switch (e.key()) {
    case Qt::Key_Delete:
        DeleteActiveCurve();
        return true;
    case Qt::Key_Home:
        ResetScaleClicked(); // fits everything again, as "+-"
        return true;
    case Qt::Key_Up:
        StepActiveCurve(+1);
        return true;
    case Qt::Key_Down:
        StepActiveCurve(-1);
        return true;
    case Qt::Key_Menu:
        MenuFromKeyboard();
        return true;
    case Qt::Key_F10:
        if (mods != Qt::ShiftModifier) return false;
        MenuFromKeyboard();
        return true;
    default:
        return false;
    }
}

void TGraphForm::StepActiveCurve(int step) {
    const TCurveMap& curves = Plot.Curves();
    if (curves.empty()) return;
    auto at = curves.find(ActCurve);
    if (at == curves.end()) {
        at = step > 0 ? curves.begin() : std::prev(curves.end());
    } else if (step > 0) {
        at = std::next(at) == curves.end() ? curves.begin() : std::next(at);
    } else {
        at = at == curves.begin() ? std::prev(curves.end()) : std::prev(at);
    }
    CloseLegendEditor();
    ActCurve = at->first;
    Plot.ClearActive();
    Plot.SetActive(ActCurve);
    DrawAndPaint();
}

void TGraphForm::MenuFromKeyboard() {
    CloseLegendEditor();
    const QPoint global = mapToGlobal(QPoint(width() / 4, height() / 4));
    if (!Plot.Curves().count(ActCurve)) {
        PopUp(FileMenuPtr, global);
        return;
    }
    const bool visible = Plot.GetSettings(ActCurve).Visible != 0;
    HideAct->setVisible(visible);
    ShowAct->setVisible(!visible);
    PopUp(CurveMenuPtr, global);
}

bool TGraphForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == LegendEditor && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape) {
            CloseLegendEditor();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommitLegendEditor();
            return true;
        }
        return false;
    }
    const bool button = watched == YUpBtn || watched == YDnBtn || watched == XUpBtn ||
                        watched == XDnBtn || watched == SetInitScaleBtn;
    if (button && e->type() == QEvent::MouseButtonPress) CloseLegendEditor();
    if (button && e->type() == QEvent::Enter) ShowReadout(QString()); // the pointer left the plot
    if (button && e->type() == QEvent::KeyPress) {
        // The buttons pass the window's keys to it and Tab on along the panes; every other
        // key is swallowed.
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
        KeyCommand(*key);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- Legend editor ----------------------------------------------------------------------------

void TGraphForm::RenameActiveLegend() {
    CloseLegendEditor();
    if (!Plot.Curves().count(ActCurve)) return;
    LegendEditor = new QLineEdit(this);
    LegendEditor->setMaxLength(static_cast<int>(LegendMaxChars));
    LegendEditor->setText(QString::fromStdString(Plot.GetLegend(ActCurve)));
    FitLegendEditor();
    LegendEditor->installEventFilter(this);
    connect(LegendEditor, &QLineEdit::textChanged, this, [this] { FitLegendEditor(); });
    LegendEditor->show();
    LegendEditor->setFocus();
    LegendEditor->end(false);
}

// A framed box in the window's font with room for a whole legend of wide letters (wider when
// the text is), at the legend entry and moved in so that all of it stays inside the window.
void TGraphForm::FitLegendEditor() {
    if (!LegendEditor) return;
    const QFontMetrics metrics = LegendEditor->fontMetrics();
    const int room = metrics.horizontalAdvance(
        QString(static_cast<qsizetype>(LegendMaxChars), QLatin1Char('W')));
    const int text = metrics.horizontalAdvance(LegendEditor->text());
    const int w = std::min(std::max(room, text) + LegendEditorPad, width());
    const int h = std::min(LegendEditor->sizeHint().height(), height());
    const int left = std::clamp(Plot.LegendLeft(ActCurve), 0, width() - w);
    // Centred on the legend's text line, where a 16-pixel box from 2 rows above it would be.
    const int top = std::clamp(Plot.LegendTop(ActCurve) + 6 - h / 2, 0, height() - h);
    LegendEditor->setGeometry(left, top, w, h);
}

void TGraphForm::CommitLegendEditor() {
    if (!LegendEditor) return;
    const int key = ActCurve;
    if (Plot.Curves().count(key)) {
        Plot.SetLegend(key, LegendEditor->text().toStdString());
        emit LegendChanged(Id, key, QString::fromStdString(Plot.GetLegend(key)));
    }
    CloseLegendEditor();
    DrawAndPaint();
}

void TGraphForm::CloseLegendEditor() {
    if (!LegendEditor) return;
    // Deleted later: the editor may be inside its own key handler right now.
    QLineEdit* editor = LegendEditor;
    LegendEditor = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    setFocus();
}

// ---- Mouse -------------------------------------------------------------------------------------

TGraphForm::TZone TGraphForm::ZoneAt(QPoint p) const {
    const int plotHeight = height() - TScope::LabelStrip;
    if (p.y() <= 0 || p.y() >= plotHeight) return TZone::None;
    if (p.x() > 0 && p.x() < TScope::AxisColumn) return TZone::Legend;
    if (p.x() > TScope::AxisColumn && p.x() < width()) return TZone::Plot;
    return TZone::None;
}

bool TGraphForm::InHintZone(QPoint p) const {
    const int plotHeight = height() - TScope::LabelStrip;
    return p.x() > 0 && p.x() < HintZoneWidth && p.y() > 0 && p.y() < plotHeight;
}

void TGraphForm::mousePressEvent(QMouseEvent* e) {
    if (Boxing) return; // another button during the box changes neither the box nor the plot
    const QPoint p = e->position().toPoint();
    Down = p;
    CloseLegendEditor(); // a press anywhere drops an unfinished legend edit
    switch (ZoneAt(p)) {
    case TZone::Legend:
        PressInLegend(p, e->button(), e->globalPosition().toPoint());
        break;
    case TZone::Plot:
        if (e->button() == Qt::LeftButton && e->modifiers().testFlag(Qt::ControlModifier)) {
            // The zoom box; the press picks no curve, so the box zooms the one chosen before.
            Boxing = true;
            BoxEnd = p;
            break;
        }
        PressInPlot(p, e->button(), e->globalPosition().toPoint());
        break;
    case TZone::None:
        break;
    }
}

void TGraphForm::PressInLegend(QPoint p, Qt::MouseButton button, QPoint global) {
    const int key = Plot.HitLegend(p.x(), p.y());
    ActCurve = key;
    Plot.ClearActive();
    if (key >= 0) Plot.SetActive(key);
    DrawAndPaint();
    if (key < 0) return;
    CurveDragPending = button == Qt::LeftButton;
    CurveDragStart = p;
    if (button == Qt::RightButton) {
        const bool visible = Plot.GetSettings(key).Visible != 0;
        HideAct->setVisible(visible);
        ShowAct->setVisible(!visible);
        PopUp(CurveMenuPtr, global);
    }
}

void TGraphForm::PressInPlot(QPoint p, Qt::MouseButton button, QPoint global) {
    const int hit = Plot.HitCurve(p.x(), p.y());
    if (button == Qt::LeftButton) {
        Panning = true;
        OriginAtPress = QPoint(Plot.XOrigin(), Plot.YOrigin());
    } else if (hit < 0) {
        ActCurve = -1;
        Plot.ClearActive();
        DrawAndPaint();
        PopUp(FileMenuPtr, global);
    }
    if (hit < 0) return;
    ActCurve = hit;
    Plot.ClearActive();
    Plot.SetActive(hit);
    DrawAndPaint();
    if (button == Qt::RightButton) {
        // HitCurve finds visible curves only.
        HideAct->setVisible(true);
        ShowAct->setVisible(false);
        PopUp(CurveMenuPtr, global);
    }
}

void TGraphForm::PopUp(QMenu* menu, QPoint global) {
    emit MenuRequested(menu, global);
    menu->popup(global);
}

void TGraphForm::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (CurveDragPending && (e->buttons() & Qt::LeftButton)) {
        if ((p - CurveDragStart).manhattanLength() >= CurveDragDistance) StartCurveDrag();
        return;
    }
    if (Boxing && !(e->buttons() & Qt::LeftButton)) CancelBox(); // its release went elsewhere
    if (Boxing) {
        BoxEnd = IntoPlot(p);
        update();
        return;
    }
    if (Panning) {
        Pan(p);
        return;
    }
    if (InHintZone(p)) HoverHint(p);
    const bool inPlot = ZoneAt(p) == TZone::Plot;
    setCursor(inPlot ? Qt::CrossCursor : Qt::ArrowCursor);
    ShowReadout(inPlot ? QString::fromStdString(CurveReadout(Plot, ActCurve, p.x())) : QString());
}

// Each notch of the wheel (120 eighths of a degree; touchpads send less at a time) is one step
// of the X buttons, about the data under the pointer: away from the user zooms in. With Shift
// it is a step of the Y buttons, about the data Y under the pointer, for the active curve or
// every curve.
void TGraphForm::wheelEvent(QWheelEvent* e) {
    e->accept();
    const bool y = e->modifiers().testFlag(Qt::ShiftModifier);
    // Some systems turn a Shift + wheel into a sideways turn.
    const QPoint turn = e->angleDelta();
    WheelRest += y && turn.y() == 0 ? turn.x() : turn.y();
    const QPoint pointer = IntoPlot(e->position().toPoint());
    const auto zoom = [&](bool in) {
        if (y)
            Plot.ZoomYAt(pointer.y(), in, ActCurve);
        else
            Plot.ZoomXAt(pointer.x(), in);
    };
    bool zoomed = false;
    for (; WheelRest >= WheelNotch; WheelRest -= WheelNotch, zoomed = true)
        zoom(true);
    for (; WheelRest <= -WheelNotch; WheelRest += WheelNotch, zoomed = true)
        zoom(false);
    if (zoomed) DrawAndPaint();
}

// The nearest point of the plot zone: right of the Y axis, on or above the X axis.
QPoint TGraphForm::IntoPlot(QPoint p) const {
    return {std::clamp(p.x(), TScope::AxisColumn, std::max(TScope::AxisColumn, width() - 1)),
            std::clamp(p.y(), 0, std::max(0, Plot.AxisRow()))};
}

void TGraphForm::FinishBox(QPoint p) {
    Boxing = false;
    BoxEnd = IntoPlot(p);
    Plot.ZoomToBox(Down, BoxEnd, ActCurve); // a click-sized box changes nothing
    DrawAndPaint();
}

void TGraphForm::CancelBox() {
    Boxing = false;
    update();
}

// The readout goes to the main window's first status panel as a status tip, sent only when it
// changes so that the hints of the main window's own commands are not wiped on every move.
void TGraphForm::ShowReadout(const QString& text) {
    if (text == Readout) return;
    Readout = text;
    if (!Receiver) return;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(Receiver, &tip);
}

// A pan goes on past the window's edge: the pointer jumps to the opposite edge and the press
// position moves by the window's size, so the origins follow on without a jump.
void TGraphForm::Pan(QPoint p) {
    const int w = width();
    const int h = height();
    bool wrapped = true;
    if (p.x() > w) {
        Down.rx() -= w;
        Mover.MoveTo(*this, QPoint(0, p.y()));
    } else if (p.x() < 0) {
        Down.rx() += w;
        Mover.MoveTo(*this, QPoint(w, p.y()));
    } else if (p.y() > h) {
        Down.ry() -= h;
        Mover.MoveTo(*this, QPoint(p.x(), 0));
    } else if (p.y() < 0) {
        Down.ry() += h;
        Mover.MoveTo(*this, QPoint(p.x(), h));
    } else {
        wrapped = false;
    }
    if (wrapped) return;
    Plot.SetYOrigin(p.y() + OriginAtPress.y() - Down.y());
    Plot.SetXOrigin(p.x() + OriginAtPress.x() - Down.x());
    DrawAndPaint();
}

// The legend entry under the mouse is highlighted beside the selected curve, and its full
// legend shown as a hint (the strip may show it cut short).
void TGraphForm::HoverHint(QPoint p) {
    const int key = Plot.HitLegend(p.x(), p.y());
    Plot.ClearActive();
    Plot.SetActive(ActCurve);
    if (key >= 0) {
        Plot.SetActive(key);
        Hint = QString::fromStdString(Plot.GetLegend(key));
        QToolTip::showText(mapToGlobal(p), Hint, this);
    } else if (!Hint.isEmpty()) {
        Hint.clear();
        QToolTip::hideText();
    }
    DrawAndPaint();
}

void TGraphForm::mouseReleaseEvent(QMouseEvent* e) {
    if (Boxing && e->button() == Qt::LeftButton) FinishBox(e->position().toPoint());
    Panning = false;
    CurveDragPending = false;
}

void TGraphForm::leaveEvent(QEvent*) {
    Plot.ClearActive();
    Plot.SetActive(ActCurve);
    DrawAndPaint();
    Hint.clear();
    QToolTip::hideText();
    ShowReadout(QString());
}

// ---- Drag and drop -----------------------------------------------------------------------------

QMimeData* TGraphForm::CurveMimeData(int key) const {
    auto* mime = new QMimeData;
    TCurveDrag curve;
    curve.SourceProcess = ThisProcess();
    curve.SourceGraphId = Id;
    curve.Key = key;
    curve.XAxis = Plot.XAxis();
    curve.Settings = Plot.GetSettings(key);
    curve.Points = Plot.GetPoints(key);
    mime->setData(GraphCurveMimeType, EncodeCurve(curve));
    mime->setText(QString::fromStdString(Plot.GetLegend(key)));
    return mime;
}

void TGraphForm::StartCurveDrag() {
    CurveDragPending = false;
    Panning = false;
    if (!Plot.Curves().count(ActCurve)) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(CurveMimeData(ActCurve));
    drag->exec(Qt::CopyAction);
}

bool TGraphForm::AcceptsDrop(const QMimeData* mime) const {
    if (!mime) return false;
    if (mime->hasFormat(ResultNodeMimeType)) return true;
    if (!mime->hasFormat(GraphCurveMimeType)) return false;
    const auto curve = DecodeCurve(mime->data(GraphCurveMimeType));
    // A curve is never dropped back onto the window it came from.
    return curve && !(curve->SourceProcess == ThisProcess() && curve->SourceGraphId == Id);
}

void TGraphForm::dragEnterEvent(QDragEnterEvent* e) {
    if (AcceptsDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGraphForm::dragMoveEvent(QDragMoveEvent* e) {
    if (AcceptsDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGraphForm::dropEvent(QDropEvent* e) {
    const QMimeData* mime = e->mimeData();
    if (!AcceptsDrop(mime)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    if (mime->hasFormat(ResultNodeMimeType)) {
        const auto node = DecodeResultNode(mime->data(ResultNodeMimeType));
        if (!node) return;
        emit NodeDropped(Id, *node);
        return;
    }
    if (const auto curve = DecodeCurve(mime->data(GraphCurveMimeType))) DropCurve(*curve);
}

void TGraphForm::DropCurve(const TCurveDrag& curve) {
    if (!TakesXAxis(curve.XAxis)) return;
    const bool first = Plot.CurveCount() == 0;
    const int key = Plot.NextCurveKey();
    // The copy keeps its legend, units, Y scale and flags; the source curve stays where it is.
    Plot.PutCurveWithSettings(key, curve.Points, curve.Settings);
    if (first) {
        Plot.SetXAxis(curve.XAxis);
        Plot.FitXScale(key, 0);
    }
    emit CurveCopied(Id, key, QString::fromStdString(Plot.GetLegend(key)));
    DrawAndPaint();
}

// ---- File menu ---------------------------------------------------------------------------------

bool TGraphForm::AskOverwrite(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return Dialogs.Message(this, Widgets::OverwriteQuestion()) == TMsgButton::Yes;
}

void TGraphForm::ReportWriteFailure(const QString& path, const Base::TFileWriteResult& result) {
    Dialogs.Inform(this,
                   QString::fromStdString(Base::WriteFailureText("Не удалось записать файл",
                                                                 path.toStdString(), result)),
                   "Ошибка!", TMsgIcon::Error);
}

std::optional<QString> TGraphForm::AskSavePath(const QString& filter, const QString& suffix,
                                               const QString& proposed) {
    auto path = Dialogs.SaveFile(this, {"", filter, StartDir, proposed, suffix});
    if (!path || path->isEmpty() || !AskOverwrite(*path)) return std::nullopt;
    return path;
}

void TGraphForm::SaveWith(const QString& filter, const QString& suffix, const QString& proposed,
                          Base::TFileWriteResult (*write)(const TScope&, const QString&)) {
    const auto path = AskSavePath(filter, suffix, proposed);
    if (!path) return;
    if (const Base::TFileWriteResult r = write(Plot, *path); !r) ReportWriteFailure(*path, r);
}

void TGraphForm::SaveAsImage() {
    const auto path = AskSavePath(BmpFilter, "bmp", "");
    if (!path) return;
    // The picture is 640 x 480 pixels on any screen: drawn at one device pixel per plot pixel.
    const double ratio = Plot.Bitmap().devicePixelRatio();
    Plot.SetDevicePixelRatio(1.0);
    const Base::TFileWriteResult saved = SavePlotPicture(Plot, ImageColors, path->toStdString());
    Plot.SetDevicePixelRatio(ratio);
    Plot.SetSize(width(), height());
    DrawAndPaint();
    if (!saved) ReportWriteFailure(*path, saved);
}

void TGraphForm::SaveDataFile() {
    SaveWith(GraphFilter, "gdt", windowTitle(), &SaveGraphFile);
}

void TGraphForm::ExportDatFile() {
    SaveWith(DatFilter, "dat", windowTitle(), &SaveDatFile);
}

void TGraphForm::LoadDataFile() {
    const auto path = Dialogs.OpenFile(this, {"", GraphFilter, StartDir, "", "gdt"});
    if (!path || !QFileInfo(*path).isFile()) return;
    if (!LoadGraphFile(Plot, *path)) {
        // A damaged file leaves the user's curves as they were.
        Dialogs.Inform(this, "Не верный формат файла: " + *path, "Ошибка!", TMsgIcon::Error);
        return;
    }
    setWindowTitle(CaptionFromFileName(*path));
    ActCurve = Plot.FirstActive();
    // The plot is no longer what the project last saved.
    emit LegendChanged(Id, -1, QString());
    DrawAndPaint();
}

void TGraphForm::SaveAsPng() {
    // The size last chosen is offered again, in every graph window, until the program ends.
    static TPngChoice last;
    TPngSizeForm sizeForm(QSize(Plot.Width(), Plot.Height()), last, this);
    if (Dialogs.Exec(sizeForm) != QDialog::Accepted) return;
    last = sizeForm.Choice();
    const auto path = AskSavePath("PNG files (*.png)", "png", windowTitle());
    if (!path) return;
    if (const auto r = SavePlotPng(Plot, ImageColors, *path, last); !r)
        ReportWriteFailure(*path, r);
}

void TGraphForm::SaveAsSvg() {
    const auto path = AskSavePath("SVG files (*.svg)", "svg", windowTitle());
    if (!path) return;
    if (const auto r = SavePlotSvg(Plot, ImageColors, *path); !r) ReportWriteFailure(*path, r);
}

void TGraphForm::ExportCsvFile() {
    SaveWith("CSV files (*.csv)", "csv", windowTitle(),
             [](const TScope& plot, const QString& path) {
                 return SaveCsvFile(plot, path, Base::SystemDecimalMark());
             });
}

void TGraphForm::CopyToClipboard() {
    QGuiApplication::clipboard()->setImage(RenderPlot(Plot, ImageColors, 1.0));
}

} // namespace Graph
