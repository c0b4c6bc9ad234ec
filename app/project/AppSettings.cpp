/*
 * Reads and writes Main.ini through QSettings in INI format, and chooses where settings, projects
 * and user models live by whether a file can be created in the program directory. Every read goes
 * through ReadText, with ReadInt and ReadBool built on it, so a missing key, a non-number or an
 * out-of-range value falls back to the matching default of a fresh TAppSettings. Each location
 * helper comes as a pair: the plain form probes the directory with IsDirWritable, and the "For"
 * form takes that answer as an argument.
 */
#include "project/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>

namespace Project {

namespace {

const QString AppDirName = QStringLiteral("Kelvaro");
constexpr const char* RecentGroup = "RecentProjects";

// The text of a key. QSettings reads an unquoted value with commas (a file edited by hand) as
// a list: its parts are joined back.
QString ReadText(const QSettings& ini, const QString& key, const QString& fallback) {
    const QVariant value = ini.value(key);
    if (!value.isValid()) return fallback;
    // Joining with ',' turns a value that QSettings split at its commas back into the one text
    // that was written.
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(',');
    return value.toString();
}

// A whole number within [low, high], else the fallback.
int ReadInt(const QSettings& ini, const QString& key, int fallback, int low, int high) {
    bool ok = false;
    // Trimming lets " 42 " read as 42; a text such as "abc" leaves ok false. With low 0 and high
    // 6, a stored 9 also gives the fallback, which itself is not range-checked.
    const int value = ReadText(ini, key, QString()).trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

bool ReadBool(const QSettings& ini, const QString& key, bool fallback) {
    // Only 0 and 1 are accepted, so "true" or 2 reads as the fallback.
    return ReadInt(ini, key, fallback ? 1 : 0, 0, 1) == 1;
}

} // namespace

// With an empty programDir the default is the relative "Projects". Otherwise UserDataDir probes
// the disk, so building the object can create and remove a temporary file.
TAppSettings::TAppSettings(const QString& programDir)
    : ProjectsDirDefault(programDir.isEmpty()
                             ? QStringLiteral("Projects")
                             : QDir(UserDataDir(programDir)).filePath(QStringLiteral("Projects"))) {
    // ProjectsDirDefault is kept apart so that Load can fall back to it.
    ProjectsDir = ProjectsDirDefault;
}

void TAppSettings::AddRecentProject(const QString& fileName) {
    if (fileName.isEmpty()) return;
    RecentProjects.removeAll(fileName);
    RecentProjects.prepend(fileName);
    // Example: [A, B, C] plus B gives [B, A, C]; a ninth distinct entry drops the oldest, the last
    // one.
    while (RecentProjects.size() > MaxRecentProjects)
        RecentProjects.removeLast();
}

void TAppSettings::Load(const QString& path) {
    const TAppSettings defaults;
    QSettings ini(path, QSettings::IniFormat);
    const int screenLow = -MaxExtent; // a window may sit left of or above the primary screen
    FormTop = ReadInt(ini, "Form/Top", defaults.FormTop, screenLow, MaxExtent);
    FormLeft = ReadInt(ini, "Form/Left", defaults.FormLeft, screenLow, MaxExtent);
    FormHeight = ReadInt(ini, "Form/Height", defaults.FormHeight, MinFormHeight, MaxExtent);
    FormWidth = ReadInt(ini, "Form/Width", defaults.FormWidth, MinFormWidth, MaxExtent);
    Caption = ReadText(ini, "Form/Caption", defaults.Caption);
    InitMax = ReadBool(ini, "Form/InitMax", defaults.InitMax);
    PanelWidth = ReadInt(ini, "Panel/Width", defaults.PanelWidth, MinPanelWidth, MaxPanelWidth);
    CalcsTreeHeight = ReadInt(ini, "CalcsTreeView/Height", defaults.CalcsTreeHeight,
                              MinCalcsTreeHeight, MaxExtent);
    MemoHeight = ReadInt(ini, "BottomMemo/Height", defaults.MemoHeight, MinMemoHeight, MaxExtent);
    LastModel = ReadText(ini, "Models/LastModel", defaults.LastModel);
    ResDir = ReadText(ini, "ResDir/Path", defaults.ResDir);
    ProjectsDir = ReadText(ini, "ProjectsDir/Path", ProjectsDirDefault);
    LastProject = ReadText(ini, "ProjectsDir/LastProject", defaults.LastProject);
    CfgTabIndex = ReadInt(ini, "CfgForm/TabIndex", defaults.CfgTabIndex, 0, MaxTabIndex);
    CountFuncNum =
        ReadInt(ini, "CountParams/CountFuncNum", defaults.CountFuncNum, 0, MaxCountFuncNum);
    CountFuncPriority = ReadInt(ini, "CountParams/CountFuncPriority", defaults.CountFuncPriority, 0,
                                MaxCountFuncPriority);
    // The upper bound is taken on this machine at load time: a count saved on a machine with more
    // cores reads as the default 0.
    CountThreads =
        ReadInt(ini, "CountParams/CountThreads", defaults.CountThreads, 0, MaxCountThreads());
    RecentProjects.clear();
    for (int i = 1; i <= MaxRecentProjects; ++i) {
        const QString file = ReadText(ini, QStringLiteral("%1/File%2").arg(RecentGroup).arg(i), {});
        // Empty and repeated entries are skipped, so File1 and File3 with no File2 become the
        // first two entries.
        if (!file.isEmpty() && !RecentProjects.contains(file)) RecentProjects << file;
    }
}

int TAppSettings::MaxCountThreads() {
    // std::max keeps the bound at least 1 even if Qt reports no usable count.
    return std::max(1, QThread::idealThreadCount());
}

bool TAppSettings::Save(const QString& path) const {
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue("Form/Top", FormTop);
    ini.setValue("Form/Left", FormLeft);
    ini.setValue("Form/Height", FormHeight);
    ini.setValue("Form/Width", FormWidth);
    ini.setValue("Form/InitMax", InitMax ? 1 : 0);
    ini.setValue("Panel/Width", PanelWidth);
    ini.setValue("CalcsTreeView/Height", CalcsTreeHeight);
    ini.setValue("BottomMemo/Height", MemoHeight);
    ini.setValue("Models/LastModel", LastModel);
    ini.setValue("ResDir/Path", ResDir);
    ini.setValue("ProjectsDir/Path", ProjectsDir);
    ini.setValue("ProjectsDir/LastProject", LastProject);
    ini.setValue("CfgForm/TabIndex", CfgTabIndex);
    ini.setValue("CountParams/CountFuncNum", CountFuncNum);
    ini.setValue("CountParams/CountFuncPriority", CountFuncPriority);
    ini.setValue("CountParams/CountThreads", CountThreads);
    // Removing the whole group first drops File entries beyond the current list that an earlier,
    // longer save left behind.
    ini.remove(RecentGroup);
    for (int i = 0; i < RecentProjects.size() && i < MaxRecentProjects; ++i)
        ini.setValue(QStringLiteral("%1/File%2").arg(RecentGroup).arg(i + 1), RecentProjects[i]);
    // sync writes to disk now, so status() reports a failed write rather than a pending one.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool IsDirWritable(const QString& dir) {
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return false;
    // QTemporaryFile replaces the X's with a unique suffix and deletes the probe when it goes out
    // of scope, leaving the directory as it was.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".kelvaro-write-test-XXXXXX")));
    return probe.open();
}

QString SettingsPathFor(const QString& programDir, bool programDirWritable) {
    // GenericConfigLocation + "Kelvaro" is AppConfigLocation for the application "Kelvaro",
    // independent of what the running application is called.
    const QString dir =
        programDirWritable
            ? programDir
            : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                  .filePath(AppDirName);
    return QDir(dir).filePath(QStringLiteral("Main.ini"));
}

QString SettingsPath(const QString& programDir) {
    return SettingsPathFor(programDir, IsDirWritable(programDir));
}

QString UserDataDirFor(const QString& programDir, bool programDirWritable) {
    if (programDirWritable) return programDir;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(AppDirName);
}

QString UserDataDir(const QString& programDir) {
    return UserDataDirFor(programDir, IsDirWritable(programDir));
}

bool PrepareUserModels(const QString& programDir) {
    return PrepareUserModelsFor(programDir, IsDirWritable(programDir));
}

bool PrepareUserModelsFor(const QString& programDir, bool programDirWritable) {
    if (programDirWritable) return true;
    const QDir source(QDir(programDir).filePath(QStringLiteral("Models")));
    const QString target =
        QDir(UserDataDirFor(programDir, false)).filePath(QStringLiteral("Models"));
    // mkpath also succeeds when the directory already exists, so later runs pass this step.
    if (!QDir().mkpath(target)) return false;
    bool ok = true;
    const QStringList files = source.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString copy = QDir(target).filePath(name);
        if (QFileInfo::exists(copy)) continue; // the user's own changes stay
        // The copy is evaluated before ok, so every file is still tried after a failure; the
        // result is false if any one copy failed.
        ok = QFile::copy(source.filePath(name), copy) && ok;
    }
    return ok;
}

} // namespace Project
