// What every part of the main window (lists, commands, the run, the graph windows) may ask of the
// window itself, and nothing more: the widget its dialogs, pop-up menus and cursor belong to, a
// line in the log, and the enabled states brought up to date. The window fills it in once and
// hands each part a copy, with the few services of its own the part needs beside it; the parts
// never see the whole window, and never reach each other through it.
//
//     TWindowBasics basics{*this, [this](const QString& l) { log(l); }, [this] { updateMenus(); }};
//     TResultsPanel results(basics.UpdateMenus, config, session);
//     Basics.Log(QStringLiteral("Start caculations..."));   // inside a part
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Main {

struct TWindowBasics {
    QWidget& Window;                         // dialogs, pop-up menus and the busy cursor
    std::function<void(const QString&)> Log; // a line at the end of the window's log
    std::function<void()> UpdateMenus;       // the enabled states follow the program's state
};

} // namespace Main
