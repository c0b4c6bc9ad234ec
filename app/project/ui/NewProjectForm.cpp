/*
 * Collects a new project's name, location, file name and sub-directory choice, and creates the
 * project location only when OK is pressed. OnOk sends the raw field texts to PlanNewProject,
 * creates the planned location and records each created directory in Made, then AcceptPlan decides
 * what to do with a project directory that already exists. If any step refuses, the directories
 * this press created are removed and the dialog stays open. On success the chosen values are
 * stored for the getters and Made is kept for the caller. Every message and question goes through
 * Dialogs, so tests can answer them.
 */
#include "project/ui/NewProjectForm.h"

#include "project/NewProjectRules.h"
#include "project/ui/TrashQuestion.h"
#include "widgets/BusyCursor.h"
#include "widgets/Dialogs.h"
#include "widgets/Text.h"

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

using Widgets::Q;
// Converts field texts to UTF-8 std::string for the rule functions in NewProjectRules, which work
// on std::string.
std::string S(const QString& text) {
    return text.toStdString();
}

using Widgets::TBusyCursor;

} // namespace

TNewProjectForm::TNewProjectForm(QWidget* parent, Widgets::TDialogs& dialogs)
    : QDialog(parent), Dialogs(dialogs) {
    setWindowTitle(QStringLiteral("Новый проект..."));
    setObjectName(QStringLiteral("NewProjectForm"));

    NameEdit = new QLineEdit(QStringLiteral("Project 1"), this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    // The edit refuses typing past MaxProjectNameLength, so the name reaches PlanNewProject
    // already within that limit.
    NameEdit->setMaxLength(MaxProjectNameLength);
    SubDirChB = new QCheckBox(QStringLiteral("Создавать поддиректорию с названием проекта"), this);
    SubDirChB->setObjectName(QStringLiteral("SubDirChB"));
    SubDirChB->setChecked(true);
    PathEdit = new QLineEdit(this);
    PathEdit->setObjectName(QStringLiteral("PathEdit"));
    PathBtn = new QPushButton(QStringLiteral("..."), this);
    PathBtn->setObjectName(QStringLiteral("PathBtn"));
    // With auto-default off, giving focus to this button does not make it the default, so Enter
    // still goes to OK.
    PathBtn->setAutoDefault(false);
    // The button is only as wide as its text plus a fixed margin, which leaves the rest of the row
    // to PathEdit (stretch 1).
    PathBtn->setFixedWidth(PathBtn->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    PathBtn->setToolTip(QStringLiteral("Выбрать директорию"));
    FileNameEdit = new QLineEdit(QStringLiteral("Proj 1"), this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    auto* okBtn = new QPushButton(QStringLiteral("ОК"), this); // Cyrillic О and К
    okBtn->setObjectName(QStringLiteral("OKBtn"));
    okBtn->setDefault(true);
    auto* cancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    cancelBtn->setAutoDefault(false);

    auto* nameLabel = new QLabel(QStringLiteral("Название:"), this);
    nameLabel->setBuddy(NameEdit);
    auto* pathLabel = new QLabel(QStringLiteral("Расположение:"), this);
    pathLabel->setBuddy(PathEdit);
    auto* fileLabel = new QLabel(QStringLiteral("Имя файла:"), this);
    fileLabel->setBuddy(FileNameEdit);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathEdit, 1);
    pathRow->addWidget(PathBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(NameEdit);
    layout->addWidget(SubDirChB);
    layout->addSpacing(6);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addSpacing(6);
    layout->addWidget(fileLabel);
    layout->addWidget(FileNameEdit);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(521, 257);

    // OK does not call accept() directly: OnOk closes the dialog only after the plan passes and
    // the directories exist.
    connect(okBtn, &QPushButton::clicked, this, &TNewProjectForm::OnOk);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PathBtn, &QPushButton::clicked, this, &TNewProjectForm::OnChoosePath);
}

void TNewProjectForm::SetPath(const QString& path) {
    PathEdit->setText(path);
}

void TNewProjectForm::SetName(const QString& name) {
    NameEdit->setText(name);
}

void TNewProjectForm::OnChoosePath() {
    // The chooser opens at whatever PathEdit holds now. An empty result, meaning the user
    // cancelled, leaves the field unchanged.
    const auto chosen = Dialogs.ChooseDirectory(
        this, QStringLiteral("Выберите директорию для размещения проекта:"), PathEdit->text());
    if (chosen) PathEdit->setText(QDir::toNativeSeparators(*chosen));
}

void TNewProjectForm::Show(const TNewProjectMessage& message) {
    // Only an Error message gets the error icon; every other icon value is shown as a warning.
    Dialogs.Inform(this, Q(message.Text), Q(message.Caption),
                   message.Icon == TNewProjectMessage::TIcon::Error ? Widgets::TMsgIcon::Error
                                                                    : Widgets::TMsgIcon::Warning);
}

bool TNewProjectForm::Confirm(const QString& text, bool warningIcon) {
    // Only an explicit Yes counts. No, Escape or closing the box all return false.
    const Widgets::TMessageRequest question = Widgets::SaveQuestion(
        text, QString::fromUtf8(QuestionCaption),
        warningIcon ? Widgets::TMsgIcon::Warning : Widgets::TMsgIcon::Question);
    return Dialogs.Message(this, question) == Widgets::TMsgButton::Yes;
}

void TNewProjectForm::OnOk() {
    const TNewProjectPlan plan = PlanNewProject({S(NameEdit->text()), S(PathEdit->text()),
                                                 S(FileNameEdit->text()), SubDirChB->isChecked()});
    // An invalid plan is shown before anything is created, so a refusal here leaves the disk
    // untouched.
    if (!plan.Ok) return Show(plan.Problem);
    // An earlier press that was refused has taken back what it made.
    Made.clear();
    // MakeDirs appends each directory it creates to Made. On failure the partial chain is removed
    // before the error is shown.
    if (const std::string error = MakeDirs(plan.Location, &Made); !error.empty()) {
        RemoveMadeDirs(Made);
        return Show({error, "Ошибка!", TNewProjectMessage::TIcon::Error});
    }
    if (!AcceptPlan(plan)) {
        // The dialog stays open: the directories this press made go again.
        RemoveMadeDirs(Made);
        Made.clear();
        return;
    }
    // These values are set only on the accepting path, so after a rejected dialog the getters keep
    // their earlier contents.
    ChosenDir = Q(plan.ProjectDir);
    ChosenFileName = Q(plan.ProjectFileName);
    ChosenName = NameEdit->text();
    accept();
}

// Missing and empty directories pass without a question. A non-directory or a protected directory
// is refused. A non-empty directory needs two Yes answers before its content is removed.
bool TNewProjectForm::AcceptPlan(const TNewProjectPlan& plan) {
    // The home path is passed both to the protection check and to the removal.
    const std::string home = S(QDir::homePath());
    switch (ProjectDirState(plan.ProjectDir)) {
    case TDirState::Missing:
    case TDirState::Empty:
        return true;
    case TDirState::NotDirectory:
        // The error text shown is the one MakeDirs returns when it tries to create this path.
        Show({MakeDirs(plan.ProjectDir), "Ошибка!", TNewProjectMessage::TIcon::Error});
        return false;
    case TDirState::NotEmpty:
        break;
    }
    // The protection check comes before any question, so the user is never asked to clear a
    // protected directory.
    if (IsProtectedDir(plan.ProjectDir, home)) {
        Show(ProtectedDirMessage(plan.ProjectDir));
        return false;
    }
    if (!Confirm(Q(DirExistsQuestion(plan.ProjectDir)), false)) return false;
    // The second question carries a warning icon. A No to either question leaves the content
    // untouched.
    if (!Confirm(Q(SecondQuestion(plan.ProjectDir)), true)) return false;
    TRemoveOutcome removed;
    {
        // The busy cursor is scoped to the removal itself, so it is gone before any message that
        // follows.
        const TBusyCursor busy;
        removed = RemoveProjectDir(plan.ProjectDir, home);
    }
    if (removed.TrashUnavailable) {
        // Only a second, explicit Yes deletes without a way back.
        if (!AskDeleteForGood(Dialogs, this)) return false;
        const TBusyCursor busy;
        // This second attempt runs only after AskDeleteForGood returned Yes; it deletes without
        // the trash.
        removed = RemoveProjectDir(plan.ProjectDir, home, TDeleteMode::Permanently);
    }
    // The removal's problem is shown whichever attempt produced it, and the result decides whether
    // OnOk accepts.
    if (!removed.Ok) Show(removed.Problem);
    return removed.Ok;
}

} // namespace Project
