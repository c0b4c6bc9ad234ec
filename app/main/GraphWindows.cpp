#include "main/GraphWindows.h"

#include "main/MainActions.h"
#include "main/MenuKey.h"
#include "main/ResultsDrag.h"
#include "main/WindowArrange.h"
#include "main/core/GraphFileNames.h"
#include "main/core/WindowPlacement.h"

#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphMime.h"
#include "project/DiskLedger.h"
#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"
#include "widgets/Text.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace Main {

// The graphs are the project's: its records, its directory, its files.
using namespace Project;

namespace {

using Widgets::AskOverBusyWork;
using Widgets::Q;
using Widgets::TBusyCursor;
using Widgets::TMessageRequest;
using Widgets::TMsgButton;
using Widgets::TMsgIcon;

const QString GraphHint = QStringLiteral("Построить график данных");

// A "&" in a caption is shown as it is, not taken as a menu item's access key.
QString MenuText(const QString& caption) {
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::vector<std::int32_t> GraphIds(const TGraphMap& graphs) {
    std::vector<std::int32_t> ids;
    for (const auto& entry : graphs)
        ids.push_back(entry.first);
    return ids;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and the results tree's pop-up menu

TGraphWindows::TGraphWindows(const TWindowBasics& basics, const TGraphNeeds& needs,
                             TAppConfig& config, TDiskLedger& ledger, Widgets::TDialogs& dialogs,
                             QMdiArea& mdi, QTreeWidget& resultsTree, const TResultsDrag& drag,
                             const TMainActions& actions)
    : Basics(basics), Needs(needs), Config(config), Ledger(ledger), Dialogs(dialogs), Mdi(mdi),
      ResultsTree(resultsTree), Drag(drag), Actions(actions),
      LeafShowGraph(*actions["LeafShowGraphAction"]),
      NodeShowGraphs(*actions["NodeShowGraphsAction"]),
      AllCurvesInOneGraph(*actions["AllCurvesInOneGraphAction"]),
      CursorMover(std::make_unique<Graph::TQtCursorMover>()) {
    fillResultsPopup();
    connect(&ResultsTree, &QTreeWidget::customContextMenuRequested, this,
            &TGraphWindows::showResultsPopup);
    // A double click on a column opens it in a new graph; on a file it only opens the file.
    connect(&ResultsTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent()) leafShowGraph(-1);
    });
    ResultsTree.installEventFilter(this);
    rebuildGraphMenu();
}

bool TGraphWindows::eventFilter(QObject* watched, QEvent* e) {
    if (watched != &ResultsTree || e->type() != QEvent::KeyPress) return false;
    if (IsMenuKey(*static_cast<QKeyEvent*>(e))) {
        showResultsPopup(MenuPointOf(ResultsTree));
        return true;
    }
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const QTreeWidgetItem* item = ResultsTree.currentItem();
    if (!item || !item->parent()) return false; // a file keeps the tree's own Enter
    leafShowGraph(-1);
    return true;
}

TGraphWindows::~TGraphWindows() = default;

void TGraphWindows::fillResultsPopup() {
    ResultsPopup = new QMenu(&Basics.Window);
    ResultsPopup->setObjectName(QStringLiteral("TreePopupMenu"));
    GraphMenu = ResultsPopup->addMenu(QStringLiteral("График"));
    GraphMenu->setObjectName(QStringLiteral("GraphMenu"));
    GraphMenu->menuAction()->setStatusTip(GraphHint);
    Actions.fillMenu(*ResultsPopup, TCommandMenu::ResultsPopup);
}

void TGraphWindows::showResultsPopup(const QPoint& pos) {
    QTreeWidgetItem* item = ResultsTree.itemAt(pos);
    if (item) ResultsTree.setCurrentItem(item);
    Basics.UpdateMenus();
    // A column goes into a new or an open graph; a file's columns into one or many graphs.
    const bool column = item && item->parent();
    const bool file = item && !item->parent();
    GraphMenu->menuAction()->setVisible(column);
    LeafShowGraph.setVisible(column);
    AllCurvesInOneGraph.setVisible(file);
    NodeShowGraphs.setVisible(file);
    rebuildGraphMenu();
    ResultsPopup->popup(ResultsTree.viewport()->mapToGlobal(pos));
}

void TGraphWindows::rebuildGraphMenu() {
    // The items go later: the one that was chosen may be what runs this.
    for (QAction* a : GraphMenu->actions()) {
        GraphMenu->removeAction(a);
        if (a->parent() == GraphMenu) a->deleteLater();
    }
    Actions.fillMenu(*GraphMenu, TCommandMenu::GraphSubmenu);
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
// Graph commands. Every node is copied into values first: a message box runs a nested event
// loop in which the results tree may be refilled.

void TGraphWindows::leafShowGraph(std::int32_t graphId) {
    const auto node = Drag.selectedNode();
    if (!node) {
        Basics.Log(QStringLiteral("КОСЯК"));
        return;
    }
    if (node->WholeFile) return;
    graphFromColumn(*node, node->Columns.front(), graphId);
    graphsChanged();
}

void TGraphWindows::nodeShowGraphs() {
    const auto node = Drag.selectedNode();
    if (!node || !node->WholeFile) return;
    for (const Graph::TResultColumn& column : node->Columns)
        graphFromColumn(*node, column, -1);
    graphsChanged();
    Basics.Log(QStringLiteral("Количество графиков: ") + QString::number(Config.Graphs.size()));
}

void TGraphWindows::allCurvesInOneGraph() {
    const auto node = Drag.selectedNode();
    if (!node || !node->WholeFile || node->Columns.empty()) return;
    TBusyCursor busy;
    const std::int32_t graphId = graphFromColumn(*node, node->Columns.front(), -1);
    for (std::size_t i = 1; i < node->Columns.size(); ++i)
        graphFromColumn(*node, node->Columns[i], graphId);
    graphsChanged();
}

std::int32_t TGraphWindows::graphFromColumn(const Graph::TResultNodeDrag& node,
                                            const Graph::TResultColumn& column,
                                            std::int32_t graphId) {
    const QString file = node.ResultDir + QLatin1Char('/') + node.FileName;
    if (!QFileInfo(file).isFile()) {
        AskOverBusyWork(Dialogs, &Basics.Window,
                        Widgets::Notice(QStringLiteral("Нет файла!\n"), QStringLiteral("Ошибка"),
                                        TMsgIcon::Error));
        return -1;
    }
    if (graphId < 0) return openGraph(column.Name, file, column.Index);
    addCurveToGraph(graphId, column.Name, column.Index, file);
    return graphId;
}

std::int32_t TGraphWindows::openGraph(const QString& name, const QString& file, int column) {
    const std::int32_t id = Config.NewGraphId();
    const QString calc = Needs.SelectedCalc();
    const QString prefix = calc.isEmpty() ? QString() : QLatin1Char('[') + calc + QLatin1Char(']');
    const QString caption = prefix + QStringLiteral(" Graph ") + QString::number(id);
    Graph::TGraphForm* form = newGraphWindow(id, caption);
    const int key = form->AddCurveFromColumn(file.toStdString(), column, name.toStdString());
    if (key < 0) {
        // The file went away since it was looked at: no graph without a curve is left.
        if (QMdiSubWindow* sub = graphSubWindow(id)) sub->close();
        return -1;
    }
    curveFromColumn(id, key, file, name);
    TGraphParams record;
    record.Caption = caption.toStdString();
    record.FileName = GraphFileNameFor(caption);
    record.Curves.push_back({key, name.toStdString()});
    Config.AddGraph(id, record);
    return id;
}

void TGraphWindows::addCurveToGraph(std::int32_t graphId, const QString& name, int column,
                                    const QString& file) {
    Graph::TGraphForm* form = findGraphWindow(graphId);
    if (!form || !Config.Graphs.count(graphId)) return;
    // The window itself refuses a column of the other X kind and tells the user.
    const int key = form->AddCurveFromColumn(file.toStdString(), column, name.toStdString());
    if (key < 0) return;
    curveFromColumn(graphId, key, file, name);
    Config.AddCurve(graphId, key, name.toStdString());
    KeptFiles.Release(graphId);
    if (QMdiSubWindow* sub = graphSubWindow(graphId)) Mdi.setActiveSubWindow(sub);
}

void TGraphWindows::curveFromColumn(std::int32_t graphId, int key, const QString& file,
                                    const QString& name) {
    Legends[graphId].Add(key, file.toStdString(), name.toStdString());
    relabel(graphId);
}

void TGraphWindows::relabel(std::int32_t graphId) {
    Graph::TGraphForm* form = findGraphWindow(graphId);
    const auto legends = Legends.find(graphId);
    if (!form || legends == Legends.end()) return;
    if (legends->second.Relabel(form->Scope())) form->UpdateGraph();
}

Graph::TGraphForm* TGraphWindows::newGraphWindow(std::int32_t graphId, const QString& caption) {
    using Graph::TGraphForm;
    auto* form = new TGraphForm(graphId, caption, &Basics.Window, Dialogs, *CursorMover);
    // The close is taken at once: the record goes before the window does. The others wait until
    // the window's own handler (a drop, a key, a menu command) has finished.
    connect(form, &TGraphForm::Closed, this, &TGraphWindows::graphClosed);
    connect(form, &TGraphForm::CurveDeleted, this, &TGraphWindows::curveDeleted,
            Qt::QueuedConnection);
    connect(form, &TGraphForm::NodeDropped, this, &TGraphWindows::nodeDropped,
            Qt::QueuedConnection);
    connect(
        form, &TGraphForm::CurveCopied, this,
        [this](std::int32_t id, int key, const QString&) { curveCopied(id, key); },
        Qt::QueuedConnection);
    connect(
        form, &TGraphForm::LegendChanged, this,
        [this](std::int32_t id, int key, const QString&) { legendChanged(id, key); },
        Qt::QueuedConnection);
    if (Config.Opened) form->SetStartDir(QString::fromStdString(Config.Path));
    QMdiSubWindow* sub = TGraphForm::AddToMdiArea(Mdi, form);
    PlaceNewWindow(Mdi, *sub, {TGraphForm::InitialWidth, TGraphForm::InitialHeight},
                   {TGraphForm::MinimumWidth, TGraphForm::MinimumHeight});
    sub->show();
    Basics.UpdateMenus();
    return form;
}

QMdiSubWindow* TGraphWindows::graphSubWindow(std::int32_t graphId) const {
    // From the last window to the first; a closed window waits hidden for its deletion.
    const QList<QMdiSubWindow*> windows = Mdi.subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const auto* form = qobject_cast<Graph::TGraphForm*>((*it)->widget());
        if (form && !(*it)->isHidden() && form->GraphId() == graphId) return *it;
    }
    return nullptr;
}

Graph::TGraphForm* TGraphWindows::findGraphWindow(std::int32_t graphId) const {
    QMdiSubWindow* sub = graphSubWindow(graphId);
    return sub ? qobject_cast<Graph::TGraphForm*>(sub->widget()) : nullptr;
}

QString TGraphWindows::graphCaption(std::int32_t graphId) const {
    const Graph::TGraphForm* form = findGraphWindow(graphId);
    return form ? form->windowTitle() : QString();
}

void TGraphWindows::graphsChanged() {
    Needs.MarksChanged();
    rebuildGraphMenu();
}

void TGraphWindows::allClosed() {
    if (!Config.Graphs.empty()) Config.ClearGraphs();
    KeptFiles.Clear();
    Legends.clear();
    rebuildGraphMenu();
}

void TGraphWindows::logGraphRecords() {
    for (const auto& [id, record] : Config.Graphs) {
        Basics.Log(QStringLiteral("График: ") + QString::number(id));
        for (const TCurveParams& curve : record.Curves)
            Basics.Log(QStringLiteral("  Кривая: ") + QString::number(curve.Key) +
                       QStringLiteral("  ") + Q(curve.Name));
        Basics.Log(QStringLiteral("  ~~~~~~~~~~~~~~ "));
    }
    Basics.Log(QStringLiteral("  ################   "));
}

// ---------------------------------------------------------------------------------------------
// Messages of the graph windows

void TGraphWindows::graphClosed(std::int32_t graphId) {
    Legends.erase(graphId);
    Config.DeleteGraph(graphId);
    KeptFiles.Release(graphId);
    graphsChanged();
}

void TGraphWindows::curveDeleted(std::int32_t graphId, int curveKey) {
    if (Config.DeleteCurve(graphId, curveKey)) KeptFiles.Release(graphId);
    relabel(graphId); // down to one calculation: the bare columns again
    graphsChanged();
}

void TGraphWindows::curveCopied(std::int32_t graphId, int curveKey) {
    if (const Graph::TGraphForm* form = findGraphWindow(graphId);
        form && Config.Graphs.count(graphId)) {
        Config.AddCurve(graphId, curveKey, form->Scope().GetLegend(curveKey));
        KeptFiles.Release(graphId);
        Needs.MarksChanged();
    }
    logGraphRecords();
}

void TGraphWindows::legendChanged(std::int32_t graphId, int curveKey) {
    // A renamed legend, or a whole graph file loaded into the window.
    if (curveKey < 0) Legends.erase(graphId); // curves of unknown calculations
    Config.MarkChanged();
    KeptFiles.Release(graphId);
}

void TGraphWindows::nodeDropped(std::int32_t graphId, const Graph::TResultNodeDrag& node) {
    // The node came by value: the tree may have been refilled since the drop.
    for (const Graph::TResultColumn& column : node.Columns)
        graphFromColumn(node, column, graphId);
    graphsChanged();
}

// ---------------------------------------------------------------------------------------------
// Saving and restoring with the project

bool TGraphWindows::writeGraph(std::int32_t graphId) {
    const TGraphParams& record = Config.Graphs.at(graphId);
    const QString path = Q(Config.Path) + QLatin1Char('/') + Q(record.FileName);
    // A file as this window loaded or wrote it last is its own to overwrite.
    if (QFileInfo::exists(path) && !Ledger.MayOverwrite(path.toStdString())) {
        const TMessageRequest ask = Widgets::OverwriteQuestion(Q(record.FileName));
        if (AskOverBusyWork(Dialogs, &Basics.Window, ask) != TMsgButton::Yes) return false;
    }
    // Found again: the question ran an event loop.
    const Graph::TGraphForm* form = findGraphWindow(graphId);
    if (!form) return true;
    Base::TFileWriteResult written;
    {
        TBusyCursor busy;
        written = form->WriteGraphFile(path);
    }
    if (written) Ledger.RememberFile(path.toStdString());
    if (!written) {
        // Some graph files may hold the new plots and others the old: the project is not saved.
        Config.MarkChanged();
        AskOverBusyWork(Dialogs, &Basics.Window,
                        Widgets::Notice(Q(Base::WriteFailureText("Не удалось записать файл графика",
                                                                 path.toStdString(), written)),
                                        QStringLiteral("Ошибка!"), TMsgIcon::Error));
    }
    return written.Ok();
}

bool TGraphWindows::saveGraphs() {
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
        if (KeptFiles.IsKept(id)) continue;
        if (!writeGraph(id)) return false;
    }
    return true;
}

void TGraphWindows::placeRestoredGraph(QMdiSubWindow& sub, const TGraphParams& record) const {
    using Graph::TGraphForm;
    // Saved on a larger screen or a larger window, the graph is still put where it is seen.
    const QRect saved(record.Left, record.Top,
                      record.Width > 0 ? record.Width : TGraphForm::InitialWidth,
                      record.Height > 0 ? record.Height : TGraphForm::InitialHeight);
    sub.setGeometry(MovedInside(saved, Mdi.viewport()->rect(),
                                {TGraphForm::MinimumWidth, TGraphForm::MinimumHeight}));
}

void TGraphWindows::restoreGraphs() {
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
                AskOverBusyWork(Dialogs, &Basics.Window,
                                Widgets::Notice(QStringLiteral("Недопустимое имя файла графика: ") +
                                                    Q(record.FileName) +
                                                    QStringLiteral("\nЗагрузка графика невозможна"),
                                                QStringLiteral("Внимание!"), TMsgIcon::Warning));
                continue;
            }
            const QString file = Q(Config.Path) + QLatin1Char('/') + Q(record.FileName);
            if (!QFileInfo(file).isFile()) {
                AskOverBusyWork(Dialogs, &Basics.Window,
                                Widgets::Notice(QStringLiteral("Файл: ") + file +
                                                    QStringLiteral(" отсутсвует.\nЗагрузка графика "
                                                                   "невозможка"),
                                                QStringLiteral("Внимание!"),
                                                TMsgIcon::Information));
                continue;
            }
            Graph::TGraphForm* form = newGraphWindow(id, Q(record.Caption));
            if (QMdiSubWindow* sub = graphSubWindow(id)) placeRestoredGraph(*sub, record);
            if (form->ReadGraphFile(file))
                Ledger.RememberFile(file.toStdString());
            else {
                KeptFiles.Keep(id);
                AskOverBusyWork(
                    Dialogs, &Basics.Window,
                    Widgets::Notice(QStringLiteral("Файл: ") + file +
                                        QStringLiteral(" поврежден.\nГрафик открыт пустым; файл "
                                                       "не будет перезаписан, пока график не "
                                                       "изменится"),
                                    QStringLiteral("Внимание!"), TMsgIcon::Information));
            }
        }
        Basics.Log(QStringLiteral("Количество загруженных графиков: ") +
                   QString::number(Config.Graphs.size()));
    }
    // A freshly loaded project has nothing to save, whatever its windows reported meanwhile.
    Config.MarkSaved();
    graphsChanged();
}

} // namespace Main
