// The help window: the user guide (help/index.html in the program directory) in a text browser
// that follows the guide's links. One window at a time; the command brings it forward.
//
//     Main::ShowHelpWindow(mainWindow, programDir);
#pragma once

#include <QString>

class QWidget;

namespace Main {

// The guide's start page inside a program directory.
QString HelpFilePath(const QString& programDir);

// Opens (or brings forward) the help window owned by parent. A missing guide is said in the
// window itself.
void ShowHelpWindow(QWidget* parent, const QString& programDir);

} // namespace Main
