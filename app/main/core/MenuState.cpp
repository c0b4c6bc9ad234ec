#include "main/core/MenuState.h"

namespace Main {

TMainEnabled MainEnabled(const TMainState& s) {
    TMainEnabled e;
    const bool model = s.ModelAlive;
    // The parameter set is the engine's input while it sets up: it is not replaced while a
    // calculation runs (Start works on its own copy, but a load would silently change which
    // model the running calculation is shown against in the status bar).
    e.NewModel = model && !s.CalcRunning;
    e.LoadModel = model && !s.CalcRunning;
    e.EditModel = model && !s.CalcRunning;
    e.SaveModel = model;
    e.Params = model;

    e.SaveProject = s.ProjectOpen;
    e.CloseProject = s.ProjectOpen;
    // While a calculation runs the count command aborts it, so it stays enabled then.
    e.Count = model && s.ProjectOpen;

    e.WindowCascade = s.HasChildren;
    e.WindowTileHorizontal = s.HasChildren;
    e.WindowTileVertical = s.HasChildren;
    e.ChildrenClose = s.HasChildren;

    // The running calculation's directory is the engine's output: it is neither renamed nor
    // deleted under it.
    const bool calcFree =
        s.ProjectOpen && s.CalcSelected && !s.Renaming && !(s.SelectedIsRunning && s.CalcRunning);
    e.RenameCalc = calcFree;
    e.DelCalc = calcFree;

    e.ExpandAll = s.ResultsShown;
    e.CollapseAll = s.ResultsShown;
    e.LeafShowGraph = s.ProjectOpen && s.ColumnNodeSelected;
    e.NodeShowGraphs = s.ProjectOpen && s.FileNodeSelected;
    e.AllCurvesInOneGraph = s.ProjectOpen && s.FileNodeSelected;
    // A study's points are calculations of the project, made from the model in memory; a
    // calculation running beside it only takes one of the queue's cores.
    e.NewStudy = model && s.ProjectOpen;
    e.CompareCalcs = s.ProjectOpen;
    return e;
}

} // namespace Main
