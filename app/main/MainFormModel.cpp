// The main window's model commands: new, edit, load and save the parameter set, the model's
// status panel, the unsaved-model question at close, and the calculation settings.
#include "main/MainForm.h"
#include "main/core/ModelFileName.h"
#include "project/AppSettings.h"

#include "model/calc/BurstModel.h"
#include "model/ui/CfgForm.h"
#include "model/ui/CountParamsForm.h"
#include "model/ui/Dialogs.h"

#include <QFileInfo>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

using Model::TMsgButton;
using Model::TMsgIcon;

const QString ModelCaption = QStringLiteral("Предупреждение!");

} // namespace

// The ".cfg" rule of the save command, on the file-name part only: no dot - ".cfg" appended;
// else the text from the first dot replaced by ".cfg" unless it is exactly that.

void TMainForm::loadModelCfg(const QString& path) {
    Model::TModelParams read = Model_->Params;
    const int result = Model::ReadCfg(path.toStdString(), read);
    if (result == Model::CfgReadFailed) {
        // The previous model, its file name and flags stay; the user is told why.
        const QFileInfo info(path);
        const QString why = !info.exists() ? QStringLiteral("Файл не найден: ") + path
                            : !info.isReadable()
                                ? QStringLiteral("Файл недоступен для чтения: ") + path
                                : QStringLiteral("Файл короче 256 байт: ") + path;
        Dialogs.Inform(this,
                       QStringLiteral("Ошибка при загрузке cfg-файла. \nПроверьте параметры "
                                      "модели") +
                           QStringLiteral("\n\n") + why,
                       ModelCaption, TMsgIcon::Information);
        return;
    }
    Model_->Params = read;
    ModelFileName = path;
    if (result == Model::CfgReadWrongSize)
        Dialogs.Inform(this,
                       QStringLiteral("Неверный размер cfg-файла. \nПроверьте параметры модели"),
                       ModelCaption, TMsgIcon::Information);
    ModelSaved = true;
    ModelLoaded = true;
    setModelPanel(QStringLiteral(" Модель:  ") + QFileInfo(ModelFileName).fileName());
}

bool TMainForm::saveModelCfg(const QString& path) {
    if (const Model::TFileWriteResult written = Model_->WriteCfg(path.toStdString()); !written) {
        Dialogs.Inform(this,
                       QStringLiteral("Ошибка сохранения файла...\n") + path + QLatin1Char('\n') +
                           QString::fromStdString(written.Reason()),
                       QStringLiteral("Ошибка ввода/вывода!!!"), TMsgIcon::Error);
        return false;
    }
    ModelFileName = path;
    setModelPanel(QStringLiteral(" Модель:  ") + QFileInfo(ModelFileName).fileName());
    ModelSaved = true;
    return true;
}

void TMainForm::newModel() {
    if (!Model_) return;
    Model::TCfgForm form(Dialogs, this);
    form.SetPage(CfgTabIndex);
    const bool ok = Dialogs.Exec(form) == QDialog::Accepted;
    CfgTabIndex = form.CurrentPage();
    if (!ok) return;
    setModelPanel(QStringLiteral(" Модель:  не сохранена"));
    ModelSaved = false;
    Model_->Params = form.Values();
}

void TMainForm::editModel() {
    if (!Model_) return;
    Model::TCfgForm form(Dialogs, this);
    form.SetPage(CfgTabIndex);
    if (!form.FillFrom(Model_->Params))
        Dialogs.Inform(this,
                       QStringLiteral("Есть ошибки в параметрах модели. \nВозможно загружена "
                                      "неверная версия cfg-файла. \nПроверьте все параметры "
                                      "модели"),
                       ModelCaption, TMsgIcon::Information);
    const bool ok = Dialogs.Exec(form) == QDialog::Accepted;
    CfgTabIndex = form.CurrentPage();
    if (!ok) return;
    ModelSaved = false;
    Model_->Params = form.Values();
}

void TMainForm::loadModel() {
    if (!Model_) return;
    Model::TFileRequest request;
    request.Filter = QStringLiteral("CFG files (*.cfg)");
    request.InitialDir = dataDir() + QStringLiteral("/Models");
    const std::optional<QString> chosen = Dialogs.OpenFile(this, request);
    if (!chosen) return;
    loadModelCfg(*chosen);
}

bool TMainForm::saveModel() {
    if (!Model_) return false;
    Model::TFileRequest request;
    request.Filter = QStringLiteral("CFG files (*.cfg)");
    request.InitialDir = dataDir() + QStringLiteral("/Models");
    request.FileName = QFileInfo(ModelFileName).fileName();
    const std::optional<QString> chosen = Dialogs.SaveFile(this, request);
    if (!chosen) return false;
    const QString path = CfgFileNameRule(*chosen);
    if (path != *chosen && QFileInfo::exists(path)) {
        // The dialog confirmed another name; the file the rule makes of it is asked about.
        if (Dialogs.Message(this, Model::OverwriteQuestion(path)) != TMsgButton::Yes) return false;
    }
    return saveModelCfg(path);
}

bool TMainForm::queryModelSave() {
    if (ModelSaved || !Model_) return true;
    const TMsgButton answer = Dialogs.AskSave(
        this,
        QStringLiteral(
            "Создана новая или изменена уже существующая модель.\nСохранить изменения? \n "),
        QStringLiteral("Будем сохранять или нет?"));
    switch (answer) {
    case TMsgButton::Yes:
        // A cancelled save dialog or a failed write keeps the program open: the changes
        // would otherwise be lost although the user asked to keep them.
        return saveModel();
    case TMsgButton::No:
        return true;
    default:
        return false;
    }
}

void TMainForm::params() {
    if (!Model_) return;
    Model::TCountParamsForm form(this, TAppSettings::MaxCountThreads());
    form.SetEngineChoice(Model_->EngineChoice);
    form.SetPriorityIndex(Model_->PriorityIndex);
    form.SetThreadCount(Model_->ThreadCount);
    if (Dialogs.Exec(form) != QDialog::Accepted) return;
    Model_->EngineChoice = form.EngineChoice();
    // The thread choice takes effect at the next start.
    Model_->ThreadCount = form.ThreadCount();
    // A running calculation thread takes the new priority at once.
    Model_->SetPriority(form.PriorityIndex());
}

} // namespace Main
