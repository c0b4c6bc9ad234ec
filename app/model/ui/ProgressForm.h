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
//     ... at the end: form->ShowEnd(18.0, TRunEndShown::Stopped);  form->RunOver();
// While the run goes, the line under the iterations shows the remaining time once there is enough
// of the run to estimate it from (model/calc/RemainingTime.h: the model time and the cells in use
// as the front grows); the window looks at the run once a second.
#pragma once

#include "model/calc/Progress.h"
#include "model/calc/RemainingTime.h"

#include <QElapsedTimer>

#include <QString>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Model {

// How a run that ended is shown: at its end time, or stopped before it.
enum class TRunEndShown { Finished, Stopped };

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
    // The model time the run reached (us, from its result tables): the time line and, for a
    // stopped run, its real percentage ("Остановлен: 59%") instead of "100%".
    void ShowEnd(double reachedUs, TRunEndShown how);
    // The run is over: "Стоп" is disabled, the remaining time goes.
    void RunOver();

    // Read-back for tests.
    QString EnergyText() const;
    QString CellLine() const;
    QString DistLine() const;
    QString TimeLine() const;
    QString IterLine() const;
    QString RemainingLine() const;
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
    void LookAtRun(); // once a second while the run goes: the remaining time

    int32_t TimeSteps = 0;
    std::string EndTimeText;
    double EndTimeUs = 0;
    char DecimalSeparator = '.';
    int64_t LastTimeUs = 0; // the model time last shown
    int64_t LastCells = 0;  // the cells in use last shown
    bool EndShown = false;  // ShowEnd has put the reached time in place of the final message's
    QElapsedTimer Clock;    // since the set-up of the run
    QTimer* LookTimer = nullptr;
    TRemainingTime Remaining;
    QLineEdit* EnergyEdit = nullptr;
    QLabel* CellLbl = nullptr;
    QLabel* DistLbl = nullptr;
    QLabel* TimeLbl = nullptr;
    QLabel* IterLbl = nullptr;
    QLabel* RemainLbl = nullptr;
    QProgressBar* CellBarPtr = nullptr;
    QProgressBar* TimeBarPtr = nullptr;
    QLabel* PercentLbl = nullptr;
    QPushButton* StopBtn = nullptr;
    QLabel* StatusLbl = nullptr;
    QLabel* CountTimeLbl = nullptr;
    QLabel* CpuTimeLbl = nullptr;
};

} // namespace Model
