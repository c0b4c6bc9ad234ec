/*
 * Turns the command table into actions and places them. Each row gets one action at the same
 * index, so a row's index finds its action when menus, the tool bar and enabled states are filled.
 * Menus take rows in table order, and the tool bar takes them by slot.
 */
#include "main/MainActions.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QToolBar>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Main {

namespace {

QAction* MakeAction(QObject& owner, const TCommand& c) {
    // The action is a child of `owner`, which deletes it with itself.
    auto* a = new QAction(c.Caption, &owner);
    a->setObjectName(QString::fromLatin1(c.Name));
    if (!c.Hint.isEmpty()) {
        a->setStatusTip(c.Hint);
        a->setToolTip(c.Hint);
    } else {
        // The tool tip would otherwise be the caption with its access key.
        a->setToolTip(QString(c.Caption).remove(QLatin1Char('&')));
    }
    if (c.Picture) {
        a->setIcon(ToolIcon(*c.Picture));
        a->setIconVisibleInMenu(false);
    }
    // Rename and delete act in the calculations list only (its own keys, TCalcsList): in a
    // graph window Delete deletes the active curve.
    if (c.ListKey) a->setShortcutContext(Qt::WidgetShortcut);
    if (!c.Key.isEmpty()) a->setShortcut(c.Key);
    if (c.Run) QObject::connect(a, &QAction::triggered, &owner, c.Run);
    return a;
}

} // namespace

TMainActions::TMainActions(QObject& owner, std::vector<TCommand> table) : Table(std::move(table)) {
    for (const TCommand& c : Table)
        Actions.push_back(MakeAction(owner, c));
}

QAction* TMainActions::operator[](const char* name) const {
    // A linear search by strcmp; if two rows share a name, the first one wins.
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (std::strcmp(Table[i].Name, name) == 0) return Actions[i];
    return nullptr;
}

void TMainActions::fillMenu(QMenu& menu, TCommandMenu which) const {
    for (std::size_t i = 0; i < Table.size(); ++i)
        for (const TMenuPlace& place : Table[i].Menus) {
            // A row with two places for the same menu is added to it twice.
            if (place.Menu != which) continue;
            if (place.SeparatorBefore) menu.addSeparator();
            menu.addAction(Actions[i]);
            if (place.SubmenuAfter) menu.addMenu(place.SubmenuAfter);
        }
}

void TMainActions::fillToolBar(QToolBar& bar) const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (Table[i].ToolSlot >= 0) rows.push_back(i);
    // A stable sort keeps rows with equal slots in table order.
    std::stable_sort(rows.begin(), rows.end(), [this](std::size_t a, std::size_t b) {
        return Table[a].ToolSlot < Table[b].ToolSlot;
    });
    int group = -1;
    for (const std::size_t i : rows) {
        // For example, slots 10, 11, 12 and 20 give groups 1, 1, 1 and 2, so one separator goes
        // before slot 20. Since `group` starts at -1, no separator leads the bar.
        const int g = Table[i].ToolSlot / 10;
        if (group >= 0 && g != group) bar.addSeparator();
        group = g;
        bar.addAction(Actions[i]);
    }
}

void TMainActions::applyRules(const TMainState& state) const {
    for (std::size_t i = 0; i < Table.size(); ++i)
        Actions[i]->setEnabled(IsEnabled(Table[i].Rule, state));
}

} // namespace Main
