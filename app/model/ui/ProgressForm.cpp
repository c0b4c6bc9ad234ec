/*
 * Builds and drives the progress window of one calculation run. Setup resets the bars, lines and
 * run state and starts a one-second timer. Apply then turns each poller message into line, bar and
 * percentage updates, keeping the latest model time and cell count for LookAtRun's remaining-time
 * estimate. At the end ShowEnd writes the reached time, RunOver stops the timer and disables
 * "Стоп", and ShowFailure shows a reason and grows the fixed window to fit it. Setup must precede
 * a run's messages, since it sets the bar ranges and clears the flag ShowEnd leaves.
 */
#include "model/ui/ProgressForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Model {

namespace {

// The smallest client size; the constructor fixes the window at its size hint grown to at least
// this.
const QSize MinClientSize(450, 186);
// Both bars share one fixed width so they line up one under the other.
constexpr int BarWidth = 386;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* MakeLine(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // A long line is cut at the window's edge instead of widening a fixed window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A range of 0 to 0 makes the bar a busy indicator until Setup gives it a maximum; its own text is
// hidden because the percentage has a label of its own.
QProgressBar* MakeBar(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->setFixedWidth(BarWidth);
    return bar;
}

QString StoppedText(int percent) {
    return QStringLiteral("Остановлен: %1%").arg(percent);
}

// Saturates instead of wrapping: 5000000000 becomes 2147483647, and anything below the int range
// becomes its minimum.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Ход расчета"));
    Build();
    CountTimeLbl->setText(QStringLiteral("Время счета: "));
    CpuTimeLbl->setText(QStringLiteral("Процессорное время: "));
    setFixedSize(sizeHint().expandedTo(MinClientSize));
}

void TProgressForm::Build() {
    EnergyEdit = new QLineEdit(this);
    EnergyEdit->setObjectName(QStringLiteral("WchEdit"));
    EnergyEdit->setReadOnly(true);
    EnergyEdit->setFocusPolicy(Qt::NoFocus);
    EnergyEdit->setFixedWidth(120);
    auto* energyRow = new QHBoxLayout;
    energyRow->addWidget(new QLabel(QStringLiteral("Wch ="), this));
    energyRow->addWidget(EnergyEdit);
    // The energy delivered to the load so far, in whole joules.
    auto* energyUnit = new QLabel(QStringLiteral("Дж"), this);
    energyUnit->setObjectName(QStringLiteral("WchUnitLbl"));
    energyRow->addWidget(energyUnit);
    energyRow->addStretch(1);

    CellLbl = MakeLine(this, "WavePosLbl");
    DistLbl = MakeLine(this, "WavePos2Lbl");
    TimeLbl = MakeLine(this, "TimePosLbl");
    IterLbl = MakeLine(this, "IterLabel");
    RemainLbl = MakeLine(this, "RemainLbl");
    // Created stopped: Setup starts it and RunOver stops it, so the estimate is sampled only while
    // a run goes.
    LookTimer = new QTimer(this);
    LookTimer->setInterval(1000);
    connect(LookTimer, &QTimer::timeout, this, &TProgressForm::LookAtRun);

    CellBarPtr = MakeBar(this, "ProgressBarJ5");
    TimeBarPtr = MakeBar(this, "ProgressBarT");
    PercentLbl = new QLabel(this);
    PercentLbl->setObjectName(QStringLiteral("percentLabel"));
    QFont bold = PercentLbl->font();
    bold.setBold(true);
    PercentLbl->setFont(bold);
    auto* bars = new QGridLayout;
    bars->setHorizontalSpacing(6);
    bars->setVerticalSpacing(3);
    bars->addWidget(new QLabel(QStringLiteral("J"), this), 0, 0);
    bars->addWidget(CellBarPtr, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("t"), this), 1, 0);
    bars->addWidget(TimeBarPtr, 1, 1);
    bars->addWidget(PercentLbl, 1, 2);
    bars->setColumnStretch(3, 1);

    StopBtn = new QPushButton(QStringLiteral("Стоп"), this);
    StopBtn->setObjectName(QStringLiteral("BitBtn1"));
    connect(StopBtn, &QPushButton::clicked, this, &TProgressForm::StopRequested);
    StatusLbl = new QLabel(this);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setWordWrap(true);
    StatusLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its height is set from the text (FitHeight), not by height-for-width.
    QSizePolicy statusPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPolicy.setHeightForWidth(false);
    StatusLbl->setSizePolicy(statusPolicy);
    QPalette pal = StatusLbl->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    StatusLbl->setPalette(pal);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(StopBtn, 0, Qt::AlignTop);
    stopRow->addWidget(StatusLbl, 1);

    CountTimeLbl = new QLabel(this);
    CountTimeLbl->setObjectName(QStringLiteral("CountTimeLbl"));
    CpuTimeLbl = new QLabel(this);
    CpuTimeLbl->setObjectName(QStringLiteral("ThreadTimesLbl"));
    CpuTimeLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CountTimeLbl);
    bottom->addStretch(1);
    bottom->addWidget(CpuTimeLbl);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(2);
    top->addLayout(energyRow);
    top->addWidget(CellLbl);
    top->addWidget(DistLbl);
    top->addWidget(TimeLbl);
    top->addWidget(IterLbl);
    top->addWidget(RemainLbl);
    top->addLayout(bars);
    // Spare height goes to the reason line beside "Стоп".
    top->addLayout(stopRow, 1);
    top->addLayout(bottom);

    // Room for the longest lines the run composes, so the fixed window cuts none of them.
    const QFontMetrics fm(font());
    const int longest = fm.horizontalAdvance(
        QStringLiteral("Ячейка 1234567 из 1234567 передающая среда + материал "));
    setMinimumWidth(longest + 16);
    // Wide enough for the two-digit stopped text, the longest one ShowEnd writes, so it fits
    // beside the time bar.
    PercentLbl->setMinimumWidth(PercentLbl->fontMetrics().horizontalAdvance(StoppedText(99)) + 4);
}

// The sub-window is fixed at its size hint, so FitHeight later has to resize it explicitly
// together with the form.
QMdiSubWindow* TProgressForm::AddToArea(QMdiArea& area, TProgressForm* form) {
    auto* sub = new QMdiSubWindow;
    sub->setWidget(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    sub->setWindowTitle(form->windowTitle());
    area.addSubWindow(sub);
    sub->setFixedSize(sub->sizeHint());
    sub->show();
    return sub;
}

// Reusable for every run. Negative maxima become 0, which shows a busy bar. The clock and the
// estimator restart from the new end time, and EndShown is cleared, so elapsed time and end
// handling start over.
void TProgressForm::Setup(const TProgressSetup& setup) {
    TimeSteps = setup.TimeSteps;
    EndTimeText = setup.EndTimeText;
    EndTimeUs = setup.EndTimeUs;
    DecimalSeparator = setup.DecimalSeparator;
    LastTimeUs = 0;
    LastCells = 0;
    EndShown = false;
    Remaining = TRemainingTime(setup.EndTimeUs);
    RemainLbl->clear();
    Clock.start();
    LookTimer->start();
    CellBarPtr->setRange(0, std::max(setup.CellBarMax, 0));
    TimeBarPtr->setRange(0, std::max(setup.TimeSteps, 0));
    // A reused window starts the new run from empty lines and bars.
    SetBarValue(CellBarPtr, 0);
    SetBarValue(TimeBarPtr, 0);
    EnergyEdit->setText(QStringLiteral("0"));
    CellLbl->clear();
    DistLbl->clear();
    TimeLbl->setText(FromStd(TimeLineText(0, setup.EndTimeText)));
    IterLbl->clear();
    PercentLbl->setText(QStringLiteral("0%"));
    StatusLbl->clear();
    StatusLbl->setMinimumHeight(0);
    CountTimeLbl->setText(QStringLiteral("Время счета: "));
    CpuTimeLbl->setText(QStringLiteral("Процессорное время: "));
    StopBtn->setEnabled(true);
}

// The value is first saturated to int, then pinned into the bar's range: with maximum 1000, 1200
// shows 1000 and -5 shows 0.
void TProgressForm::SetBarValue(QProgressBar* bar, int64_t value) {
    // A position beyond the maximum shows a full bar (QProgressBar would ignore it).
    bar->setValue(std::clamp(ClampToInt(value), bar->minimum(), bar->maximum()));
}

// Each message carries its values in LParam and WParam. WM_CALC_TIME brings the model time and the
// energy, WM_CALC_CELL the cell count, WM_CALC_ITER the values IterText and CountTimeText format.
// For WM_CALC_END, WParam is a selector and LParam its value.
void TProgressForm::Apply(const TProgressMsg& msg) {
    switch (msg.Msg) {
    case WM_CALC_TIME:
        // Kept for LookAtRun, which samples the remaining time from the last model time and cell
        // count shown.
        LastTimeUs = msg.LParam;
        SetBarValue(TimeBarPtr, msg.LParam);
        PercentLbl->setText(QString::number(TimePercent(msg.LParam, TimeSteps)) + "%");
        EnergyEdit->setText(QString::number(msg.WParam));
        TimeLbl->setText(FromStd(TimeLineText(msg.LParam, EndTimeText)));
        break;
    case WM_CALC_CELL:
        LastCells = msg.LParam;
        SetBarValue(CellBarPtr, msg.LParam);
        CellLbl->setText(FromStd(msg.CellText));
        DistLbl->setText(FromStd(msg.DistText));
        break;
    case WM_CALC_CELLMAX: {
        // Read before setRange, which resets a bar whose value falls outside the new range.
        // SetBarValue then pins it, so a value of 800 under a new maximum of 500 shows a full bar.
        const int position = CellBarPtr->value();
        CellBarPtr->setRange(0, std::max(ClampToInt(msg.LParam), 0));
        SetBarValue(CellBarPtr, position);
        break;
    }
    case WM_CALC_ITER:
        IterLbl->setText(FromStd(IterText(msg.LParam)));
        CountTimeLbl->setText(FromStd(CountTimeText(msg.WParam)));
        break;
    case WM_CALC_END:
        // The model-time branch is skipped once ShowEnd has run, so a late message cannot turn a
        // stopped run's real percentage into 100%.
        if (msg.WParam == CalcEndCpuTime) {
            CpuTimeLbl->setText(FromStd(CpuTimeText(msg.LParam)));
        } else if (msg.WParam == CalcEndModelTime && !EndShown) {
            // Full whatever the last whole microsecond was.
            SetBarValue(TimeBarPtr, msg.LParam + 2);
            PercentLbl->setText(QStringLiteral("100%"));
        } else if (msg.WParam == CalcEndWch) {
            EnergyEdit->setText(QString::number(msg.LParam));
        }
        break;
    default:
        break;
    }
}

// The line is rewritten only when Sample reports a change; while no estimate exists the line stays
// empty.
void TProgressForm::LookAtRun() {
    if (!Remaining.Sample(Clock.elapsed(), static_cast<double>(LastTimeUs), LastCells)) return;
    RemainLbl->setText(Remaining.Shown() ? FromStd(RemainingText(*Remaining.Shown())) : QString());
}

// Sampling stops first, so the timer cannot put the estimate back after the line is cleared.
void TProgressForm::RunOver() {
    LookTimer->stop();
    RemainLbl->clear();
    StopBtn->setEnabled(false);
}

// EndShown is set before anything is shown, which makes Apply leave the time bar's final state to
// this method.
void TProgressForm::ShowEnd(double reachedUs, TRunEndShown how) {
    EndShown = true;
    // One decimal, with the project's separator: 18.04 with ',' gives "18,0".
    const QString reached = QString::number(reachedUs, 'f', 1)
                                .replace(QLatin1Char('.'), QChar::fromLatin1(DecimalSeparator));
    QString line = QStringLiteral("Время ") + reached + QStringLiteral(" из ") +
                   FromStd(EndTimeText) + QStringLiteral(" мкс");
    if (how == TRunEndShown::Finished) {
        SetBarValue(TimeBarPtr, TimeBarPtr->maximum());
        PercentLbl->setText(QStringLiteral("100%"));
    } else {
        // The real share of the model time computed: a stopped run never shows 100 %.
        const double share = EndTimeUs > 0 ? reachedUs / EndTimeUs * 100 : 0;
        // Floored and held to 0..99: reaching 59.7 of 100 us shows 59%, and 99.99 still shows 99%.
        // An end time of 0 gives 0%.
        const int percent = std::clamp(static_cast<int>(std::floor(share)), 0, 99);
        SetBarValue(TimeBarPtr, static_cast<int64_t>(reachedUs));
        PercentLbl->setText(StoppedText(percent));
        line += QStringLiteral(" (расчет остановлен)");
    }
    TimeLbl->setText(line);
}

// The percentage is cleared, not left at a value; the tooltip repeats the reason.
void TProgressForm::ShowFailure(const QString& reason) {
    PercentLbl->clear();
    StatusLbl->setText(reason);
    StatusLbl->setToolTip(reason);
    FitHeight();
}

void TProgressForm::FitHeight() {
    // The window is fixed: grow it (and its sub-window) until a long reason shows whole. The
    // text is measured a little narrower than the label, whose own height-for-width can wrap a
    // word differently from its painting.
    layout()->activate();
    // The huge height leaves only the width to decide the wrapping: the measure is 12 px narrower,
    // never under 50, and 4 px are added to the result.
    const QRect room(0, 0, std::max(StatusLbl->contentsRect().width() - 12, 50), 100000);
    const int wanted =
        StatusLbl->fontMetrics().boundingRect(room, Qt::TextWordWrap, StatusLbl->text()).height() +
        4;
    StatusLbl->setMinimumHeight(wanted);
    QWidget* frame = parentWidget();
    // Each pass relays out and measures the gap between the reason line and the time line below
    // it. It stops as soon as no growth is needed, after four passes at most.
    for (int pass = 0; pass < 4; ++pass) {
        layout()->activate();
        const int free =
            CountTimeLbl->y() - layout()->spacing() - (StatusLbl->y() + StatusLbl->height());
        // The window grows by the missing height, or by the overlap when the gap is negative: a
        // label of 40 px, wanted 60 and gap 0 give 20 px more.
        const int extra = std::max(wanted - StatusLbl->height(), -free);
        if (extra <= 0) return;
        // The frame's margin over the form is taken before the form grows, so a QMdiSubWindow
        // frame grows by exactly the same amount.
        const QSize frameExtra = frame ? frame->size() - size() : QSize();
        setFixedSize(width(), height() + extra);
        if (frame && qobject_cast<QMdiSubWindow*>(frame)) frame->setFixedSize(size() + frameExtra);
    }
}

QString TProgressForm::EnergyText() const {
    return EnergyEdit->text();
}
QString TProgressForm::CellLine() const {
    return CellLbl->text();
}
QString TProgressForm::DistLine() const {
    return DistLbl->text();
}
QString TProgressForm::TimeLine() const {
    return TimeLbl->text();
}
QString TProgressForm::IterLine() const {
    return IterLbl->text();
}
QString TProgressForm::RemainingLine() const {
    return RemainLbl->text();
}
QString TProgressForm::PercentText() const {
    return PercentLbl->text();
}
QString TProgressForm::CountTimeLine() const {
    return CountTimeLbl->text();
}
QString TProgressForm::CpuTimeLine() const {
    return CpuTimeLbl->text();
}
QString TProgressForm::StatusLine() const {
    return StatusLbl->text();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    // A running calculation is stopped before the window goes.
    emit StopRequested();
    event->accept();
}

} // namespace Model
