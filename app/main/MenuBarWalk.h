// Keeps the menu bar walkable with the arrow keys across a command placed directly on it
// ("Настройки"). When a menu is open and Left or Right moves on to such a command, the bar
// closes the menu and hands the keyboard back to the widget that had it before, so the next
// arrow key went to that widget and the highlight stayed on the command until a click. This
// gives the keyboard back to the bar for as long as the walk goes on, and returns it to that
// widget when the walk ends (Escape, Enter, or the focus moving elsewhere).
//
//     QMenu* file = menuBar()->addMenu("&Файл");
//     menuBar()->addAction(settingsAction);          // a command, no menu of its own
//     new TMenuBarWalk(*menuBar());                  // owned by the bar; nothing else to do
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;
class QWidget;

namespace Main {

class TMenuBarWalk : public QObject {
public:
    explicit TMenuBarWalk(QMenuBar& bar);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void menuClosed();
    void barHovered(QAction* action);
    void takeKeyboard();
    void giveKeyboardBack();

    QMenuBar& Bar;
    bool MenuJustClosed = false;   // a menu of the bar closed in this very event
    QPointer<QWidget> FocusBefore; // the widget the walk took the keyboard from
};

} // namespace Main
