// The main window's model commands: new, edit, load and save the parameter set, the model's
// status panel, the unsaved-model question at close, and the calculation settings.
#include "main/ModelCommands.h"
#include "main/core/ModelFileName.h"
#include "main/core/Session.h"
#include "project/AppSettings.h"

#include "model/calc/BurstModel.h"
#include "model/ui/CfgForm.h"
#include "model/ui/CountParamsForm.h"
#include "widgets/Dialogs.h"

#include <QFileInfo>
#include <QWidget>

#include <cstring>
#include <utility>

namespace Main {

namespace {

using Widgets::TMsgButton;
using Widgets::TMsgIcon;

const QString ModelCaption = QStringLiteral("Предупреждение!");

} // namespace

// Parented to the window, so Qt deletes it along with the window. Burst refers to the window's own
// pointer rather than a copy of it, so each command checks whether the model still exists at the
// moment it runs, not when this object was built.
TModelCommands::TModelCommands(QWidget& window, const std::unique_ptr<Model::TBurstModel>& model,
                               std::function<void(const QString&)> showModel, TSession& session,
                               Widgets::TDialogs& dialogs)
    : QObject(&window), W(window), Burst(model), ShowModel(std::move(showModel)), Session(session),
      Dialogs(dialogs) {
    // The object name lets tests and the window find this child by name.
    setObjectName(QStringLiteral("ModelCommands"));
}

// With no model object the panel keeps whatever text it had.
void TModelCommands::showModelName() {
    if (const Model::TBurstModel* model = Burst.get())
        ShowModel(Session.modelPanelText(model->Params));
}

// Without a model this is false, so querySave and querySaveBefore pass without asking anything.
bool TModelCommands::changed() const {
    const Model::TBurstModel* model = Burst.get();
    return model && Session.modelChanged(model->Params);
}

// The model object must exist: it is dereferenced here without a check, unlike in the commands
// below.
void TModelCommands::loadCfg(const QString& path) {
    Model::TBurstModel& model = *Burst.get();
    // Reading into a copy leaves the model's parameters untouched until the result is known, which
    // is what lets a failed read keep the previous model.
    Model::TModelParams read = model.Params;
    const int result = Model::ReadCfg(path.toStdString(), read);
    if (result == Model::CfgReadFailed) {
        // The previous model, its file name and flags stay; the user is told why.
        const QFileInfo info(path);
        // The reason is picked in order: a missing file, then an unreadable one, and otherwise a
        // file too short to read. For example, a readable file of 100 bytes gets the "короче 256
        // байт" text.
        const QString why = !info.exists() ? QStringLiteral("Файл не найден: ") + path
                            : !info.isReadable()
                                ? QStringLiteral("Файл недоступен для чтения: ") + path
                                : QStringLiteral("Файл короче 256 байт: ") + path;
        Dialogs.Inform(&W,
                       QStringLiteral("Ошибка при загрузке cfg-файла. \nПроверьте параметры "
                                      "модели") +
                           QStringLiteral("\n\n") + why,
                       ModelCaption, TMsgIcon::Information);
        return;
    }
    // Both a clean read and a wrong-size read replace the parameters. The session then records the
    // path and these bytes as the baseline that changed() compares against.
    model.Params = read;
    Session.modelRead(path, read);
    // A wrong-size file is still loaded; the warning only follows it.
    if (result == Model::CfgReadWrongSize)
        Dialogs.Inform(&W,
                       QStringLiteral("Неверный размер cfg-файла. \nПроверьте параметры модели"),
                       ModelCaption, TMsgIcon::Information);
    showModelName();
}

// On a failed write the session keeps its old name and baseline, so changed() stays true and the
// model still counts as unsaved.
bool TModelCommands::saveCfg(const QString& path) {
    if (const Base::TFileWriteResult written = Burst.get()->WriteCfg(path.toStdString());
        !written) {
        Dialogs.Inform(&W,
                       QStringLiteral("Ошибка сохранения файла...\n") + path + QLatin1Char('\n') +
                           QString::fromStdString(written.Reason()),
                       QStringLiteral("Ошибка ввода/вывода!!!"), TMsgIcon::Error);
        return false;
    }
    // The written parameters become the new baseline, and the panel shows the new file name.
    Session.modelWritten(path, Burst.get()->Params);
    showModelName();
    return true;
}

// The unsaved-model question comes before the dialog; declining it leaves everything as it was.
void TModelCommands::create() {
    Model::TBurstModel* model = Burst.get();
    if (!model || !querySave()) return;
    Model::TCfgForm form(Dialogs, &W);
    form.SetPage(Session.cfgTabIndex());
    const bool ok = Dialogs.Exec(form) == QDialog::Accepted;
    // The tab in view is remembered even when the dialog is cancelled, so the next dialog opens on
    // it.
    Session.setCfgTabIndex(form.CurrentPage());
    if (!ok) return;
    // The session learns that the model is new before the parameters change; on Cancel neither
    // happens.
    Session.modelCreated();
    model->Params = form.Values();
    showModelName();
}

void TModelCommands::edit() {
    Model::TBurstModel* model = Burst.get();
    if (!model) return;
    Model::TCfgForm form(Dialogs, &W);
    form.SetPage(Session.cfgTabIndex());
    // If the form cannot take every parameter, the user is warned, but the dialog still opens over
    // what it could fill.
    if (!form.FillFrom(model->Params))
        Dialogs.Inform(&W,
                       QStringLiteral("Есть ошибки в параметрах модели. \nВозможно загружена "
                                      "неверная версия cfg-файла. \nПроверьте все параметры "
                                      "модели"),
                       ModelCaption, TMsgIcon::Information);
    const bool ok = Dialogs.Exec(form) == QDialog::Accepted;
    Session.setCfgTabIndex(form.CurrentPage());
    if (!ok) return;
    model->Params = form.Values();
    showModelName();
}

void TModelCommands::load() {
    if (!Burst.get()) return;
    Widgets::TFileRequest request;
    request.Filter = QStringLiteral("CFG files (*.cfg)");
    request.InitialDir = Session.modelsDir();
    const std::optional<QString> chosen = Dialogs.OpenFile(&W, request);
    // Nothing is asked until a file has been chosen, so a cancelled open dialog asks no question.
    if (!chosen || !querySaveBefore(*chosen)) return;
    loadCfg(*chosen);
}

bool TModelCommands::save() {
    if (!Burst.get()) return false;
    Widgets::TFileRequest request;
    request.Filter = QStringLiteral("CFG files (*.cfg)");
    request.InitialDir = Session.modelSaveDir();
    request.FileName = Session.modelSaveName();
    const std::optional<QString> chosen = Dialogs.SaveFile(&W, request);
    if (!chosen) return false;
    // The file the ".cfg" rule makes of the chosen name is the one asked about.
    const QString path = CfgFileNameRule(*chosen);
    // Any answer except Yes cancels the save and returns false, which querySave treats as keeping
    // the model.
    if (QFileInfo::exists(path) &&
        Dialogs.Message(&W, Widgets::OverwriteQuestion(path)) != TMsgButton::Yes)
        return false;
    return saveCfg(path);
}

// Example: the model has changed, and the incoming file holds exactly the parameters in memory;
// the byte comparison finds them equal and returns true without asking.
bool TModelCommands::querySaveBefore(const QString& incoming) {
    if (!changed()) return true;
    Model::TModelParams read{};
    // A file that fails to read will not replace the model (loadCfg keeps it), so nothing is lost.
    // A wrong-size file counts as read and goes on to the comparison.
    if (Model::ReadCfg(incoming.toStdString(), read) == Model::CfgReadFailed) return true;
    if (std::memcmp(&read, &Burst.get()->Params, sizeof read) == 0) return true;
    return querySave();
}

bool TModelCommands::querySave() {
    if (!changed()) return true;
    // A cancelled save dialog or a failed write keeps the program open and the model in place:
    // the changes would otherwise be lost although the user asked to keep them.
    return Dialogs.SettleUnsaved(
        &W,
        QStringLiteral(
            "Создана новая или изменена уже существующая модель.\nСохранить изменения? \n "),
        QStringLiteral("Будем сохранять или нет?"), [this] { return save(); });
}

void TModelCommands::params() {
    Model::TBurstModel* model = Burst.get();
    if (!model) return;
    // The form limits the thread count to what the settings allow.
    Model::TCountParamsForm form(&W, Project::TAppSettings::MaxCountThreads());
    form.SetEngineChoice(model->EngineChoice);
    form.SetPriorityIndex(model->PriorityIndex);
    form.SetThreadCount(model->ThreadCount);
    // Cancel leaves the engine, the priority and the thread count all as they were.
    if (Dialogs.Exec(form) != QDialog::Accepted) return;
    model->EngineChoice = form.EngineChoice();
    // The thread choice takes effect at the next start.
    model->ThreadCount = form.ThreadCount();
    // A running calculation thread takes the new priority at once.
    model->SetPriority(form.PriorityIndex());
}

void TModelCommands::loadAtStart() {
    // This comes first, so the file name below is either the last model's or the default model's.
    Session.fallBackToDefaultModel();
    const QString file = Session.modelFileName();
    if (QFileInfo(file).isFile()) {
        // A model that the session already counts as loaded is not read a second time.
        if (!Session.modelLoaded()) loadCfg(file);
    } else {
        Dialogs.Inform(&W,
                       QStringLiteral("Параметры модели не загружены, так как \n не найден "
                                      "cfg-файл описания модели. \n"),
                       QStringLiteral("Предупреждение!"), TMsgIcon::Information);
        // The session marks the model as missing before the panel shows its text.
        Session.modelMissing();
        showModelName();
    }
}

} // namespace Main
