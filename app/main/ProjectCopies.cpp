#include "main/ProjectCopies.h"
#include "main/GraphWindows.h"
#include "main/core/GraphFileNames.h"
#include "project/GraphMerge.h"

#include "graph/ui/GraphForm.h"
#include "widgets/Dialogs.h"
#include "widgets/Text.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#include <map>
#include <utility>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

using Widgets::TMessageRequest;
using Widgets::TMsgButton;
using Widgets::TMsgIcon;

using Widgets::Q;

} // namespace

TProjectCopies::TProjectCopies(QWidget& window, std::function<TGraphWindows&()> graphs,
                               TAppConfig& config, Widgets::TDialogs& dialogs)
    : W(window), Graphs(std::move(graphs)), Config(config), Dialogs(dialogs),
      LockRetry(new QTimer(&window)) {
    LockRetry->setObjectName(QStringLiteral("LockRetry"));
    LockRetry->setInterval(LockRetryMs);
    QObject::connect(LockRetry, &QTimer::timeout, &window, [this] { retakeLock(); });
}

bool TProjectCopies::lockProject(const QString& projectDir, bool ask) {
    LockRetry->stop();
    const TLockResult result = Lock.Acquire(projectDir.toStdString());
    if (result == TLockResult::Taken) return true;
    if (result == TLockResult::HeldByOther && ask) {
        const TMessageRequest m = Widgets::RiskQuestion(
            QStringLiteral("Проект открыт в другой копии программы (") +
                Q(LockHolderText(*Lock.Holder())) + QStringLiteral("). Открыть его всё равно?"),
            QStringLiteral("Внимание!"));
        if (Widgets::AskOverBusyWork(Dialogs, &W, m) != TMsgButton::Yes) return false;
    }
    // Opened all the same (or in a directory that takes no lock), the project stays the other
    // copy's to lock until that copy lets it go: then this window takes it, so that a third
    // copy is asked.
    LockRetry->start();
    return true;
}

void TProjectCopies::retakeLock() {
    if (!Config.Opened || Lock.Held() || Lock.Acquire(Config.Path) == TLockResult::Taken)
        LockRetry->stop();
}

void TProjectCopies::projectFileOnDisk() {
    Ledger.RememberFile(Config.FullFileName());
    GraphsOnDisk = Config.Graphs;
}

void TProjectCopies::projectSaved() {
    projectFileOnDisk();
    // Opened beside another copy, the project becomes this window's to lock once that copy
    // has let it go.
    if (!Lock.Held()) retakeLock();
}

void TProjectCopies::projectReleased() {
    LockRetry->stop();
    Lock.Release();
    Ledger.Clear();
    GraphsOnDisk.clear();
}

bool TProjectCopies::settleOtherCopy() {
    const std::string file = Config.FullFileName();
    if (Ledger.State(file) != TDiskState::Changed) return true;
    TAppConfig onDisk;
    // A file that no longer reads as a project has no graphs to keep.
    if (onDisk.LoadFromFile(file) != ProjectLoaded) onDisk.Graphs.clear();
    const QString dir = Q(Config.Path);
    TGraphNaming naming;
    naming.FileNameFor = [](const std::string& caption) { return GraphFileNameFor(Q(caption)); };
    naming.FileExists = [dir](const std::string& name) {
        return QFileInfo::exists(dir + QLatin1Char('/') + Q(name));
    };
    const TGraphMerge merge = MergeGraphs(GraphsOnDisk, Config.Graphs, onDisk.Graphs, naming);

    TMessageRequest m;
    m.Text = QStringLiteral("Проект изменен другой копией программы. Сохранить, сохранив и её "
                            "графики?");
    if (!merge.TheirCaptions.empty()) {
        QStringList captions;
        for (const std::string& c : merge.TheirCaptions)
            captions << Q(c);
        m.Text += QStringLiteral("\n«Заменить» удалит из проекта её графики: ") +
                  captions.join(QStringLiteral(", "));
    }
    m.Caption = QStringLiteral("Внимание!");
    m.Buttons = {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel};
    m.Texts = {QStringLiteral("Сохранить оба"), QStringLiteral("Заменить"),
               QStringLiteral("Отмена")};
    m.Icon = TMsgIcon::Warning;
    m.Default = TMsgButton::Yes;
    m.Escape = TMsgButton::Cancel;
    const TMsgButton answer = Widgets::AskOverBusyWork(Dialogs, &W, m);
    if (answer == TMsgButton::No) return true; // replace: this window's graphs as they are
    if (answer != TMsgButton::Yes) return false;

    // Save both: this window's graphs that are in the way move first (all windows are found
    // before any id changes), then the other copy's graphs come in with windows of their own.
    std::map<std::int32_t, Graph::TGraphForm*> moving;
    for (const auto& [from, to] : merge.Renumbered)
        moving[from] = Graphs().findGraphWindow(from);
    Graphs().keptFiles().Renumber(merge.Renumbered);
    for (const auto& [from, form] : moving) {
        if (!form) continue;
        const std::int32_t to = merge.Renumbered.at(from);
        form->SetGraphId(to);
        form->setWindowTitle(Q(merge.Graphs.at(to).Caption));
    }
    Config.Graphs = merge.Graphs;
    Config.MarkChanged();
    for (const std::int32_t id : merge.TheirIds)
        openTheirGraph(id);
    Graphs().graphsChanged();
    return true;
}

void TProjectCopies::openTheirGraph(std::int32_t graphId) {
    const TGraphParams& record = Config.Graphs.at(graphId);
    const QString file = Q(Config.Path) + QLatin1Char('/') + Q(record.FileName);
    // A record without its file has no window; the save drops it, as at a reopening.
    if (!IsPlainGraphFileName(record.FileName) || !QFileInfo(file).isFile()) return;
    Graph::TGraphForm* form = Graphs().newGraphWindow(graphId, Q(record.Caption));
    if (QMdiSubWindow* sub = Graphs().graphSubWindow(graphId))
        Graphs().placeRestoredGraph(*sub, record);
    if (form->ReadGraphFile(file))
        Ledger.RememberFile(file.toStdString());
    else
        Graphs().keptFiles().Keep(graphId); // left as the other copy wrote it
}

} // namespace Main
