// The main window's project commands: new, load, save, close, and the recent projects.
#include "main/ProjectCommands.h"

#include "main/CalcsList.h"
#include "main/GraphWindows.h"
#include "main/MainForm.h"
#include "main/ProjectCopies.h"
#include "main/ResultsPanel.h"
#include "main/StudyCommands.h"
#include "main/core/Session.h"
#include "project/AppSettings.h"
#include "project/NewProjectRules.h"
#include "project/ui/NewProjectForm.h"

#include "model/ui/BusyCursor.h"
#include "model/ui/Dialogs.h"
#include "model/ui/Text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTreeWidget>

namespace Main {

// The commands work in the project's terms: its file, calculations and settings.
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

TProjectCommands::TProjectCommands(TMainForm& window, TSession& session, Model::TDialogs& dialogs,
                                   TAppSettings& settings)
    : QObject(&window), W(window), Session(session), Dialogs(dialogs), Settings(settings) {
    setObjectName(QStringLiteral("ProjectCommands"));
}

void TProjectCommands::create() {
    TAppConfig& config = Session.project();
    if (!closeForAnother()) return;
    TNewProjectForm form(&W, Dialogs);
    form.SetPath(Session.projectsDir());
    // Clear keeps the name: the dialog proposes the last project's.
    form.SetName(Q(config.ProjectName));
    if (Dialogs.Exec(form) != QDialog::Accepted) return;

    // What this attempt makes on disk, taken back when it fails: a failed New leaves the
    // directories that were there before, and only those.
    const std::string projectDir = form.ProjectDir().toStdString();
    std::vector<std::string> made = form.MadeDirs();
    MakeDirs(projectDir, &made);
    if (const Model::TFileWriteResult written = config.CreateNew(
            form.ProjectName().toStdString(), projectDir, form.ProjectFileName().toStdString());
        !written) {
        RemoveMadeDirs(made);
        // No project is left open as if it had been created.
        Dialogs.Inform(&W,
                       WriteFailure("Не удалось создать проект: файл не записан.",
                                    config.FullFileName(), written),
                       QStringLiteral("Ошибка!"), TMsgIcon::Error);
        config.Clear();
        W.setProjectPanel();
        W.updateMenus();
        return;
    }
    W.copies().lockProject(Q(config.Path), false);
    W.copies().projectFileOnDisk();
    Session.setLastProject(Q(config.FullFileName()));
    Settings.AddRecentProject(Session.lastProject());
    W.setProjectPanel();
    W.calcs().clear();
    W.results().clear();
    Session.projectClosed();
    W.calcs().unwatch();
    W.calcs().watch(Q(config.Path));
    W.updateMenus();
}

void TProjectCommands::load() {
    W.log(QStringLiteral("Путь к проектам: ") + Session.projectsDir());
    Model::TFileRequest request;
    request.Filter = QStringLiteral("Kelvaro project files(*.kvpr)");
    request.InitialDir = Session.projectsDir();
    request.DefaultSuffix = QStringLiteral("kvpr");
    const std::optional<QString> chosen = Dialogs.OpenFile(&W, request);
    if (!chosen) return;
    if (!closeForAnother()) return;
    if (!QFileInfo(*chosen).isFile()) {
        W.updateMenus();
        return;
    }
    Session.setLastProject(*chosen);
    loadFile(*chosen);
    W.graphs().restoreGraphs();
    W.updateMenus();
    Session.projectsDirAbove(*chosen);
    Session.project().MarkSaved();
}

void TProjectCommands::loadFile(const QString& fileName) {
    TAppConfig& config = Session.project();
    W.calcs().unwatch();
    if (config.Opened) config.Clear();
    W.copies().projectReleased();
    if (QFileInfo(fileName).isFile() &&
        !W.copies().lockProject(QFileInfo(fileName).absolutePath())) {
        // Left to the other copy that has it open.
        W.setProjectPanel();
        W.updateMenus();
        return;
    }
    // An empty name names no file (LoadFromFile would take it as the project's own name).
    const int result =
        fileName.isEmpty() ? int(ProjectFileMissing) : config.LoadFromFile(fileName.toStdString());
    if (result != ProjectLoaded) {
        if (result == ProjectFileWrongType) {
            Dialogs.Inform(&W, QStringLiteral("Файл проекта неверного типа!"),
                           QStringLiteral("Ошибка!"), TMsgIcon::Warning);
        }
        config.Clear();
        W.copies().projectReleased();
        W.setProjectPanel();
        W.updateMenus();
        return;
    }
    W.copies().projectFileOnDisk();
    if (config.LoadedInPart) {
        W.log(QStringLiteral("Проект загружен не полностью: файл ") + fileName +
              QStringLiteral(" поврежден или обрезан."));
        Dialogs.Inform(&W, Q(config.PartialLoadText()) + QLatin1Char('\n') + fileName,
                       QStringLiteral("Внимание!"), TMsgIcon::Warning);
    }
    Settings.AddRecentProject(fileName);
    {
        TBusyCursor busy;
        W.calcs().fill();
        if (W.calcsTree()->topLevelItemCount() > 0) {
            // Selecting makes it the current calculation: its model and its results. A changed
            // model was asked about before the old project went.
            W.calcs().select(W.calcsTree()->topLevelItem(0)->text(0), TModelQuestion::Asked);
            W.results().fill();
        } else {
            W.results().clear();
        }
        W.results().updateMarks(false);
        W.setProjectPanel();
    }
    W.calcs().watch(Q(config.Path));
    W.updateMenus();
}

bool TProjectCommands::save() {
    TAppConfig& config = Session.project();
    if (!W.copies().settleOtherCopy()) return false;
    if (!W.graphs().saveGraphs()) return false;
    Model::TFileWriteResult saved;
    {
        TBusyCursor busy;
        saved = config.SaveToFile();
    }
    if (!config.DamagedCopy.empty()) {
        W.log(QStringLiteral("Поврежденный файл проекта сохранен как ") + Q(config.DamagedCopy));
        config.DamagedCopy.clear();
    }
    if (!saved) {
        // The graph files already hold the new plots, the project file does not.
        config.MarkChanged();
        Dialogs.Inform(
            &W, WriteFailure("Не удалось сохранить проект в файл", config.FullFileName(), saved),
            QStringLiteral("Ошибка!"), TMsgIcon::Error);
        return false;
    }
    W.copies().projectSaved();
    // A save that went through says so: in the log, and where the command's hint was.
    const QString done = QStringLiteral("Проект сохранен: ") + Q(config.FullFileName());
    W.log(done);
    QStatusTipEvent tip(done);
    QCoreApplication::sendEvent(&W, &tip);
    return true;
}

bool TProjectCommands::confirmClose() {
    const TAppConfig& config = Session.project();
    if (!config.Opened) return true;
    const QString text =
        QStringLiteral("Закрыть текущий проект: ") + Q(config.ProjectName) + QStringLiteral("?");
    return Dialogs.Message(&W, Model::ConfirmQuestion(text, QStringLiteral("Подтверждение!"))) ==
           TMsgButton::Ok;
}

bool TProjectCommands::querySave() {
    if (Session.project().IsSaved()) return true;
    return Dialogs.SettleUnsaved(&W, QStringLiteral("Сохранить изменения в текущем проекте?"),
                                 QStringLiteral("Проект не сохранен!"), [this] { return save(); });
}

bool TProjectCommands::close() {
    if (!confirmClose() || !W.studies().queryStop() || !querySave()) return false;
    closeNow();
    return true;
}

bool TProjectCommands::closeForAnother() {
    if (!confirmClose() || !W.studies().queryStop() || !querySave() ||
        !W.modelCommands().querySave())
        return false;
    closeNow();
    return true;
}

void TProjectCommands::closeNow() {
    // The points of a running study get up to a few seconds to stop: the cursor shows the wait.
    TBusyCursor busy;
    W.studies().stopAll();
    W.calcsTree()->setUpdatesEnabled(false);
    W.resultsTree()->setUpdatesEnabled(false);
    W.closeAllChildren();
    Session.project().Clear();
    W.copies().projectReleased();
    W.calcs().clear();
    W.results().clear();
    Session.projectClosed();
    W.calcsTree()->setUpdatesEnabled(true);
    W.resultsTree()->setUpdatesEnabled(true);
    W.calcs().unwatch();
    W.updateMenus();
    W.setProjectPanel();
}

void TProjectCommands::openAtStart() {
    Session.settleProjectsDir();
    loadFile(Session.lastProject());
    W.log(QStringLiteral("Путь к проектам: ") + Session.projectsDir());
    W.log(QStringLiteral("Путь к проекту:  ") + Session.lastProject());
}

void TProjectCommands::fillRecentMenu(QMenu& menu) {
    menu.clear();
    int n = 0;
    for (const QString& file : Settings.RecentProjects) {
        if (!QFileInfo(file).isFile()) continue;
        ++n;
        QAction* a = menu.addAction(QStringLiteral("&%1 %2").arg(n).arg(file));
        connect(a, &QAction::triggered, this, [this, file] { openRecent(file); });
    }
    if (n == 0) menu.addAction(QStringLiteral("(нет)"))->setEnabled(false);
}

void TProjectCommands::openRecent(const QString& file) {
    if (!closeForAnother()) return;
    Session.setLastProject(file);
    loadFile(file);
    W.graphs().restoreGraphs();
    Session.projectsDirAbove(file);
    Session.project().MarkSaved();
    W.updateMenus();
}

} // namespace Main
