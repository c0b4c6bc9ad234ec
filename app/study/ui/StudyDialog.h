// The dialog "Серия расчетов": the study's name, one or two parameters of the model dialog with
// their values in its units, and where the study runs. Its "Ok" reads the values, makes the
// study's points and has every one checked by the caller's check; refused points are listed in
// the dialog with the parameter values and the reason, and "Ok" becomes "Запустить остальные".
// Accepted, the dialog holds the study to make and the points the check refused.
//
//     TStudyDialog d(parent, QDateTime::currentDateTime(), {false, "checking"});
//     ProbeClusterAsync(&d, [&d](const TClusterAvailability& a) { d.setCluster(a); });
//     d.setCheck([&](const Project::TStudy& s) { return CheckPoints(model, s, all, words); });
//     if (auto last = LastStudy(projectDir))                  // it starts from the last study
//         if (auto choice = ChoiceOfStudy(*last, d.locale())) d.setChoice(*choice);
//     if (dialogs.Exec(d) != QDialog::Accepted) return;
//     make(d.study(), d.refused());          // the refused points are made refused, not run
#pragma once

#include "study/StudyStates.h"
#include "study/form/ClusterRun.h"
#include "study/form/StudyInput.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

namespace Studies {

class TStudyDialog : public QDialog {
    Q_OBJECT
public:
    using TCheck = std::function<std::vector<Project::TPointRefusal>(const Project::TStudy&)>;

    TStudyDialog(QWidget* parent, const QDateTime& now, const TClusterAvailability& cluster);

    void setCheck(TCheck check) { Check = std::move(check); }
    // The fields filled as given (the last study's choices); the cluster is chosen once it is
    // known to answer.
    void setChoice(const TStudyChoice& choice);
    // The cluster choice offered, or kept off with the reason as its tool tip (the answer of a
    // probe that ran while the dialog was open).
    void setCluster(const TClusterAvailability& cluster);

    // Accepted: the study (its name and varied parameters; base file and hash are the
    // caller's), the refused points among its points, whether it runs on the cluster and with
    // which sbatch options.
    const Project::TStudy& study() const { return Made; }
    const std::vector<Project::TPointRefusal>& refused() const { return Refused; }
    bool onCluster() const;
    QString sbatchOptions() const;

    // What tests drive: parameter k's widgets (k = 0, 1) and the name.
    struct TParamRow {
        QComboBox* Field = nullptr; // the second has "(нет)" first
        QComboBox* Steps = nullptr; // Линейный, Логарифмический, Список
        QLineEdit* From = nullptr;
        QLineEdit* To = nullptr;
        QSpinBox* Count = nullptr;
        QLineEdit* List = nullptr;
        QLabel* Unit = nullptr;
    };
    const TParamRow& paramRow(int k) const { return Rows[k]; }
    QLineEdit* nameEdit() const { return Name; }
    QPushButton* okButton() const { return Ok; }
    QLabel* errorLabel() const { return Error; }
    // The number of points and the values Ok would start.
    QLabel* previewLabel() const { return Preview; }
    QPlainTextEdit* refusedList() const { return RefusedText; }
    QRadioButton* clusterChoice() const { return Cluster; }
    QLineEdit* sbatchEdit() const { return Sbatch; }

private:
    QGroupBox* makeParamBox(int k);
    void inputChanged();
    void updateRow(int k);
    void okClicked();
    bool readStudy(QString& error);
    bool readVaried(std::vector<Project::TVariedParam>& varied, QString& error) const;
    void updatePreview();

    TParamRow Rows[2];
    QLineEdit* Name = nullptr;
    QRadioButton* Here = nullptr;
    QRadioButton* Cluster = nullptr;
    QLineEdit* Sbatch = nullptr;
    QLabel* Error = nullptr;
    QLabel* Preview = nullptr;
    QLabel* RefusedHead = nullptr;
    QPlainTextEdit* RefusedText = nullptr;
    QPushButton* Ok = nullptr;
    TCheck Check;
    Project::TStudy Made;
    std::vector<Project::TPointRefusal> Refused;
    bool Checked = false;     // the refused points are shown for the values as they stand
    bool WantCluster = false; // the last study ran on the cluster
};

} // namespace Studies
