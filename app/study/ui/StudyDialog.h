// The dialog "Серия расчетов": the study's name, one or two parameters of the model dialog with
// their values in its units, and where the study runs. Its "Ok" reads the values, makes the
// study's points and has every one checked by the caller's check; refused points are listed in
// the dialog with the parameter values and the reason, and "Ok" becomes "Запустить остальные".
// Accepted, the dialog holds the study to make and the points the check refused.
//
//     TStudyDialog d(parent, QDateTime::currentDateTime(), {false, "checking"});
//     ProbeClusterAsync(&d, [&d](const TClusterAvailability& a) { d.setCluster(a); });
//     d.setCheck([&](const Study::TStudy& s) { return CheckPoints(model, s, all, words); });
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

namespace Study {

class TStudyDialog : public QDialog {
    Q_OBJECT
public:
    using TCheck = std::function<std::vector<Study::TPointRefusal>(const Study::TStudy&)>;

    TStudyDialog(QWidget* parent, const QDateTime& now, const TClusterAvailability& cluster);

    void SetCheck(TCheck check) { Check = std::move(check); }
    // The fields filled as given (the last study's choices); the cluster is chosen once it is
    // known to answer.
    void SetChoice(const TStudyChoice& choice);
    // The cluster choice offered, or kept off with the reason as its tool tip (the answer of a
    // probe that ran while the dialog was open).
    void SetCluster(const TClusterAvailability& cluster);

    // Accepted: the study (its name and varied parameters; base file and hash are the
    // caller's), the refused points among its points, whether it runs on the cluster and with
    // which sbatch options.
    const Study::TStudy& Made() const { return MadeStudy; }
    const std::vector<Study::TPointRefusal>& Refused() const { return RefusedPoints; }
    bool OnCluster() const;
    QString SbatchOptions() const;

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
    const TParamRow& ParamRow(int k) const { return Rows[k]; }
    QLineEdit* NameEdit() const { return Name; }
    QPushButton* OkButton() const { return Ok; }
    QLabel* ErrorLabel() const { return Error; }
    // The number of points and the values Ok would start.
    QLabel* PreviewLabel() const { return Preview; }
    QPlainTextEdit* RefusedList() const { return RefusedText; }
    QRadioButton* ClusterChoice() const { return Cluster; }
    QLineEdit* SbatchEdit() const { return Sbatch; }

private:
    QGroupBox* MakeParamBox(int k);
    void InputChanged();
    void UpdateRow(int k);
    void OkClicked();
    bool ReadStudy(QString& error);
    bool ReadVaried(std::vector<Study::TVariedParam>& varied, QString& error) const;
    void UpdatePreview();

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
    Study::TStudy MadeStudy;
    std::vector<Study::TPointRefusal> RefusedPoints;
    bool Checked = false;     // the refused points are shown for the values as they stand
    bool WantCluster = false; // the last study ran on the cluster
};

} // namespace Study
