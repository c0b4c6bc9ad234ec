// The main window and another copy of the program on the same project: the project lock and its
// question when the project is opened, the ledger of what this window last saw on disk, and the
// question before a save over a project file that the other copy has changed since ("save
// both" takes the other copy's graphs in, with windows of their own).
//
//     TProjectCopies copies(window, graphs, config, dialogs); // the window owns it
//     if (!copies.lockProject(dir)) return;               // the user would not share the project
//     ...load...;  copies.projectFileOnDisk();            // remembered as loaded
//     if (!copies.settleOtherCopy()) return;              // before a save: cancelled
//     ...save...;  copies.projectSaved();
//     copies.projectReleased();                           // the project is closed
//
// A project opened beside another copy that holds its lock is looked at every few seconds
// (LockRetryMs): once that copy has let the lock go, this window takes it.
//     copies.ledger().MayOverwrite(path);                 // a graph file is this window's to write
#pragma once

#include "project/AppConfig.h"
#include "project/DiskLedger.h"
#include "project/ProjectLock.h"

#include <QString>

#include <cstdint>
#include <functional>

class QTimer;
class QWidget;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Main {

class TGraphWindows;

class TProjectCopies {
public:
    // `window`: its questions' parent and its timer's owner; `graphs`: the window's graph
    // windows (made after this object, since they keep its ledger), which take the other
    // copy's graphs in.
    TProjectCopies(QWidget& window, std::function<TGraphWindows&()> graphs,
                   Project::TAppConfig& config, Widgets::TDialogs& dialogs);

    // Takes the lock of the project in `projectDir`; when another copy holds it, asks whether
    // to open the project all the same (false: the user said no).
    bool lockProject(const QString& projectDir, bool ask = true);
    // The project file is as this window loaded or wrote it: remembered with its records.
    void projectFileOnDisk();
    void projectSaved(); // the same after a save, and the lock taken if it is free by now
    // The project open without its lock: takes the lock if it is free by now. Called every
    // LockRetryMs while the project is open without it, and at each save.
    void retakeLock();
    // Before a save over a project file another copy has changed since: asks, and on "save
    // both" takes the other copy's graphs in. False: the save is cancelled.
    bool settleOtherCopy();
    // The project is closed: its lock goes, the ledger is emptied.
    void projectReleased();

    // What this window knows of its project's files on disk.
    Project::TDiskLedger& ledger() { return Ledger; }
    const Project::TDiskLedger& ledger() const { return Ledger; }
    bool lockHeld() const { return Lock.Held(); }

    static constexpr int LockRetryMs = 3000;

private:
    void openTheirGraph(std::int32_t graphId);

    QWidget& W;
    std::function<TGraphWindows&()> Graphs;
    Project::TAppConfig& Config;
    Widgets::TDialogs& Dialogs;
    Project::TProjectLock Lock;
    QTimer* LockRetry; // runs while the project is open without the lock; owned by the window
    Project::TDiskLedger Ledger;
    Project::TGraphMap
        GraphsOnDisk; // the graph records of the project file as last loaded or saved
};

} // namespace Main
