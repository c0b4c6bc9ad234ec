// The main window's project commands: new, load, save, close, and the recent projects.
#include "main/ProjectCommands.h"

#include "main/CalcsList.h"
#include "main/ProjectCopies.h"
#include "main/ResultsPanel.h"
#include "main/core/Session.h"
#include "project/AppSettings.h"
#include "project/NewProjectRules.h"
#include "project/ui/NewProjectForm.h"

#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"
#include "widgets/Text.h"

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

using Widgets::TMsgButton;
using Widgets::TMsgIcon;

using Widgets::TBusyCursor;

using Widgets::Q;

// "<message>\n<path>\n<the system's reason>".
QString WriteFailure(const char* message, const std::string& path,
                     const Base::TFileWriteResult& result) {
    return Q(Base::WriteFailureText(message, path, result));
}

} // namespace

// Basics and V are copied into this object. Only the references inside them (the lists, the
// copies, the window) must outlive it.
TProjectCommands::TProjectCommands(const TWindowBasics& basics, const TProjectViews& views,
                                   TSession& session, Widgets::TDialogs& dialogs,
                                   TAppSettings& settings)
    : QObject(&basics.Window), Basics(basics), V(views), Session(session), Dialogs(dialogs),
      Settings(settings) {
    setObjectName(QStringLiteral("ProjectCommands"));
}

void TProjectCommands::create() {
    // This stays the session's same project object after closeForAnother clears it.
    TAppConfig& config = Session.project();
    // The open project is closed before the dialog. A Cancel in the dialog therefore leaves no
    // project open at all.
    if (!closeForAnother()) return;
    TNewProjectForm form(&Basics.Window, Dialogs);
    form.SetPath(Session.projectsDir());
    // Clear keeps the name: the dialog proposes the last project's.
    form.SetName(Q(config.ProjectName));
    if (Dialogs.Exec(form) != QDialog::Accepted) return;

    // What this attempt makes on disk, taken back when it fails: a failed New leaves the
    // directories that were there before, and only those.
    const std::string projectDir = form.ProjectDir().toStdString();
    // The directories the form made, plus any that MakeDirs adds to this list, are the ones
    // RemoveMadeDirs removes on failure.
    std::vector<std::string> made = form.MadeDirs();
    MakeDirs(projectDir, &made);
    if (const Base::TFileWriteResult written = config.CreateNew(
            form.ProjectName().toStdString(), projectDir, form.ProjectFileName().toStdString());
        !written) {
        RemoveMadeDirs(made);
        // No project is left open as if it had been created.
        Dialogs.Inform(&Basics.Window,
                       WriteFailure("Не удалось создать проект: файл не записан.",
                                    config.FullFileName(), written),
                       QStringLiteral("Ошибка!"), TMsgIcon::Error);
        config.Clear();
        V.ShowProject();
        Basics.UpdateMenus();
        return;
    }
    // A new project does not ask about another copy. If the lock is taken elsewhere, the retry
    // timer takes it over later.
    V.Copies.lockProject(Q(config.Path), false);
    // The file just written becomes the known state on disk, which later saves compare against.
    V.Copies.projectFileOnDisk();
    Session.setLastProject(Q(config.FullFileName()));
    Settings.AddRecentProject(Session.lastProject());
    V.ShowProject();
    V.Calcs.clear();
    V.Results.clear();
    Session.projectClosed();
    // The watch moves to the new project's directory; unwatch comes first, so the old directory is
    // dropped.
    V.Calcs.unwatch();
    V.Calcs.watch(Q(config.Path));
    Basics.UpdateMenus();
}

// The open dialog comes before any question, so cancelling it keeps the open project. A chosen
// file that no longer exists still leaves the old project closed.
void TProjectCommands::load() {
    Basics.Log(QStringLiteral("Путь к проектам: ") + Session.projectsDir());
    Widgets::TFileRequest request;
    request.Filter = QStringLiteral("Kelvaro project files(*.kvpr)");
    request.InitialDir = Session.projectsDir();
    request.DefaultSuffix = QStringLiteral("kvpr");
    const std::optional<QString> chosen = Dialogs.OpenFile(&Basics.Window, request);
    if (!chosen) return;
    if (!closeForAnother()) return;
    if (!QFileInfo(*chosen).isFile()) {
        Basics.UpdateMenus();
        return;
    }
    Session.setLastProject(*chosen);
    loadFile(*chosen);
    V.RestoreGraphs();
    Basics.UpdateMenus();
    Session.projectsDirAbove(*chosen);
    // Marking the project saved comes last, so nothing done during loading or graph restoring
    // counts as an unsaved change.
    Session.project().MarkSaved();
}

void TProjectCommands::loadFile(const QString& fileName) {
    TAppConfig& config = Session.project();
    // The watch on the old directory, its project, lock and disk ledger all go before the new file
    // is touched.
    V.Calcs.unwatch();
    if (config.Opened) config.Clear();
    V.Copies.projectReleased();
    // The lock is asked for only when the file exists. If the user declines to open beside another
    // copy, no project stays open.
    if (QFileInfo(fileName).isFile() && !V.Copies.lockProject(QFileInfo(fileName).absolutePath())) {
        // Left to the other copy that has it open.
        V.ShowProject();
        Basics.UpdateMenus();
        return;
    }
    // An empty name names no file (LoadFromFile would take it as the project's own name).
    const int result =
        fileName.isEmpty() ? int(ProjectFileMissing) : config.LoadFromFile(fileName.toStdString());
    // Every failure closes the project; only the wrong-type case tells the user.
    if (result != ProjectLoaded) {
        if (result == ProjectFileWrongType) {
            Dialogs.Inform(&Basics.Window, QStringLiteral("Файл проекта неверного типа!"),
                           QStringLiteral("Ошибка!"), TMsgIcon::Warning);
        }
        config.Clear();
        // This drops the lock just taken for the file that failed to load.
        V.Copies.projectReleased();
        V.ShowProject();
        Basics.UpdateMenus();
        return;
    }
    V.Copies.projectFileOnDisk();
    // A partly loaded project stays open; the warning goes to both the log and the user.
    if (config.LoadedInPart) {
        Basics.Log(QStringLiteral("Проект загружен не полностью: файл ") + fileName +
                   QStringLiteral(" поврежден или обрезан."));
        Dialogs.Inform(&Basics.Window, Q(config.PartialLoadText()) + QLatin1Char('\n') + fileName,
                       QStringLiteral("Внимание!"), TMsgIcon::Warning);
    }
    Settings.AddRecentProject(fileName);
    {
        TBusyCursor busy;
        V.Calcs.fill();
        if (V.Calcs.tree().topLevelItemCount() > 0) {
            // Selecting makes it the current calculation: its model and its results. A changed
            // model was asked about before the old project went.
            V.Calcs.select(V.Calcs.tree().topLevelItem(0)->text(0), TModelQuestion::Asked);
            V.Results.fill();
        } else {
            V.Results.clear();
        }
        V.Results.updateMarks(false);
        V.ShowProject();
    }
    // The watch starts only after the lists are filled from the loaded project.
    V.Calcs.watch(Q(config.Path));
    Basics.UpdateMenus();
}

bool TProjectCommands::save() {
    TAppConfig& config = Session.project();
    // The steps run in order: another copy's changes are settled, then the graph files are saved,
    // then the project file is written. A false at either of the first two steps writes nothing.
    if (!V.Copies.settleOtherCopy()) return false;
    if (!V.SaveGraphs()) return false;
    Base::TFileWriteResult saved;
    {
        TBusyCursor busy;
        saved = config.SaveToFile();
    }
    // A saved damaged copy is logged whether or not the save succeeded, then forgotten so that it
    // is logged only once.
    if (!config.DamagedCopy.empty()) {
        Basics.Log(QStringLiteral("Поврежденный файл проекта сохранен как ") +
                   Q(config.DamagedCopy));
        config.DamagedCopy.clear();
    }
    if (!saved) {
        // The graph files already hold the new plots, the project file does not.
        config.MarkChanged();
        Dialogs.Inform(
            &Basics.Window,
            WriteFailure("Не удалось сохранить проект в файл", config.FullFileName(), saved),
            QStringLiteral("Ошибка!"), TMsgIcon::Error);
        return false;
    }
    // Records the saved file and, beside another copy, tries to take the lock.
    V.Copies.projectSaved();
    // A save that went through says so: in the log, and where the command's hint was.
    const QString done = QStringLiteral("Проект сохранен: ") + Q(config.FullFileName());
    Basics.Log(done);
    // The status tip event puts the text in the status bar, just as a command's hint would appear.
    QStatusTipEvent tip(done);
    QCoreApplication::sendEvent(&Basics.Window, &tip);
    return true;
}

// With no project open this returns true without asking; only Ok lets the close go ahead.
bool TProjectCommands::confirmClose() {
    const TAppConfig& config = Session.project();
    if (!config.Opened) return true;
    const QString text =
        QStringLiteral("Закрыть текущий проект: ") + Q(config.ProjectName) + QStringLiteral("?");
    return Dialogs.Message(&Basics.Window,
                           Widgets::ConfirmQuestion(text, QStringLiteral("Подтверждение!"))) ==
           TMsgButton::Ok;
}

bool TProjectCommands::querySave() {
    if (Session.project().IsSaved()) return true;
    return Dialogs.SettleUnsaved(&Basics.Window,
                                 QStringLiteral("Сохранить изменения в текущем проекте?"),
                                 QStringLiteral("Проект не сохранен!"), [this] { return save(); });
}

bool TProjectCommands::close() {
    // The questions run in order and the first refusal stops the rest; a project saved at the
    // third step stays saved.
    if (!confirmClose() || !V.QueryStopStudies() || !querySave()) return false;
    closeNow();
    return true;
}

bool TProjectCommands::closeForAnother() {
    // The model question comes last. Example: the user confirms, saves the project, then cancels
    // the model question; the project stays open, already saved.
    if (!confirmClose() || !V.QueryStopStudies() || !querySave() || !V.QueryModelSave())
        return false;
    closeNow();
    return true;
}

void TProjectCommands::closeNow() {
    // The points of a running study get up to a few seconds to stop: the cursor shows the wait.
    TBusyCursor busy;
    V.StopStudies();
    // Updates are off while both trees are emptied, so they are not repainted for each entry; they
    // come back on afterwards.
    V.Calcs.tree().setUpdatesEnabled(false);
    V.Results.tree().setUpdatesEnabled(false);
    // The work area's windows close before the project is cleared.
    V.CloseAllWindows();
    Session.project().Clear();
    V.Copies.projectReleased();
    V.Calcs.clear();
    V.Results.clear();
    Session.projectClosed();
    V.Calcs.tree().setUpdatesEnabled(true);
    V.Results.tree().setUpdatesEnabled(true);
    V.Calcs.unwatch();
    Basics.UpdateMenus();
    V.ShowProject();
}

void TProjectCommands::openAtStart() {
    Session.settleProjectsDir();
    // An empty last project loads as a missing file, leaving no project open.
    loadFile(Session.lastProject());
    Basics.Log(QStringLiteral("Путь к проектам: ") + Session.projectsDir());
    Basics.Log(QStringLiteral("Путь к проекту:  ") + Session.lastProject());
}

void TProjectCommands::fillRecentMenu(QMenu& menu) {
    menu.clear();
    // The numbers count only files that still exist: a list of a missing a and an existing b gives
    // "&1 b".
    int n = 0;
    for (const QString& file : Settings.RecentProjects) {
        if (!QFileInfo(file).isFile()) continue;
        ++n;
        QAction* a = menu.addAction(QStringLiteral("&%1 %2").arg(n).arg(file));
        // Each action captures its own copy of the path.
        connect(a, &QAction::triggered, this, [this, file] { openRecent(file); });
    }
    if (n == 0) menu.addAction(QStringLiteral("(нет)"))->setEnabled(false);
}

void TProjectCommands::openRecent(const QString& file) {
    // The file was checked when the menu was filled; if it has gone since, loadFile closes the
    // project.
    if (!closeForAnother()) return;
    Session.setLastProject(file);
    loadFile(file);
    V.RestoreGraphs();
    Session.projectsDirAbove(file);
    Session.project().MarkSaved();
    Basics.UpdateMenus();
}

} // namespace Main
