// The hourglass over short work on the GUI thread, for as long as the guard lives:
//
//     { TBusyCursor busy; FillTree(); }
// A whole calculation uses the main window's own cursor instead, so graph windows stay usable.
#pragma once

#include <QApplication>

namespace Widgets {

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace Widgets
