// The main window's graphs: results-tree nodes made into graph windows, columns added to open
// graphs, the project's graph records kept in step with the windows (by the messages the graph
// windows send), the graph data files written with the project and the windows reopened when
// a project is loaded, and dragging nodes out of the results tree.
#include "main/MainForm.h"
#include "main/core/GraphFileNames.h"

#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphMessages.h"
#include "graph/ui/GraphMime.h"
#include "model/Cp1251.h"
#include "model/calc/Progress.h"
#include "model/ui/BusyCursor.h"
#include "model/ui/Dialogs.h"
#include "model/ui/Text.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

using Model::TMessageRequest;
using Model::TMsgButton;
using Model::TMsgIcon;

constexpr int TreeDragDistance = 5; // pixels the mouse moves before a node drag begins
const QString GraphHint = QStringLiteral("Построить график данных");

using Model::TBusyCursor;

using Model::Q;

// A "&" in a caption is shown as it is, not taken as a menu item's access key.
QString MenuText(const QString& caption) {
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

using Model::AskOverBusyWork;

std::vector<std::int32_t> GraphIds(const TGraphMap& graphs) {
    std::vector<std::int32_t> ids;
    for (const auto& entry : graphs)
        ids.push_back(entry.first);
    return ids;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and the results tree's pop-up menu

void TMainForm::fillResultsPopup() {
    ResultsPopup = new QMenu(this);
    ResultsPopup->setObjectName(QStringLiteral("TreePopupMenu"));
    GraphMenu = ResultsPopup->addMenu(QStringLiteral("График"));
    GraphMenu->setObjectName(QStringLiteral("GraphMenu"));
    GraphMenu->menuAction()->setStatusTip(GraphHint);
    ResultsPopup->addAction(AllCurvesInOneGraphAction);
    ResultsPopup->addAction(NodeShowGraphsAction);
    ResultsPopup->addSeparator();
    ResultsPopup->addAction(CollapseAllAction);
    ResultsPopup->addAction(ExpandAllAction);
}

void TMainForm::setUpGraphs() {
    CursorMover = std::make_unique<Graph::TQtCursorMover>();
    connect(LeafShowGraphAction, &QAction::triggered, this, [this] { leafShowGraph(-1); });
    connect(NodeShowGraphsAction, &QAction::triggered, this, &TMainForm::nodeShowGraphs);
    connect(AllCurvesInOneGraphAction, &QAction::triggered, this, &TMainForm::allCurvesInOneGraph);
    // A double click on a column opens it in a new graph; on a file it only opens the file.
    connect(ResultsTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent()) leafShowGraph(-1);
    });
    ResultsTree->viewport()->installEventFilter(this);
    rebuildGraphMenu();
}

void TMainForm::showResultsPopup(const QPoint& pos) {
    QTreeWidgetItem* item = ResultsTree->itemAt(pos);
    if (item) ResultsTree->setCurrentItem(item);
    updateMenus();
    // A column goes into a new or an open graph; a file's columns into one or many graphs.
    const bool column = item && item->parent();
    const bool file = item && !item->parent();
    GraphMenu->menuAction()->setVisible(column);
    LeafShowGraphAction->setVisible(column);
    AllCurvesInOneGraphAction->setVisible(file);
    NodeShowGraphsAction->setVisible(file);
    rebuildGraphMenu();
    ResultsPopup->popup(ResultsTree->viewport()->mapToGlobal(pos));
}

void TMainForm::rebuildGraphMenu() {
    // The items go later: the one that was chosen may be what runs this.
    for (QAction* a : GraphMenu->actions()) {
        GraphMenu->removeAction(a);
        if (a->parent() == GraphMenu) a->deleteLater();
    }
    GraphMenu->addAction(LeafShowGraphAction);
    GraphMenu->addSeparator();
    for (const auto& entry : Config.Graphs) {
        const std::int32_t id = entry.first;
        const QString caption = graphCaption(id);
        if (caption.isEmpty()) continue;
        QAction* a = GraphMenu->addAction(MenuText(caption));
        a->setData(id);
        // Enabled whatever is selected: without a column the command only logs that.
        a->setStatusTip(GraphHint);
        connect(a, &QAction::triggered, this, [this, id] { leafShowGraph(id); });
    }
}

// ---------------------------------------------------------------------------------------------
// Results-tree nodes

std::optional<Graph::TResultNodeDrag> TMainForm::nodeOf(const QTreeWidgetItem* item) const {
    if (!item) return std::nullopt;
    Graph::TResultNodeDrag node;
    node.ResultDir = ResDir;
    if (const QTreeWidgetItem* file = item->parent()) {
        node.FileName = file->text(0);
        node.Columns.push_back(
            {file->indexOfChild(const_cast<QTreeWidgetItem*>(item)) + 1, item->text(0)});
        return node;
    }
    node.FileName = item->text(0);
    node.WholeFile = true;
    for (int i = 0; i < item->childCount(); ++i)
        node.Columns.push_back({i + 1, item->child(i)->text(0)});
    return node;
}

std::optional<Graph::TResultNodeDrag> TMainForm::selectedNode() const {
    const QList<QTreeWidgetItem*> items = ResultsTree->selectedItems();
    return items.isEmpty() ? std::nullopt : nodeOf(items.front());
}

QMimeData* TMainForm::resultNodeMimeData(const QTreeWidgetItem& item) const {
    auto* mime = new QMimeData;
    if (const auto node = nodeOf(&item))
        mime->setData(Graph::ResultNodeMimeType, Graph::EncodeResultNode(*node));
    return mime;
}

// ---------------------------------------------------------------------------------------------
// Graph commands. Every node is copied into values first: a message box runs a nested event
// loop in which the results tree may be refilled.

void TMainForm::leafShowGraph(std::int32_t graphId) {
    const auto node = selectedNode();
    if (!node) {
        log(QStringLiteral("КОСЯК"));
        return;
    }
    if (node->WholeFile) return;
    graphFromColumn(*node, node->Columns.front(), graphId);
    graphsChanged();
}

void TMainForm::nodeShowGraphs() {
    const auto node = selectedNode();
    if (!node || !node->WholeFile) return;
    for (const Graph::TResultColumn& column : node->Columns)
        graphFromColumn(*node, column, -1);
    graphsChanged();
    log(QStringLiteral("Количество графиков: ") + QString::number(Config.Graphs.size()));
}

void TMainForm::allCurvesInOneGraph() {
    const auto node = selectedNode();
    if (!node || !node->WholeFile || node->Columns.empty()) return;
    TBusyCursor busy;
    const std::int32_t graphId = graphFromColumn(*node, node->Columns.front(), -1);
    for (std::size_t i = 1; i < node->Columns.size(); ++i)
        graphFromColumn(*node, node->Columns[i], graphId);
    graphsChanged();
}

std::int32_t TMainForm::graphFromColumn(const Graph::TResultNodeDrag& node,
                                        const Graph::TResultColumn& column, std::int32_t graphId) {
    const QString file = node.ResultDir + QLatin1Char('/') + node.FileName;
    if (!QFileInfo(file).isFile()) {
        AskOverBusyWork(Dialogs, this,
                        Model::Notice(QStringLiteral("Нет файла!\n"), QStringLiteral("Ошибка"),
                                      TMsgIcon::Error));
        return -1;
    }
    if (graphId < 0) return openGraph(column.Name, file, column.Index);
    addCurveToGraph(graphId, column.Name, column.Index, file);
    return graphId;
}

std::int32_t TMainForm::openGraph(const QString& name, const QString& file, int column) {
    const std::int32_t id = Config.NewGraphId();
    const QString calc = selectedCalcName();
    const QString prefix = calc.isEmpty() ? QString() : QLatin1Char('[') + calc + QLatin1Char(']');
    const QString caption = prefix + QStringLiteral(" Graph ") + QString::number(id);
    Graph::TGraphForm* form = newGraphWindow(id, caption);
    const int key = form->AddCurveFromColumn(file.toStdString(), column, name.toStdString());
    if (key < 0) {
        // The file went away since it was looked at: no graph without a curve is left.
        if (QMdiSubWindow* sub = graphSubWindow(id)) sub->close();
        return -1;
    }
    TGraphParams record;
    record.Caption = caption.toStdString();
    record.FileName = GraphFileNameFor(caption);
    record.Curves.push_back({key, name.toStdString()});
    Config.AddGraph(id, record);
    return id;
}

void TMainForm::addCurveToGraph(std::int32_t graphId, const QString& name, int column,
                                const QString& file) {
    Graph::TGraphForm* form = findGraphWindow(graphId);
    if (!form || !Config.Graphs.count(graphId)) return;
    // The window itself refuses a column of the other X kind and tells the user.
    const int key = form->AddCurveFromColumn(file.toStdString(), column, name.toStdString());
    if (key < 0) return;
    Config.AddCurve(graphId, key, name.toStdString());
    KeptGraphFiles.erase(graphId);
    if (QMdiSubWindow* sub = graphSubWindow(graphId)) Mdi->setActiveSubWindow(sub);
}

Graph::TGraphForm* TMainForm::newGraphWindow(std::int32_t graphId, const QString& caption) {
    auto* form = new Graph::TGraphForm(graphId, caption, this, Dialogs, *CursorMover);
    QMdiSubWindow* sub = Graph::TGraphForm::AddToMdiArea(*Mdi, form);
    sub->show();
    updateMenus();
    return form;
}

QMdiSubWindow* TMainForm::graphSubWindow(std::int32_t graphId) const {
    // From the last window to the first; a closed window waits hidden for its deletion.
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const auto* form = qobject_cast<Graph::TGraphForm*>((*it)->widget());
        if (form && !(*it)->isHidden() && form->GraphId() == graphId) return *it;
    }
    return nullptr;
}

Graph::TGraphForm* TMainForm::findGraphWindow(std::int32_t graphId) const {
    QMdiSubWindow* sub = graphSubWindow(graphId);
    return sub ? qobject_cast<Graph::TGraphForm*>(sub->widget()) : nullptr;
}

QString TMainForm::graphCaption(std::int32_t graphId) const {
    const Graph::TGraphForm* form = findGraphWindow(graphId);
    return form ? form->windowTitle() : QString();
}

void TMainForm::graphsChanged() {
    updateTree(false);
    rebuildGraphMenu();
}

void TMainForm::curvesss() {
    for (const auto& [id, record] : Config.Graphs) {
        log(QStringLiteral("График: ") + QString::number(id));
        for (const TCurveParams& curve : record.Curves)
            log(QStringLiteral("  Кривая: ") + QString::number(curve.Key) + QStringLiteral("  ") +
                Q(curve.Name));
        log(QStringLiteral("  ~~~~~~~~~~~~~~ "));
    }
    log(QStringLiteral("  ################   "));
}

// ---------------------------------------------------------------------------------------------
// Messages of the graph windows

void TMainForm::graphMessage(const Graph::TGraphMessage& m) {
    using Kind = Graph::TGraphMessageKind;
    switch (m.Kind()) {
    case Kind::Closed:
        Config.DeleteGraph(m.GraphId);
        KeptGraphFiles.erase(m.GraphId);
        graphsChanged();
        break;
    case Kind::CurveDeleted:
        if (Config.DeleteCurve(m.GraphId, m.CurveKey)) KeptGraphFiles.erase(m.GraphId);
        graphsChanged();
        break;
    case Kind::NodeDropped:
        nodeDropped(m);
        break;
    case Kind::CurveCopied:
        if (const Graph::TGraphForm* form = findGraphWindow(m.GraphId);
            form && Config.Graphs.count(m.GraphId)) {
            Config.AddCurve(m.GraphId, m.CurveKey, form->Scope().GetLegend(m.CurveKey));
            KeptGraphFiles.erase(m.GraphId);
            updateTree(false);
        }
        curvesss();
        break;
    case Kind::LegendChanged:
        // A renamed legend, or a whole graph file loaded into the window.
        Config.MarkChanged();
        KeptGraphFiles.erase(m.GraphId);
        break;
    }
}

void TMainForm::nodeDropped(const Graph::TGraphMessage& m) {
    // The node came by value: the tree may have been refilled since the drop.
    const Graph::TResultNodeDrag& node = m.Node;
    for (const Graph::TResultColumn& column : node.Columns)
        graphFromColumn(node, column, m.GraphId);
    graphsChanged();
}

// ---------------------------------------------------------------------------------------------
// Dragging from the results tree

bool TMainForm::resultsTreeMouse(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) return false;
        TreeDragPending = true;
        TreeDragStart = m->position().toPoint();
        const auto node = nodeOf(ResultsTree->itemAt(TreeDragStart));
        TreeDragNode = node ? std::make_unique<Graph::TResultNodeDrag>(*node) : nullptr;
        return false;
    }
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (!TreeDragPending || !TreeDragNode || !(m->buttons() & Qt::LeftButton)) return false;
        if ((m->position().toPoint() - TreeDragStart).manhattanLength() < TreeDragDistance)
            return false;
        auto* mime = new QMimeData;
        mime->setData(Graph::ResultNodeMimeType, Graph::EncodeResultNode(*TreeDragNode));
        auto* drag = new QDrag(ResultsTree);
        drag->setMimeData(mime);
        TreeDragRunning = true;
        drag->exec(Qt::CopyAction);
        TreeDragRunning = false;
        endTreeDrag();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) endTreeDrag();
        return false;
    default:
        return false;
    }
}

bool TMainForm::treeHeld() {
    // A release that reached another window (a box opened meanwhile) ends the wait as well.
    if (TreeDragPending && !TreeDragRunning && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        endTreeDrag();
    return TreeDragPending;
}

void TMainForm::endTreeDrag() {
    TreeDragPending = false;
    TreeDragNode.reset();
    if (!TickDeferred) return;
    // The refresh that waited for the button comes now.
    TickDeferred = false;
    Run->requestTick();
}

// ---------------------------------------------------------------------------------------------
// Saving and restoring with the project

bool TMainForm::writeGraph(std::int32_t graphId) {
    const TGraphParams& record = Config.Graphs.at(graphId);
    const QString path = Q(Config.Path) + QLatin1Char('/') + Q(record.FileName);
    // A file as this window loaded or wrote it last is its own to overwrite.
    if (QFileInfo::exists(path) && !Copies->ledger().MayOverwrite(path.toStdString())) {
        const TMessageRequest ask = Model::OverwriteQuestion(Q(record.FileName));
        if (AskOverBusyWork(Dialogs, this, ask) != TMsgButton::Yes) return false;
    }
    // Found again: the question ran an event loop.
    const Graph::TGraphForm* form = findGraphWindow(graphId);
    if (!form) return true;
    Model::TFileWriteResult written;
    {
        TBusyCursor busy;
        written = form->WriteGraphFile(path);
    }
    if (written) Copies->ledger().RememberFile(path.toStdString());
    if (!written) {
        // Some graph files may hold the new plots and others the old: the project is not saved.
        Config.MarkChanged();
        AskOverBusyWork(Dialogs, this,
                        Model::Notice(Q(Model::WriteFailureText("Не удалось записать файл графика",
                                                                path.toStdString(), written)),
                                      QStringLiteral("Ошибка!"), TMsgIcon::Error));
    }
    return written.Ok();
}

bool TMainForm::saveGraphs() {
    for (const std::int32_t id : GraphIds(Config.Graphs)) {
        const auto it = Config.Graphs.find(id);
        if (it == Config.Graphs.end()) continue;
        QMdiSubWindow* sub = graphSubWindow(id);
        // A record without a window, or naming a file outside the project, is not kept.
        if (!sub || !IsPlainGraphFileName(it->second.FileName)) {
            Config.DeleteGraph(id);
            continue;
        }
        const QRect g = sub->geometry();
        it->second.Top = g.top();
        it->second.Left = g.left();
        it->second.Height = g.height();
        it->second.Width = g.width();
        // A file that could not be read stays as it is until its graph is changed.
        if (KeptGraphFiles.count(id)) continue;
        if (!writeGraph(id)) return false;
    }
    return true;
}

void TMainForm::placeRestoredGraph(QMdiSubWindow& sub, const TGraphParams& record) const {
    using Graph::TGraphForm;
    // Saved on a larger screen or a larger window, the graph is still put where it is seen.
    const QSize area = Mdi->viewport()->size();
    const int width = record.Width > 0 ? record.Width : TGraphForm::InitialWidth;
    const int height = record.Height > 0 ? record.Height : TGraphForm::InitialHeight;
    const int w = std::clamp(width, TGraphForm::MinimumWidth,
                             std::max(TGraphForm::MinimumWidth, area.width()));
    const int h = std::clamp(height, TGraphForm::MinimumHeight,
                             std::max(TGraphForm::MinimumHeight, area.height()));
    const int x = std::clamp(record.Left, 0, std::max(0, area.width() - w));
    const int y = std::clamp(record.Top, 0, std::max(0, area.height() - h));
    sub.setGeometry(x, y, w, h);
}

void TMainForm::restoreGraphs() {
    if (!Config.Opened) return;
    {
        TBusyCursor busy;
        for (const std::int32_t id : GraphIds(Config.Graphs)) {
            const auto it = Config.Graphs.find(id);
            if (it == Config.Graphs.end()) continue;
            const TGraphParams record = it->second;
            if (!IsPlainGraphFileName(record.FileName)) {
                // Never a path outside the project directory, whatever the project file says.
                Config.DeleteGraph(id);
                AskOverBusyWork(Dialogs, this,
                                Model::Notice(QStringLiteral("Недопустимое имя файла графика: ") +
                                                  Q(record.FileName) +
                                                  QStringLiteral("\nЗагрузка графика невозможна"),
                                              QStringLiteral("Внимание!"), TMsgIcon::Warning));
                continue;
            }
            const QString file = Q(Config.Path) + QLatin1Char('/') + Q(record.FileName);
            if (!QFileInfo(file).isFile()) {
                AskOverBusyWork(Dialogs, this,
                                Model::Notice(QStringLiteral("Файл: ") + file +
                                                  QStringLiteral(" отсутсвует.\nЗагрузка графика "
                                                                 "невозможка"),
                                              QStringLiteral("Внимание!"), TMsgIcon::Information));
                continue;
            }
            Graph::TGraphForm* form = newGraphWindow(id, Q(record.Caption));
            if (QMdiSubWindow* sub = graphSubWindow(id)) placeRestoredGraph(*sub, record);
            if (form->ReadGraphFile(file))
                Copies->ledger().RememberFile(file.toStdString());
            else {
                KeptGraphFiles.insert(id);
                AskOverBusyWork(
                    Dialogs, this,
                    Model::Notice(QStringLiteral("Файл: ") + file +
                                      QStringLiteral(" поврежден.\nГрафик открыт пустым; файл "
                                                     "не будет перезаписан, пока график не "
                                                     "изменится"),
                                  QStringLiteral("Внимание!"), TMsgIcon::Information));
            }
        }
        log(QStringLiteral("Количество загруженных графиков: ") +
            QString::number(Config.Graphs.size()));
    }
    // A freshly loaded project has nothing to save, whatever its windows reported meanwhile.
    Config.MarkSaved();
    graphsChanged();
}

} // namespace Main
