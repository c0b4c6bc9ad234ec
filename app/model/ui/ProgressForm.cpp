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
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace Model {

namespace {

const QSize MinClientSize(450, 186);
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

QProgressBar* MakeBar(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->setFixedWidth(BarWidth);
    return bar;
}

int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

TProgressForm::TProgressForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Ход расчета"));
    Build();
    m_countTimeLbl->setText(QStringLiteral("Время счета: "));
    m_cpuTimeLbl->setText(QStringLiteral("Процессорное время: "));
    setFixedSize(sizeHint().expandedTo(MinClientSize));
}

void TProgressForm::Build() {
    m_energy = new QLineEdit(this);
    m_energy->setObjectName(QStringLiteral("WchEdit"));
    m_energy->setReadOnly(true);
    m_energy->setFocusPolicy(Qt::NoFocus);
    m_energy->setFixedWidth(120);
    auto* energyRow = new QHBoxLayout;
    energyRow->addWidget(new QLabel(QStringLiteral("Wch ="), this));
    energyRow->addWidget(m_energy);
    energyRow->addStretch(1);

    m_cellLbl = MakeLine(this, "WavePosLbl");
    m_distLbl = MakeLine(this, "WavePos2Lbl");
    m_timeLbl = MakeLine(this, "TimePosLbl");
    m_iterLbl = MakeLine(this, "IterLabel");

    m_cellBar = MakeBar(this, "ProgressBarJ5");
    m_timeBar = MakeBar(this, "ProgressBarT");
    m_percentLbl = new QLabel(this);
    m_percentLbl->setObjectName(QStringLiteral("percentLabel"));
    QFont bold = m_percentLbl->font();
    bold.setBold(true);
    m_percentLbl->setFont(bold);
    m_percentLbl->setMinimumWidth(m_percentLbl->fontMetrics().horizontalAdvance("100%") + 4);
    auto* bars = new QGridLayout;
    bars->setHorizontalSpacing(6);
    bars->setVerticalSpacing(3);
    bars->addWidget(new QLabel(QStringLiteral("J"), this), 0, 0);
    bars->addWidget(m_cellBar, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("t"), this), 1, 0);
    bars->addWidget(m_timeBar, 1, 1);
    bars->addWidget(m_percentLbl, 1, 2);
    bars->setColumnStretch(3, 1);

    m_stop = new QPushButton(QStringLiteral("Стоп"), this);
    m_stop->setObjectName(QStringLiteral("BitBtn1"));
    connect(m_stop, &QPushButton::clicked, this, &TProgressForm::StopRequested);
    m_statusLbl = new QLabel(this);
    m_statusLbl->setObjectName(QStringLiteral("StatusLbl"));
    m_statusLbl->setWordWrap(true);
    m_statusLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its height is set from the text (FitHeight), not by height-for-width.
    QSizePolicy statusPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPolicy.setHeightForWidth(false);
    m_statusLbl->setSizePolicy(statusPolicy);
    QPalette pal = m_statusLbl->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    m_statusLbl->setPalette(pal);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(m_stop, 0, Qt::AlignTop);
    stopRow->addWidget(m_statusLbl, 1);

    m_countTimeLbl = new QLabel(this);
    m_countTimeLbl->setObjectName(QStringLiteral("CountTimeLbl"));
    m_cpuTimeLbl = new QLabel(this);
    m_cpuTimeLbl->setObjectName(QStringLiteral("ThreadTimesLbl"));
    m_cpuTimeLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_countTimeLbl);
    bottom->addStretch(1);
    bottom->addWidget(m_cpuTimeLbl);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(2);
    top->addLayout(energyRow);
    top->addWidget(m_cellLbl);
    top->addWidget(m_distLbl);
    top->addWidget(m_timeLbl);
    top->addWidget(m_iterLbl);
    top->addLayout(bars);
    // Spare height goes to the reason line beside "Стоп".
    top->addLayout(stopRow, 1);
    top->addLayout(bottom);

    // Room for the longest lines the run composes, so the fixed window cuts none of them.
    const QFontMetrics fm(font());
    const int longest = fm.horizontalAdvance(
        QStringLiteral("Ячейка 1234567 из 1234567 передающая среда + материал "));
    setMinimumWidth(longest + 16);
}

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

void TProgressForm::Setup(const TProgressSetup& setup) {
    m_timeSteps = setup.TimeSteps;
    m_endTimeText = setup.EndTimeText;
    m_cellBar->setRange(0, std::max(setup.CellBarMax, 0));
    m_timeBar->setRange(0, std::max(setup.TimeSteps, 0));
    // A reused window starts the new run from empty lines and bars.
    SetBarValue(m_cellBar, 0);
    SetBarValue(m_timeBar, 0);
    m_energy->setText(QStringLiteral("0"));
    m_cellLbl->clear();
    m_distLbl->clear();
    m_timeLbl->setText(FromStd(TimeLineText(0, setup.EndTimeText)));
    m_iterLbl->clear();
    m_percentLbl->setText(QStringLiteral("0%"));
    m_statusLbl->clear();
    m_statusLbl->setMinimumHeight(0);
    m_countTimeLbl->setText(QStringLiteral("Время счета: "));
    m_cpuTimeLbl->setText(QStringLiteral("Процессорное время: "));
    m_stop->setEnabled(true);
}

void TProgressForm::SetBarValue(QProgressBar* bar, int64_t value) {
    // A position beyond the maximum shows a full bar (QProgressBar would ignore it).
    bar->setValue(std::clamp(ClampToInt(value), bar->minimum(), bar->maximum()));
}

void TProgressForm::Apply(const TProgressMsg& msg) {
    switch (msg.Msg) {
    case WM_CALC_TIME:
        SetBarValue(m_timeBar, msg.LParam);
        m_percentLbl->setText(QString::number(TimePercent(msg.LParam, m_timeSteps)) + "%");
        m_energy->setText(QString::number(msg.WParam));
        m_timeLbl->setText(FromStd(TimeLineText(msg.LParam, m_endTimeText)));
        break;
    case WM_CALC_CELL:
        SetBarValue(m_cellBar, msg.LParam);
        m_cellLbl->setText(FromStd(msg.CellText));
        m_distLbl->setText(FromStd(msg.DistText));
        break;
    case WM_CALC_CELLMAX: {
        const int position = m_cellBar->value();
        m_cellBar->setRange(0, std::max(ClampToInt(msg.LParam), 0));
        SetBarValue(m_cellBar, position);
        break;
    }
    case WM_CALC_ITER:
        m_iterLbl->setText(FromStd(IterText(msg.LParam)));
        m_countTimeLbl->setText(FromStd(CountTimeText(msg.WParam)));
        break;
    case WM_CALC_END:
        if (msg.WParam == CalcEndCpuTime) {
            m_cpuTimeLbl->setText(FromStd(CpuTimeText(msg.LParam)));
        } else if (msg.WParam == CalcEndModelTime) {
            // Full whatever the last whole microsecond was.
            SetBarValue(m_timeBar, msg.LParam + 2);
            m_percentLbl->setText(QStringLiteral("100%"));
        } else if (msg.WParam == CalcEndWch) {
            m_energy->setText(QString::number(msg.LParam));
        }
        break;
    default:
        break;
    }
}

void TProgressForm::ShowFailure(const QString& reason) {
    m_percentLbl->clear();
    m_statusLbl->setText(reason);
    m_statusLbl->setToolTip(reason);
    FitHeight();
}

void TProgressForm::FitHeight() {
    // The window is fixed: grow it (and its sub-window) until a long reason shows whole. The
    // text is measured a little narrower than the label, whose own height-for-width can wrap a
    // word differently from its painting.
    layout()->activate();
    const QRect room(0, 0, std::max(m_statusLbl->contentsRect().width() - 12, 50), 100000);
    const int wanted = m_statusLbl->fontMetrics()
                           .boundingRect(room, Qt::TextWordWrap, m_statusLbl->text())
                           .height() +
                       4;
    m_statusLbl->setMinimumHeight(wanted);
    QWidget* frame = parentWidget();
    for (int pass = 0; pass < 4; ++pass) {
        layout()->activate();
        const int free =
            m_countTimeLbl->y() - layout()->spacing() - (m_statusLbl->y() + m_statusLbl->height());
        const int extra = std::max(wanted - m_statusLbl->height(), -free);
        if (extra <= 0) return;
        const QSize frameExtra = frame ? frame->size() - size() : QSize();
        setFixedSize(width(), height() + extra);
        if (frame && qobject_cast<QMdiSubWindow*>(frame)) frame->setFixedSize(size() + frameExtra);
    }
}

QString TProgressForm::EnergyText() const {
    return m_energy->text();
}
QString TProgressForm::CellLine() const {
    return m_cellLbl->text();
}
QString TProgressForm::DistLine() const {
    return m_distLbl->text();
}
QString TProgressForm::TimeLine() const {
    return m_timeLbl->text();
}
QString TProgressForm::IterLine() const {
    return m_iterLbl->text();
}
QString TProgressForm::PercentText() const {
    return m_percentLbl->text();
}
QString TProgressForm::CountTimeLine() const {
    return m_countTimeLbl->text();
}
QString TProgressForm::CpuTimeLine() const {
    return m_cpuTimeLbl->text();
}
QString TProgressForm::StatusLine() const {
    return m_statusLbl->text();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    // A running calculation is stopped before the window goes.
    emit StopRequested();
    event->accept();
}

} // namespace Model
