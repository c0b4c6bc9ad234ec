/*
 * The session holds the names and paths the main window works with: the program, data, settings
 * and projects directories; the model file; and the current and last-started calculations. It
 * keeps the model's encoded bytes so that modelChanged can tell whether the parameters in memory
 * still match a file. The model* calls update these bytes and the unnamed and loaded flags, and
 * modelChanged and modelPanelText read them. The calc* calls keep CurrentCalc, CalcName, ResDir
 * and the model file name in step with what happened on disk. Every calculation path is built from
 * the project's Path through calcDir.
 */
#include "main/core/Session.h"

#include "model/CfgFile.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"
#include "results/ResultListing.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace Main {

namespace {

// The parameters are compared in their cfg byte form, so two parameter sets are equal exactly when
// they would write the same file.
std::array<unsigned char, Model::CfgFileSize> CfgBytes(const Model::TModelParams& params) {
    std::array<unsigned char, Model::CfgFileSize> bytes{};
    unsigned char raw[Model::CfgFileSize];
    Model::EncodeModelParams(params, raw);
    std::copy(std::begin(raw), std::end(raw), bytes.begin());
    return bytes;
}

} // namespace

// ProgramDir is made absolute once, so the data, settings and models paths derived from it are
// absolute too.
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
    // An empty setting and one that no longer names a directory both fall back to the data
    // directory's Projects.
    if (ProjectsDir.isEmpty() || !QFileInfo(ProjectsDir).isDir()) {
        ProjectsDir = dataDir() + QStringLiteral("/Projects");
        QDir().mkdir(ProjectsDir);
    }
}

void TSession::setLastProject(const QString& projectFile) {
    LastProject = projectFile;
}

void TSession::projectsDirAbove(const QString& projectFile) {
    // Goes two levels up: for /p/proj/proj.prj the project's directory is /p/proj, and ProjectsDir
    // becomes /p.
    ProjectsDir = QFileInfo(QFileInfo(projectFile).absolutePath()).absolutePath();
}

bool TSession::modelChanged(const Model::TModelParams& inMemory) const {
    // With no kept bytes the answer is ModelUnnamed: true after modelCreated or modelMissing,
    // false before any model.
    if (!ModelBytes) return ModelUnnamed;
    return CfgBytes(inMemory) != *ModelBytes;
}

void TSession::modelRead(const QString& path, const Model::TModelParams& read) {
    modelWritten(path, read);
    ModelLoaded = true;
}

void TSession::modelWritten(const QString& path, const Model::TModelParams& written) {
    ModelFileName = path;
    ModelBytes = CfgBytes(written);
    ModelUnnamed = false;
}

void TSession::modelCreated() {
    // Any kept bytes stay, so a new model equal to the last file's bytes does not count as
    // changed.
    ModelUnnamed = true;
}

void TSession::modelMissing() {
    ModelBytes.reset();
    ModelUnnamed = true;
    ModelLoaded = false;
}

QString TSession::modelPanelText(const Model::TModelParams& inMemory) const {
    const QString panel = QStringLiteral(" Модель:  ");
    const bool changed = modelChanged(inMemory);
    // An unnamed model that is unchanged still shows the last file's name, without a star.
    if (changed && ModelUnnamed) return panel + QStringLiteral("не сохранена");
    return panel + QFileInfo(ModelFileName).fileName() +
           (changed ? QStringLiteral("*") : QString());
}

QString TSession::modelSaveDir() const {
    return Project.Opened ? QString::fromStdString(Project.Path) : modelsDir();
}

QString TSession::modelSaveName() const {
    const QString name = QFileInfo(ModelFileName).fileName();
    // Saved there, the default model of every new start would be gone.
    if (QDir(modelSaveDir()).filePath(name) == defaultModelFile()) return {};
    return name;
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
    // QDir::Name sorts by name, so of b.cfg and a.cfg this picks a.cfg; a missing directory yields
    // an empty text.
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : dir + QLatin1Char('/') + names.front();
}

void TSession::makeCalcCurrent(const QString& name) {
    CurrentCalc = name;
    ResDir = resultDirOf(name);
}

void TSession::showResultsOf(const QString& name) {
    // Only ResDir moves; CurrentCalc, and so the ticked box, stays.
    ResDir = resultDirOf(name);
}

void TSession::forgetCurrentCalc() {
    CurrentCalc.clear();
    ResDir.clear();
}

// The result directory is taken as given, not built through resultDirOf.
void TSession::calcStarted(const QString& name, const QString& resultDir) {
    CalcName = name;
    ResDir = resultDir;
}

void TSession::calcRenamed(const QString& oldName, const QString& newName,
                           const QString& newResDir) {
    ResDir = newResDir;
    if (CurrentCalc == oldName) CurrentCalc = newName;
    // The calculation's cfg copy moved with its directory.
    const QFileInfo model(ModelFileName);
    // path() is the directory part, so only a model file lying directly in the old calculation's
    // directory follows the new name.
    if (model.path() == calcDir(oldName))
        ModelFileName = calcDir(newName) + QLatin1Char('/') + model.fileName();
}

void TSession::calcDeleted(const QString& name) {
    if (CurrentCalc == name) CurrentCalc.clear();
}

} // namespace Main
