// Which commands of the main window may be used, as a pure function of what the program is
// doing. Each command of the window's command table names one rule; the window gathers its state
// into TMainState and applies every command's rule in one loop (TMainForm::updateMenus), so no
// handler sets an enabled flag itself.
//
//     TMainState s;  s.ProjectOpen = config.Opened;  s.CalcRunning = model.IsRunning();  ...
//     saveProjectAction->setEnabled(IsEnabled(TEnableRule::ProjectOpen, s));
#pragma once

namespace Main {

struct TMainState {
    bool ProjectOpen = false;        // a project is open
    bool CalcRunning = false;        // a calculation runs (the count command then aborts it)
    bool ModelAlive = true;          // the model object exists (false only while shutting down)
    bool HasChildren = false;        // graph or progress windows exist in the work area
    bool CalcSelected = false;       // an entry of the calculations list is selected
    bool SelectedIsRunning = false;  // ... and it is the calculation that is running
    bool Renaming = false;           // a calculation rename is in progress
    bool FileNodeSelected = false;   // a result file node of the results tree is selected
    bool ColumnNodeSelected = false; // a column node of the results tree is selected
    bool ResultsShown = false;       // the results tree has nodes
};

enum class TEnableRule {
    Always,         // new and load project, exit, about, help
    ModelAlive,     // save model, settings: the model object exists
    ModelIdle,      // new, load and edit model: not replaced under a running calculation
    ProjectOpen,    // save and close project, compare calculations
    ProjectModel,   // count (aborts while running), new study: a project and the model
    HasChildren,    // the window commands
    CalcFree,       // rename and delete: a selected calculation that is not computing
    ResultsShown,   // expand all, collapse all
    ColumnSelected, // a column of the results tree into a new graph
    FileSelected,   // a result file's columns into graphs
};

bool IsEnabled(TEnableRule rule, const TMainState& state);

} // namespace Main
