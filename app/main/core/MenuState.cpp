#include "main/core/MenuState.h"

namespace Main {

bool IsEnabled(TEnableRule rule, const TMainState& s) {
    switch (rule) {
    case TEnableRule::Always:
        return true;
    case TEnableRule::ModelAlive:
        return s.ModelAlive;
    case TEnableRule::ModelIdle:
        // The parameter set is the engine's input while it sets up: it is not replaced while a
        // calculation runs (Start works on its own copy, but a load would silently change which
        // model the running calculation is shown against in the status bar).
        return s.ModelAlive && !s.CalcRunning;
    case TEnableRule::ProjectOpen:
        return s.ProjectOpen;
    case TEnableRule::ProjectModel:
        // While a calculation runs the count command aborts it, so it stays enabled then. A
        // study's points are calculations of the project, made from the model in memory; a
        // calculation running beside it only takes one of the queue's cores.
        return s.ModelAlive && s.ProjectOpen;
    case TEnableRule::HasChildren:
        return s.HasChildren;
    case TEnableRule::CalcFree:
        // The running calculation's directory is the engine's output: it is neither renamed
        // nor deleted under it.
        return s.ProjectOpen && s.CalcSelected && !s.Renaming &&
               !(s.SelectedIsRunning && s.CalcRunning);
    case TEnableRule::ResultsShown:
        return s.ResultsShown;
    case TEnableRule::ColumnSelected:
        return s.ProjectOpen && s.ColumnNodeSelected;
    case TEnableRule::FileSelected:
        return s.ProjectOpen && s.FileNodeSelected;
    }
    return false;
}

} // namespace Main
