// The count command: abort a running calculation, or check the model, open the progress
// window, make the calculation directory and start the calculation with its watchers; and what
// comes back from the run: the tick, the stop message, the end of the run.
#include "main/CalcsList.h"
#include "main/MainForm.h"
#include "main/ResultsPanel.h"
#include "project/calcdir/GridCheck.h"
#include "project/launch/Launch.h"

#include "model/ModelChecks.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "model/form/ModelFormChecks.h"
#include "model/ui/Dialogs.h"
#include "model/ui/ProgressForm.h"
#include "model/ui/ProgressRelay.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;

namespace {

const QEvent::Type CalcTickEvent = static_cast<QEvent::Type>(Model::WM_CALC_TICK);

// A run the engine broke off: never shown as a finished calculation.
QString FaultText(const Model::TRunEnd& end) {
    switch (end.Fault) {
    case Model::TRunFault::WriteFailed:
        return QStringLiteral("Расчет прерван: не удалось записать файл результатов.\n") +
               QString::fromStdString(end.FaultText) +
               QStringLiteral("\nСтроки, записанные до этого, сохранены; результаты неполные.");
    case Model::TRunFault::NotFinite:
        return QStringLiteral("Расчет прерван на модельном времени ") +
               QString::fromStdString(end.FaultText) +
               QStringLiteral(" мкс: решение перестало быть конечным.\nМодель далеко вне области "
                              "применимости: проверьте параметры модели.");
    case Model::TRunFault::None:
        break;
    }
    return {};
}

// A refused start in the program's words; the engine's own reasons stay as they are.
QString RefusalText(const TLaunchRefusal& r) {
    const QString reason = QString::fromStdString(r.Reason);
    const QString pathAndReason = QString::fromStdString(r.Path) + QStringLiteral("\n") + reason;
    switch (r.Kind) {
    case ELaunchRefusal::TotalTooLong:
        return QString::fromUtf8(GridProblemText(TGridProblem::TotalTooLong));
    case ELaunchRefusal::MaterialStepSmaller:
        return QString::fromUtf8(GridProblemText(TGridProblem::MaterialStepSmaller));
    case ELaunchRefusal::ParamRefused:
        return Model::PhysicsProblemText(r.Param, QLocale());
    case ELaunchRefusal::EngineMissing:
        return r.Detail.empty() ? reason
                                : reason + QStringLiteral("\n") + QString::fromStdString(r.Detail);
    case ELaunchRefusal::DirNotCreated:
        return QString::fromUtf8(CreateDirErrorText) + pathAndReason;
    case ELaunchRefusal::FileNotWritten:
        return QString::fromUtf8(WriteFileErrorText) + pathAndReason;
    case ELaunchRefusal::OutDirUnusable:
        return QStringLiteral("Расчет не выполнен: в каталог результатов нельзя записать.\n") +
               reason;
    case ELaunchRefusal::SetupRefused:
        return QString::fromUtf8(Model::ModelRefusedLeadRu) + QStringLiteral("\n") + reason;
    }
    return reason;
}

} // namespace

void TMainForm::count() {
    if (!Model_) return;
    // While a calculation runs (or is still starting) the command aborts it, whatever the
    // model now says.
    if (runActive()) {
        Model_->RequestStop();
        restoreCursor();
        log(QStringLiteral("Abort caculations."));
        updateMenus();
        return;
    }
    if (!Config.Opened) return;
    if (!startChecks()) return;
    startCalculation();
    updateMenus();
}

bool TMainForm::startChecks() {
    // The grid (both messages), the physical checks (a value without physical meaning would
    // compute a plausible-looking wrong result) and the engine, before anything is made on disk.
    const TLaunchResult checked = CheckLaunch(*Model_);
    for (const TLaunchRefusal& refusal : checked.Refusals)
        Dialogs.Inform(this, RefusalText(refusal), QString::fromUtf8(GridCheckCaption),
                       Model::TMsgIcon::Error);
    return checked.Ok();
}

void TMainForm::openProgressWindow() {
    if (ProgressSub) {
        if (ProgressSub->isMinimized() || ProgressSub->isMaximized()) ProgressSub->showNormal();
        Mdi->setActiveSubWindow(ProgressSub);
        ProgressSub->raise();
        ProgressSub->setFocus();
        return;
    }
    auto* form = new Model::TProgressForm;
    ProgressSub = Model::TProgressForm::AddToArea(*Mdi, form);
    ProgressSub->setWindowTitle(QStringLiteral("Прогресс... "));
    ProgressSub->setWindowIcon(windowIcon());
    connect(form, &Model::TProgressForm::StopRequested, this, &TMainForm::progressStopRequested);
    // The enabled state of the window commands follows the children.
    connect(ProgressSub, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { updateMenus(); }); });
}

void TMainForm::startCalculation() {
    const QChar sep = QLocale().decimalPoint().front();
    const Model::TProgressSetup setup = Model::MakeProgressSetup(
        Model_->Params.Grid, Model_->Params.Time, sep.toLatin1() ? sep.toLatin1() : '.');
    openProgressWindow();
    Model::TProgressForm* form = progressForm();
    form->Setup(setup);
    setCursor(Qt::BusyCursor);
    ProgressSub->show();

    // The calculation directory, the output directory and the engine's set-up.
    const TLaunchResult launch =
        LaunchInProject(*Model_, CountDirs, Config.Path, Session.modelFileName().toStdString());
    if (!launch.CalcDir.empty()) {
        Session.calcStarted(QString::fromStdString(launch.CalcName),
                            QString::fromStdString(launch.ResultDir));
        RunResDir = Session.resDir();
        calcs().fill();
        calcs().select(Session.calcName());
    }
    if (!launch.Ok()) {
        const QString text = RefusalText(launch.Refusals.front());
        Dialogs.Inform(this, text, QStringLiteral("Ошибка"), Model::TMsgIcon::Error);
        if (Model::TProgressForm* f = progressForm()) f->ShowFailure(text);
        restoreCursor();
        // A directory that could not be made, or was taken away again.
        if (launch.CalcDir.empty()) calcs().fill();
        return;
    }

    // So that a model of millions of steps is seen before one waits for it.
    log(QStringLiteral("Оценка длины расчета: около ") +
        QString::fromStdString(
            Model::RoundedCountText(Model::EstimateSteps(Model_->Params).Steps)) +
        QStringLiteral(" шагов по времени"));

    Relay->Attach(progressForm());
    if (!Model_->Start()) {
        restoreCursor();
        return;
    }
    RunNumber = Model_->RunNumber();
    RunActive = true;
    RunDirWatch = TDirWatch({launch.CalcDir, launch.ResultDir});
    RunDirGoneText.clear();
    StopLogged = false;
    Model_->StartProgress(*Relay, setup);
    // The tick thread asks for a refresh once a second; at most one request waits in the
    // queue, so a busy GUI thread never piles them up.
    Model_->StartTick([this] {
        if (!TickPending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(CalcTickEvent));
    });
    if (ProgressSub)
        ProgressSub->setWindowTitle(QStringLiteral("Прогресс... [") +
                                    QString::fromLatin1(Model_->LibName) + QStringLiteral("]"));
    log(QStringLiteral("Start caculations..."));
}

bool TMainForm::runActive() const {
    // Once "Stop caculations." is written the run is over for the user, although its threads
    // take a few more milliseconds to report the end (the next Start waits for them).
    return Model_ && (Model_->IsRunning() || (RunActive && !StopLogged));
}

void TMainForm::calcStopped() {
    // The run is over (after the progress window's last values), or the engine never started.
    // Once per start: the end of the run also comes as runEnded when no window took the end.
    if (!StopLogged) logStop();
}

void TMainForm::logStop() {
    StopLogged = true;
    log(QStringLiteral("Stop caculations."));
    restoreCursor();
    updateMenus();
}

void TMainForm::progressStopRequested() {
    // A run that is still starting takes the request as soon as the engine is set up.
    if (runActive()) {
        Model_->RequestStop();
        updateMenus();
    } else {
        logStop();
    }
}

void TMainForm::runEnded(const Model::TRunEnd& end) {
    if (ShuttingDown || end.RunNumber != RunNumber) return;
    RunActive = false;
    LastRunEnd = end;
    QString failure;
    if (end.ExitCode != 0)
        failure = QString::fromStdString(end.Error);
    else if (end.InitResult == 0)
        failure = QStringLiteral("Расчет не выполнен: модель отклонена при подготовке расчета.\n") +
                  QString::fromStdString(end.SetupRefusal);
    else
        failure = FaultText(end);
    // A directory deleted under the run: the engine may have broken off on a file it could no
    // longer create before the tick noticed. The deleted directory is the reason given, and the
    // user is told it once.
    const bool toldAtTick = !RunDirGoneText.isEmpty();
    if (toldAtTick) {
        failure = RunDirGoneText;
    } else if (const std::string gone = RunDirWatch.Gone(); !gone.empty()) {
        failure = RunDirGoneText = QString::fromStdString(DirGoneText(gone));
    }
    if (!failure.isEmpty()) {
        if (!toldAtTick) log(failure.section(QLatin1Char('\n'), 0, 0));
        if (Model::TProgressForm* f = progressForm(); f && Relay->Form() == f)
            f->ShowFailure(failure);
        if (!toldAtTick)
            Dialogs.Inform(this, failure, QStringLiteral("Ошибка"), Model::TMsgIcon::Error);
    }
    // A progress window closed during the run never reported the end.
    if (!StopLogged) logStop();
    restoreCursor();
    if (Session.resDir() == RunResDir) results().refresh();
    updateMenus();
}

void TMainForm::calcTick() {
    TickPending = false;
    checkRunDir();
    // Only the results tree of the calculation that is computing is refreshed.
    if (!Config.Opened || Session.resDir() != RunResDir || calcs().renaming()) return;
    results().refresh();
}

void TMainForm::checkRunDir() {
    if (!RunDirGoneText.isEmpty() || !runActive()) return;
    const std::string gone = RunDirWatch.Gone();
    if (gone.empty()) return;
    // The engine would go on writing into files nobody can reach: the run is stopped.
    Model_->RequestStop();
    RunDirGoneText = QString::fromStdString(DirGoneText(gone));
    log(RunDirGoneText);
    if (Model::TProgressForm* f = progressForm(); f && Relay->Form() == f)
        f->ShowFailure(RunDirGoneText);
    Dialogs.Inform(this, RunDirGoneText, QStringLiteral("Ошибка"), Model::TMsgIcon::Error);
}

void TMainForm::restoreCursor() {
    unsetCursor();
}

} // namespace Main
