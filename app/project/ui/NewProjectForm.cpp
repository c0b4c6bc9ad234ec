#include "project/ui/NewProjectForm.h"

#include "model/ui/BusyCursor.h"
#include "model/ui/Dialogs.h"
#include "model/ui/Text.h"
#include "project/NewProjectRules.h"
#include "project/ui/TrashQuestion.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Project {

namespace {

using Model::Q;
std::string S(const QString& text) {
    return text.toStdString();
}

using Model::TBusyCursor;

} // namespace

TNewProjectForm::TNewProjectForm(QWidget* parent, Model::TDialogs& dialogs)
    : QDialog(parent), Dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Новый проект..."));
    setObjectName(QStringLiteral("NewProjectForm"));

    NameEdit_ = new QLineEdit(QStringLiteral("Project 1"), this);
    NameEdit_->setObjectName(QStringLiteral("NameEdit"));
    NameEdit_->setMaxLength(MaxProjectNameLength);
    SubDirChB_ = new QCheckBox(QStringLiteral("Создавать поддиректорию с названием проекта"), this);
    SubDirChB_->setObjectName(QStringLiteral("SubDirChB"));
    SubDirChB_->setChecked(true);
    PathEdit_ = new QLineEdit(this);
    PathEdit_->setObjectName(QStringLiteral("PathEdit"));
    PathBtn_ = new QPushButton(QStringLiteral("..."), this);
    PathBtn_->setObjectName(QStringLiteral("PathBtn"));
    PathBtn_->setAutoDefault(false);
    PathBtn_->setFixedWidth(PathBtn_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    PathBtn_->setToolTip(QStringLiteral("Выбрать директорию"));
    FileNameEdit_ = new QLineEdit(QStringLiteral("Proj 1"), this);
    FileNameEdit_->setObjectName(QStringLiteral("FileNameEdit"));
    auto* okBtn = new QPushButton(QStringLiteral("ОК"), this); // Cyrillic О and К
    okBtn->setObjectName(QStringLiteral("OKBtn"));
    okBtn->setDefault(true);
    auto* cancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn->setAutoDefault(false);

    auto* nameLabel = new QLabel(QStringLiteral("Название:"), this);
    nameLabel->setBuddy(NameEdit_);
    auto* pathLabel = new QLabel(QStringLiteral("Расположение:"), this);
    pathLabel->setBuddy(PathEdit_);
    auto* fileLabel = new QLabel(QStringLiteral("Имя файла:"), this);
    fileLabel->setBuddy(FileNameEdit_);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathEdit_, 1);
    pathRow->addWidget(PathBtn_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(NameEdit_);
    layout->addWidget(SubDirChB_);
    layout->addSpacing(6);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addSpacing(6);
    layout->addWidget(fileLabel);
    layout->addWidget(FileNameEdit_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(521, 257);

    connect(okBtn, &QPushButton::clicked, this, &TNewProjectForm::OnOk);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PathBtn_, &QPushButton::clicked, this, &TNewProjectForm::OnChoosePath);
}

void TNewProjectForm::SetPath(const QString& path) {
    PathEdit_->setText(path);
}

void TNewProjectForm::SetName(const QString& name) {
    NameEdit_->setText(name);
}

void TNewProjectForm::OnChoosePath() {
    const auto chosen = Dialogs_.ChooseDirectory(
        this, QStringLiteral("Выберите директорию для размещения проекта:"), PathEdit_->text());
    if (chosen) PathEdit_->setText(QDir::toNativeSeparators(*chosen));
}

void TNewProjectForm::Show(const TNewProjectMessage& message) {
    Dialogs_.Inform(this, Q(message.Text), Q(message.Caption),
                    message.Icon == TNewProjectMessage::TIcon::Error ? Model::TMsgIcon::Error
                                                                     : Model::TMsgIcon::Warning);
}

bool TNewProjectForm::Confirm(const QString& text, bool warningIcon) {
    const Model::TMessageRequest question =
        Model::SaveQuestion(text, QString::fromUtf8(QuestionCaption),
                            warningIcon ? Model::TMsgIcon::Warning : Model::TMsgIcon::Question);
    return Dialogs_.Message(this, question) == Model::TMsgButton::Yes;
}

void TNewProjectForm::OnOk() {
    const TNewProjectPlan plan =
        PlanNewProject({S(NameEdit_->text()), S(PathEdit_->text()), S(FileNameEdit_->text()),
                        SubDirChB_->isChecked()});
    if (!plan.Ok) return Show(plan.Problem);
    // An earlier press that was refused has taken back what it made.
    MadeDirs_.clear();
    if (const std::string error = MakeDirs(plan.Location, &MadeDirs_); !error.empty()) {
        RemoveMadeDirs(MadeDirs_);
        return Show({error, "Ошибка!", TNewProjectMessage::TIcon::Error});
    }
    if (!AcceptPlan(plan)) {
        // The dialog stays open: the directories this press made go again.
        RemoveMadeDirs(MadeDirs_);
        MadeDirs_.clear();
        return;
    }
    ProjectDir_ = Q(plan.ProjectDir);
    ProjectFileName_ = Q(plan.ProjectFileName);
    ProjectName_ = NameEdit_->text();
    accept();
}

bool TNewProjectForm::AcceptPlan(const TNewProjectPlan& plan) {
    const std::string home = S(QDir::homePath());
    switch (ProjectDirState(plan.ProjectDir)) {
    case TDirState::Missing:
    case TDirState::Empty:
        return true;
    case TDirState::NotDirectory:
        Show({MakeDirs(plan.ProjectDir), "Ошибка!", TNewProjectMessage::TIcon::Error});
        return false;
    case TDirState::NotEmpty:
        break;
    }
    if (IsProtectedDir(plan.ProjectDir, home)) {
        Show(ProtectedDirMessage(plan.ProjectDir));
        return false;
    }
    if (!Confirm(Q(DirExistsQuestion(plan.ProjectDir)), false)) return false;
    if (!Confirm(Q(SecondQuestion(plan.ProjectDir)), true)) return false;
    TRemoveOutcome removed;
    {
        const TBusyCursor busy;
        removed = RemoveProjectDir(plan.ProjectDir, home);
    }
    if (removed.TrashUnavailable) {
        // Only a second, explicit Yes deletes without a way back.
        if (!AskDeleteForGood(Dialogs_, this)) return false;
        const TBusyCursor busy;
        removed = RemoveProjectDir(plan.ProjectDir, home, TDeleteMode::Permanently);
    }
    if (!removed.Ok) Show(removed.Problem);
    return removed.Ok;
}

} // namespace Project
