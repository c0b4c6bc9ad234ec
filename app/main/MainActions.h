// The main window's command table: one row per command with its name (the action's object name;
// tests find it by it, e.g. "CountAction"), caption, hint, the menus it is in, its tool-bar
// picture and place, its key, its enabled rule (main/core/MenuState.h) and its handler. The
// menus, the tool bar and the enabled states are all made from the table, so a new command is
// one new row.
//
//     TMainActions actions(*this, {{.Name = "CountAction", .Caption = "&Расчет", ...,
//                                   .Rule = TEnableRule::ProjectModel, .Run = [this] { ... }}});
//     actions.fillMenu(*fileMenu, TCommandMenu::File);   // its rows in the table's order
//     actions.fillToolBar(*toolBar);
//     actions.applyRules(state);                          // every action's enabled state
//     actions["CountAction"]->setToolTip(...);
#pragma once

#include "main/MainIcons.h"
#include "main/core/MenuState.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QToolBar;

namespace Main {

// The count command's key. It only starts a calculation: while one runs the key is taken off the
// command, which then aborts.
constexpr Qt::Key CountKey = Qt::Key_F9;

// The menus a command can be in.
enum class TCommandMenu {
    File,
    Model,
    MenuBar, // on the menu bar itself, with no menu of its own
    Window,
    About,
    CalcsPopup,   // the calculations list's pop-up menu
    ResultsPopup, // the results tree's pop-up menu (the graph windows fill it)
    GraphSubmenu, // its "График" submenu, above the open graphs
};

// A command's place in one menu.
struct TMenuPlace {
    TCommandMenu Menu;
    bool SeparatorBefore = false;
    QMenu* SubmenuAfter = nullptr; // a submenu that follows the command there
};

struct TCommand {
    const char* Name;                   // the action's object name
    QString Caption;                    // with its access key
    QString Hint = {};                  // status tip and tool tip; empty: the bare caption as tip
    std::vector<TMenuPlace> Menus = {}; // in each, in the table's order
    std::optional<TToolPicture> Picture = {}; // on the tool bar; menus show the captions only
    int ToolSlot = -1;                        // tool-bar order; the tens are the groups between
                                              // separators; -1: not on the tool bar
    QKeySequence Key = {};                    // empty: none
    bool ListKey = false;                     // the key acts in the calculations list only
    TEnableRule Rule = TEnableRule::Always;
    std::function<void()> Run = {}; // what the command does
};

class TMainActions {
public:
    TMainActions() = default;
    // Makes an action per row, owned by `owner`, each connected to its row's handler.
    TMainActions(QObject& owner, std::vector<TCommand> table);

    const std::vector<TCommand>& table() const { return Table; }
    QAction* action(std::size_t row) const { return Actions[row]; }
    // The action of the command `name`; nullptr when there is none.
    QAction* operator[](const char* name) const;

    // The rows of `menu` into it, in the table's order, with their separators and submenus.
    void fillMenu(QMenu& menu, TCommandMenu which) const;
    void fillToolBar(QToolBar& bar) const;
    // Every action enabled as its rule says of `state`.
    void applyRules(const TMainState& state) const;

private:
    std::vector<TCommand> Table;
    std::vector<QAction*> Actions; // by row; children of the owner
};

} // namespace Main
