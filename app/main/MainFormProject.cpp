// The main window's project commands: new, load, save, close, and the recent projects.
#include "main/MainForm.h"
#include "project/AppSettings.h"
#include "project/NewProjectRules.h"
#include "project/ui/NewProjectForm.h"

#include "model/ui/BusyCursor.h"
#include "model/ui/Dialogs.h"
#include "model/ui/Text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QTreeWidget>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

using Model::TMsgButton;
using Model::TMsgIcon;

using Model::TBusyCursor;

using Model::Q;

// "<message>\n<path>\n<the system's reason>".
QString WriteFailure(const char* message, const std::string& path,
                     const Model::TFileWriteResult& result) {
    return Q(Model::WriteFailureText(message, path, result));
}

} // namespace

// Creates a project from the new-project dialog. It first closes the open project; if the user
// declines either close question, the open project stays and nothing is created. After Accept it
// fills Config from the dialog, creates the directories and writes the project file. A failed
// write removes what this attempt made and leaves no project open. On success it claims the
// directory, records the file as recent, empties both trees and watches the new directory.
void TMainForm::newProject() {
    if (!closeProject()) return;
    TNewProjectForm form(this, Dialogs);
    form.SetPath(ProjectsDir);
    // Clear keeps the name: the dialog proposes the last project's.
    form.SetName(Q(Config.ProjectName));
    if (Dialogs.Exec(form) != QDialog::Accepted) return;

    // Clear runs only after Accept, so a cancelled dialog leaves Config as it was; the three
    // fields set next come from the dialog, not from the old project.
    Config.Clear();
    Config.ProjectName = form.ProjectName().toStdString();
    Config.Path = form.ProjectDir().toStdString();
    Config.FileName = form.ProjectFileName().toStdString();
    // What this attempt makes on disk, taken back when it fails: a failed New leaves the
    // directories that were there before, and only those.
    std::vector<std::string> made = form.MadeDirs();
    // MakeDirs appends each directory it creates to made, so RemoveMadeDirs below gets both the
    // dialog's directories and these.
    MakeDirs(Config.Path, &made);
    if (const Model::TFileWriteResult written = Config.SaveToFile(); !written) {
        RemoveMadeDirs(made);
        // No project is left open as if it had been created.
        Dialogs.Inform(this,
                       WriteFailure("Не удалось создать проект: файл не записан.",
                                    Config.FullFileName(), written),
                       QStringLiteral("Ошибка!"), TMsgIcon::Error);
        Config.Clear();
        setProjectPanel();
        updateMenus();
        return;
    }
    Copies->lockProject(Q(Config.Path), false);
    Copies->projectFileOnDisk();
    LastProject = Q(Config.FullFileName());
    Settings->AddRecentProject(LastProject);
    setProjectPanel();
    CalcsTree->clear();
    ResultsTree->clear();
    CurrentCalc.clear();
    // Checking first avoids calling removePaths with an empty list, which QFileSystemWatcher
    // reports as a warning; afterwards only the new project's directory is watched.
    if (!ProjectWatcher->directories().isEmpty())
        ProjectWatcher->removePaths(ProjectWatcher->directories());
    ProjectWatcher->addPath(Q(Config.Path));
    updateMenus();
}

// The file is chosen before the open project is closed, so cancelling the file dialog leaves the
// current project untouched. A path that is no longer a regular file once the close has finished
// only refreshes the menus.
void TMainForm::loadProject() {
    log(QStringLiteral("Путь к проектам: ") + ProjectsDir);
    Model::TFileRequest request;
    request.Filter = QStringLiteral("Kelvaro project files(*.kvpr)");
    request.InitialDir = ProjectsDir;
    request.DefaultSuffix = QStringLiteral("kvpr");
    const std::optional<QString> chosen = Dialogs.OpenFile(this, request);
    if (!chosen) return;
    if (!closeProject()) return;
    if (!QFileInfo(*chosen).isFile()) {
        updateMenus();
        return;
    }
    LastProject = *chosen;
    loadProjectFile(*chosen);
    restoreGraphs();
    updateMenus();
    // The directory that holds the project's directory: the next open dialog starts there.
    ProjectsDir = QFileInfo(QFileInfo(*chosen).absolutePath()).absolutePath();
    // Called after restoreGraphs, so nothing done while loading and restoring counts as an unsaved
    // change.
    Config.MarkSaved();
}

// Loads a project file into Config and the trees. It stops watching, drops any open project and
// releases this copy's claim before trying to claim the new directory. A refused claim or a failed
// load leaves no project open. A partial load is still used, with a warning. The directory is
// watched only after the trees are filled.
void TMainForm::loadProjectFile(const QString& fileName) {
    if (!ProjectWatcher->directories().isEmpty())
        ProjectWatcher->removePaths(ProjectWatcher->directories());
    if (Config.Opened) Config.Clear();
    Copies->projectReleased();
    // A claim is tried only for an existing file; a missing file goes straight to LoadFromFile,
    // which reports it.
    if (QFileInfo(fileName).isFile() && !Copies->lockProject(QFileInfo(fileName).absolutePath())) {
        // Left to the other copy that has it open.
        setProjectPanel();
        updateMenus();
        return;
    }
    // An empty name names no file (LoadFromFile would take it as the project's own name).
    const int result =
        fileName.isEmpty() ? int(ProjectFileMissing) : Config.LoadFromFile(fileName.toStdString());
    // Every result other than ProjectLoaded ends with no project, but only a wrong file type is
    // shown to the user.
    if (result != ProjectLoaded) {
        if (result == ProjectFileWrongType) {
            Dialogs.Inform(this, QStringLiteral("Файл проекта неверного типа!"),
                           QStringLiteral("Ошибка!"), TMsgIcon::Warning);
        }
        Config.Clear();
        Copies->projectReleased();
        setProjectPanel();
        updateMenus();
        return;
    }
    Copies->projectFileOnDisk();
    if (Config.LoadedInPart) {
        log(QStringLiteral("Проект загружен не полностью: файл ") + fileName +
            QStringLiteral(" поврежден или обрезан."));
        Dialogs.Inform(this, Q(Config.PartialLoadText()) + QLatin1Char('\n') + fileName,
                       QStringLiteral("Внимание!"), TMsgIcon::Warning);
    }
    // Only a file that loaded, fully or in part, enters the recent list.
    Settings->AddRecentProject(fileName);
    {
        TBusyCursor busy;
        fillCalcsTree();
        if (CalcsTree->topLevelItemCount() > 0) {
            // Selecting makes it the current calculation: its model and its results.
            CalcsTree->setCurrentItem(CalcsTree->topLevelItem(0));
            fillTree();
        } else {
            ResultsTree->clear();
        }
        updateTree(false);
        setProjectPanel();
    }
    ProjectWatcher->addPath(Q(Config.Path));
    updateMenus();
}

// The order is fixed: the other copy is settled first, then the graph files are written, then the
// project file. Any false aborts the remaining steps, and querySaveProject passes that false on,
// so a close or load is cancelled.
bool TMainForm::saveProject() {
    if (!Copies->settleOtherCopy()) return false;
    if (!saveGraphs()) return false;
    Model::TFileWriteResult saved;
    {
        TBusyCursor busy;
        saved = Config.SaveToFile();
    }
    // Logged once, then cleared, so the next save does not report the same copy again.
    if (!Config.DamagedCopy.empty()) {
        log(QStringLiteral("Поврежденный файл проекта сохранен как ") + Q(Config.DamagedCopy));
        Config.DamagedCopy.clear();
    }
    if (!saved) {
        // The graph files already hold the new plots, the project file does not.
        Config.MarkChanged();
        Dialogs.Inform(
            this, WriteFailure("Не удалось сохранить проект в файл", Config.FullFileName(), saved),
            QStringLiteral("Ошибка!"), TMsgIcon::Error);
        return false;
    }
    Copies->projectSaved();
    return true;
}

bool TMainForm::confirmCloseProject() {
    if (!Config.Opened) return true;
    const QString text =
        QStringLiteral("Закрыть текущий проект: ") + Q(Config.ProjectName) + QStringLiteral("?");
    return Dialogs.Message(this, Model::ConfirmQuestion(text, QStringLiteral("Подтверждение!"))) ==
           TMsgButton::Ok;
}

// Yes returns the result of saving, No discards the changes, and any other answer cancels the
// caller's action.
bool TMainForm::querySaveProject() {
    if (Config.IsSaved()) return true;
    const TMsgButton answer =
        Dialogs.AskSave(this, QStringLiteral("Сохранить изменения в текущем проекте?"),
                        QStringLiteral("Проект не сохранен!"));
    switch (answer) {
    case TMsgButton::Yes:
        return saveProject();
    case TMsgButton::No:
        return true;
    default:
        return false;
    }
}

// Both trees stop repainting while they are emptied. ChangingSelection is raised around
// CalcsTree->clear so that calcSelectionChanged ignores the selection signal the clear emits
// instead of making a calculation current.
bool TMainForm::closeProject() {
    if (!confirmCloseProject()) return false;
    if (!querySaveProject()) return false;
    TBusyCursor busy;
    CalcsTree->setUpdatesEnabled(false);
    ResultsTree->setUpdatesEnabled(false);
    closeAllChildren();
    Config.Clear();
    Copies->projectReleased();
    ChangingSelection = true;
    CalcsTree->clear();
    ChangingSelection = false;
    ResultsTree->clear();
    CurrentCalc.clear();
    CalcsTree->setUpdatesEnabled(true);
    ResultsTree->setUpdatesEnabled(true);
    if (!ProjectWatcher->directories().isEmpty())
        ProjectWatcher->removePaths(ProjectWatcher->directories());
    updateMenus();
    setProjectPanel();
    return true;
}

// Files that no longer exist are skipped, and n counts only the shown entries, so the accelerators
// run without gaps: for the list (gone, b, c) the menu reads "&1 b", "&2 c".
void TMainForm::rebuildRecentMenu() {
    RecentMenu->clear();
    int n = 0;
    for (const QString& file : Settings->RecentProjects) {
        if (!QFileInfo(file).isFile()) continue;
        ++n;
        QAction* a = RecentMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(file));
        // file is captured by value, so each action keeps its own path however RecentProjects
        // changes later. The body repeats loadProject's steps after a file has been chosen.
        connect(a, &QAction::triggered, this, [this, file] {
            if (!closeProject()) return;
            LastProject = file;
            loadProjectFile(file);
            restoreGraphs();
            ProjectsDir = QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
            Config.MarkSaved();
            updateMenus();
        });
    }
    // An empty list still shows one disabled entry, so the menu never opens blank.
    if (n == 0) RecentMenu->addAction(QStringLiteral("(нет)"))->setEnabled(false);
}

} // namespace Main
