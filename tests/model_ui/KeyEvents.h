// Typed keys as the window system delivers them, for the widget tests of the model dialogs.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace ModelUiTest {

// One key press and release carrying `text` (a typed character, possibly from a Cyrillic
// layout), through the application so event filters and propagation apply.
inline void TypeChar(QWidget* target, QChar ch, Qt::Key key = Qt::Key_unknown,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QString text(ch);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

inline void TypeText(QWidget* target, const QString& text) {
    for (QChar ch : text) {
        Qt::Key key = Qt::Key_unknown;
        if (ch.isDigit() || (ch.unicode() >= 'A' && ch.unicode() <= 'Z'))
            key = static_cast<Qt::Key>(ch.unicode());
        else if (ch.unicode() >= 'a' && ch.unicode() <= 'z')
            key = static_cast<Qt::Key>(ch.toUpper().unicode());
        TypeChar(target, ch, key);
    }
}

// A key without text: Return, Escape, Backspace, or a shortcut such as Ctrl+V.
inline void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

} // namespace ModelUiTest
