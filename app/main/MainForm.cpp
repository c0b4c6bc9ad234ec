// The main window: construction, settings, start-up, enabled states, the Window and About
// menus, and shutdown. The project, tree, model and count commands live in MainForm*.cpp beside
// this file.
#include "main/MainForm.h"

#include "graph/ui/CursorMover.h"
#include "graph/ui/GraphMessages.h"
#include "main/MainHelp.h"
#include "main/MainIcons.h"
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
#include <QFileSystemWatcher>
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
#include <QTimer>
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
    : QMainWindow(parent), ProgramDir(QDir(programDir).absolutePath()), Dialogs(dialogs),
      Model_(std::make_unique<Model::TBurstModel>()),
      Settings(std::make_unique<TAppSettings>(ProgramDir)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(AppIcon());
    setMinimumSize(TAppSettings::MinFormWidth, TAppSettings::MinFormHeight);
    Model_->LibDir = ProgramDir.toStdString();
    Run = std::make_unique<TRunControl>(*this, Model_, Dialogs);
    Copies = std::make_unique<TProjectCopies>(*this, Config, Dialogs);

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
    // (an activated or destroyed sub-window, a tree emptied) may reach it then.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    if (CalcsTree) CalcsTree->itemDelegate()->disconnect(this);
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

    connect(NewProjectAction, &QAction::triggered, this, &TMainForm::newProject);
    connect(LoadProjectAction, &QAction::triggered, this, &TMainForm::loadProject);
    connect(SaveProjectAction, &QAction::triggered, this, [this] { saveProject(); });
    connect(CloseProjectAction, &QAction::triggered, this, [this] { closeProject(); });
    // The questions come first, in the close handler; Main.ini is written once the close is sure.
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    connect(NewModelAction, &QAction::triggered, this, &TMainForm::newModel);
    connect(SaveModelAction, &QAction::triggered, this, [this] { saveModel(); });
    connect(LoadModelAction, &QAction::triggered, this, &TMainForm::loadModel);
    connect(EditModelAction, &QAction::triggered, this, &TMainForm::editModel);
    connect(CountAction, &QAction::triggered, Run.get(), &TRunControl::count);
    connect(ParamsAction, &QAction::triggered, this, &TMainForm::params);
    connect(WindowCascade, &QAction::triggered, this, [this] { Mdi->cascadeSubWindows(); });
    connect(WindowTileHorizontal, &QAction::triggered, this, &TMainForm::tileHorizontally);
    connect(WindowTileVertical, &QAction::triggered, this, &TMainForm::tileVertically);
    connect(ChildrenClose, &QAction::triggered, this, &TMainForm::closeAllChildren);
    connect(AboutAction, &QAction::triggered, this, &TMainForm::showAbout);
    connect(HelpAction, &QAction::triggered, this, &TMainForm::showHelp);
    connect(ExpandAllAction, &QAction::triggered, this, &TMainForm::expandAll);
    connect(CollapseAllAction, &QAction::triggered, this, &TMainForm::collapseAll);
    connect(RenameCalcAction, &QAction::triggered, this, &TMainForm::renameCalc);
    connect(DelCalcAction, &QAction::triggered, this, &TMainForm::deleteCalc);
}

void TMainForm::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(NewProjectAction);
    file->addAction(LoadProjectAction);
    RecentMenu = file->addMenu(QStringLiteral("&Недавние проекты"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainForm::rebuildRecentMenu);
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

    CalcsPopup = new QMenu(this);
    CalcsPopup->setObjectName(QStringLiteral("CalcsTreePopupMenu"));
    CalcsPopup->addAction(RenameCalcAction);
    CalcsPopup->addAction(DelCalcAction);

    fillResultsPopup();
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

    CalcsTree = new QTreeWidget;
    CalcsTree->setObjectName(QStringLiteral("CalcsTreeView"));
    CalcsTree->setHeaderHidden(true);
    CalcsTree->setRootIsDecorated(false);
    CalcsTree->setItemsExpandable(false);
    CalcsTree->setSelectionMode(QAbstractItemView::SingleSelection);
    CalcsTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalcsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CalcsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    CalcsTree->setMinimumHeight(TAppSettings::MinCalcsTreeHeight);
    CalcsTree->installEventFilter(this);
    CalcsTree->viewport()->installEventFilter(this);

    ResultsTree = new QTreeWidget;
    ResultsTree->setObjectName(QStringLiteral("TreeView"));
    ResultsTree->setHeaderHidden(true);
    ResultsTree->setIndentation(17);
    ResultsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ResultsTree->setMinimumHeight(120);
    // Long file names scroll sideways instead of being cut off in the narrow panel.
    for (QTreeWidget* tree : {CalcsTree, ResultsTree}) {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    LeftSplitter = new QSplitter(Qt::Vertical);
    LeftSplitter->setObjectName(QStringLiteral("LeftSplitter"));
    LeftSplitter->setChildrenCollapsible(false);
    LeftSplitter->addWidget(CalcsTree);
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

    connect(CalcsTree, &QTreeWidget::itemSelectionChanged, this, &TMainForm::calcSelectionChanged);
    connect(CalcsTree, &QTreeWidget::customContextMenuRequested, this,
            &TMainForm::calcsContextMenu);
    connect(CalcsTree, &QTreeWidget::itemChanged, this, &TMainForm::calcItemChanged);
    connect(CalcsTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { QTimer::singleShot(0, this, &TMainForm::endRename); });
    connect(ResultsTree, &QTreeWidget::customContextMenuRequested, this,
            &TMainForm::resultsContextMenu);
    connect(ResultsTree, &QTreeWidget::itemSelectionChanged, this, [this] { updateMenus(); });

    ProjectWatcher = new QFileSystemWatcher(this);
    ProjectRefresh = new QTimer(this);
    ProjectRefresh->setSingleShot(true);
    ProjectRefresh->setInterval(300);
    connect(ProjectWatcher, &QFileSystemWatcher::directoryChanged, ProjectRefresh,
            qOverload<>(&QTimer::start));
    connect(ProjectRefresh, &QTimer::timeout, this, &TMainForm::projectDirChanged);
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

// ---------------------------------------------------------------------------------------------
// Settings

const QString& TMainForm::settingsFile() const {
    static thread_local QString path;
    path = SettingsPath(ProgramDir);
    return path;
}

bool TMainForm::programDirWritable() const {
    return IsDirWritable(ProgramDir);
}

QString TMainForm::dataDir() const {
    return UserDataDir(ProgramDir);
}

void TMainForm::readSettings() {
    PrepareUserModels(ProgramDir);
    TAppSettings& s = *Settings;
    s.Load(SettingsPath(ProgramDir));
    // Position and size, caption, maximised state, panel width, list height, memo height.
    move(s.FormLeft, s.FormTop);
    resize(s.FormWidth, s.FormHeight);
    setWindowTitle(s.Caption);
    InitMax = s.InitMax;
    MainSplitter->setSizes({s.PanelWidth, qMax(1, s.FormWidth - s.PanelWidth)});
    LeftSplitter->setSizes({s.CalcsTreeHeight, qMax(1, s.FormHeight - s.CalcsTreeHeight)});
    BottomSplitter->setSizes({qMax(1, s.FormHeight - s.MemoHeight), s.MemoHeight});
    // Then the strings, then the engine choice and priority of the model.
    ModelFileName = s.LastModel;
    ResDir = s.ResDir;
    ProjectsDir = s.ProjectsDir;
    LastProject = s.LastProject;
    CfgTabIndex = s.CfgTabIndex;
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
    if (CalcsTree->height() > 0) s.CalcsTreeHeight = CalcsTree->height();
    if (Memo->height() > 0) s.MemoHeight = Memo->height();
    s.LastModel = ModelFileName;
    s.ResDir = ResDir;
    s.ProjectsDir = ProjectsDir;
    s.LastProject = LastProject;
    s.CfgTabIndex = CfgTabIndex;
    if (Model_) {
        s.CountFuncNum = Model_->EngineChoice;
        s.CountFuncPriority = Model_->PriorityIndex;
        s.CountThreads = Model_->ThreadCount;
    }
    if (!s.Save(SettingsPath(ProgramDir))) {
        // The settings object keeps its old file; the user learns that this session's settings
        // are not in it, while the window is still there to tell it.
        const QString text =
            QStringLiteral("Не удалось записать файл настроек: ") + SettingsPath(ProgramDir);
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
    // been read; no model is loaded yet.
    ModelLoaded = false;
    if (ProjectsDir.isEmpty() || !QFileInfo(ProjectsDir).isDir()) {
        ProjectsDir = dataDir() + QStringLiteral("/Projects");
        QDir().mkdir(ProjectsDir);
    }
    loadProjectFile(LastProject);
    log(QStringLiteral("Путь к проектам: ") + ProjectsDir);
    log(QStringLiteral("Путь к проекту:  ") + LastProject);

    if (!QFileInfo(ModelFileName).isFile())
        ModelFileName = dataDir() + QStringLiteral("/Models/DefModel.cfg");
    if (QFileInfo(ModelFileName).isFile()) {
        if (!ModelLoaded) loadModelCfg(ModelFileName);
    } else {
        Dialogs.Inform(this,
                       QStringLiteral("Параметры модели не загружены, так как \n не найден "
                                      "cfg-файл описания модели. \n"),
                       QStringLiteral("Предупреждение!"), Model::TMsgIcon::Information);
        ModelSaved = false;
        ModelLoaded = false;
        setModelPanel(QStringLiteral(" Модель:  не сохранена"));
    }
    TreeExpanded = false;
    updateMenus();

    // Once the window exists: the graph windows of the project, then the plotted marks.
    QMetaObject::invokeMethod(
        this,
        [this] {
            restoreGraphs();
            updateTree(false);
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
    const QString selected = selectedCalcName();
    s.CalcSelected = !selected.isEmpty();
    s.SelectedIsRunning = s.CalcSelected && selected == CalcName;
    s.Renaming = CalcRenaming;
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
    StatusPanels[1]->setToolTip(ModelFileName);
}

void TMainForm::setProjectPanel() {
    StatusPanels[2]->setText(Config.Opened ? QStringLiteral(" Проект : ") +
                                                 QString::fromStdString(Config.ProjectName)
                                           : QStringLiteral("Нет активных проектов"));
}

void TMainForm::showStartedCalc(const QString& name, const QString& resDir) {
    CalcName = name;
    ResDir = resDir;
    fillCalcsTree();
    selectCalc(CalcName);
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
        if (treeHeld()) {
            // The tree keeps the node under the held button; the refresh comes after the drag.
            Run->tickPutOff();
            TickDeferred = true;
            return true;
        }
        Run->calcTick();
        return true;
    }
    if (const Graph::TGraphMessage* m = Graph::AsGraphMessage(e)) {
        graphMessage(*m);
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
    if (!Config.Graphs.empty()) Config.ClearGraphs();
    KeptGraphFiles.clear();
    rebuildGraphMenu();
    updateMenus();
}

// ---------------------------------------------------------------------------------------------
// About and help

void TMainForm::showAbout() {
    TAboutBox box(this);
    Dialogs.Exec(box);
}

void TMainForm::showHelp() {
    ShowHelpWindow(this, ProgramDir);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void TMainForm::closeEvent(QCloseEvent* e) {
    if (!ShuttingDown) {
        // The questions first: the project, then the model. Nothing is stopped or written
        // before the close is sure.
        if (!querySaveProject() || !queryModelSave()) {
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
