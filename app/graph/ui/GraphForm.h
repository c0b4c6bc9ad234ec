// One graph window: shows the plot engine of one graph (TScope), and turns its five buttons,
// the mouse, its keys, drag and drop and its two pop-up menus (curve menu, file menu) into plot
// operations. Keys: Delete deletes the active curve; Up and Down make the next or the previous
// curve active; Shift+F10 and the Menu key open the curve menu of the active curve, or the file
// menu when none is active; Tab and Shift+Tab move on to the next pane or graph window. Every
// change the project must record is told to the main window by the form's signals (Closed,
// CurveDeleted, NodeDropped, CurveCopied, LegendChanged); the readout goes to the receiver given
// at construction as a status tip.
//
// Mouse: a drag pans, Ctrl + drag zooms to the box drawn (Escape drops it), the wheel zooms X
// and Shift + wheel zooms Y about the pointer.
//
// TGraphForm is the content widget; the main window puts it into a QMdiSubWindow (AddToMdiArea
// does that with the window's initial 520 x 380 size and 240 x 150 minimum). Closing the
// sub-window closes the form, which emits Closed once, before it goes.
//
// Usage recipe for the main window (which owns the graph records):
//     auto* form = new Graph::TGraphForm(id, caption, this /*receiver*/, dialogs, cursorMover);
//     connect(form, &Graph::TGraphForm::Closed, this, ...);       // direct: before the form goes
//     connect(form, &Graph::TGraphForm::CurveDeleted, this, ..., Qt::QueuedConnection);
//     QMdiSubWindow* sub = Graph::TGraphForm::AddToMdiArea(*mdiArea, form);
//     int key = form->AddCurveFromColumn(file, column, name); // OpenGraph: key 0, X axis fitted
//     key = form->AddCurveFromColumn(file, column, name);     // AddCurveToGraph: next free key
//     if (key < 0) ...other X kind (the form has told the user) or no file: nothing added...
//     form->WriteGraphFile(path)  // SaveGraphs; false when the file was not written
//     form->ReadGraphFile(path)   // RestoreGraphs; selects Scope().FirstActive(); false: the
//                                 // plot is left as it was
//     sub->geometry() / sub->setGeometry(...)      // the record's Top, Left, Width, Height
//     form->Scope().GetLegend(key)                 // legend of a copied curve
//     qobject_cast<Graph::TGraphForm*>(sub->widget()) ... ->GraphId()   // FindGraphWindow
// Closed comes from inside the sub-window's close; the main window takes the others queued, after
// the form's own handler has finished. Every signal carries its values by value, so they stay
// valid when the window or the tree item they came from is gone by the time they are handled.
#pragma once

#include "graph/Scope.h"
#include "graph/ui/GraphMime.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QAction;
class QPushButton;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Graph {

class TCursorMover;

class TGraphForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 520; // outer size at creation, pixels
    static constexpr int InitialHeight = 380;
    static constexpr int MinimumWidth = 240; // outer minimum, pixels
    static constexpr int MinimumHeight = 150;

    // `receiver` gets the readout as status tips (a deleted receiver gets none). `dialogs` and
    // `cursorMover` must outlive the window.
    TGraphForm(std::int32_t graphId, const QString& caption, QObject* receiver,
               Widgets::TDialogs& dialogs, TCursorMover& cursorMover, QWidget* parent = nullptr);
    ~TGraphForm() override;

    // Puts a form into a new sub-window of `area` (deleted on close) at the initial size.
    static QMdiSubWindow* AddToMdiArea(QMdiArea& area, TGraphForm* form);

    std::int32_t GraphId() const { return Id; }
    // The project gave the graph another id (two copies of the program saved into one project).
    void SetGraphId(std::int32_t graphId) { Id = graphId; }
    TScope& Scope() { return Plot; }
    const TScope& Scope() const { return Plot; }
    Results::TAxisKind XAxis() const { return Plot.XAxis(); } // X kind: distance or time

    // Column `column` of the result file `file` as a new curve named `name`: into an empty plot
    // as key 0 taking the file's X kind and fitting the X axis; else under the next free key
    // when the X kinds agree. Returns the key, or -1 when the X kind differs (the user is told
    // "Не совпадает размерность по оси Х!") or the file cannot be read.
    int AddCurveFromColumn(const std::string& file, int column, const std::string& name);
    // Graph data files (project save and restore): written whole or not at all; a failure
    // carries the system's reason. Reading is all-or-nothing: false leaves the plot as it was.
    Base::TFileWriteResult WriteGraphFile(const QString& path) const;
    bool ReadGraphFile(const QString& path);

    // Where the window's save, export and open dialogs start (the project's directory).
    void SetStartDir(const QString& dir) { StartDir = dir; }

    int ActCurveIndex() const { return ActCurve; }
    void SetActCurveIndex(int key) { ActCurve = key; }
    // Draws the plot and repaints the window.
    void UpdateGraph();

    // The curve under a drag started from this window's legend (for tests and the drag itself).
    QMimeData* CurveMimeData(int key) const;
    bool LegendEditorOpen() const { return LegendEditor != nullptr; }
    // The hint shown for the legend entry under the mouse; empty when hints are off.
    QString CurrentHint() const { return Hint; }
    QString CurrentReadout() const { return Readout; }
    QLineEdit* LegendEditorWidget() const { return LegendEditor; }

    // The commands of the two pop-up menus, as the menus run them.
    void HideActiveCurve();
    void ShowActiveCurve();
    void RenameActiveLegend(); // opens the in-place legend editor
    void SpreadActiveScale();
    void DeleteActiveCurve();
    void SaveAsImage();
    void SaveDataFile();
    void LoadDataFile();
    void ExportDatFile();
    void SaveAsPng();
    void SaveAsSvg();
    void ExportCsvFile();
    void CopyToClipboard();

    QMenu* CurveMenu() const { return CurveMenuPtr; }
    QMenu* FileMenu() const { return FileMenuPtr; }
    // The file menu's actions in order (the curve menu's likewise).
    QAction* HideAction() const { return HideAct; }
    QAction* ShowAction() const { return ShowAct; }
    // The five buttons: Y in, Y out, X out, X in, reset.
    QPushButton* YUpButton() const { return YUpBtn; }
    QPushButton* YDnButton() const { return YDnBtn; }
    QPushButton* XUpButton() const { return XUpBtn; }
    QPushButton* XDnButton() const { return XDnBtn; }
    QPushButton* ResetButton() const { return SetInitScaleBtn; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Tab and Shift+Tab leave the window for the next pane or graph window of the main window.
    bool focusNextPrevChild(bool next) override;

signals:
    // The curve or file menu is about to pop up at `global` (tests watch this instead of
    // running the menu's own loop).
    void MenuRequested(QMenu* menu, QPoint global);

    // What the project's graph records follow. Closed: the window closes (once, emitted inside
    // its close, before it goes).
    void Closed(std::int32_t graphId);
    // The active curve `curveKey` was deleted (-1: nothing was selected).
    void CurveDeleted(std::int32_t graphId, int curveKey);
    // A results-tree node was dropped on the window: the main window adds its columns.
    void NodeDropped(std::int32_t graphId, const Graph::TResultNodeDrag& node);
    // A curve was copied in under `curveKey` with `legend`.
    void CurveCopied(std::int32_t graphId, int curveKey, const QString& legend);
    // The plot changed so the project must be saved again: the legend of `curveKey` renamed,
    // or (curveKey -1) a whole graph file loaded into the window.
    void LegendChanged(std::int32_t graphId, int curveKey, const QString& legend);

private:
    enum class TZone { None, Legend, Plot };
    void BuildButtons();
    void ZoomYInClicked();
    void ZoomYOutClicked();
    void ZoomXOutClicked();
    void ZoomXInClicked();
    void ResetScaleClicked();
    void BuildMenus();
    void PlaceButtons();
    void SyncPixelRatio();
    void DrawAndPaint();
    TZone ZoneAt(QPoint p) const;
    bool InHintZone(QPoint p) const;
    void PressInLegend(QPoint p, Qt::MouseButton button, QPoint global);
    void PressInPlot(QPoint p, Qt::MouseButton button, QPoint global);
    void Pan(QPoint p);
    QPoint IntoPlot(QPoint p) const;
    void FinishBox(QPoint p);
    void CancelBox();
    void HoverHint(QPoint p);
    void ShowReadout(const QString& text);
    void PopUp(QMenu* menu, QPoint global);
    bool KeyCommand(const QKeyEvent& e); // false: not one of the window's keys
    void StepActiveCurve(int step);      // +1 the next curve, -1 the previous, round the ends
    void MenuFromKeyboard();
    void StartCurveDrag();
    bool AcceptsDrop(const QMimeData* mime) const;
    void DropCurve(const TCurveDrag& curve);
    // Whether the plot takes a curve of this X kind; tells the user when it does not.
    bool TakesXAxis(Results::TAxisKind kind);
    void CloseLegendEditor();
    void CommitLegendEditor();
    void FitLegendEditor();
    bool AskOverwrite(const QString& path);
    void ReportWriteFailure(const QString& path, const Base::TFileWriteResult& result);
    std::optional<QString> AskSavePath(const QString& filter, const QString& suffix,
                                       const QString& proposed);
    void SaveWith(const QString& filter, const QString& suffix, const QString& proposed,
                  Base::TFileWriteResult (*write)(const TScope&, const QString&));

    std::int32_t Id;
    QPointer<QObject> Receiver;
    Widgets::TDialogs& Dialogs;
    TCursorMover& Mover;
    QString StartDir; // empty: where the file dialog itself starts
    TScope Plot;
    TColorScheme ScreenColors;
    TColorScheme ImageColors;
    int ActCurve = -1;
    bool Closing = false;
    bool ClosedSent = false;
    bool Panning = false;
    QPoint Down; // press position, shifted when the pointer wraps while panning
    QPoint OriginAtPress;
    bool Boxing = false; // Ctrl + left drag: the zoom box runs from Down to BoxEnd
    QPoint BoxEnd;
    bool CurveDragPending = false;
    QPoint CurveDragStart;
    QLineEdit* LegendEditor = nullptr;
    QString Hint;
    int WheelRest = 0; // wheel turn not yet made into a zoom step, in eighths of a degree
    QString Readout;   // the active curve's readout last shown in the main window's status
    QPushButton* YUpBtn = nullptr;
    QPushButton* YDnBtn = nullptr;
    QPushButton* XUpBtn = nullptr;
    QPushButton* XDnBtn = nullptr;
    QPushButton* SetInitScaleBtn = nullptr;
    QMenu* CurveMenuPtr = nullptr;
    QMenu* FileMenuPtr = nullptr;
    QAction* HideAct = nullptr;
    QAction* ShowAct = nullptr;
};

} // namespace Graph
