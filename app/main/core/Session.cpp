#include "main/core/Session.h"

#include "project/AppConfig.h"
#include "project/AppSettings.h"
#include "results/ResultListing.h"

#include <QDir>
#include <QFileInfo>

namespace Main {

TSession::TSession(const QString& programDir, Project::TAppConfig& project)
    : ProgramDir(QDir(programDir).absolutePath()), Project(project) {}

bool TSession::programDirWritable() const {
    return Project::IsDirWritable(ProgramDir);
}

QString TSession::dataDir() const {
    return Project::UserDataDir(ProgramDir);
}

QString TSession::settingsFile() const {
    return Project::SettingsPath(ProgramDir);
}

QString TSession::modelsDir() const {
    return dataDir() + QStringLiteral("/Models");
}

QString TSession::defaultModelFile() const {
    return dataDir() + QStringLiteral("/Models/DefModel.cfg");
}

void TSession::readFrom(const Project::TAppSettings& settings) {
    ModelFileName = settings.LastModel;
    ResDir = settings.ResDir;
    ProjectsDir = settings.ProjectsDir;
    LastProject = settings.LastProject;
    CfgTabIndex = settings.CfgTabIndex;
}

void TSession::writeTo(Project::TAppSettings& settings) const {
    settings.LastModel = ModelFileName;
    settings.ResDir = ResDir;
    settings.ProjectsDir = ProjectsDir;
    settings.LastProject = LastProject;
    settings.CfgTabIndex = CfgTabIndex;
}

void TSession::settleProjectsDir() {
    if (ProjectsDir.isEmpty() || !QFileInfo(ProjectsDir).isDir()) {
        ProjectsDir = dataDir() + QStringLiteral("/Projects");
        QDir().mkdir(ProjectsDir);
    }
}

void TSession::setLastProject(const QString& projectFile) {
    LastProject = projectFile;
}

void TSession::projectsDirAbove(const QString& projectFile) {
    ProjectsDir = QFileInfo(QFileInfo(projectFile).absolutePath()).absolutePath();
}

void TSession::modelRead(const QString& path) {
    ModelFileName = path;
    ModelSaved = true;
    ModelLoaded = true;
}

void TSession::modelWritten(const QString& path) {
    ModelFileName = path;
    ModelSaved = true;
}

void TSession::modelChanged() {
    ModelSaved = false;
}

void TSession::modelMissing() {
    ModelSaved = false;
    ModelLoaded = false;
}

void TSession::fallBackToDefaultModel() {
    if (!QFileInfo(ModelFileName).isFile()) ModelFileName = defaultModelFile();
}

QString TSession::calcDir(const QString& name) const {
    return QString::fromStdString(Project.Path) + QLatin1Char('/') + name;
}

QString TSession::resultDirOf(const QString& name) const {
    return calcDir(name) + QLatin1Char('/') + QLatin1String(Results::ResultDirName);
}

QString TSession::firstCfgOf(const QString& name) const {
    const QString dir = calcDir(name);
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : dir + QLatin1Char('/') + names.front();
}

void TSession::makeCalcCurrent(const QString& name) {
    CurrentCalc = name;
    ResDir = resultDirOf(name);
}

void TSession::showResultsOf(const QString& name) {
    ResDir = resultDirOf(name);
}

void TSession::forgetCurrentCalc() {
    CurrentCalc.clear();
    ResDir.clear();
}

void TSession::calcStarted(const QString& name, const QString& resultDir) {
    CalcName = name;
    ResDir = resultDir;
}

void TSession::calcRenamed(const QString& oldName, const QString& newName,
                           const QString& newResDir) {
    ResDir = newResDir;
    if (CurrentCalc == oldName) CurrentCalc = newName;
}

void TSession::calcDeleted(const QString& name) {
    if (CurrentCalc == name) CurrentCalc.clear();
}

} // namespace Main
