#include "main/RunControl.h"
#include "main/core/Session.h"
#include "model/GridCheck.h"
#include "project/AppConfig.h"
#include "project/launch/Launch.h"
#include "project/launch/RunRecord.h"

#include "base/DecimalMark.h"
#include "model/ModelChecks.h"
#include "model/calc/BurstModel.h"
#include "model/calc/Progress.h"
#include "model/form/ModelFormChecks.h"
#include "model/ui/ProgressForm.h"
#include "model/ui/ProgressRelay.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Main {

// The main window works in the project's terms: its file, calculations, trees and settings.
using namespace Project;
using namespace Model;

namespace {

const QEvent::Type CalcTickEvent = static_cast<QEvent::Type>(Model::WM_CALC_TICK);

} // namespace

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

TRunControl::TRunControl(const TWindowBasics& basics, const TRunNeeds& needs,
                         const TAppConfig& config, TSession& session, QMdiArea& mdi,
                         const std::unique_ptr<Model::TBurstModel>& model,
                         Widgets::TDialogs& dialogs)
    : Basics(basics), Needs(needs), Config(config), Session(session), Mdi(mdi), Burst(model),
      Dialogs(dialogs) {
    // Both callbacks come on the calculation thread: they only post to the GUI thread.
    Burst->OnEnd = [this](const Model::TRunEnd& end) {
        QMetaObject::invokeMethod(
            this, [this, end] { runEnded(end); }, Qt::QueuedConnection);
    };
    Burst->OnError = [this](const std::string& message) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(message)] { Basics.Log(text); },
            Qt::QueuedConnection);
    };
    Relay = new Model::TProgressRelay(this);
    connect(Relay, &Model::TProgressRelay::CalcStop, this, &TRunControl::calcStopped);
}

TRunControl::~TRunControl() = default;

void TRunControl::count() {
    if (!Burst) return;
    // While a calculation runs (or is still starting) the command aborts it, whatever the
    // model now says.
    if (active()) {
        Burst->RequestStop();
        restoreCursor();
        Basics.Log(QStringLiteral("Abort caculations."));
        Basics.UpdateMenus();
        return;
    }
    if (!Config.Opened) return;
    if (!startChecks()) return;
    startCalculation();
    Basics.UpdateMenus();
}

bool TRunControl::startChecks() {
    // The grid (both messages), the physical checks (a value without physical meaning would
    // compute a plausible-looking wrong result) and the engine, before anything is made on disk.
    const TLaunchResult checked = CheckLaunch(*Burst);
    for (const TLaunchRefusal& refusal : checked.Refusals)
        Dialogs.Inform(&Basics.Window, RefusalText(refusal), QString::fromUtf8(GridCheckCaption),
                       Widgets::TMsgIcon::Error);
    return checked.Ok();
}

void TRunControl::openProgressWindow() {
    if (ProgressSub) {
        if (ProgressSub->isMinimized() || ProgressSub->isMaximized()) ProgressSub->showNormal();
        Mdi.setActiveSubWindow(ProgressSub);
        ProgressSub->raise();
        ProgressSub->setFocus();
        return;
    }
    auto* form = new Model::TProgressForm;
    ProgressSub = Model::TProgressForm::AddToArea(Mdi, form);
    ProgressSub->setWindowTitle(QStringLiteral("Прогресс... "));
    ProgressSub->setWindowIcon(Basics.Window.windowIcon());
    connect(form, &Model::TProgressForm::StopRequested, this, &TRunControl::progressStopRequested);
    // The enabled state of the window commands follows the children.
    connect(ProgressSub, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, &Basics.Window, [this] { Basics.UpdateMenus(); }); });
}

void TRunControl::startCalculation() {
    const Model::TProgressSetup setup = Model::MakeProgressSetup(
        Burst->Params.Grid, Burst->Params.Time, Base::DecimalChar(Base::SystemDecimalMark()));
    openProgressWindow();
    Model::TProgressForm* form = progressForm();
    form->Setup(setup);
    Basics.Window.setCursor(Qt::BusyCursor);
    ProgressSub->show();

    // The calculation directory, the output directory and the engine's set-up.
    const TLaunchResult launch =
        LaunchInProject(*Burst, CountDirs, Config.Path, Session.modelFileName().toStdString());
    RunCalcDir = launch.CalcDir;
    RunSetup = setup;
    RunRecord = RunningRecord();
    if (!launch.CalcDir.empty()) {
        RunResDir = QString::fromStdString(launch.ResultDir);
        Session.calcStarted(QString::fromStdString(launch.CalcName), RunResDir);
        Needs.RefillCalcs();
        Needs.SelectCalc(Session.calcName());
    }
    if (!launch.Ok()) {
        const QString text = RefusalText(launch.Refusals.front());
        if (!launch.CalcDir.empty()) {
            WriteRunState(launch.CalcDir, RefusedRecord(RunRecord, text.toStdString()));
            Needs.RefillCalcs();
        }
        Dialogs.Inform(&Basics.Window, text, QStringLiteral("Ошибка"), Widgets::TMsgIcon::Error);
        if (Model::TProgressForm* f = progressForm()) {
            f->ShowFailure(text);
            f->RunOver();
        }
        restoreCursor();
        // A directory that could not be made, or was taken away again.
        if (launch.CalcDir.empty()) Needs.RefillCalcs();
        return;
    }

    // So that a model of millions of steps is seen before one waits for it.
    Basics.Log(
        QStringLiteral("Оценка длины расчета: около ") +
        QString::fromStdString(Model::RoundedCountText(Model::EstimateSteps(Burst->Params).Steps)) +
        QStringLiteral(" шагов по времени"));

    // Before the engine starts, so that a run killed at once still leaves its record.
    RecordOpen = WriteRunState(RunCalcDir, RunRecord).Ok();
    Relay->Attach(progressForm());
    if (!Burst->Start()) {
        RecordOpen = false;
        WriteRunState(RunCalcDir, RefusedRecord(RunRecord, "расчет не запущен"));
        restoreCursor();
        return;
    }
    State.Started(Burst->RunNumber());
    RunDirWatch = TDirWatch({launch.CalcDir, launch.ResultDir});
    RunDirGoneText.clear();
    Burst->StartProgress(*Relay, setup);
    // The tick thread asks for a refresh once a second.
    Burst->StartTick([this] { requestTick(); });
    if (ProgressSub)
        ProgressSub->setWindowTitle(QStringLiteral("Прогресс... [") +
                                    QString::fromLatin1(Burst->LibName) + QStringLiteral("]"));
    Basics.Log(QStringLiteral("Start caculations..."));
}

void TRunControl::requestTick() {
    // At most one request waits in the queue, so a busy GUI thread never piles them up.
    if (!TickPending.exchange(true))
        QCoreApplication::postEvent(&Basics.Window, new QEvent(CalcTickEvent));
}

bool TRunControl::active() const {
    // Once "Stop caculations." is written the run is over for the user, although its threads
    // take a few more milliseconds to report the end (the next Start waits for them).
    return Burst && State.Active(Burst->IsRunning());
}

void TRunControl::calcStopped() {
    // The run is over (after the progress window's last values), or the engine never started.
    // Once per start: the end of the run also comes as runEnded when no window took the end.
    if (State.StopDue()) logStop();
}

void TRunControl::logStop() {
    State.StopWritten();
    if (Model::TProgressForm* f = progressForm(); f && Relay->Form() == f) f->RunOver();
    Basics.Log(QStringLiteral("Stop caculations."));
    restoreCursor();
    Basics.UpdateMenus();
}

void TRunControl::progressStopRequested() {
    // A run that is still starting takes the request as soon as the engine is set up.
    if (active()) {
        Burst->RequestStop();
        Basics.UpdateMenus();
    } else {
        logStop();
    }
}

void TRunControl::runEnded(const Model::TRunEnd& end) {
    if (Needs.ShuttingDown() || !State.Ended(end)) return;
    QString failure = RunEndFailure(end);
    // A directory deleted under the run: the engine may have broken off on a file it could no
    // longer create before the tick noticed. The deleted directory is the reason given, and the
    // user is told it once.
    const bool toldAtTick = !RunDirGoneText.isEmpty();
    if (toldAtTick) {
        failure = RunDirGoneText;
    } else if (const std::string gone = RunDirWatch.Gone(); !gone.empty()) {
        failure = RunDirGoneText = QString::fromStdString(DirGoneText(gone));
    }
    const QString stoppedLine = showEnd(end);
    if (!failure.isEmpty()) {
        if (!toldAtTick) Basics.Log(failure.section(QLatin1Char('\n'), 0, 0));
        showFailure(failure);
        if (!toldAtTick)
            Dialogs.Inform(&Basics.Window, failure, QStringLiteral("Ошибка"),
                           Widgets::TMsgIcon::Error);
    }
    // A progress window closed during the run never reported the end.
    if (State.StopDue()) logStop();
    if (!stoppedLine.isEmpty()) Basics.Log(stoppedLine);
    restoreCursor();
    if (Session.resDir() == RunResDir) Needs.RefreshResults();
    Basics.UpdateMenus();
}

QString TRunControl::showEnd(const Model::TRunEnd& end) {
    if (RunCalcDir.empty()) return {};
    // The engine's time variable holds whole microseconds; the last row of the tables tells
    // where the run really got to.
    const double reachedUs = ReachedTimeUs(end.OutDir, 0);
    const TRunStateRecord record = EndRecord(RunRecord, end, reachedUs);
    RecordOpen = false;
    WriteRunState(RunCalcDir, record);
    Needs.RefillCalcs(); // the list marks a run that did not finish
    Model::TProgressForm* form = progressForm();
    if (form && Relay->Form() != form) form = nullptr;
    if (record.State == TRunStateKind::Stopped && reachedUs < RunSetup.EndTimeUs) {
        if (form) form->ShowEnd(reachedUs, Model::TRunEndShown::Stopped);
        const QChar sep = QChar::fromLatin1(RunSetup.DecimalSeparator);
        return QStringLiteral("Расчет остановлен на ") +
               QString::number(reachedUs, 'f', 1).replace(QLatin1Char('.'), sep) +
               QStringLiteral(" мкс из ") + QString::fromStdString(RunSetup.EndTimeText) +
               QStringLiteral(" мкс.");
    }
    // A finished run has reached its end time, though its last row may be a print period short.
    if (form && (record.State == TRunStateKind::Finished || record.State == TRunStateKind::Stopped))
        form->ShowEnd(std::max(reachedUs, RunSetup.EndTimeUs), Model::TRunEndShown::Finished);
    return {};
}

void TRunControl::recordEnd() {
    if (!RecordOpen || !Burst || Burst->IsRunning()) return;
    RecordOpen = false;
    const Model::TRunEnd& end = Burst->LastEnd;
    WriteRunState(RunCalcDir, EndRecord(RunRecord, end, ReachedTimeUs(end.OutDir, 0)));
}

void TRunControl::calcTick() {
    TickPending = false;
    checkRunDir();
    // Only the results tree of the calculation that is computing is refreshed.
    if (!Config.Opened || Session.resDir() != RunResDir || Needs.Renaming()) return;
    Needs.RefreshResults();
}

void TRunControl::checkRunDir() {
    if (!RunDirGoneText.isEmpty() || !active()) return;
    const std::string gone = RunDirWatch.Gone();
    if (gone.empty()) return;
    // The engine would go on writing into files nobody can reach: the run is stopped.
    Burst->RequestStop();
    RunDirGoneText = QString::fromStdString(DirGoneText(gone));
    Basics.Log(RunDirGoneText);
    showFailure(RunDirGoneText);
    Dialogs.Inform(&Basics.Window, RunDirGoneText, QStringLiteral("Ошибка"),
                   Widgets::TMsgIcon::Error);
}

void TRunControl::showFailure(const QString& text) {
    if (Model::TProgressForm* f = progressForm(); f && Relay->Form() == f) f->ShowFailure(text);
}

Model::TProgressForm* TRunControl::progressForm() const {
    return ProgressSub ? qobject_cast<Model::TProgressForm*>(ProgressSub->widget()) : nullptr;
}

void TRunControl::detachProgress() {
    Relay->Attach(nullptr);
}

void TRunControl::restoreCursor() {
    Basics.Window.unsetCursor();
}

} // namespace Main
