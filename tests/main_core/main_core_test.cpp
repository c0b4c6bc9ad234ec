// The main window's rules without widgets: which commands are enabled in which state, the
// ".cfg" rule of the save-model command, the graph data files' names.
#include "main/core/GraphFileNames.h"
#include "main/core/KeptGraphFiles.h"
#include "main/core/MenuState.h"
#include "main/core/ModelFileName.h"

#include <gtest/gtest.h>

using namespace Main;

// The rules by the commands that use them (the window's command table names one per command).
constexpr TEnableRule NewProject = TEnableRule::Always;
constexpr TEnableRule SaveProject = TEnableRule::ProjectOpen;
constexpr TEnableRule Count = TEnableRule::ProjectModel;
constexpr TEnableRule NewStudy = TEnableRule::ProjectModel;
constexpr TEnableRule CompareCalcs = TEnableRule::ProjectOpen;
constexpr TEnableRule EditModel = TEnableRule::ModelIdle;
constexpr TEnableRule SaveModel = TEnableRule::ModelAlive;
constexpr TEnableRule WindowCascade = TEnableRule::HasChildren;
constexpr TEnableRule RenameCalc = TEnableRule::CalcFree;
constexpr TEnableRule LeafShowGraph = TEnableRule::ColumnSelected;
constexpr TEnableRule NodeShowGraphs = TEnableRule::FileSelected;
constexpr TEnableRule ExpandAll = TEnableRule::ResultsShown;

TEST(MainEnabled, ProjectCommandsAndCountNeedAnOpenProject) {
    TMainState s;
    EXPECT_FALSE(IsEnabled(SaveProject, s));
    EXPECT_FALSE(IsEnabled(Count, s));
    EXPECT_FALSE(IsEnabled(CompareCalcs, s));
    EXPECT_TRUE(IsEnabled(NewProject, s));
    EXPECT_TRUE(IsEnabled(EditModel, s));
    s.ProjectOpen = true;
    EXPECT_TRUE(IsEnabled(SaveProject, s));
    EXPECT_TRUE(IsEnabled(Count, s));
    EXPECT_TRUE(IsEnabled(CompareCalcs, s)); // with no calculation selected too
    // While running, count aborts: it stays enabled; the model is not replaced under the run.
    s.CalcRunning = true;
    EXPECT_TRUE(IsEnabled(Count, s));
    EXPECT_FALSE(IsEnabled(EditModel, s));
    EXPECT_TRUE(IsEnabled(SaveModel, s));
    EXPECT_TRUE(IsEnabled(CompareCalcs, s)); // results of finished calculations are read
    // Without the model object (shutting down) nothing touches it.
    s.ModelAlive = false;
    EXPECT_FALSE(IsEnabled(Count, s));
    EXPECT_FALSE(IsEnabled(SaveModel, s));
    EXPECT_TRUE(IsEnabled(NewProject, s));
}

TEST(MainEnabled, AStudyNeedsAnOpenProjectAndMayStartBesideACalculation) {
    struct Row {
        bool project, running, model, enabled;
    };
    const Row rows[] = {
        {false, false, true, false}, // its points are calculations of a project
        {true, false, true, true},
        {true, true, true, true}, // the calculation takes one of the study's cores
        {true, false, false, false},
    };
    for (const Row& r : rows) {
        TMainState s;
        s.ProjectOpen = r.project;
        s.CalcRunning = r.running;
        s.ModelAlive = r.model;
        EXPECT_EQ(IsEnabled(NewStudy, s), r.enabled)
            << r.project << " " << r.running << " " << r.model;
    }
}

TEST(MainEnabled, WindowCommandsFollowTheChildren) {
    TMainState s;
    EXPECT_FALSE(IsEnabled(WindowCascade, s));
    s.HasChildren = true;
    EXPECT_TRUE(IsEnabled(WindowCascade, s));
}

TEST(MainEnabled, RenameAndDeleteOnlyForASelectedCalculationThatIsNotComputing) {
    struct TCase {
        bool Selected, SelectedRunning, Running, Renaming, Expected;
    };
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
        EXPECT_EQ(IsEnabled(RenameCalc, s), c.Expected);
    }
}

TEST(MainEnabled, GraphCommandsFollowTheResultsTreeSelection) {
    TMainState s;
    s.ProjectOpen = true;
    s.ResultsShown = true;
    s.ColumnNodeSelected = true;
    EXPECT_TRUE(IsEnabled(LeafShowGraph, s));
    EXPECT_FALSE(IsEnabled(NodeShowGraphs, s));
    EXPECT_TRUE(IsEnabled(ExpandAll, s));
    s.ColumnNodeSelected = false;
    s.FileNodeSelected = true;
    EXPECT_FALSE(IsEnabled(LeafShowGraph, s));
    EXPECT_TRUE(IsEnabled(NodeShowGraphs, s));
}

TEST(CfgFileNameRule, ExtensionOfTheFileNamePartOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/m/model", "/m/model.cfg"},     {"/m/model.txt", "/m/model.cfg"},
        {"/m/model.CFG", "/m/model.cfg"}, {"/m/a.b.cfg", "/m/a.cfg"},
        {"/m/model.cfg", "/m/model.cfg"}, {"/first.last/model", "/first.last/model.cfg"},
        {"model", "model.cfg"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CfgFileNameRule(in), QString(out)) << in;
}

TEST(GraphFileNames, CaptionsBecomeFileNamesThatSurviveTheProjectFile) {
    const struct {
        const char* Caption;
        const char* File;
    } rows[] = {
        {"[calc1] Graph 0", "[calc1] Graph 0.gdt"},
        {" Graph 3", " Graph 3.gdt"},
        {"[Разряд & вода] Graph 12", "[Разряд & вода] Graph 12.gdt"},
        {"[€ №] Graph 1", "[€ №] Graph 1.gdt"},  // both have a Windows-1251 form
        {"[水 ∑] Graph 1", "[_ _] Graph 1.gdt"}, // neither has one
        {"[a/b\\c] Graph 2", "[a_b_c] Graph 2.gdt"},
        {"[😀] Graph 4", "[_] Graph 4.gdt"}, // one character outside the 16-bit plane
    };
    for (const auto& r : rows)
        EXPECT_EQ(GraphFileNameFor(QString::fromUtf8(r.Caption)), r.File) << r.Caption;
    // A caption from a very long calculation name still gives a name the project file and the
    // disk hold.
    const std::string longName = GraphFileNameFor("[" + QString(300, QChar(u'ж')) + "] Graph 1");
    EXPECT_EQ(longName, ("[" + QString(125, QChar(u'ж')) + ".gdt").toStdString()); // 255 bytes
    EXPECT_TRUE(IsPlainGraphFileName(longName));
    const std::string latin = GraphFileNameFor("[" + QString(300, QChar('a')) + "] Graph 1");
    EXPECT_EQ(latin.size(), 254u); // the field's 254 characters

    for (const char* good : {"[c] Graph 0.gdt", " Graph 1.gdt", "a..b.gdt"})
        EXPECT_TRUE(IsPlainGraphFileName(good)) << good;
    for (const char* bad :
         {"", ".", "..", "../x.gdt", "/tmp/x.gdt", "a/b.gdt", "..\\x.gdt", "P.kvpr", "x.gdt.txt"})
        EXPECT_FALSE(IsPlainGraphFileName(bad)) << bad;
}

TEST(KeptGraphFiles, DamagedFilesStayAloneUntilTheirGraphChangesAndFollowNewIds) {
    TKeptGraphFiles kept;
    kept.Keep(1);
    kept.Keep(3);
    kept.Keep(5);
    EXPECT_TRUE(kept.IsKept(1));
    EXPECT_FALSE(kept.IsKept(2));
    kept.Release(3);
    kept.Release(4); // never kept: nothing happens
    EXPECT_FALSE(kept.IsKept(3));

    // Another copy's graphs came in: 1 moves onto 5 while 5 moves on to 6; 2 was not kept.
    kept.Renumber({{1, 5}, {5, 6}, {2, 7}});
    for (const auto& [id, isKept] : std::initializer_list<std::pair<std::int32_t, bool>>{
             {1, false}, {2, false}, {5, true}, {6, true}, {7, false}})
        EXPECT_EQ(kept.IsKept(id), isKept) << id;

    kept.Clear();
    EXPECT_FALSE(kept.IsKept(5));
    EXPECT_FALSE(kept.IsKept(6));
}
