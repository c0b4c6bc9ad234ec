/*
 * The run is tracked by the number the engine gave its start, so a late end from an earlier start
 * is told apart from the awaited one. Started, StopWritten and Ended move it through Running,
 * Ending and Idle. RunEndFailure turns an ended run's report into the failure text shown to the
 * user.
 */
#include "main/core/RunState.h"

namespace Main {

namespace {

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
    // TRunFault::None yields an empty text, the mark of a run that ended as it should.
    return {};
}

} // namespace

void TRunState::Started(std::uint64_t runNumber) {
    RunNumber = runNumber;
    EndAwaited = true;
    StopLogged = false;
}

bool TRunState::Ended(const Model::TRunEnd& end) {
    // An end with another number leaves EndAwaited and LastEnd_ untouched.
    if (end.RunNumber != RunNumber) return false;
    EndAwaited = false;
    LastEnd_ = end;
    return true;
}

TRunPhase TRunState::Phase() const {
    if (!EndAwaited) return TRunPhase::Idle;
    return StopLogged ? TRunPhase::Ending : TRunPhase::Running;
}

QString RunEndFailure(const Model::TRunEnd& end) {
    // The checks run in order: a nonzero exit code comes before a refused set-up, which comes
    // before an engine fault.
    if (end.ExitCode != 0) return QString::fromStdString(end.Error);
    if (end.InitResult == 0)
        return QStringLiteral("Расчет не выполнен: модель отклонена при подготовке расчета.\n") +
               QString::fromStdString(end.SetupRefusal);
    return FaultText(end);
}

} // namespace Main
