// The main window: construction, settings, start-up, enabled states, the Window and About
// menus, and shutdown. The project, model and count commands live in MainForm*.cpp beside this
// file; the left panel's trees in CalcsList and ResultsPanel.
#include "main/MainForm.h"

#include "graph/ui/GraphMessages.h"
#include "main/CalcsList.h"
#include "main/MainHelp.h"
#include "main/MainIcons.h"
#include "main/ResultsPanel.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "model/ui/Dialogs.h"
#include "project/AppSettings.h"
#include "project/ui/AboutBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

const QEvent::Type CalcTickEvent = static_cast<QEvent::Type>(Model::WM_CALC_TICK);

constexpr int StatusPanelWidths[3] = {300, 300, 200};

} // namespace

TMainForm::TMainForm(const QString& programDir, Model::TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), Session(programDir, Config), Dialogs(dialogs),
      Model_(std::make_unique<Model::TBurstModel>()),
      Settings(std::make_unique<TAppSettings>(Session.programDir())),
      Results(std::make_unique<TResultsPanel>(*this, Config, Session)),
      Calcs(std::make_unique<TCalcsList>(*this, Config, Dialogs, Session, *Results)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(AppIcon());
    setMinimumSize(TAppSettings::MinFormWidth, TAppSettings::MinFormHeight);
    Model_->LibDir = Session.programDir().toStdString();
    Run = std::make_unique<TRunControl>(*this, Model_, Dialogs);
    Copies = std::make_unique<TProjectCopies>(*this, Config, Dialogs);

    ProjectCmds = new TProjectCommands(*this, Session, Dialogs, *Settings);
    ModelCmds = new TModelCommands(*this, Session, Dialogs);
    createActions();
    createMenus();
    createToolBar();
    createLeftPanel();
    createStatusBar();
    setUpGraphs();
    readSettings();
    startUp();
}

TMainForm::~TMainForm() {
    // The children go after this object has stopped being a TMainForm: none of their signals
    // (an activated or destroyed sub-window, a tree emptied) may reach it then. The calculations
    // list and the results panel are members: they go before the children, and their
    // connections with them.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // The calculation thread and its watchers post to this window and to the relay: they end
    // before either goes.
    if (Model_) {
        Model_->RequestStop();
        Model_->WaitForEnd();
        Model_.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

QAction* TMainForm::makeAction(const char* name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        a->setStatusTip(hint);
        a->setToolTip(hint);
    } else {
        // The tool tip would otherwise be the caption with its access key.
        a->setToolTip(QString(caption).remove(QLatin1Char('&')));
    }
    return a;
}

void TMainForm::createActions() {
    NewProjectAction = makeAction("NewProjectAction", "&Новый", "Создать новый проект");
    LoadProjectAction = makeAction("LoadProjectAction", "&Загрузить", "Загрузить проект");
    SaveProjectAction = makeAction("SaveProjectAction", "&Сохранить", "Сохранить проект");
    CloseProjectAction = makeAction("CloseProjectAction", "За&крыть", "Закрыть текущий проект");
    ExitAction = makeAction("ExitAction", "&Выход", "Выход из программы");
    NewModelAction = makeAction("NewModelAction", "&Новая модель", "Задать новые параметры модели");
    SaveModelAction =
        makeAction("SaveModelAction", "&Сохранить модель", "Сохранить параметры модели");
    LoadModelAction =
        makeAction("LoadModelAction", "&Загрузить модель", "Загрузить параметры модели");
    EditModelAction = makeAction("EditModelAction", "&Изменить", "Изменить параметры модели");
    // The fourth letter of the hint is a Latin c, as the program has always shown it.
    CountAction = makeAction("CountAction", "&Расчет", "Расcчитать");
    ParamsAction = makeAction("ParamsAction", "&Настройки", QString());
    WindowCascade = makeAction("WindowCascade", "&Каскад", "Расположить окна каскадом");
    WindowTileHorizontal = makeAction("WindowTileHorizontal", "Упорядочить по &горизонтали",
                                      "Упорядочить окна по горизонтали");
    WindowTileVertical = makeAction("WindowTileVertical", "Упорядочить по &вертикали",
                                    "Упорядочить окна по вертикали");
    ChildrenClose = makeAction("ChildrenClose", "&Закрыть все окна", "Закрыть все окна");
    AboutAction = makeAction("AboutAction", "&О программе", "О программе");
    HelpAction = makeAction("HelpAction", "Файл &справки", QString());
    ExpandAllAction = makeAction("ExpandAllAction", "Раскрыть все", "Развернуть все узлы");
    CollapseAllAction = makeAction("CollapseAllAction", "Свернуть все", "Свернуть все узлы");
    LeafShowGraphAction =
        makeAction("LeafShowGraphAction", "Новый график", "Построить график данных");
    NodeShowGraphsAction =
        makeAction("NodeShowGraphsAction", "Отдельные графики", "Вывести графики всех полей");
    AllCurvesInOneGraphAction = makeAction("AllCurvesInOneGraphAction", "Общий график", QString());
    RenameCalcAction = makeAction("RenameCalcAction", "&Переименовать", "Переименовать расчет");
    DelCalcAction = makeAction("DelCalcAction", "&Удалить", "Удалить текущий расчет");

    NewProjectAction->setIcon(ToolIcon(TToolPicture::NewProject));
    LoadProjectAction->setIcon(ToolIcon(TToolPicture::LoadProject));
    SaveProjectAction->setIcon(ToolIcon(TToolPicture::SaveProject));
    CountAction->setIcon(ToolIcon(TToolPicture::Count));
    EditModelAction->setIcon(ToolIcon(TToolPicture::EditModel));
    WindowCascade->setIcon(ToolIcon(TToolPicture::Cascade));
    WindowTileHorizontal->setIcon(ToolIcon(TToolPicture::TileHorizontal));
    WindowTileVertical->setIcon(ToolIcon(TToolPicture::TileVertical));
    ExitAction->setIcon(ToolIcon(TToolPicture::Exit));
    // Menus show the captions only, as the program always has.
    for (QAction* a :
         {NewProjectAction, LoadProjectAction, SaveProjectAction, CountAction, EditModelAction,
          WindowCascade, WindowTileHorizontal, WindowTileVertical, ExitAction})
        a->setIconVisibleInMenu(false);

    connect(NewProjectAction, &QAction::triggered, ProjectCmds, &TProjectCommands::create);
    connect(LoadProjectAction, &QAction::triggered, ProjectCmds, &TProjectCommands::load);
    connect(SaveProjectAction, &QAction::triggered, ProjectCmds, &TProjectCommands::save);
    connect(CloseProjectAction, &QAction::triggered, ProjectCmds, &TProjectCommands::close);
    // The questions come first, in the close handler; Main.ini is written once the close is sure.
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    connect(NewModelAction, &QAction::triggered, ModelCmds, &TModelCommands::create);
    connect(SaveModelAction, &QAction::triggered, ModelCmds, &TModelCommands::save);
    connect(LoadModelAction, &QAction::triggered, ModelCmds, &TModelCommands::load);
    connect(EditModelAction, &QAction::triggered, ModelCmds, &TModelCommands::edit);
    connect(CountAction, &QAction::triggered, Run.get(), &TRunControl::count);
    connect(ParamsAction, &QAction::triggered, ModelCmds, &TModelCommands::params);
    connect(WindowCascade, &QAction::triggered, this, [this] { Mdi->cascadeSubWindows(); });
    connect(WindowTileHorizontal, &QAction::triggered, this, &TMainForm::tileHorizontally);
    connect(WindowTileVertical, &QAction::triggered, this, &TMainForm::tileVertically);
    connect(ChildrenClose, &QAction::triggered, this, &TMainForm::closeAllChildren);
    connect(AboutAction, &QAction::triggered, this, &TMainForm::showAbout);
    connect(HelpAction, &QAction::triggered, this, &TMainForm::showHelp);
    connect(ExpandAllAction, &QAction::triggered, Results.get(), &TResultsPanel::expandAll);
    connect(CollapseAllAction, &QAction::triggered, Results.get(), &TResultsPanel::collapseAll);
    connect(RenameCalcAction, &QAction::triggered, Calcs.get(), &TCalcsList::renameSelected);
    connect(DelCalcAction, &QAction::triggered, Calcs.get(), &TCalcsList::deleteSelected);
}

void TMainForm::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(NewProjectAction);
    file->addAction(LoadProjectAction);
    RecentMenu = file->addMenu(QStringLiteral("&Недавние проекты"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, ProjectCmds,
            [this] { ProjectCmds->fillRecentMenu(*RecentMenu); });
    file->addAction(SaveProjectAction);
    file->addAction(CloseProjectAction);
    file->addSeparator();
    file->addAction(ExitAction);

    QMenu* model = menuBar()->addMenu(QStringLiteral("&Модель"));
    model->setObjectName(QStringLiteral("ModelMenu"));
    model->addAction(NewModelAction);
    model->addAction(SaveModelAction);
    model->addAction(LoadModelAction);
    model->addAction(EditModelAction);
    model->addSeparator();
    model->addAction(CountAction);

    menuBar()->addAction(ParamsAction);

    WindowMenu = menuBar()->addMenu(QStringLiteral("&Окно"));
    WindowMenu->setObjectName(QStringLiteral("WindowMenu"));
    connect(WindowMenu, &QMenu::aboutToShow, this, &TMainForm::rebuildWindowMenu);
    rebuildWindowMenu();

    QMenu* about = menuBar()->addMenu(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("AboutMenu"));
    about->addAction(AboutAction);
    about->addAction(HelpAction);

    auto* calcsPopup = new QMenu(this);
    calcsPopup->setObjectName(QStringLiteral("CalcsTreePopupMenu"));
    calcsPopup->addAction(RenameCalcAction);
    calcsPopup->addAction(DelCalcAction);
    Calcs->setPopup(calcsPopup);
}

void TMainForm::createToolBar() {
    ToolBar = addToolBar(QStringLiteral("ToolBar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    ToolBar->addAction(NewProjectAction);
    ToolBar->addAction(LoadProjectAction);
    ToolBar->addAction(SaveProjectAction);
    ToolBar->addSeparator();
    ToolBar->addAction(CountAction);
    ToolBar->addAction(EditModelAction);
    ToolBar->addSeparator();
    ToolBar->addAction(WindowCascade);
    ToolBar->addAction(WindowTileHorizontal);
    ToolBar->addAction(WindowTileVertical);
    ToolBar->addSeparator();
    ToolBar->addAction(ExitAction);
}

void TMainForm::createLeftPanel() {
    LeftPanel = new QWidget;
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setMinimumWidth(TAppSettings::MinPanelWidth);
    LeftPanel->setMaximumWidth(TAppSettings::MaxPanelWidth);
    auto* box = new QVBoxLayout(LeftPanel);
    box->setContentsMargins(2, 2, 0, 2);
    box->setSpacing(2);

    auto* heading = new QLabel(QStringLiteral("Расчет"));
    heading->setObjectName(QStringLiteral("CalcsHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFrameShape(QFrame::StyledPanel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    box->addWidget(heading);

    ResultsTree = &Results->tree();
    // Long file names scroll sideways instead of being cut off in the narrow panel.
    for (QTreeWidget* tree : {&Calcs->tree(), ResultsTree}) {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    LeftSplitter = new QSplitter(Qt::Vertical);
    LeftSplitter->setObjectName(QStringLiteral("LeftSplitter"));
    LeftSplitter->setChildrenCollapsible(false);
    LeftSplitter->addWidget(&Calcs->tree());
    LeftSplitter->addWidget(ResultsTree);
    LeftSplitter->setStretchFactor(1, 1);
    box->addWidget(LeftSplitter, 1);

    Mdi = new QMdiArea;
    Mdi->setObjectName(QStringLiteral("MdiArea"));
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this] { updateMenus(); });

    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setChildrenCollapsible(false);
    MainSplitter->addWidget(LeftPanel);
    MainSplitter->addWidget(Mdi);
    MainSplitter->setStretchFactor(1, 1);

    Memo = new QPlainTextEdit;
    Memo->setObjectName(QStringLiteral("BottomMemo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMinimumHeight(TAppSettings::MinMemoHeight);

    BottomSplitter = new QSplitter(Qt::Vertical);
    BottomSplitter->setObjectName(QStringLiteral("BottomSplitter"));
    BottomSplitter->setChildrenCollapsible(false);
    BottomSplitter->addWidget(MainSplitter);
    BottomSplitter->addWidget(Memo);
    BottomSplitter->setStretchFactor(0, 1);
    setCentralWidget(BottomSplitter);

    connect(ResultsTree, &QTreeWidget::itemSelectionChanged, this, [this] { updateMenus(); });
}

void TMainForm::createStatusBar() {
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFixedWidth(StatusPanelWidths[i]);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusPanels[i] = label;
        statusBar()->addWidget(label);
    }
}

void TMainForm::setUpGraphs() {
    // A refresh held back while the button was down on the results tree is asked for again
    // as the tick thread asks: at most one waits in the queue.
    Drag = std::make_unique<TResultsDrag>(
        *ResultsTree, [this] { return Session.resDir(); }, [this] { Run->requestTick(); });
    Graphs = std::make_unique<TGraphWindows>(
        *this, Config, Copies->ledger(), Dialogs, *Mdi, *ResultsTree, *Drag,
        TGraphActions{*LeafShowGraphAction, *NodeShowGraphsAction, *AllCurvesInOneGraphAction,
                      *CollapseAllAction, *ExpandAllAction});
}

// ---------------------------------------------------------------------------------------------
// Settings

void TMainForm::readSettings() {
    PrepareUserModels(Session.programDir());
    TAppSettings& s = *Settings;
    s.Load(Session.settingsFile());
    // Position and size, caption, maximised state, panel width, list height, memo height.
    move(s.FormLeft, s.FormTop);
    resize(s.FormWidth, s.FormHeight);
    setWindowTitle(s.Caption);
    InitMax = s.InitMax;
    MainSplitter->setSizes({s.PanelWidth, qMax(1, s.FormWidth - s.PanelWidth)});
    LeftSplitter->setSizes({s.CalcsTreeHeight, qMax(1, s.FormHeight - s.CalcsTreeHeight)});
    BottomSplitter->setSizes({qMax(1, s.FormHeight - s.MemoHeight), s.MemoHeight});
    // Then the strings, then the engine choice and priority of the model.
    Session.readFrom(s);
    Model_->EngineChoice = s.CountFuncNum;
    Model_->SetPriority(s.CountFuncPriority);
    Model_->ThreadCount = s.CountThreads;
}

void TMainForm::writeSettings() {
    TAppSettings& s = *Settings;
    // A maximised window keeps the geometry it returns to.
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    s.FormTop = g.top();
    s.FormLeft = g.left();
    s.FormHeight = g.height();
    s.FormWidth = g.width();
    s.InitMax = isMaximized();
    if (LeftPanel->width() > 0) s.PanelWidth = LeftPanel->width();
    if (calcsTree()->height() > 0) s.CalcsTreeHeight = calcsTree()->height();
    if (Memo->height() > 0) s.MemoHeight = Memo->height();
    Session.writeTo(s);
    if (Model_) {
        s.CountFuncNum = Model_->EngineChoice;
        s.CountFuncPriority = Model_->PriorityIndex;
        s.CountThreads = Model_->ThreadCount;
    }
    if (!s.Save(Session.settingsFile())) {
        // The settings object keeps its old file; the user learns that this session's settings
        // are not in it, while the window is still there to tell it.
        const QString text =
            QStringLiteral("Не удалось записать файл настроек: ") + Session.settingsFile();
        log(text);
        Dialogs.Inform(this, text, QStringLiteral("Ошибка!"), Model::TMsgIcon::Error);
    }
}

void TMainForm::showAtStart() {
    if (InitMax)
        showMaximized();
    else
        show();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TMainForm::startUp() {
    // The calculations list carries check boxes; no progress window exists yet; Main.ini has
    // been read; no model is loaded yet (the first calculation of the project may load one).
    ProjectCmds->openAtStart();
    ModelCmds->loadAtStart();
    Session.setTreeExpanded(false);
    updateMenus();

    // Once the window exists: the graph windows of the project, then the plotted marks.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Graphs->restoreGraphs();
            Results->updateMarks(false);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Enabled states, status bar, log

TMainState TMainForm::currentState() const {
    TMainState s;
    s.ProjectOpen = Config.Opened;
    s.ModelAlive = Model_ != nullptr;
    s.CalcRunning = Run->active();
    // A closed window stays in the list, hidden, until it is deleted.
    if (Mdi)
        for (QMdiSubWindow* w : Mdi->subWindowList())
            if (!w->isHidden()) s.HasChildren = true;
    const QString selected = Calcs->selectedName();
    s.CalcSelected = !selected.isEmpty();
    s.SelectedIsRunning = s.CalcSelected && selected == Session.calcName();
    s.Renaming = Calcs->renaming();
    if (ResultsTree) {
        const QList<QTreeWidgetItem*> items = ResultsTree->selectedItems();
        if (!items.isEmpty()) {
            s.FileNodeSelected = items.front()->parent() == nullptr;
            s.ColumnNodeSelected = items.front()->parent() != nullptr;
        }
        s.ResultsShown = ResultsTree->topLevelItemCount() > 0;
    }
    return s;
}

void TMainForm::updateMenus() {
    Enabled = MainEnabled(currentState());
    const TMainEnabled& e = Enabled;
    NewProjectAction->setEnabled(e.NewProject);
    LoadProjectAction->setEnabled(e.LoadProject);
    SaveProjectAction->setEnabled(e.SaveProject);
    CloseProjectAction->setEnabled(e.CloseProject);
    ExitAction->setEnabled(e.Exit);
    NewModelAction->setEnabled(e.NewModel);
    SaveModelAction->setEnabled(e.SaveModel);
    LoadModelAction->setEnabled(e.LoadModel);
    EditModelAction->setEnabled(e.EditModel);
    CountAction->setEnabled(e.Count);
    ParamsAction->setEnabled(e.Params);
    WindowCascade->setEnabled(e.WindowCascade);
    WindowTileHorizontal->setEnabled(e.WindowTileHorizontal);
    WindowTileVertical->setEnabled(e.WindowTileVertical);
    ChildrenClose->setEnabled(e.ChildrenClose);
    RenameCalcAction->setEnabled(e.RenameCalc);
    DelCalcAction->setEnabled(e.DelCalc);
    ExpandAllAction->setEnabled(e.ExpandAll);
    CollapseAllAction->setEnabled(e.CollapseAll);
    LeafShowGraphAction->setEnabled(e.LeafShowGraph);
    NodeShowGraphsAction->setEnabled(e.NodeShowGraphs);
    AllCurvesInOneGraphAction->setEnabled(e.AllCurvesInOneGraph);
}

QAction* TMainForm::action(const QString& name) const {
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

QStringList TMainForm::logLines() const {
    return Memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TMainForm::statusText(int panel) const {
    return StatusPanels[panel]->text();
}

void TMainForm::log(const QString& line) {
    Memo->appendPlainText(line);
}

void TMainForm::setModelPanel(const QString& text) {
    StatusPanels[1]->setText(text);
    StatusPanels[1]->setToolTip(Session.modelFileName());
}

void TMainForm::setProjectPanel() {
    StatusPanels[2]->setText(Config.Opened ? QStringLiteral(" Проект : ") +
                                                 QString::fromStdString(Config.ProjectName)
                                           : QStringLiteral("Нет активных проектов"));
}

// ---------------------------------------------------------------------------------------------
// The left panel's trees

QTreeWidget* TMainForm::calcsTree() const {
    return &Calcs->tree();
}

// ---------------------------------------------------------------------------------------------
// Events

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        // Panel 0 shows the hint of the command under the pointer; the other panels stay.
        StatusPanels[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    if (e->type() == CalcTickEvent) {
        if (Drag->holdTick()) {
            // The tree keeps the node under the held button; the refresh comes after the drag.
            Run->tickPutOff();
            return true;
        }
        Run->calcTick();
        return true;
    }
    if (const Graph::TGraphMessage* m = Graph::AsGraphMessage(e)) {
        Graphs->graphMessage(*m);
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------------------------
// Window menu and tilings

void TMainForm::rebuildWindowMenu() {
    WindowMenu->clear();
    WindowMenu->addAction(WindowCascade);
    WindowMenu->addAction(WindowTileHorizontal);
    WindowMenu->addAction(WindowTileVertical);
    WindowMenu->addAction(ChildrenClose);
    if (!Mdi) return; // still being built
    updateMenus();
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList();
    if (windows.isEmpty()) return;
    WindowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // A "&" of a caption is shown, not taken as the item's access key.
        const QString title = QString(w->windowTitle()).replace(QLatin1Char('&'), "&&");
        const QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                    : QStringLiteral("%1 %2").arg(n).arg(title);
        QAction* a = WindowMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == Mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, guard = QPointer<QMdiSubWindow>(w)] {
            if (guard) {
                if (guard->isMinimized()) guard->showNormal();
                Mdi->setActiveSubWindow(guard);
            }
        });
    }
}

namespace {

// The windows a tiling arranges: the visible ones that are not minimised.
QList<QMdiSubWindow*> TiledWindows(QMdiArea* area) {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized()) out << w;
    return out;
}

} // namespace

void TMainForm::tileHorizontally() {
    // One window above another, each as wide as the work area.
    const QList<QMdiSubWindow*> windows = TiledWindows(Mdi);
    if (windows.isEmpty()) return;
    const QRect area = Mdi->viewport()->rect();
    const int h = area.height() / windows.size();
    int y = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isMaximized()) w->showNormal();
        w->setGeometry(0, y, area.width(), qMax(h, w->minimumHeight()));
        y += h;
    }
}

void TMainForm::tileVertically() {
    // Side by side, each as high as the work area.
    const QList<QMdiSubWindow*> windows = TiledWindows(Mdi);
    if (windows.isEmpty()) return;
    const QRect area = Mdi->viewport()->rect();
    const int w = area.width() / windows.size();
    int x = 0;
    for (QMdiSubWindow* s : windows) {
        if (s->isMaximized()) s->showNormal();
        s->setGeometry(x, 0, qMax(w, s->minimumWidth()), area.height());
        x += w;
    }
}

void TMainForm::closeAllChildren() {
    // From the last to the first; a closed window is deleted by its own attribute.
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
    Graphs->allClosed();
    updateMenus();
}

// ---------------------------------------------------------------------------------------------
// About and help

void TMainForm::showAbout() {
    TAboutBox box(this);
    Dialogs.Exec(box);
}

void TMainForm::showHelp() {
    ShowHelpWindow(this, Session.programDir());
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TMainForm::closeEvent(QCloseEvent* e) {
    if (!ShuttingDown) {
        // The questions first: the project, then the model. Nothing is stopped or written
        // before the close is sure.
        if (!ProjectCmds->querySave() || !ModelCmds->querySave()) {
            e->ignore();
            return;
        }
        shutDown();
    }
    e->accept();
}

void TMainForm::shutDown() {
    ShuttingDown = true;
    writeSettings();
    Copies->projectReleased();
    if (Run->active()) Model_->RequestStop();
    updateMenus();
    // Graph and progress windows close while the model and the project still exist.
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
    Run->detachProgress();
    if (Model_) {
        // A stop asked while the engine is still starting is honoured once it is set up.
        Model_->RequestStop();
        Model_->WaitForEnd();
        Model_.reset();
    }
    Run->restoreCursor();
}

} // namespace Main
