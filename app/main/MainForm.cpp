// The main window: construction, settings, start-up, enabled states, the Window and About
// menus, and shutdown. The project, model and count commands live in MainForm*.cpp beside this
// file; the left panel's trees in CalcsList and ResultsPanel.
#include "main/MainForm.h"

#include "compare/ui/CompareWindow.h"
#include "main/AboutBox.h"
#include "main/CalcsList.h"
#include "main/MainActions.h"
#include "main/MainHelp.h"
#include "main/MainIcons.h"
#include "main/MenuBarWalk.h"
#include "main/ResultsPanel.h"
#include "main/StudyCommands.h"
#include "main/WindowArrange.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "project/AppSettings.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;
using namespace Main;

namespace {

const QEvent::Type CalcTickEvent = static_cast<QEvent::Type>(Model::WM_CALC_TICK);

// The status bar's panels share its width in these parts (hint, model, project): at a large
// scale on a small screen they narrow together instead of pushing the last one off.
constexpr int StatusPanelParts[3] = {3, 3, 2};
constexpr int StatusPanelMinWidth = 40; // px

// A status panel whose text is cut with "…" to its width: a long path never paints over the
// next panel, and the whole text is in the tool tip when it does not fit.
class TStatusPanel : public QLabel {
public:
    TStatusPanel() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(StatusPanelMinWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawFrame(&p);
        const QRect room = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
        p.drawText(room, int(Qt::AlignVCenter | Qt::AlignLeft), shown);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && toolTip().isEmpty() &&
            fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 4) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
            return true;
        }
        return QLabel::event(e);
    }
};

// The bold caption above the calculations list.
QLabel* Heading(const QString& text) {
    auto* heading = new QLabel(text);
    heading->setObjectName(QStringLiteral("CalcsHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFrameShape(QFrame::StyledPanel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

// Two panes that keep a minimum size; the one at `stretching` takes what the window gains.
QSplitter* Splitter(Qt::Orientation orientation, const char* name, QWidget* first, QWidget* second,
                    int stretching) {
    auto* splitter = new QSplitter(orientation);
    splitter->setObjectName(QString::fromLatin1(name));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->setStretchFactor(stretching, 1);
    return splitter;
}

} // namespace

TMainForm::TMainForm(const QString& programDir, Widgets::TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), Session(programDir, Config), Dialogs(dialogs),
      Burst(std::make_unique<Model::TBurstModel>()),
      Settings(std::make_unique<TAppSettings>(Session.programDir())) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(AppIcon());
    setMinimumSize(TAppSettings::MinFormWidth, TAppSettings::MinFormHeight);
    Burst->LibDir = Session.programDir().toStdString();
    Mdi = new QMdiArea; // placed by createWorkArea
    makeParts();
    createActions();
    createMenus();
    createToolBar();
    createLeftPanel();
    createWorkArea();
    createStatusBar();
    fitLeastSizeToScreen();
    setUpGraphs();
    readSettings();
    startUp();
}

TWindowBasics TMainForm::basics() {
    return {*this, [this](const QString& line) { log(line); }, [this] { updateMenus(); }};
}

void TMainForm::makeParts() {
    // Each part gets what it uses: the window's basics and a few services of the others, bound
    // here (some of those parts are made after it).
    Results = std::make_unique<TResultsPanel>([this] { updateMenus(); }, Config, Session);
    ModelCmds = new TModelCommands(
        *this, Burst, [this](const QString& text) { setModelPanel(text); }, Session, Dialogs);
    Calcs = std::make_unique<TCalcsList>(
        basics(),
        TCalcsNeeds{[this] { return Run->active(); },
                    [this](const QString& cfg) { return ModelCmds->querySaveBefore(cfg); },
                    [this] { return ModelCmds->querySave(); },
                    [this](const QString& cfg) { ModelCmds->loadCfg(cfg); },
                    [this] { ModelCmds->showModelName(); }},
        Config, Dialogs, Session, *Results);
    Run = std::make_unique<TRunControl>(
        basics(),
        TRunNeeds{[this] { Calcs->fill(); }, [this](const QString& calc) { Calcs->select(calc); },
                  [this] { return Calcs->renaming(); }, [this] { Results->refresh(); },
                  [this] { return ShuttingDown; }},
        Config, Session, *Mdi, Burst, Dialogs);
    Copies = std::make_unique<TProjectCopies>(
        *this, [this]() -> TGraphWindows& { return *Graphs; }, Config, Dialogs);
    StudyCmds =
        new TStudyCommands(basics(),
                           TStudyNeeds{[this] { return Run->active(); },
                                       [this](const QString& calc) { Calcs->select(calc); }},
                           Config, Session, *Mdi, Burst, Dialogs);
    ProjectCmds = new TProjectCommands(
        basics(),
        TProjectViews{*Calcs, *Results, *Copies, [this] { Graphs->restoreGraphs(); },
                      [this] { return Graphs->saveGraphs(); },
                      [this] { return StudyCmds->queryStop(); }, [this] { StudyCmds->stopAll(); },
                      [this] { return ModelCmds->querySave(); }, [this] { closeAllChildren(); },
                      [this] { setProjectPanel(); }},
        Session, Dialogs, *Settings);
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
    if (Burst) {
        Burst->RequestStop();
        Burst->WaitForEnd();
        Burst.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

void TMainForm::createActions() {
    using enum TCommandMenu;
    using enum TEnableRule;
    using enum TToolPicture;
    // Made before the menus: the submenus that follow a command in its menu.
    RecentMenu = new QMenu(QStringLiteral("&Недавние проекты"), this);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    connect(RecentMenu, &QMenu::aboutToShow, ProjectCmds,
            [this] { ProjectCmds->fillRecentMenu(*RecentMenu); });
    auto* studies = new QMenu(QStringLiteral("Серия расчетов"), this);
    studies->setObjectName(QStringLiteral("StudiesMenu"));
    connect(studies, &QMenu::aboutToShow, StudyCmds,
            [this, studies] { StudyCmds->fillMenu(*studies); });

    Actions = TMainActions(
        *this,
        {
            {.Name = "NewProjectAction",
             .Caption = "&Новый",
             .Hint = "Создать новый проект",
             .Menus = {{File}},
             .Picture = NewProject,
             .ToolSlot = 10,
             .Key = QKeySequence::New,
             .Run = [this] { ProjectCmds->create(); }},
            {.Name = "LoadProjectAction",
             .Caption = "&Загрузить",
             .Hint = "Загрузить проект",
             .Menus = {{File, false, RecentMenu}},
             .Picture = LoadProject,
             .ToolSlot = 11,
             .Key = QKeySequence::Open,
             .Run = [this] { ProjectCmds->load(); }},
            {.Name = "SaveProjectAction",
             .Caption = "&Сохранить",
             .Hint = "Сохранить проект",
             .Menus = {{File}},
             .Picture = SaveProject,
             .ToolSlot = 12,
             .Key = QKeySequence::Save,
             .Rule = ProjectOpen,
             .Run = [this] { ProjectCmds->save(); }},
            {.Name = "CloseProjectAction",
             .Caption = "За&крыть",
             .Hint = "Закрыть текущий проект",
             .Menus = {{File}},
             .Rule = ProjectOpen,
             .Run = [this] { ProjectCmds->close(); }},
            // The questions come first, in the close handler; Main.ini is written once the
            // close is sure.
            {.Name = "ExitAction",
             .Caption = "&Выход",
             .Hint = "Выход из программы",
             .Menus = {{File, true}},
             .Picture = Exit,
             .ToolSlot = 40,
             .Run = [this] { close(); }},
            {.Name = "NewModelAction",
             .Caption = "&Новая модель",
             .Hint = "Задать новые параметры модели",
             .Menus = {{Model}},
             .Rule = ModelIdle,
             .Run = [this] { ModelCmds->create(); }},
            {.Name = "SaveModelAction",
             .Caption = "&Сохранить модель",
             .Hint = "Сохранить параметры модели",
             .Menus = {{Model}},
             .Rule = ModelAlive,
             .Run = [this] { ModelCmds->save(); }},
            {.Name = "LoadModelAction",
             .Caption = "&Загрузить модель",
             .Hint = "Загрузить параметры модели",
             .Menus = {{Model}},
             .Rule = ModelIdle,
             .Run = [this] { ModelCmds->load(); }},
            {.Name = "EditModelAction",
             .Caption = "&Изменить",
             .Hint = "Изменить параметры модели",
             .Menus = {{Model}},
             .Picture = EditModel,
             .ToolSlot = 21,
             .Rule = ModelIdle,
             .Run = [this] { ModelCmds->edit(); }},
            // The fourth letter of the hint is a Latin c, as the program has always shown it.
            {.Name = "CountAction",
             .Caption = "&Расчет",
             .Hint = "Расcчитать",
             .Menus = {{Model, true}},
             .Picture = Count,
             .ToolSlot = 20,
             .Key = CountKey,
             .Rule = ProjectModel,
             .Run = [this] { Run->count(); }},
            {.Name = "NewStudyAction",
             .Caption = "&Серия расчетов…",
             .Hint = "Серия расчетов по одному или двум параметрам",
             .Menus = {{Model, true, studies}},
             .Picture = Study,
             .ToolSlot = 22,
             .Rule = ProjectModel,
             .Run = [this] { StudyCmds->newStudy(); }},
            {.Name = "RenameCalcAction",
             .Caption = "&Переименовать",
             .Hint = "Переименовать расчет",
             .Menus = {{CalcsPopup}},
             .Key = Qt::Key_F2,
             .ListKey = true,
             .Rule = CalcFree,
             .Run = [this] { Calcs->renameSelected(); }},
            {.Name = "DelCalcAction",
             .Caption = "&Удалить",
             .Hint = "Удалить текущий расчет",
             .Menus = {{CalcsPopup}},
             .Key = Qt::Key_Delete,
             .ListKey = true,
             .Rule = CalcFree,
             .Run = [this] { Calcs->deleteSelected(); }},
            {.Name = "CompareCalcsAction",
             .Caption = "Сравнение расчетов…",
             .Hint = "Сравнить параметры и ключевые величины расчетов проекта",
             .Menus = {{Model}, {CalcsPopup, true}},
             .Rule = ProjectOpen,
             .Run = [this] { compareSelected(); }},
            {.Name = "ParamsAction",
             .Caption = "&Настройки",
             .Menus = {{MenuBar}},
             .Rule = ModelAlive,
             .Run = [this] { ModelCmds->params(); }},
            {.Name = "WindowCascade",
             .Caption = "&Каскад",
             .Hint = "Расположить окна каскадом",
             .Menus = {{Window}},
             .Picture = Cascade,
             .ToolSlot = 30,
             .Rule = HasChildren,
             .Run = [this] { ArrangeWindows(*Mdi, TArrangement::Cascade); }},
            {.Name = "WindowTileHorizontal",
             .Caption = "Упорядочить по &горизонтали",
             .Hint = "Упорядочить окна по горизонтали",
             .Menus = {{Window}},
             .Picture = TileHorizontal,
             .ToolSlot = 31,
             .Rule = HasChildren,
             .Run = [this] { tileHorizontally(); }},
            {.Name = "WindowTileVertical",
             .Caption = "Упорядочить по &вертикали",
             .Hint = "Упорядочить окна по вертикали",
             .Menus = {{Window}},
             .Picture = TileVertical,
             .ToolSlot = 32,
             .Rule = HasChildren,
             .Run = [this] { tileVertically(); }},
            {.Name = "ChildrenClose",
             .Caption = "&Закрыть все окна",
             .Hint = "Закрыть все окна",
             .Menus = {{Window}},
             .Rule = HasChildren,
             .Run = [this] { closeAllChildren(); }},
            {.Name = "AboutAction",
             .Caption = "&О программе",
             .Hint = "О программе",
             .Menus = {{About}},
             .Run = [this] { showAbout(); }},
            {.Name = "HelpAction",
             .Caption = "Файл &справки",
             .Menus = {{About}},
             .Key = Qt::Key_F1,
             .Run = [this] { showHelp(); }},
            {.Name = "LeafShowGraphAction",
             .Caption = "Новый график",
             .Hint = "Построить график данных",
             .Menus = {{GraphSubmenu}},
             .Rule = ColumnSelected,
             .Run = [this] { Graphs->leafShowGraph(-1); }},
            {.Name = "AllCurvesInOneGraphAction",
             .Caption = "Общий график",
             .Menus = {{ResultsPopup}},
             .Rule = FileSelected,
             .Run = [this] { Graphs->allCurvesInOneGraph(); }},
            {.Name = "NodeShowGraphsAction",
             .Caption = "Отдельные графики",
             .Hint = "Вывести графики всех полей",
             .Menus = {{ResultsPopup}},
             .Rule = FileSelected,
             .Run = [this] { Graphs->nodeShowGraphs(); }},
            {.Name = "CollapseAllAction",
             .Caption = "Свернуть все",
             .Hint = "Свернуть все узлы",
             .Menus = {{ResultsPopup, true}},
             .Rule = ResultsShown,
             .Run = [this] { Results->collapseAll(); }},
            {.Name = "ExpandAllAction",
             .Caption = "Раскрыть все",
             .Hint = "Развернуть все узлы",
             .Menus = {{ResultsPopup}},
             .Rule = ResultsShown,
             .Run = [this] { Results->expandAll(); }},
        });
}

void TMainForm::compareSelected() {
    const std::string selected = Calcs->selectedName().toStdString();
    auto* window =
        new Compare::TCompareWindow(QString::fromStdString(Config.Path), {selected}, Dialogs);
    Compare::OpenInMdi(*Mdi, window);
}

void TMainForm::createMenus() {
    using enum TCommandMenu;
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("FileMenu"));
    Actions.fillMenu(*file, File);

    QMenu* model = menuBar()->addMenu(QStringLiteral("&Модель"));
    model->setObjectName(QStringLiteral("ModelMenu"));
    Actions.fillMenu(*model, Model);

    for (std::size_t i = 0; i < Actions.table().size(); ++i)
        for (const TMenuPlace& place : Actions.table()[i].Menus)
            if (place.Menu == MenuBar) menuBar()->addAction(Actions.action(i));

    WindowMenu = menuBar()->addMenu(QStringLiteral("&Окно"));
    WindowMenu->setObjectName(QStringLiteral("WindowMenu"));
    connect(WindowMenu, &QMenu::aboutToShow, this, &TMainForm::rebuildWindowMenu);
    rebuildWindowMenu();

    QMenu* about = menuBar()->addMenu(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("AboutMenu"));
    Actions.fillMenu(*about, About);
    new TMenuBarWalk(*menuBar());

    auto* calcsPopup = new QMenu(this);
    calcsPopup->setObjectName(QStringLiteral("CalcsTreePopupMenu"));
    Actions.fillMenu(*calcsPopup, CalcsPopup);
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
    Actions.fillToolBar(*ToolBar);
}

void TMainForm::createLeftPanel() {
    LeftPanel = new QWidget;
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setMinimumWidth(TAppSettings::MinPanelWidth);
    LeftPanel->setMaximumWidth(TAppSettings::MaxPanelWidth);
    auto* box = new QVBoxLayout(LeftPanel);
    box->setContentsMargins(2, 2, 0, 2);
    box->setSpacing(2);
    box->addWidget(Heading(QStringLiteral("Расчет")));

    ResultsTree = &Results->tree();
    // Long file names scroll sideways instead of being cut off in the narrow panel.
    for (QTreeWidget* tree : {&Calcs->tree(), ResultsTree}) {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    connect(ResultsTree, &QTreeWidget::itemSelectionChanged, this, [this] { updateMenus(); });

    LeftSplitter = Splitter(Qt::Vertical, "LeftSplitter", &Calcs->tree(), ResultsTree, 1);
    box->addWidget(LeftSplitter, 1);
}

void TMainForm::createWorkArea() {
    Mdi->setObjectName(QStringLiteral("MdiArea"));
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this] { updateMenus(); });
    MainSplitter = Splitter(Qt::Horizontal, "MainSplitter", LeftPanel, Mdi, 1);

    Memo = new QPlainTextEdit;
    Memo->setObjectName(QStringLiteral("BottomMemo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMinimumHeight(TAppSettings::MinMemoHeight);
    BottomSplitter = Splitter(Qt::Vertical, "BottomSplitter", MainSplitter, Memo, 0);
    setCentralWidget(BottomSplitter);
}

void TMainForm::createStatusBar() {
    for (int i = 0; i < 3; ++i) {
        auto* label = new TStatusPanel;
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusPanels[i] = label;
        statusBar()->addWidget(label, StatusPanelParts[i]);
    }
}

void TMainForm::fitLeastSizeToScreen() {
    // A screen smaller than the window's least size (a large scale on a small screen): the least
    // size and the lists' least heights give way, so the window fits with its frame and its
    // status bar stays in sight.
    const QScreen* s = screen();
    if (!s) return;
    const QSize room = s->availableGeometry().size() * 9 / 10;
    const QSize least(TAppSettings::MinFormWidth, TAppSettings::MinFormHeight);
    if (least.boundedTo(room) == least) return;
    setMinimumSize(least.boundedTo(room));
    const int lists = std::min(TAppSettings::MinCalcsTreeHeight, room.height() / 5);
    Calcs->tree().setMinimumHeight(lists);
    ResultsTree->setMinimumHeight(lists);
}

void TMainForm::setUpGraphs() {
    // A refresh held back while the button was down on the results tree is asked for again
    // as the tick thread asks: at most one waits in the queue.
    Drag = std::make_unique<TResultsDrag>(
        *ResultsTree, [this] { return Session.resDir(); }, [this] { Run->requestTick(); });
    Graphs = std::make_unique<TGraphWindows>(basics(),
                                             TGraphNeeds{[this] { return Calcs->selectedName(); },
                                                         [this] { Results->updateMarks(false); }},
                                             Config, Copies->ledger(), Dialogs, *Mdi, *ResultsTree,
                                             *Drag, Actions);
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
    // The log opens at least five lines tall, whatever height was kept.
    const int memoHeight = qMax(s.MemoHeight, FiveLinesHeight(*Memo));
    BottomSplitter->setSizes({qMax(1, s.FormHeight - memoHeight), memoHeight});
    // Then the strings, then the engine choice and priority of the model.
    Session.readFrom(s);
    Burst->EngineChoice = s.CountFuncNum;
    Burst->SetPriority(s.CountFuncPriority);
    Burst->ThreadCount = s.CountThreads;
}

void TMainForm::writeSettings() {
    TAppSettings& s = *Settings;
    // The outer corner, as move() takes it back at the next start, and the client size.
    const QRect g = SavedPlace(*this);
    s.FormTop = g.top();
    s.FormLeft = g.left();
    s.FormHeight = g.height();
    s.FormWidth = g.width();
    s.InitMax = isMaximized();
    if (LeftPanel->width() > 0) s.PanelWidth = LeftPanel->width();
    if (calcsTree()->height() > 0) s.CalcsTreeHeight = calcsTree()->height();
    if (Memo->height() > 0) s.MemoHeight = Memo->height();
    Session.writeTo(s);
    if (Burst) {
        s.CountFuncNum = Burst->EngineChoice;
        s.CountFuncPriority = Burst->PriorityIndex;
        s.CountThreads = Burst->ThreadCount;
    }
    if (!s.Save(Session.settingsFile())) {
        // The settings object keeps its old file; the user learns that this session's settings
        // are not in it, while the window is still there to tell it.
        const QString text =
            QStringLiteral("Не удалось записать файл настроек: ") + Session.settingsFile();
        log(text);
        Dialogs.Inform(this, text, QStringLiteral("Ошибка!"), Widgets::TMsgIcon::Error);
    }
}

void TMainForm::showAtStart() {
    // Kept on a larger screen or at a smaller scale, the window still opens in view.
    FitToItsScreen(*this);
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
    s.ModelAlive = Burst != nullptr;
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
    Actions.applyRules(currentState());
    QAction* count = Actions["CountAction"];
    count->setShortcut(Run->active() ? QKeySequence() : QKeySequence(CountKey));
    // While a run goes the count command aborts it.
    count->setToolTip(Run->active() ? QStringLiteral("Прервать расчет") : count->statusTip());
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
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------------------------
// Window menu and tilings

void TMainForm::rebuildWindowMenu() {
    WindowMenu->clear();
    Actions.fillMenu(*WindowMenu, TCommandMenu::Window);
    if (!Mdi) return; // still being built
    updateMenus();
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList();
    if (windows.isEmpty()) return;
    WindowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isHidden()) continue; // closed, and going once its work has ended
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

void TMainForm::tileHorizontally() {
    ArrangeWindows(*Mdi, TArrangement::OneAboveAnother);
}

void TMainForm::tileVertically() {
    ArrangeWindows(*Mdi, TArrangement::SideBySide);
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
        if (!StudyCmds->queryStop() || !ProjectCmds->querySave() || !ModelCmds->querySave()) {
            e->ignore();
            return;
        }
        shutDown();
    }
    e->accept();
}

void TMainForm::shutDown() {
    ShuttingDown = true;
    StudyCmds->stopAll();
    writeSettings();
    Copies->projectReleased();
    if (Run->active()) Burst->RequestStop();
    updateMenus();
    // Graph and progress windows close while the model and the project still exist.
    const QList<QMdiSubWindow*> windows = Mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
    Run->detachProgress();
    if (Burst) {
        // A stop asked while the engine is still starting is honoured once it is set up.
        Burst->RequestStop();
        Burst->WaitForEnd();
        Run->recordEnd();
        Burst.reset();
    }
    Run->restoreCursor();
}

} // namespace Main
