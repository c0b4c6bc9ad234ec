// The new-project dialog: the project's name, its location, its file name, and whether a
// sub-directory named after the project is made. OK checks the fields (project/NewProjectRules.h),
// creates the location, and, for an existing directory with content, asks twice before moving
// that content to the trash; every question and warning goes through the dialog seam. A press of
// OK that is refused takes back the directories it made.
//
//     Project::TNewProjectForm form(this, dialogs);
//     form.SetPath(settings.ProjectsDir);
//     form.SetName(QString::fromStdString(config.ProjectName));
//     if (dialogs.Exec(form) == QDialog::Accepted) {
//         config.Path = form.ProjectDir().toStdString();           // absolute, normalized
//         config.FileName = form.ProjectFileName().toStdString();  // with ".kvpr"
//         config.ProjectName = form.ProjectName().toStdString();
//         if (!config.SaveToFile()) Project::RemoveMadeDirs(form.MadeDirs());
//     }
// Child object names (for tests): NameEdit, SubDirChB, PathEdit, PathBtn, FileNameEdit, OKBtn,
// CancelBtn.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Project {

struct TNewProjectMessage;
struct TNewProjectPlan;

class TNewProjectForm : public QDialog {
    Q_OBJECT
public:
    TNewProjectForm(QWidget* parent, Widgets::TDialogs& dialogs);

    void SetPath(const QString& path); // the location proposed
    void SetName(const QString& name); // the project name proposed

    // After acceptance: the project directory (absolute, normalized; it may not exist yet),
    // the project file's name (with ".kvpr"), the project's name.
    QString ProjectDir() const { return ChosenDir; }
    QString ProjectFileName() const { return ChosenFileName; }
    QString ProjectName() const { return ChosenName; }
    // After acceptance: the directories the accepted press created (outermost first), for the
    // caller to take back when the project cannot be made after all.
    const std::vector<std::string>& MadeDirs() const { return Made; }

private:
    void OnOk();
    void OnChoosePath();
    bool AcceptPlan(const TNewProjectPlan& plan); // the existing-directory questions
    bool Confirm(const QString& text, bool warningIcon);
    void Show(const TNewProjectMessage& message);

    Widgets::TDialogs& Dialogs;
    QLineEdit* NameEdit = nullptr;
    QCheckBox* SubDirChB = nullptr;
    QLineEdit* PathEdit = nullptr;
    QPushButton* PathBtn = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    QString ChosenDir;
    QString ChosenFileName;
    QString ChosenName;
    std::vector<std::string> Made;
};

} // namespace Project
