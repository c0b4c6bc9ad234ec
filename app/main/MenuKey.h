// The pop-up menus of the main window's lists opened from the keyboard: the Menu key and
// Shift+F10 ask for them, and the menu comes up on the list's current entry, where a right
// click on it would have put it.
//
//     if (IsMenuKey(*keyEvent)) {
//         showPopup(MenuPointOf(*tree)); // viewport pixels, as customContextMenuRequested gives
//         return true;
//     }
#pragma once

#include <QKeyEvent>
#include <QPoint>
#include <QTreeWidget>

namespace Main {

inline bool IsMenuKey(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    return (e.key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (e.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

// The middle of the current entry's row, scrolled into view; with no current entry, a point
// just inside the list's top left corner.
inline QPoint MenuPointOf(QTreeWidget& tree) {
    QTreeWidgetItem* item = tree.currentItem();
    if (!item) return QPoint(4, 4);
    tree.scrollToItem(item);
    return tree.visualItemRect(item).center();
}

} // namespace Main
