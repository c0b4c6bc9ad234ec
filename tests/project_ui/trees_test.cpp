/*
 * Checks the functions that fill the project UI's trees. FillCalcsTree lists a project's
 * calculation directories and marks each one from its run-state file. FillResultsTree lists result
 * tables as file nodes, with their columns as child nodes. UpdatePlottedMarks marks the plotted
 * columns and opens or closes the file nodes, and TreeIcon draws the icons. Each test fills one
 * QTreeWidget, changes files on disk and fills the same widget again. It then compares item
 * pointers to prove that a refill keeps the nodes that remain, along with their check state,
 * expansion and marks.
 */
#include "project/ui/Trees.h"

#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"

#include "../project_core/TempDir.h"

#include <QIcon>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace Project;

namespace {

// Returns the column-0 texts of the top-level items in their shown order, so one list comparison
// checks both which entries are present and how they are sorted.
QStringList Texts(const QTreeWidget& tree) {
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// The same as above for the direct children of one node, which are the column nodes of a file.
QStringList Texts(const QTreeWidgetItem& node) {
    QStringList texts;
    for (int i = 0; i < node.childCount(); ++i)
        texts << node.child(i)->text(0);
    return texts;
}

// Writes a header line of names, a units line and one data row. As the expected lists below show,
// the first name (t) gets no column node, so "t IGit UrCh RaCh" yields three children.
void WriteTable(const std::string& file, const std::string& header) {
    std::ofstream(file) << header << "\nmks kA\n 1.000E+000 2.000E+000\n";
}

} // namespace

TEST(Trees, CalcsListKeepsStateOfEntriesThatStay) {
    TTempDir project;
    for (const char* name : {"A", "C", ".hidden"})
        project.MakeDir(name);
    std::ofstream(project / "p.kvpr") << "x";
    QTreeWidget tree;
    FillCalcsTree(tree, QString::fromStdString(project.Path()));
    // Only the two visible directories are listed, sorted: the dot directory and the plain file
    // p.kvpr are left out.
    ASSERT_EQ(Texts(tree), (QStringList{"A", "C"}));
    EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(0)), TResultIcon::Calc);
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Unchecked);
    // The pointer is kept so that after the refill the test can check that A is the same object,
    // not a rebuilt copy.
    QTreeWidgetItem* a = tree.topLevelItem(0);
    a->setCheckState(0, Qt::Checked);
    tree.topLevelItem(1)->setCheckState(0, Qt::Checked);

    // B made between A and C: A stays as it is, C comes back fresh behind B.
    project.MakeDir("B");
    FillCalcsTree(tree, QString::fromStdString(project.Path()));
    ASSERT_EQ(Texts(tree), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(tree.topLevelItem(0), a);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(tree.topLevelItem(2)->checkState(0), Qt::Unchecked);

    std::filesystem::remove(project / "A");
    FillCalcsTree(tree, QString::fromStdString(project.Path()));
    EXPECT_EQ(Texts(tree), (QStringList{"B", "C"}));
    // A project path that does not exist empties the tree rather than keeping the old entries.
    FillCalcsTree(tree, QString::fromStdString(project / "missing"));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// The marks follow each refill: a rewritten run-state file is read again, and a record that says
// running is looked at again even when unchanged, since its process may have gone meanwhile.
TEST(Trees, CalcsListMarksFollowTheRunStateFilesOnEveryRefill) {
    TTempDir project;
    project.MakeDir("A");
    const std::string calc = project / "A";
    // A run of another process that lives until the test lets it go.
    const pid_t runner = ::fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        ::pause();
        ::_exit(0);
    }
    TRunStateRecord running = RunningRecord();
    running.Pid = runner;
    // The start time is stored beside the pid; value_or(0) still yields a record if the time
    // cannot be read.
    running.ProcessStart = ProcessStartTime(runner).value_or(0);
    TRunStateRecord stopped = RunningRecord();
    stopped.State = TRunStateKind::Stopped;
    stopped.ModelTimeUs = 12.5;
    TRunStateRecord finished = stopped;
    finished.State = TRunStateKind::Finished;

    QTreeWidget tree;
    bool runs = false; // the refill says a run goes on: the list is to be looked at again
    // Refills and returns the first item, the only entry, since A is the only directory.
    const auto refill = [&] {
        runs = FillCalcsTree(tree, QString::fromStdString(project.Path()));
        return tree.topLevelItem(0);
    };
    ASSERT_TRUE(WriteRunState(calc, finished));
    EXPECT_EQ(ResultNodeIcon(*refill()), TResultIcon::Calc);
    EXPECT_FALSE(runs);
    ASSERT_TRUE(WriteRunState(calc, stopped));
    // A stopped record gives the incomplete icon, and its tooltip carries ModelTimeUs, 12.5.
    EXPECT_EQ(ResultNodeIcon(*refill()), TResultIcon::IncompleteCalc);
    EXPECT_FALSE(runs);
    EXPECT_EQ(tree.topLevelItem(0)->toolTip(0), "Расчет остановлен на 12.5 мкс.");
    ASSERT_TRUE(WriteRunState(calc, running));
    // A running record whose process is alive shows as a plain calculation, and the refill returns
    // true.
    EXPECT_EQ(ResultNodeIcon(*refill()), TResultIcon::Calc) << "its process runs";
    EXPECT_TRUE(runs);
    ::kill(runner, SIGKILL);
    ::waitpid(runner, nullptr, 0);
    // waitpid reaps the killed child, so the pid is gone while the file is byte-for-byte the same.
    // The refill must therefore check the process again, not reuse an earlier answer.
    EXPECT_EQ(ResultNodeIcon(*refill()), TResultIcon::IncompleteCalc) << "the same file, gone";
    EXPECT_FALSE(runs);
    EXPECT_TRUE(tree.topLevelItem(0)->toolTip(0).startsWith("Расчет оборвался"));
    // Without a run-state file the entry is a plain calculation with an empty tooltip.
    std::filesystem::remove(calc + "/" + RunStateFileName);
    EXPECT_EQ(ResultNodeIcon(*refill()), TResultIcon::Calc);
    EXPECT_TRUE(tree.topLevelItem(0)->toolTip(0).isEmpty());
}

TEST(Trees, ResultsTreeFollowsFilesAndColumns) {
    TTempDir res;
    WriteTable(res / "IGit.dat", "t IGit UrCh RaCh");
    WriteTable(res / "Energy.dat", "t E1 E2 E3 E4 E5");
    QTreeWidget tree;
    FillResultsTree(tree, QString::fromStdString(res.Path()));
    // File nodes are sorted by name, so Energy.dat comes before IGit.dat, whatever order they were
    // written in.
    ASSERT_EQ(Texts(tree), (QStringList{"Energy.dat", "IGit.dat"}));
    QTreeWidgetItem* energy = tree.topLevelItem(0);
    QTreeWidgetItem* igit = tree.topLevelItem(1);
    EXPECT_EQ(ResultNodeIcon(*igit), TResultIcon::File);
    EXPECT_EQ(Texts(*igit), (QStringList{"IGit", "UrCh", "RaCh"}));
    EXPECT_EQ(ResultNodeIcon(*igit->child(0)), TResultIcon::Column);

    // Marks and expansion survive a refresh; a new last column adds one child.
    igit->setExpanded(true);
    // With the first flag false, expansion is left alone and only the marks change. Here UrCh is
    // marked as plotted.
    UpdatePlottedMarks(
        tree, [](const QString& name) { return name == "UrCh"; }, false, false);
    QTreeWidgetItem* urch = igit->child(1);
    EXPECT_EQ(ResultNodeIcon(*urch), TResultIcon::PlottedColumn);
    // IGit gains a last column and Energy loses two, so the refill must both add and drop child
    // nodes.
    WriteTable(res / "IGit.dat", "t IGit UrCh RaCh New");
    WriteTable(res / "Energy.dat", "t E1 E2 E3");
    FillResultsTree(tree, QString::fromStdString(res.Path()));
    EXPECT_EQ(tree.topLevelItem(1), igit);
    EXPECT_TRUE(igit->isExpanded());
    // The existing column node is reused, which is why its plotted mark survives without calling
    // UpdatePlottedMarks again.
    EXPECT_EQ(igit->child(1), urch);
    EXPECT_EQ(ResultNodeIcon(*urch), TResultIcon::PlottedColumn);
    EXPECT_EQ(Texts(*igit), (QStringList{"IGit", "UrCh", "RaCh", "New"}));
    EXPECT_EQ(ResultNodeIcon(*igit->child(3)), TResultIcon::Column);
    EXPECT_EQ(Texts(*energy), (QStringList{"E1", "E2", "E3"}));

    // A file that can no longer be read keeps its column nodes.
    std::ofstream(res / "IGit.dat", std::ios::trunc);
    FillResultsTree(tree, QString::fromStdString(res.Path()));
    EXPECT_EQ(igit->childCount(), 4);

    // Another calculation with the same file names keeps the file nodes.
    TTempDir other;
    WriteTable(other / "Energy.dat", "t E1");
    WriteTable(other / "IGit.dat", "t IGit");
    // The same file names in another directory keep the file nodes and their expansion, while the
    // children follow the new headers.
    FillResultsTree(tree, QString::fromStdString(other.Path()));
    EXPECT_EQ(tree.topLevelItem(1), igit);
    EXPECT_TRUE(igit->isExpanded());
    EXPECT_EQ(Texts(*igit), QStringList{"IGit"});

    FillResultsTree(tree, QString::fromStdString(other / "missing"));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(Trees, ResultsTreeSaysWhatTheEnginesTablesHold) {
    TTempDir res;
    // 301_ElectricParams.dat is named as an engine table and IGit.dat is not, so only the first
    // gets meanings in its tooltips.
    WriteTable(res / "301_ElectricParams.dat", "t rCh IGit");
    WriteTable(res / "IGit.dat", "t IGit");
    QTreeWidget tree;
    FillResultsTree(tree, QString::fromStdString(res.Path()));
    ASSERT_EQ(Texts(tree), (QStringList{"301_ElectricParams.dat", "IGit.dat"}));
    QTreeWidgetItem* electric = tree.topLevelItem(0);
    EXPECT_FALSE(electric->toolTip(0).isEmpty());
    ASSERT_EQ(Texts(*electric), (QStringList{"rCh", "IGit"}));
    EXPECT_EQ(electric->child(1)->toolTip(0), "ток генератора, кА");
    // Not a table of the engine's: no guess from the column's name alone.
    EXPECT_TRUE(tree.topLevelItem(1)->child(0)->toolTip(0).isEmpty());
}

TEST(Trees, PlottedMarksAndExpansion) {
    TTempDir res;
    WriteTable(res / "a.dat", "t X Y");
    WriteTable(res / "b.dat", "t Y Z");
    QTreeWidget tree;
    FillResultsTree(tree, QString::fromStdString(res.Path()));
    const auto hasY = [](const QString& name) { return name == "Y"; };

    // Both flags true open every file node, and Y is marked in both files whatever its position.
    UpdatePlottedMarks(tree, hasY, true, true);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(tree.topLevelItem(i)->isExpanded());
    EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(0)->child(1)), TResultIcon::PlottedColumn);
    EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(1)->child(0)), TResultIcon::PlottedColumn);
    EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(1)->child(1)), TResultIcon::Column);

    // Closed by hand, then refreshed without expand: stays closed. The curve gone: unmarked.
    tree.topLevelItem(0)->setExpanded(false);
    // The first flag false leaves both nodes as they are: node 0 stays closed by hand and node 1
    // stays open. The predicate returning false clears every mark.
    UpdatePlottedMarks(
        tree, [](const QString&) { return false; }, false, true);
    EXPECT_FALSE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    EXPECT_EQ(ResultNodeIcon(*tree.topLevelItem(0)->child(1)), TResultIcon::Column);

    // The first flag true with the second false closes every file node.
    UpdatePlottedMarks(tree, hasY, true, false);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(tree.topLevelItem(i)->isExpanded());
}

TEST(Trees, IconsHaveSharpNormalAndSelectedPictures) {
    for (TResultIcon kind :
         {TResultIcon::File, TResultIcon::Column, TResultIcon::PlottedColumn, TResultIcon::Calc}) {
        const QIcon icon = TreeIcon(kind);
        ASSERT_FALSE(icon.isNull());
        // The pixmap is asked for at device pixel ratio 2, so a 16×16 request comes back 32×32.
        const QImage normal = icon.pixmap(QSize(16, 16), 2.0, QIcon::Normal).toImage();
        const QImage selected = icon.pixmap(QSize(16, 16), 2.0, QIcon::Selected).toImage();
        EXPECT_EQ(normal.size(), QSize(32, 32)); // drawn at ratio 2, not scaled up
        EXPECT_NE(normal, selected);
    }
    // None has no picture, so its icon is null.
    EXPECT_TRUE(TreeIcon(TResultIcon::None).isNull());
    // At the default ratio, the plotted column must still look different from a plain column.
    EXPECT_NE(TreeIcon(TResultIcon::Column).pixmap(16).toImage(),
              TreeIcon(TResultIcon::PlottedColumn).pixmap(16).toImage());
}
