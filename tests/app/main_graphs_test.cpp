// Graphs in the project as a user makes them: columns of the results tree opened as graph
// windows, added to open graphs through the "График" submenu and by drops, curves copied and
// deleted, graphs closed, and the graph windows saved with the project and reopened with it.
// The calculations are small hand-made result tables, so the tests need no engine run.
#include "MainFormFixture.h"

#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphMime.h"
#include "project/ui/NewProjectForm.h"
#include "project/ui/Trees.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

using namespace Widgets;
using namespace Project;
using namespace Main;
using Graph::TGraphForm;

namespace {

// A result table of the engine's layout: names, units, then rows of "%12.3E"-style numbers
// with three-digit exponents.
void WriteTable(const QString& path, const QStringList& names, const QStringList& units, int rows,
                double scale) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    auto line = [&](const QStringList& fields) {
        QString s;
        for (const QString& x : fields)
            s += x.rightJustified(12);
        f.write(s.toUtf8() + "\n");
    };
    line(names);
    line(units);
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < names.size(); ++c) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3E", c == 0 ? r * 0.1 : scale * (c + r));
            QString n = QString::fromLatin1(buf);
            n.replace("E+", "E+0").replace("E-", "E-0");
            row << n;
        }
        line(row);
    }
}

// A calculation directory with a time table of currents, one of pressures and a distance
// table, as the engine leaves them.
void WriteCalc(const QString& projectDir, const QString& name, double scale) {
    const QString dat = projectDir + "/" + name + "/dat-files";
    ASSERT_TRUE(QDir().mkpath(dat));
    WriteTable(dat + "/301_ElectricParams.dat", {"t", "rCh", "IGit", "UzGit"},
               {"mks", "Ohm", "kA", "kV"}, 40, scale);
    WriteTable(dat + "/303_PressureParams.dat", {"t", "PCh", "PgrCh"}, {"mks", "MPa", "MPa"}, 40,
               scale);
    WriteTable(dat + "/SRad_010.0_mks.dat", {"R", "s1_10.0mks"}, {"mm", "MPa"}, 20, scale);
}

void ExpectBox(const TMessageRequest& m, const QString& text, const QString& caption,
               TMsgIcon icon) {
    EXPECT_EQ(m.Text, text);
    EXPECT_EQ(m.Caption, caption);
    EXPECT_EQ(m.Icon, icon);
}

// Lets posted graph messages and deferred deletions run.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A drop as Qt delivers it: the drag enters, then drops.
void Drop(QWidget& onto, const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&onto, &enter);
    QDropEvent drop(QPointF(200, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&onto, &drop);
    Settle();
}

std::vector<std::string> CurveNames(const TAppConfig& c, std::int32_t id) {
    std::vector<std::string> out;
    for (const TCurveParams& curve : c.Graphs.at(id).Curves)
        out.push_back(curve.Name);
    return out;
}

QStringList MenuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction* MenuItem(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// The window shown, a project "P" with calculations c1 (and c2, at another scale) open.
class MainGraphs : public ::testing::Test {
protected:
    TMainForm& Start(QStringList calcs = {"c1", "c2"}) {
        TMainForm& w = F.Open();
        w.resize(1200, 800);
        w.show();
        ScriptNewProject(F.Dialogs, w.session().projectsDir(), "P");
        w.projectCommands().create();
        EXPECT_TRUE(w.config().Opened);
        Project = QString::fromStdString(w.config().Path);
        double scale = 1;
        for (const QString& c : calcs) {
            WriteCalc(Project, c, scale);
            scale *= 2;
        }
        w.calcs().fill();
        w.calcs().select(calcs.front());
        Settle();
        return w;
    }

    QTreeWidgetItem* FileNode(TMainForm& w, const QString& file) {
        QTreeWidget* t = w.resultsTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0) == file) return t->topLevelItem(i);
        ADD_FAILURE() << "no file node " << file.toStdString();
        return nullptr;
    }
    QTreeWidgetItem* ColumnNode(TMainForm& w, const QString& file, const QString& column) {
        QTreeWidgetItem* f = FileNode(w, file);
        for (int i = 0; f && i < f->childCount(); ++i)
            if (f->child(i)->text(0) == column) return f->child(i);
        ADD_FAILURE() << "no column node " << column.toStdString();
        return nullptr;
    }
    void Select(TMainForm& w, QTreeWidgetItem* item) { w.resultsTree()->setCurrentItem(item); }
    // Opens a column of the current calculation as a new graph; returns its window.
    TGraphForm* OpenColumn(TMainForm& w, const QString& file, const QString& column) {
        Select(w, ColumnNode(w, file, column));
        const std::int32_t id = w.config().NewGraphId();
        w.action("LeafShowGraphAction")->trigger();
        Settle();
        return w.graphs().findGraphWindow(id);
    }
    bool Plotted(TMainForm& w, const QString& file, const QString& column) {
        QTreeWidgetItem* item = ColumnNode(w, file, column);
        return item && ResultNodeIcon(*item) == TResultIcon::PlottedColumn;
    }
    QMdiSubWindow* Sub(TMainForm& w, std::int32_t id) {
        for (QMdiSubWindow* s : w.mdiArea()->subWindowList())
            if (auto* g = qobject_cast<TGraphForm*>(s->widget()); g && g->GraphId() == id) return s;
        return nullptr;
    }
    void Reopen(TMainForm& w) {
        F.Dialogs.Answers.push_back(TMsgButton::Ok); // close the open project
        F.Dialogs.Paths.push_back(QString::fromStdString(w.config().FullFileName()));
        w.projectCommands().load();
        Settle();
    }

    TMainFixture F;
    QString Project;
};

} // namespace

TEST_F(MainGraphs, ColumnOpensAGraphAndColumnsOfAnotherCalculationJoinItBySubmenuAndDrop) {
    TMainForm& w = Start();
    TGraphForm* g = OpenColumn(w, "301_ElectricParams.dat", "IGit");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), "[c1] Graph 0");
    EXPECT_EQ(Sub(w, 0)->windowTitle(), "[c1] Graph 0");
    const TGraphParams& r = w.config().Graphs.at(0);
    EXPECT_EQ(r.Caption, "[c1] Graph 0");
    EXPECT_EQ(r.FileName, "[c1] Graph 0.gdt");
    EXPECT_EQ(r.Curves, (TCurveList{{0, "IGit"}}));
    EXPECT_EQ(w.config().Saved, 0);
    EXPECT_EQ(g->Scope().GetLegend(0), "IGit");
    EXPECT_TRUE(Plotted(w, "301_ElectricParams.dat", "IGit"));
    EXPECT_FALSE(Plotted(w, "301_ElectricParams.dat", "UzGit"));
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()),
              (QStringList{"Новый график", "-", "[c1] Graph 0"}));

    // The other calculation's current, through the submenu item of graph 0.
    w.calcs().select("c2");
    Settle();
    Select(w, ColumnNode(w, "301_ElectricParams.dat", "IGit"));
    MenuItem(w.graphs().graphMenu(), "[c1] Graph 0")->trigger();
    Settle();
    EXPECT_EQ(CurveNames(w.config(), 0), (std::vector<std::string>{"IGit", "IGit"}));
    ASSERT_EQ(g->Scope().CurveCount(), 2);
    // The second curve is the c2 table (twice the values), not the first one again.
    EXPECT_NE(g->Scope().Curves().at(1).back().Y, g->Scope().Curves().at(0).back().Y);

    // A whole file dropped: each of its columns joins, in order.
    std::unique_ptr<QMimeData> mime(
        w.resultsDrag().resultNodeMimeData(*FileNode(w, "303_PressureParams.dat")));
    w.resultsTree()->clear(); // the tree may be refilled before the message is handled
    Drop(*g, *mime);
    EXPECT_EQ(CurveNames(w.config(), 0),
              (std::vector<std::string>{"IGit", "IGit", "PCh", "PgrCh"}));
    EXPECT_EQ(g->Scope().CurveCount(), 4);
    w.results().fill();

    // A distance column is refused on a time graph, through the submenu and by a drop.
    Select(w, ColumnNode(w, "SRad_010.0_mks.dat", "s1_10.0mks"));
    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    MenuItem(w.graphs().graphMenu(), "[c1] Graph 0")->trigger();
    Settle();
    std::unique_ptr<QMimeData> distance(
        w.resultsDrag().resultNodeMimeData(*ColumnNode(w, "SRad_010.0_mks.dat", "s1_10.0mks")));
    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    Drop(*g, *distance);
    ASSERT_EQ(F.Dialogs.Messages.size(), 2u);
    for (const TMessageRequest& m : F.Dialogs.Messages)
        ExpectBox(m, "Не совпадает размерность по оси Х!", "Внимание!", TMsgIcon::Warning);
    EXPECT_EQ(g->Scope().CurveCount(), 4);
    EXPECT_EQ(w.config().Graphs.at(0).Curves.size(), 4u);
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST_F(MainGraphs, FileCommandsDoubleClickPopupAndTheirRefusals) {
    TMainForm& w = Start();
    // "Отдельные графики" beside graphs 0 and 2: the free ids 1, 3 and 4 are taken.
    OpenColumn(w, "303_PressureParams.dat", "PCh");
    OpenColumn(w, "303_PressureParams.dat", "PgrCh");
    OpenColumn(w, "303_PressureParams.dat", "PCh");
    Sub(w, 1)->close();
    Settle();
    Select(w, FileNode(w, "301_ElectricParams.dat"));
    w.action("NodeShowGraphsAction")->trigger();
    Settle();
    for (std::int32_t id : {1, 3, 4})
        ASSERT_NE(w.graphs().findGraphWindow(id), nullptr) << id;
    EXPECT_EQ(CurveNames(w.config(), 4), (std::vector<std::string>{"UzGit"}));
    EXPECT_EQ(w.logLines().last(), "Количество графиков: 5");

    // "Общий график": all columns of a file in one new graph (id 5).
    Select(w, FileNode(w, "301_ElectricParams.dat"));
    w.action("AllCurvesInOneGraphAction")->trigger();
    Settle();
    EXPECT_EQ(CurveNames(w.config(), 5), (std::vector<std::string>{"rCh", "IGit", "UzGit"}));

    // A double click on a column opens a new graph; on a file it opens none.
    QTreeWidgetItem* column = ColumnNode(w, "303_PressureParams.dat", "PgrCh");
    Select(w, column);
    emit w.resultsTree()->itemDoubleClicked(column, 0);
    Select(w, FileNode(w, "303_PressureParams.dat"));
    emit w.resultsTree()->itemDoubleClicked(FileNode(w, "303_PressureParams.dat"), 0);
    Settle();
    EXPECT_EQ(w.config().Graphs.size(), 7u);
    EXPECT_EQ(w.graphs().findGraphWindow(6)->windowTitle(), "[c1] Graph 6");

    // Enter does the same from the keyboard: a column opens, a file does not.
    Select(w, ColumnNode(w, "303_PressureParams.dat", "PCh"));
    QTest::keyClick(w.resultsTree(), Qt::Key_Return);
    Select(w, FileNode(w, "303_PressureParams.dat"));
    QTest::keyClick(w.resultsTree(), Qt::Key_Enter);
    Settle();
    ASSERT_EQ(w.config().Graphs.size(), 8u);
    EXPECT_EQ(CurveNames(w.config(), 7), (std::vector<std::string>{"PCh"}));
    // Shift+F10 opens the pop-up menu on the current node, as a right click there does.
    Select(w, ColumnNode(w, "303_PressureParams.dat", "PgrCh"));
    QTest::keyClick(w.resultsTree(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(w.graphs().resultsPopup()->isVisible());
    EXPECT_TRUE(w.action("LeafShowGraphAction")->isVisible());
    w.graphs().resultsPopup()->hide();

    // The pop-up menu offers a column's commands on a column and a file's on a file.
    QTreeWidget* tree = w.resultsTree();
    auto popupOn = [&](QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        emit tree->customContextMenuRequested(tree->visualItemRect(item).center());
        w.graphs().resultsPopup()->hide();
        QStringList shown;
        for (QAction* a : w.graphs().resultsPopup()->actions())
            if (a->isVisible()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return shown;
    };
    tree->expandAll();
    EXPECT_EQ(popupOn(ColumnNode(w, "303_PressureParams.dat", "PCh")),
              (QStringList{"График", "-", "Свернуть все", "Раскрыть все"}));
    EXPECT_TRUE(w.action("LeafShowGraphAction")->isVisible());
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()).mid(0, 3),
              (QStringList{"Новый график", "-", "[c1] Graph 0"}));
    EXPECT_EQ(
        popupOn(FileNode(w, "303_PressureParams.dat")),
        (QStringList{"Общий график", "Отдельные графики", "-", "Свернуть все", "Раскрыть все"}));

    // With the results file gone: "Нет файла!" once per column, nothing opened.
    const std::size_t graphs = w.config().Graphs.size();
    QFile::remove(Project + "/c1/dat-files/301_ElectricParams.dat");
    Select(w, FileNode(w, "301_ElectricParams.dat"));
    for (int i = 0; i < 3; ++i)
        F.Dialogs.Answers.push_back(TMsgButton::Ok);
    w.graphs().allCurvesInOneGraph();
    ASSERT_EQ(F.Dialogs.Messages.size(), 3u);
    ExpectBox(F.Dialogs.Messages[0], "Нет файла!\n", "Ошибка", TMsgIcon::Error);
    EXPECT_EQ(w.config().Graphs.size(), graphs);

    // No node selected: the log says so and nothing changes.
    tree->clearSelection();
    w.graphs().leafShowGraph(-1);
    EXPECT_EQ(w.logLines().last(), "КОСЯК");
    EXPECT_EQ(w.config().Graphs.size(), graphs);
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST_F(MainGraphs, CopiedDeletedAndClosedCurvesKeepRecordsIdsAndTreeMarksInStep) {
    TMainForm& w = Start();
    TGraphForm* currents = OpenColumn(w, "301_ElectricParams.dat", "IGit");
    TGraphForm* pressures = OpenColumn(w, "303_PressureParams.dat", "PCh");
    ASSERT_TRUE(currents && pressures);

    // The current's curve dragged onto the pressure graph: copied there under key 1.
    std::unique_ptr<QMimeData> curve(currents->CurveMimeData(0));
    Drop(*pressures, *curve);
    EXPECT_EQ(w.config().Graphs.at(1).Curves, (TCurveList{{0, "PCh"}, {1, "IGit"}}));
    EXPECT_EQ(pressures->Scope().CurveCount(), 2);
    const QStringList log = w.logLines();
    EXPECT_TRUE(log.contains("  Кривая: 1  IGit"));
    EXPECT_EQ(log.last(), "  ################   ");

    // Deleted from the current's graph: the column stays marked, graph 1 still plots it.
    currents->SetActCurveIndex(0);
    currents->DeleteActiveCurve();
    Settle();
    EXPECT_TRUE(w.config().Graphs.at(0).Curves.empty());
    EXPECT_TRUE(Plotted(w, "301_ElectricParams.dat", "IGit"));

    // Graph 1 closed: its record goes, its id is free again, the mark goes.
    Sub(w, 1)->close();
    Settle();
    EXPECT_EQ(w.config().Graphs.count(1), 0u);
    EXPECT_FALSE(Plotted(w, "301_ElectricParams.dat", "IGit"));
    EXPECT_FALSE(Plotted(w, "303_PressureParams.dat", "PCh"));
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()),
              (QStringList{"Новый график", "-", "[c1] Graph 0"}));
    TGraphForm* again = OpenColumn(w, "303_PressureParams.dat", "PgrCh");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GraphId(), 1);

    // A changed legend marks the project changed but keeps the record's name.
    ASSERT_TRUE(w.projectCommands().save());
    again->Scope().SetLegend(0, "Давление");
    emit again->LegendChanged(1, 0, "Давление");
    Settle();
    EXPECT_EQ(w.config().Saved, 0);
    EXPECT_EQ(CurveNames(w.config(), 1), (std::vector<std::string>{"PgrCh"}));

    // "Закрыть все окна": no windows, no records, an empty submenu.
    w.closeAllChildren();
    Settle();
    EXPECT_TRUE(w.config().Graphs.empty());
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()), (QStringList{"Новый график", "-"}));
    EXPECT_FALSE(Plotted(w, "303_PressureParams.dat", "PgrCh"));
}

TEST_F(MainGraphs, SavedGraphsReopenWithGeometryCurvesAndScalesAndOnlyFilesChangedOnDiskAreAsked) {
    TMainForm& w = Start();
    TGraphForm* currents = OpenColumn(w, "301_ElectricParams.dat", "IGit");
    w.calcs().select("c2");
    Settle();
    Select(w, ColumnNode(w, "301_ElectricParams.dat", "IGit"));
    w.graphs().leafShowGraph(0);
    TGraphForm* pressures = OpenColumn(w, "303_PressureParams.dat", "PCh");
    ASSERT_TRUE(currents && pressures);
    Sub(w, 0)->setGeometry(10, 20, 400, 300);
    Sub(w, 1)->setGeometry(300, 30, 450, 320);

    // Pan and zoom change what is saved.
    const int x0 = currents->Scope().XOrigin();
    const int y0 = currents->Scope().YOrigin();
    const QPoint from(300, 150);
    auto mouse = [&](QEvent::Type t, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(p), QPointF(currents->mapToGlobal(p)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(currents, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(-30, 25), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + QPoint(-30, 25), Qt::NoButton);
    currents->XDnButton()->click();
    const int xPanned = currents->Scope().XOrigin();
    const int yPanned = currents->Scope().YOrigin();
    const double xScale = currents->Scope().XScale();
    ASSERT_NE(std::make_pair(xPanned, yPanned), std::make_pair(x0, y0));

    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_EQ(w.config().Saved, 1);
    EXPECT_TRUE(F.Dialogs.Messages.empty());
    for (const char* file : {"/[c1] Graph 0.gdt", "/[c2] Graph 1.gdt"})
        EXPECT_TRUE(QFileInfo(Project + file).isFile()) << file;
    // The project's own graph files, written by this window, are written again without asking.
    Sub(w, 1)->setGeometry(310, 30, 440, 320);
    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_TRUE(F.Dialogs.Messages.empty());
    Sub(w, 1)->setGeometry(300, 30, 450, 320);
    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_TRUE(F.Dialogs.Messages.empty());
    const TGraphParams saved = w.config().Graphs.at(1);
    EXPECT_EQ(QRect(saved.Left, saved.Top, saved.Width, saved.Height), QRect(300, 30, 450, 320));

    Reopen(w);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(w.logLines().last(), "Количество загруженных графиков: 2");
    EXPECT_EQ(w.config().Saved, 1);
    EXPECT_EQ(Sub(w, 0)->geometry(), QRect(10, 20, 400, 300));
    EXPECT_EQ(Sub(w, 1)->geometry(), QRect(300, 30, 450, 320));
    EXPECT_EQ(Sub(w, 1)->windowTitle(), "[c2] Graph 1");
    TGraphForm* back = w.graphs().findGraphWindow(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Scope().CurveCount(), 2);
    // Two calculations' currents: the legends name them, and come back from the graph file; the
    // records keep the columns that mark the tree.
    EXPECT_EQ(back->Scope().GetLegend(0), "c1:IGit");
    EXPECT_EQ(back->Scope().GetLegend(1), "c2:IGit");
    EXPECT_EQ(back->Scope().XOrigin(), xPanned);
    EXPECT_EQ(back->Scope().YOrigin(), yPanned);
    EXPECT_DOUBLE_EQ(back->Scope().XScale(), xScale);
    EXPECT_EQ(CurveNames(w.config(), 0), (std::vector<std::string>{"IGit", "IGit"}));
    EXPECT_TRUE(Plotted(w, "301_ElectricParams.dat", "IGit"));
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()),
              (QStringList{"Новый график", "-", "[c1] Graph 0", "[c2] Graph 1"}));

    // The second save writes the graph files this window read without a question.
    Sub(w, 0)->move(50, 60);
    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_EQ(F.Dialogs.Messages.size(), 1u); // the close question of the reopening only
    EXPECT_EQ(w.config().Graphs.at(0).Left, 50);

    // A graph file changed on disk since is asked about; No stops the save before the project
    // file.
    QFile project(QString::fromStdString(w.config().FullFileName()));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    const QByteArray before = project.readAll();
    project.close();
    QFile other(Project + "/[c1] Graph 0.gdt");
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\n");
    other.close();
    Sub(w, 0)->move(70, 80);
    F.Dialogs.Answers.push_back(TMsgButton::No);
    EXPECT_FALSE(w.projectCommands().save());
    ASSERT_EQ(F.Dialogs.Messages.size(), 2u);
    const TMessageRequest& ask = F.Dialogs.Messages[1];
    ExpectBox(ask, "Файл [c1] Graph 0.gdt уже существует! Перезаписать?", "Предупреждение!",
              TMsgIcon::Question);
    EXPECT_EQ(ask.Buttons, (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(ask.Default, TMsgButton::No);
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    EXPECT_EQ(project.readAll(), before);
    project.close();

    F.Dialogs.Answers.push_back(TMsgButton::Yes);
    EXPECT_TRUE(w.projectCommands().save());
    EXPECT_EQ(F.Dialogs.Messages.size(), 3u);
    EXPECT_EQ(w.config().Graphs.at(0).Left, 70);
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST_F(MainGraphs, FailedGraphWriteIsReportedAndCancelsTheCloseThatAskedForTheSave) {
    TMainForm& w = Start({"c1"});
    OpenColumn(w, "301_ElectricParams.dat", "IGit");
    // A directory where the graph file should go: it cannot be replaced by a file.
    const QString path = Project + "/[c1] Graph 0.gdt";
    ASSERT_TRUE(QDir().mkdir(path));
    F.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Yes, TMsgButton::Yes, TMsgButton::Ok};
    EXPECT_FALSE(w.projectCommands().close());
    ASSERT_EQ(F.Dialogs.Messages.size(), 4u);
    EXPECT_EQ(F.Dialogs.Messages[1].Text, "Сохранить изменения в текущем проекте?");
    ExpectBox(F.Dialogs.Messages[3],
              "Не удалось записать файл графика\n" + path + "\nIs a directory", "Ошибка!",
              TMsgIcon::Error);
    EXPECT_TRUE(w.config().Opened);
    EXPECT_EQ(w.config().Saved, 0);
    EXPECT_NE(w.graphs().findGraphWindow(0), nullptr);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST_F(MainGraphs, MissingAndDamagedGraphFilesOnReopenAreToldAndTheDamagedFileIsKept) {
    TMainForm& w = Start();
    OpenColumn(w, "301_ElectricParams.dat", "IGit");
    OpenColumn(w, "303_PressureParams.dat", "PCh");
    OpenColumn(w, "303_PressureParams.dat", "PgrCh");
    ASSERT_TRUE(w.projectCommands().save());
    const QString missing = Project + "/[c1] Graph 0.gdt";
    const QString damaged = Project + "/[c1] Graph 1.gdt";
    QFile::remove(missing);
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    const QByteArray garbage = cut.read(40);
    cut.resize(0);
    cut.write(garbage);
    cut.close();

    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    Reopen(w);
    ASSERT_EQ(F.Dialogs.Messages.size(), 3u);
    ExpectBox(F.Dialogs.Messages[1],
              "Файл: " + missing + " отсутсвует.\nЗагрузка графика невозможка", "Внимание!",
              TMsgIcon::Information);
    EXPECT_TRUE(F.Dialogs.Messages[2].Text.startsWith("Файл: " + damaged + " поврежден."));
    EXPECT_EQ(F.Dialogs.Messages[2].Caption, "Внимание!");
    EXPECT_EQ(w.logLines().last(), "Количество загруженных графиков: 3");
    EXPECT_EQ(w.config().Saved, 1);
    EXPECT_EQ(w.graphs().findGraphWindow(0), nullptr);
    ASSERT_NE(w.graphs().findGraphWindow(1), nullptr);
    EXPECT_EQ(w.graphs().findGraphWindow(1)->Scope().CurveCount(), 0);
    EXPECT_EQ(w.graphs().findGraphWindow(1)->windowTitle(), "[c1] Graph 1");
    EXPECT_TRUE(w.graphs().keptFiles().IsKept(1));

    // The next save drops the record without a window, leaves the damaged file alone and
    // writes the graph that was read without a question.
    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_EQ(F.Dialogs.Messages.size(), 3u);
    EXPECT_EQ(w.config().Graphs.count(0), 0u);
    QFile check(damaged);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), garbage);
    check.close();

    // Once the empty graph gets a curve, it is saved like any other.
    Select(w, ColumnNode(w, "303_PressureParams.dat", "PCh"));
    MenuItem(w.graphs().graphMenu(), "[c1] Graph 1")->trigger();
    Settle();
    EXPECT_FALSE(w.graphs().keptFiles().IsKept(1));
    // The damaged file is not what this window read: writing over it is asked.
    F.Dialogs.Answers.push_back(TMsgButton::Yes);
    ASSERT_TRUE(w.projectCommands().save());
    ASSERT_EQ(F.Dialogs.Messages.size(), 4u);
    EXPECT_TRUE(F.Dialogs.Messages[3].Text.startsWith("Файл [c1] Graph 1.gdt"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_GT(check.size(), garbage.size());
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

TEST_F(MainGraphs, GraphRecordsNamingFilesOutsideTheProjectAreRefused) {
    TMainForm& w = Start({"c1"});
    OpenColumn(w, "301_ElectricParams.dat", "IGit");
    ASSERT_TRUE(w.projectCommands().save());
    // The project file edited by hand: records naming files beside and above the project.
    TAppConfig crafted;
    ASSERT_EQ(crafted.LoadFromFile(w.config().FullFileName()), ProjectLoaded);
    TGraphParams outside = crafted.Graphs.at(0);
    outside.FileName = "../x.gdt";
    crafted.Graphs[1] = outside;
    outside.FileName = Project.toStdString() + "/../y.gdt";
    crafted.Graphs[2] = outside;
    ASSERT_TRUE(crafted.SaveToFile());
    const QString above = QFileInfo(Project).absolutePath();
    // A file that is there to be read, or to be overwritten.
    ASSERT_TRUE(QFile::copy(Project + "/[c1] Graph 0.gdt", above + "/x.gdt"));
    const QByteArray old = [&] {
        QFile f(above + "/x.gdt");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    Reopen(w);
    ASSERT_EQ(F.Dialogs.Messages.size(), 3u); // the close question, then the two refusals
    ExpectBox(F.Dialogs.Messages[1],
              "Недопустимое имя файла графика: ../x.gdt\nЗагрузка "
              "графика невозможна",
              "Внимание!", TMsgIcon::Warning);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.config().Graphs.size(), 1u);

    F.Dialogs.Answers.push_back(TMsgButton::Yes);
    ASSERT_TRUE(w.projectCommands().save());
    EXPECT_FALSE(QFile::exists(above + "/y.gdt"));
    QFile f(above + "/x.gdt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

TEST_F(MainGraphs, CaptionsWithAmpersandsShowItInTheMenus) {
    TMainForm& w = Start({"a&b"});
    ASSERT_NE(OpenColumn(w, "301_ElectricParams.dat", "IGit"), nullptr);
    EXPECT_EQ(w.config().Graphs.at(0).FileName, "[a&b] Graph 0.gdt");
    EXPECT_EQ(MenuTexts(w.graphs().graphMenu()),
              (QStringList{"Новый график", "-", "[a&&b] Graph 0"}));
    QMenu* windows = w.findChild<QMenu*>("WindowMenu");
    emit windows->aboutToShow();
    EXPECT_EQ(windows->actions().last()->text(), "&1 [a&&b] Graph 0");
}

// A project file that loads only in part is announced in a box, not only in the log, and the
// first save keeps the damaged file beside the new one before it makes the loss final.
TEST_F(MainGraphs, ProjectLoadedInPartIsAnnouncedAndItsRemainsAreKeptOnTheFirstSave) {
    TMainForm& w = Start({"c1"});
    OpenColumn(w, "301_ElectricParams.dat", "IGit");
    OpenColumn(w, "303_PressureParams.dat", "PCh");
    OpenColumn(w, "303_PressureParams.dat", "PgrCh");
    ASSERT_TRUE(w.projectCommands().save());
    const QString file = QString::fromStdString(w.config().FullFileName());
    QFile cut(file);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Name and count (108 bytes), two graphs of one curve each (488 bytes), part of the third.
    ASSERT_TRUE(cut.resize(108 + 2 * 488 + 100));
    cut.seek(0);
    const QByteArray damaged = cut.readAll();
    cut.close();

    F.Dialogs.Messages.clear();
    F.Dialogs.Answers.push_back(TMsgButton::Ok); // the box that tells of the damage
    Reopen(w);
    ASSERT_EQ(F.Dialogs.Messages.size(), 2u);
    ExpectBox(F.Dialogs.Messages[1],
              "Проект загружен не полностью: прочитано графиков 2 из 3\n" + file, "Внимание!",
              TMsgIcon::Warning);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 2);

    // The graph files that exist are asked about; the remains are kept before the project file
    // is replaced.
    F.Dialogs.Answers = {TMsgButton::Yes, TMsgButton::Yes};
    ASSERT_TRUE(w.projectCommands().save());
    const QString kept = Project + "/P.damaged.kvpr";
    QFile remains(kept);
    ASSERT_TRUE(remains.open(QIODevice::ReadOnly));
    EXPECT_EQ(remains.readAll(), damaged);
    EXPECT_TRUE(w.logLines().contains("Поврежденный файл проекта сохранен как " + kept));
    TAppConfig back;
    ASSERT_EQ(back.LoadFromFile(file.toStdString()), ProjectLoaded);
    EXPECT_FALSE(back.LoadedInPart);
    EXPECT_EQ(back.Graphs.size(), 2u);
    EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty()) << F.Dialogs.Unexpected.join("; ").toStdString();
}

// The once-a-second refresh of the results tree waits while the left button is held on the
// tree, so the node a drag carries stays what the user pressed on; the refresh that waited
// comes once, when the button is released on the tree or anywhere else.
TEST(ResultsDrag, RefreshWaitsWhileTheButtonIsHeldOnTheTreeAndComesOnceAfterwards) {
    QTreeWidget tree;
    auto* file = new QTreeWidgetItem(&tree, {"301_ElectricParams.dat"});
    new QTreeWidgetItem(file, {"IGit"});
    tree.resize(300, 200);
    tree.show();
    int refreshes = 0;
    TResultsDrag drag(
        tree, [] { return QStringLiteral("/r"); }, [&] { ++refreshes; });
    QWindow* window = tree.windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = tree.viewport()->mapTo(&tree, tree.visualItemRect(file).center());

    EXPECT_FALSE(drag.holdTick()); // nothing held: the refresh runs at once
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    EXPECT_TRUE(drag.holdTick());
    EXPECT_TRUE(drag.holdTick()); // a second tick waits as well
    EXPECT_EQ(refreshes, 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(drag.holdTick());

    // A release the tree never saw (a box took it) ends the wait at the next tick.
    struct TSwallowRelease : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            return e->type() == QEvent::MouseButtonRelease;
        }
    } swallow;
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    EXPECT_TRUE(drag.holdTick());
    tree.viewport()->installEventFilter(&swallow);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(drag.holdTick());
    EXPECT_EQ(refreshes, 2);
    // A press without a tick meanwhile asks for no refresh at its release.
    tree.viewport()->removeEventFilter(&swallow);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(refreshes, 2);
}

// Tab walks the panes and then every graph window, one stop each, and comes back to the list;
// Shift+Tab walks the same way back.
TEST_F(MainGraphs, TabAndShiftTabReachEveryPaneAndEveryGraphWindowAndComeBack) {
    TMainForm& w = Start();
    TGraphForm* first = OpenColumn(w, "303_PressureParams.dat", "PCh");
    TGraphForm* second = OpenColumn(w, "303_PressureParams.dat", "PgrCh");
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.calcsTree()->setFocus();
    std::vector<QWidget*> forward;
    for (int i = 0; i < 12 && (i == 0 || QApplication::focusWidget() != w.calcsTree()); ++i) {
        forward.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), w.calcsTree());
    ASSERT_GE(forward.size(), 5u);
    EXPECT_EQ(forward[1], w.resultsTree());
    EXPECT_NE(std::find(forward.begin(), forward.end(), first), forward.end());
    EXPECT_NE(std::find(forward.begin(), forward.end(), second), forward.end());
    for (QWidget* stop : forward)
        EXPECT_EQ(qobject_cast<QPushButton*>(stop), nullptr); // no stops on a graph's buttons

    std::vector<QWidget*> back;
    for (std::size_t i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(QApplication::focusWidget());
    }
    std::reverse(back.begin(), back.end() - 1);
    EXPECT_EQ(back.back(), w.calcsTree());
    EXPECT_EQ(std::vector<QWidget*>(back.begin(), back.end() - 1),
              std::vector<QWidget*>(forward.begin() + 1, forward.end()));
}
