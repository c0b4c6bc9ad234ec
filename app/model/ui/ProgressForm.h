// The progress window of a calculation: energy, cell, distance, time and iteration lines, the
// cell and time bars with the percentage, the "Стоп" button, elapsed and CPU time. It shows the
// poller's messages (model/calc/Progress.h), which reach it through TProgressRelay on the GUI
// thread. The main window puts it into a fixed-size tool sub-window of its MDI area.
//
//     auto* form = new TProgressForm;                     // "Время счета: ", "Процессорное время:
//     " QMdiSubWindow* sub = TProgressForm::AddToArea(mdiArea, form);   // deleted on close
//     connect(form, &TProgressForm::StopRequested, main, &TMainForm::CalcStop);
//     form->Setup(MakeProgressSetup(params.Grid, params.Time, sep));
//     relay.Attach(form);  model.Start();  model.StartProgress(relay, setup);
//     ... on a failed start: form->ShowFailure("Не удалось загрузить библиотеку ...");
#pragma once

#include "model/calc/Progress.h"

#include <QString>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;

namespace Model {

class TProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // Wraps the form in a sub-window of `area`: tool frame with only a close button, not
    // resizable, deleted when closed. Returns the sub-window (shown).
    static QMdiSubWindow* AddToArea(QMdiArea& area, TProgressForm* form);

    // Bar maxima and the texts of a new run; clears the lines of a previous run.
    void Setup(const TProgressSetup& setup);
    // One poller message: WM_CALC_TIME, WM_CALC_CELL, WM_CALC_ITER, WM_CALC_END,
    // WM_CALC_CELLMAX. Others are ignored.
    void Apply(const TProgressMsg& msg);
    // The run did not take place or failed (the set-up refused the model, the engine did not
    // load): shows the reason in the window; the percentage does not claim completion.
    void ShowFailure(const QString& reason);

    // Read-back for tests.
    QString EnergyText() const;
    QString CellLine() const;
    QString DistLine() const;
    QString TimeLine() const;
    QString IterLine() const;
    QString PercentText() const;
    QString CountTimeLine() const;
    QString CpuTimeLine() const;
    QString StatusLine() const;
    QProgressBar* CellBar() const { return CellBarPtr; }
    QProgressBar* TimeBar() const { return TimeBarPtr; }
    QPushButton* StopButton() const { return StopBtn; }

signals:
    // The user pressed "Стоп" or closed the window: the main window stops a running
    // calculation.
    void StopRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void FitHeight();
    static void SetBarValue(QProgressBar* bar, int64_t value);

    int32_t TimeSteps = 0;
    std::string EndTimeText;
    QLineEdit* EnergyEdit = nullptr;
    QLabel* CellLbl = nullptr;
    QLabel* DistLbl = nullptr;
    QLabel* TimeLbl = nullptr;
    QLabel* IterLbl = nullptr;
    QProgressBar* CellBarPtr = nullptr;
    QProgressBar* TimeBarPtr = nullptr;
    QLabel* PercentLbl = nullptr;
    QPushButton* StopBtn = nullptr;
    QLabel* StatusLbl = nullptr;
    QLabel* CountTimeLbl = nullptr;
    QLabel* CpuTimeLbl = nullptr;
};

} // namespace Model
