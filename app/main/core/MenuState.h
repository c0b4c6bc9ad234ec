// Which commands of the main window may be used, as a pure function of what the program is
// doing. The main window gathers its state into TMainState and applies the answer to its
// actions in one place (TMainForm::updateMenus), so no handler sets an enabled flag itself.
//
//     TMainState s;  s.ProjectOpen = config.Opened;  s.CalcRunning = model.IsRunning();  ...
//     const TMainEnabled e = MainEnabled(s);
//     saveProjectAction->setEnabled(e.SaveProject);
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

struct TMainEnabled {
    bool NewProject = true;
    bool LoadProject = true;
    bool SaveProject = false;
    bool CloseProject = false;
    bool Exit = true;
    bool NewModel = true;
    bool SaveModel = true;
    bool LoadModel = true;
    bool EditModel = true;
    bool Count = false;
    bool Params = true;
    bool WindowCascade = false;
    bool WindowTileHorizontal = false;
    bool WindowTileVertical = false;
    bool ChildrenClose = false;
    bool RenameCalc = false;
    bool DelCalc = false;
    bool ExpandAll = false;
    bool CollapseAll = false;
    bool LeafShowGraph = false;
    bool NodeShowGraphs = false;
    bool AllCurvesInOneGraph = false;
    bool NewStudy = false;
    bool CompareCalcs = false;
    bool operator==(const TMainEnabled&) const = default;
};

TMainEnabled MainEnabled(const TMainState& state);

} // namespace Main
