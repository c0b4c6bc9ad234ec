// The program's settings file "Main.ini": window geometry, panel sizes, the current model, the
// current calculation's result directory, where projects live, the last project, the page of
// the model dialog, the engine choice and priority, and the recently opened projects.
//
// The file is an INI file written through QSettings: ASCII keys in named sections, numbers as
// numbers, booleans as 1 and 0. A missing file or key, a value that is not a number, or a
// number outside its range reads as the key's default. Form/Caption is read but never written,
// so a caption set by hand in the file survives.
//
//     const QString programDir = QCoreApplication::applicationDirPath();
//     const QString iniPath = Project::SettingsPath(programDir);   // Main.ini, or the XDG copy
//     Project::TAppSettings settings(programDir);                   // defaults
//     settings.Load(iniPath);
//     ... resize(settings.FormWidth, settings.FormHeight) ...
//     settings.AddRecentProject(fullProjectFileName);
//     if (!settings.Save(iniPath)) ... report ...
#pragma once

#include <QString>
#include <QStringList>

namespace Project {

class TAppSettings {
public:
    // Limits of the geometry keys (pixels) and of the choices.
    static constexpr int MinFormWidth = 600;
    static constexpr int MinFormHeight = 400;
    static constexpr int MinPanelWidth = 180;
    static constexpr int MaxPanelWidth = 300;
    static constexpr int MinCalcsTreeHeight = 120;
    static constexpr int MinMemoHeight = 47;
    static constexpr int MaxExtent = 65535; // no window or panel is larger
    static constexpr int MaxTabIndex = 6;
    static constexpr int MaxCountFuncNum = 1;
    static constexpr int MaxCountFuncPriority = 5;
    // The largest thread count offered: the machine's cores (QThread::idealThreadCount).
    static int MaxCountThreads();
    static constexpr int MaxRecentProjects = 8;

    // Defaults; ProjectsDir is UserDataDir(programDir) + "/Projects".
    explicit TAppSettings(const QString& programDir = QString());

    // [Form]
    int FormTop = 100;                                   // pixels
    int FormLeft = 100;                                  // pixels
    int FormHeight = 600;                                // pixels, at least MinFormHeight
    int FormWidth = 800;                                 // pixels, at least MinFormWidth
    QString Caption = QStringLiteral("Default Caption"); // read only, never written
    bool InitMax = false;                                // start maximised
    // [Panel] Width: the left panel, pixels
    int PanelWidth = 200;
    // [CalcsTreeView] Height: the calculations list, pixels
    int CalcsTreeHeight = 120;
    // [BottomMemo] Height: the log memo, pixels
    int MemoHeight = 47;
    // [Models] LastModel: the current model cfg file (relative names are under the working
    // directory)
    QString LastModel = QStringLiteral("Models/DefModel.cfg");
    // [ResDir] Path: result directory of the current calculation
    QString ResDir;
    // [ProjectsDir] Path and LastProject
    QString ProjectsDir;
    QString LastProject;
    // [CfgForm] TabIndex: page of the model parameters dialog, 0..6
    int CfgTabIndex = 0;
    // [CountParams] CountFuncNum (engine choice 0..1) and CountFuncPriority (0..5)
    int CountFuncNum = 0;
    int CountFuncPriority = 3;
    // [CountParams] CountThreads: threads of one calculation, 0 auto, 1..the cores
    int CountThreads = 0;
    // [RecentProjects] File1..File8: full project file names, newest first. Files that no
    // longer exist are kept here; the menu leaves them out when it is shown.
    QStringList RecentProjects;

    // Puts the file first, removing an equal entry further down, and keeps at most
    // MaxRecentProjects entries. An empty name changes nothing.
    void AddRecentProject(const QString& fileName);

    // Reads the file over the current values: every key found and valid replaces its value,
    // every other key gets its default. A missing file gives all defaults.
    void Load(const QString& path);
    // Writes every key but Form/Caption (keys already in the file that are not ours stay).
    // False when the file could not be written.
    bool Save(const QString& path) const;

private:
    QString ProjectsDirDefault;
};

// True when a file can be created in dir (tried with a temporary file, so read-only mounts and
// access lists count). False for a directory that does not exist.
bool IsDirWritable(const QString& dir);

// Where "Main.ini" lives: programDir/Main.ini when the program directory is writable, else
// <XDG config home>/Kelvaro/Main.ini (QStandardPaths' AppConfigLocation for the application
// "Kelvaro", whatever the application name is set to).
QString SettingsPath(const QString& programDir);
QString SettingsPathFor(const QString& programDir, bool programDirWritable);

// The directory that holds "Projects" and the user's "Models": programDir when it is writable,
// else <XDG data home>/Kelvaro.
QString UserDataDir(const QString& programDir);
QString UserDataDirFor(const QString& programDir, bool programDirWritable);

// When the program directory is not writable: makes UserDataDir/Models and copies into it the
// model files of programDir/Models that it lacks (a user's own changes are never overwritten).
// Does nothing when the program directory is writable. False when something could not be made.
bool PrepareUserModels(const QString& programDir);
bool PrepareUserModelsFor(const QString& programDir, bool programDirWritable);

} // namespace Project
