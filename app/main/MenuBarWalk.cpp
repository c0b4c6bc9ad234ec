#include "main/MenuBarWalk.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace Main {

TMenuBarWalk::TMenuBarWalk(QMenuBar& bar) : QObject(&bar), Bar(bar) {
    for (QAction* a : Bar.actions())
        if (QMenu* menu = a->menu())
            connect(menu, &QMenu::aboutToHide, this, &TMenuBarWalk::menuClosed);
    connect(&Bar, &QMenuBar::hovered, this, &TMenuBarWalk::barHovered);
    Bar.installEventFilter(this);
}

void TMenuBarWalk::menuClosed() {
    MenuJustClosed = true;
    // Only the hover that the closing itself causes counts, not a later one of the mouse.
    QTimer::singleShot(0, this, [this] { MenuJustClosed = false; });
}

void TMenuBarWalk::barHovered(QAction* action) {
    // A menu was open and the walk moved on to a plain command: the bar is about to give the
    // keyboard away; take it back once it has.
    if (!MenuJustClosed || !action || action->menu()) return;
    QTimer::singleShot(0, this, &TMenuBarWalk::takeKeyboard);
}

void TMenuBarWalk::takeKeyboard() {
    if (Bar.hasFocus() || QApplication::activePopupWidget()) return;
    QAction* current = Bar.activeAction();
    if (!current || current->menu()) return;
    FocusBefore = QApplication::focusWidget();
    Bar.setFocus(Qt::MenuBarFocusReason);
}

void TMenuBarWalk::giveKeyboardBack() {
    QWidget* before = FocusBefore;
    FocusBefore = nullptr;
    if (!before || !Bar.hasFocus()) return;
    before->setFocus(Qt::MenuBarFocusReason);
}

bool TMenuBarWalk::eventFilter(QObject* watched, QEvent* e) {
    if (watched != &Bar || !FocusBefore) return false;
    if (e->type() == QEvent::FocusOut) {
        // A menu of the bar opening takes the keyboard for a while: the walk goes on.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) FocusBefore = nullptr;
    } else if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // The walk ends: the command runs or nothing does; the keyboard goes back after it.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            QTimer::singleShot(0, this, &TMenuBarWalk::giveKeyboardBack);
    }
    return false;
}

} // namespace Main
