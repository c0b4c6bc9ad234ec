// The main window's commands as actions: caption, hint, object name (tests find them by it,
// e.g. "CountAction") and tool-bar picture. Made once; the window connects and places them.
//
//     Actions = MakeMainActions(*this);             // children of the window
//     connect(Actions.Count, &QAction::triggered, ...);
//     toolBar->addAction(Actions.NewProject);
#pragma once

#include <Qt>

class QAction;
class QObject;

namespace Main {

struct TMainActions {
    QAction* NewProject = nullptr;
    QAction* LoadProject = nullptr;
    QAction* SaveProject = nullptr;
    QAction* CloseProject = nullptr;
    QAction* Exit = nullptr;
    QAction* NewModel = nullptr;
    QAction* SaveModel = nullptr;
    QAction* LoadModel = nullptr;
    QAction* EditModel = nullptr;
    QAction* Count = nullptr;
    QAction* Params = nullptr;
    QAction* WindowCascade = nullptr;
    QAction* WindowTileHorizontal = nullptr;
    QAction* WindowTileVertical = nullptr;
    QAction* ChildrenClose = nullptr;
    QAction* About = nullptr;
    QAction* Help = nullptr;
    QAction* ExpandAll = nullptr;
    QAction* CollapseAll = nullptr;
    QAction* LeafShowGraph = nullptr;
    QAction* NodeShowGraphs = nullptr;
    QAction* AllCurvesInOneGraph = nullptr;
    QAction* RenameCalc = nullptr;
    QAction* DelCalc = nullptr;
    QAction* NewStudy = nullptr;
    QAction* CompareCalcs = nullptr;
};

// The count command's key. It only starts a calculation: while one runs the key is taken off the
// command, which then aborts.
constexpr Qt::Key CountKey = Qt::Key_F9;

// Every action, owned by `owner`, with its texts and picture; nothing connected yet.
TMainActions MakeMainActions(QObject& owner);

} // namespace Main
