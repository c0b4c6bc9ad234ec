// The main window's rules without widgets: which commands are enabled in which state, and the
// ".cfg" rule of the save-model command.
#include "main/MainForm.h"
#include "main/MainMenuState.h"

#include <gtest/gtest.h>

using namespace Project;
using namespace Main;

// The default state has no project open, so saving, closing and counting are off while new and
// load project and model editing are on; each later step sets one more flag on the same state, so
// each check shows what that flag changes.
TEST(MainEnabled, ProjectCommandsAndCountNeedAnOpenProject) {
    TMainState s;
    TMainEnabled e = MainEnabled(s);
    EXPECT_FALSE(e.SaveProject);
    EXPECT_FALSE(e.CloseProject);
    EXPECT_FALSE(e.Count);
    EXPECT_TRUE(e.NewProject);
    EXPECT_TRUE(e.LoadProject);
    EXPECT_TRUE(e.EditModel);
    s.ProjectOpen = true;
    e = MainEnabled(s);
    EXPECT_TRUE(e.SaveProject);
    EXPECT_TRUE(e.CloseProject);
    EXPECT_TRUE(e.Count);
    // While running, count aborts: it stays enabled; the model is not replaced under the run.
    s.CalcRunning = true;
    e = MainEnabled(s);
    EXPECT_TRUE(e.Count);
    // With a calculation running, the commands that would replace or edit the model go off, while
    // saving the model stays on.
    EXPECT_FALSE(e.NewModel);
    EXPECT_FALSE(e.LoadModel);
    EXPECT_FALSE(e.EditModel);
    EXPECT_TRUE(e.SaveModel);
    // Without the model object (shutting down) nothing touches it.
    s.ModelAlive = false;
    e = MainEnabled(s);
    // Count goes off here even though ProjectOpen and CalcRunning are still set, so a missing
    // model outranks the running state.
    EXPECT_FALSE(e.Count);
    EXPECT_FALSE(e.SaveModel);
    EXPECT_FALSE(e.Params);
}

TEST(MainEnabled, WindowCommandsFollowTheChildren) {
    TMainState s;
    EXPECT_FALSE(MainEnabled(s).WindowCascade);
    s.HasChildren = true;
    const TMainEnabled e = MainEnabled(s);
    EXPECT_TRUE(e.WindowCascade);
    EXPECT_TRUE(e.WindowTileHorizontal);
    EXPECT_TRUE(e.WindowTileVertical);
    EXPECT_TRUE(e.ChildrenClose);
}

TEST(MainEnabled, RenameAndDeleteOnlyForASelectedCalculationThatIsNotComputing) {
    struct TCase {
        bool Selected, SelectedRunning, Running, Renaming, Expected;
    };
    // Fields are Selected, SelectedRunning, Running, Renaming and Expected. The row with
    // SelectedRunning set but Running clear gives true, so a flagged selection blocks only while a
    // run is on. The row with Running set and SelectedRunning clear also gives true, so another
    // calculation computing does not block. An active rename blocks both commands.
    const TCase cases[] = {
        {false, false, false, false, false}, {true, false, false, false, true},
        {true, true, true, false, false},    {true, true, false, false, true},
        {true, false, true, false, true},    {true, false, false, true, false},
    };
    for (const TCase& c : cases) {
        TMainState s;
        s.ProjectOpen = true;
        s.CalcSelected = c.Selected;
        s.SelectedIsRunning = c.SelectedRunning;
        s.CalcRunning = c.Running;
        s.Renaming = c.Renaming;
        const TMainEnabled e = MainEnabled(s);
        EXPECT_EQ(e.RenameCalc, c.Expected);
        EXPECT_EQ(e.DelCalc, c.Expected);
    }
}

TEST(MainEnabled, GraphCommandsFollowTheResultsTreeSelection) {
    TMainState s;
    s.ProjectOpen = true;
    s.ResultsShown = true;
    s.ColumnNodeSelected = true;
    TMainEnabled e = MainEnabled(s);
    EXPECT_TRUE(e.LeafShowGraph);
    EXPECT_FALSE(e.NodeShowGraphs);
    EXPECT_TRUE(e.ExpandAll);
    // Moving the selection from a column node to a file node swaps the single-graph command for
    // the several-graphs one.
    s.ColumnNodeSelected = false;
    s.FileNodeSelected = true;
    e = MainEnabled(s);
    EXPECT_FALSE(e.LeafShowGraph);
    EXPECT_TRUE(e.NodeShowGraphs);
    EXPECT_TRUE(e.AllCurvesInOneGraph);
}

TEST(CfgFileNameRule, ExtensionOfTheFileNamePartOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/m/model", "/m/model.cfg"},     {"/m/model.txt", "/m/model.cfg"},
        {"/m/model.CFG", "/m/model.cfg"}, {"/m/a.b.cfg", "/m/a.cfg"},
        {"/m/model.cfg", "/m/model.cfg"}, {"/first.last/model", "/first.last/model.cfg"},
        {"model", "model.cfg"},
    };
    // The file name is cut at its first dot and ".cfg" is appended in lower case: "a.b.cfg"
    // becomes "a.cfg" and "model.CFG" becomes "model.cfg". The dot in the directory "first.last"
    // is left alone.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CfgFileNameRule(in), QString(out)) << in;
}
