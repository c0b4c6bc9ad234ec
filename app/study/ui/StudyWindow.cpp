#include "study/ui/StudyWindow.h"

#include "base/DecimalMark.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "results/KeyFigures.h"
#include "results/ResultListing.h"
#include "study/StudyCluster.h"
#include "study/StudySlurm.h"
#include "study/form/ParamNames.h"
#include "study/form/StudyInput.h"
#include "study/form/StudyProgress.h"
#include "widgets/TableFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

namespace Study {

using namespace Project;
using namespace Study;

namespace {

// A cell's text margin on each side, as the item views draw it.
constexpr int CellPaddingPx = 3; // px

// The widest a column gets: a stop's or a refusal's first words; the whole text is the cell's
// tooltip.
int MostColumnPx(const QWidget& table) {
    return table.fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60;
}

constexpr int OwnerTickMs = 200;
constexpr int ViewerTickMs = 1000;
// The cluster is asked this often: squeue and scontrol are a load on its controller.
constexpr int ClusterTickMs = 5000;

bool HasEnded(EPointState s) {
    return s != EPointState::Waiting && s != EPointState::Running;
}

QString S(const std::string& s) {
    return QString::fromStdString(s);
}

// Without group separators, as the model dialog and the comparison show numbers: "3,000" would
// read as three to a user with the decimal comma.
QString NumberText(double value, char format, int precision) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, format, precision);
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

} // namespace

TStudyWindow::TStudyWindow(const QString& projectDir, const QString& studyDir, TServices services,
                           QWidget* parent)
    : QWidget(parent), ProjectDir(projectDir), Dir(studyDir), Services(std::move(services)) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    HeaderLabel = new QLabel(this);
    HeaderLabel->setObjectName(QStringLiteral("StudyHeader"));
    HeaderLabel->setWordWrap(true);
    top->addWidget(HeaderLabel);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    StopButton = button("StopButton", "Стоп");
    ResumeButton = button("ResumeButton", "Продолжить");
    OpenButton = button("OpenCalcButton", "Открыть расчет");
    CompareButton = button("CompareButton", "Сравнить");
    SbatchEdit = new QLineEdit(this);
    SbatchEdit->setObjectName(QStringLiteral("SbatchEdit"));
    SbatchEdit->setPlaceholderText(QStringLiteral("параметры sbatch"));
    SbatchEdit->setToolTip(QStringLiteral("Параметры sbatch для «Продолжить»"));
    SbatchEdit->hide();
    buttons->addWidget(SbatchEdit, 1);
    buttons->addStretch(1);
    top->addLayout(buttons);

    PointsTable = new QTableWidget(this);
    PointsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    PointsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    PointsTable->verticalHeader()->hide();
    PointsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PointsTable->setWordWrap(false);
    PointsTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // In a narrow window the columns narrow and names are cut in the middle: the key figures
    // stay in sight without a horizontal scroll bar.
    Widgets::KeepColumnsFitted(*PointsTable, MostColumnPx(*PointsTable));
    top->addWidget(PointsTable, 1);

    connect(StopButton, &QPushButton::clicked, this, &TStudyWindow::Stop);
    connect(ResumeButton, &QPushButton::clicked, this, [this] { Resume(); });
    connect(OpenButton, &QPushButton::clicked, this, [this] {
        if (const QString calc = SelectedCalc(); !calc.isEmpty()) emit OpenCalc(calc);
    });
    connect(CompareButton, &QPushButton::clicked, this, [this] {
        std::vector<std::string> calcs;
        for (const TStudyPoint& p : State.Points)
            if (!p.CalcDir.empty()) calcs.push_back(p.CalcDir);
        emit Compare(calcs);
    });
    connect(PointsTable, &QTableWidget::itemSelectionChanged, this, &TStudyWindow::UpdateButtons);
    connect(PointsTable, &QTableWidget::cellDoubleClicked, this, [this] {
        if (const QString calc = SelectedCalc(); !calc.isEmpty()) emit OpenCalc(calc);
    });

    Timer = new QTimer(this);
    connect(Timer, &QTimer::timeout, this, &TStudyWindow::Tick);

    // Who owns the study now: a live other owner leaves it to be watched only. The timer looks
    // again every second, so the window follows owners that take the study up or end later.
    Holder = StudyOwner(Dir.toStdString());
    ViewOnly = Holder.has_value();
    if (std::optional<TStudy> read = ReadFromDisk()) Adopt(std::move(*read));
    Timer->start(ViewerTickMs);
    // Points with a cluster's task: the study is followed there, its states asked for at once.
    if (std::any_of(State.Points.begin(), State.Points.end(),
                    [](const TStudyPoint& p) { return !p.JobId.empty(); })) {
        MakeClusterRun();
        // A resubmission goes where the last one went unless the options are changed here.
        SbatchEdit->setText(S(OptionWordsText(State.SbatchWords)));
        RefreshCluster();
    }
    setWindowTitle(QStringLiteral("Серия расчетов: ") + S(State.Name));
    BuildTable();
    ShowStates();
}

TStudyWindow::~TStudyWindow() {
    // Anything still running is killed and reaped by the queue; the lock goes with the window.
    for (auto& [fd, n] : Notifiers)
        delete n;
    Owner.reset();
}

std::optional<TStudy> TStudyWindow::ReadFromDisk() {
    TStudyRead read = ReadStudyFile(Dir.toStdString());
    if (!read.Study) {
        HeaderLabel->setText(QStringLiteral("Файл серии не прочитан: ") + S(read.Error));
        return std::nullopt;
    }
    // Without an owner a point still marked running is one whose run left no record.
    UpdateStates(*read.Study, ProjectDir.toStdString(), TProjectLock::HostName(),
                 ViewOnly ? EUpdateFor::Running : EUpdateFor::Resume);
    return std::move(read.Study);
}

void TStudyWindow::Adopt(TStudy now) {
    const std::vector<TStudyPoint> before = std::move(State.Points);
    State = std::move(now);
    for (std::size_t i = 0; i < State.Points.size(); ++i) {
        const TStudyPoint& p = State.Points[i];
        const TStudyPoint* was = i < before.size() ? &before[i] : nullptr;
        // A refused point shows why it was refused, not what an earlier run of it left.
        if (!HasEnded(p.State) || p.State == EPointState::Refused) {
            Figures.erase(p.Index);
            EndTexts.erase(p.Index);
        } else if (!was || !HasEnded(was->State) || p.CalcDir != was->CalcDir ||
                   !Figures.count(p.Index))
            ReadFigures(p.Index);
    }
}

QPushButton* TStudyWindow::Button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void TStudyWindow::BuildTable() {
    QStringList heads{QStringLiteral("№")};
    for (const TVariedParam& v : State.Varied) {
        const auto f = StudyFieldBySetName(S(v.Name));
        heads << (f ? ParamNameOf(f->Field).Heading() : S(v.Name));
    }
    heads << QStringLiteral("Расчет") << QStringLiteral("Состояние")
          << QStringLiteral("Подробности");
    for (const Results::TKeyFigure& k : Results::KeyFigureTemplates())
        heads << QString::fromUtf8(k.Name.data(), qsizetype(k.Name.size())) + QStringLiteral(", ") +
                     QString::fromUtf8(k.Unit.data(), qsizetype(k.Unit.size()));
    PointsTable->setColumnCount(int(heads.size()));
    PointsTable->setHorizontalHeaderLabels(heads);
    PointsTable->setRowCount(int(State.Points.size()));
    for (int row = 0; row < int(State.Points.size()); ++row) {
        const TStudyPoint& p = State.Points[std::size_t(row)];
        PointsTable->setItem(row, 0, Cell(QString::number(p.Index + 1), Qt::AlignRight));
        for (std::size_t k = 0; k < p.Values.size() && k < State.Varied.size(); ++k) {
            const auto f = StudyFieldBySetName(S(State.Varied[k].Name));
            const double shown = f ? ShownValue(f->Field, p.Values[k]) : p.Values[k];
            PointsTable->setItem(row, int(k) + 1, Cell(NumberText(shown, 'g', 6), Qt::AlignRight));
        }
    }
    FitColumns();
}

void TStudyWindow::FitColumns() {
    FitQueued = false;
    Wanted = Widgets::FitColumns(*PointsTable, MostColumnPx(*PointsTable));
}

void TStudyWindow::ReadFigures(int index) {
    const TStudyPoint& p = State.Points[std::size_t(index)];
    if (p.CalcDir.empty()) return;
    const Results::TKeyFigures figures = Results::ReadKeyFigures(
        ProjectDir.toStdString() + "/" + p.CalcDir + "/" + Results::ResultDirName,
        p.State == EPointState::Finished ? Results::TRunEnd::Finished
                                         : Results::TRunEnd::NotFinished);
    std::vector<QString> cells;
    for (const Results::TKeyFigure& k : figures) {
        if (k.State == Results::TFigureState::Missing)
            cells.push_back(QStringLiteral("—"));
        else
            cells.push_back(
                NumberText(k.Value, 'f', k.Decimals) +
                (k.State == Results::TFigureState::Incomplete ? QStringLiteral("*") : QString()));
    }
    Figures[index] = std::move(cells);
    // The end in the program's words, as the calculations list tells it; the study file keeps
    // the runner's.
    const std::string calcDir = ProjectDir.toStdString() + "/" + p.CalcDir;
    if (const auto record = ReadRunState(calcDir)) {
        const std::string text =
            RunStateText(*record, RunOutcome(*record, TProjectLock::HostName()),
                         Base::DecimalChar(Base::SystemDecimalMark()));
        if (!text.empty())
            EndTexts[index] = S(text);
        else
            EndTexts.erase(index);
    }
}

bool TStudyWindow::SetCell(int row, int column, const QString& text, Qt::Alignment align,
                           const QString& tip) {
    // A cell is only touched when its text changes: the table is shown again on every tick, and
    // replacing unchanged items would relayout and repaint it each time.
    QTableWidgetItem* item = PointsTable->item(row, column);
    if (!item) {
        item = Cell(text, align);
        item->setToolTip(tip);
        PointsTable->setItem(row, column, item);
        WantWidth(column, text);
        return true;
    }
    if (item->text() == text) return false;
    item->setText(text);
    item->setToolTip(tip);
    WantWidth(column, text);
    return true;
}

void TStudyWindow::WantWidth(int column, const QString& text) {
    // The columns are fitted again once, after the tick, when a text wants more than its column
    // was given room for.
    const int width =
        std::min(PointsTable->fontMetrics().horizontalAdvance(text) + 2 * CellPaddingPx,
                 MostColumnPx(*PointsTable));
    if (FitQueued || (std::size_t(column) < Wanted.size() && width <= Wanted[std::size_t(column)]))
        return;
    FitQueued = true;
    QTimer::singleShot(0, this, &TStudyWindow::FitColumns);
}

void TStudyWindow::ShowRow(int row) {
    const TStudyPoint& p = State.Points[std::size_t(row)];
    const int first = 1 + int(State.Varied.size());
    SetCell(row, first, S(p.CalcDir));
    SetCell(row, first + 1, PointStateText(p.State));
    const auto endText = EndTexts.find(p.Index);
    QString reason = endText != EndTexts.end() && p.State != EPointState::Running &&
                             p.State != EPointState::Waiting
                         ? endText->second
                         : PointReasonText(p.Reason);
    // A cluster's point that waits or runs is known there by its task.
    if (reason.isEmpty() && !p.JobId.empty() && !HasEnded(p.State))
        reason = QStringLiteral("задача Slurm ") + S(p.JobId);
    if (Owner && p.State == EPointState::Running)
        for (const TRunningPoint& run : Owner->Running())
            if (run.Index == p.Index && run.HasProgress) {
                reason = QStringLiteral("%1 из %2 мкс")
                             .arg(run.Progress.TimeUs)
                             .arg(NumberText(run.Progress.EndTimeUs, 'g', 6));
                const auto clock = PointClocks.find(p.Index);
                if (clock != PointClocks.end() && clock->second.Remaining.Shown())
                    reason += QStringLiteral(", осталось около ") +
                              DurationText(double(*clock->second.Remaining.Shown()) / 1000);
            }
    SetCell(row, first + 2, reason, Qt::AlignLeft, reason);
    const auto figures = Figures.find(p.Index);
    for (int k = 0; k < int(Results::KeyFigureCount); ++k) {
        const QString text = figures == Figures.end() ? QString() : figures->second[std::size_t(k)];
        // The mark of a figure read off a run that did not finish, said as the comparison says it.
        SetCell(row, first + 3 + k, text, Qt::AlignRight,
                text.endsWith(QLatin1Char('*'))
                    ? QStringLiteral("Расчет не завершен: значение по записанной части")
                    : QString());
    }
}

void TStudyWindow::LookAtPoints() {
    std::map<int, TPointClock> still;
    if (Owner)
        for (const TRunningPoint& run : Owner->Running()) {
            auto was = PointClocks.find(run.Index);
            TPointClock clock = was != PointClocks.end()
                                    ? std::move(was->second)
                                    : TPointClock{Clock.elapsed(), Model::TRemainingTime()};
            if (run.HasProgress) {
                // The end time comes with the progress lines.
                if (clock.Remaining.EndTimeUs() != run.Progress.EndTimeUs)
                    clock.Remaining = Model::TRemainingTime(run.Progress.EndTimeUs);
                clock.Remaining.Sample(Clock.elapsed() - clock.StartMs, double(run.Progress.TimeUs),
                                       run.Progress.Cell);
            }
            still.emplace(run.Index, std::move(clock));
        }
    PointClocks = std::move(still);
}

void TStudyWindow::ShowStates() {
    LookAtPoints();
    PointsTable->setUpdatesEnabled(false);
    for (int row = 0; row < PointsTable->rowCount() && row < int(State.Points.size()); ++row)
        ShowRow(row);
    PointsTable->setUpdatesEnabled(true);
    const TStudyCounts counts = CountPoints(State);
    const double elapsed =
        ElapsedBefore + (Owner && Clock.isValid() ? Clock.elapsed() / 1000.0 : 0.0);
    QString text = CountsText(counts);
    if (Owner || ElapsedBefore > 0) {
        text += QStringLiteral(".   Прошло: ") + DurationText(elapsed);
        // Only the points this run ended tell how long a point takes: the refused ones and
        // those ended before a resume took no time of it. Once a stop is asked the waiting
        // points will not run: nothing is estimated.
        std::vector<TRunningLeft> running;
        for (const auto& [index, clock] : PointClocks) {
            TRunningLeft r{double(Clock.elapsed() - clock.StartMs) / 1000, std::nullopt};
            if (clock.Remaining.Shown()) r.LeftSeconds = double(*clock.Remaining.Shown()) / 1000;
            running.push_back(r);
        }
        const auto left = Owner && !Owner->StopAsked()
                              ? StudyRemaining(Clock.elapsed() / 1000.0,
                                               std::max(0, counts.Ended() - DoneAtStart), running,
                                               counts.Waiting, Owner->Cpus())
                              : std::nullopt;
        text += QStringLiteral(".   Осталось: ") +
                (left ? QStringLiteral("около ") + DurationText(*left) : QStringLiteral("—"));
    }
    if (Cluster)
        text = QStringLiteral("На кластере (Slurm).   ") + text +
               (ClusterNote.isEmpty() ? QString() : QStringLiteral("\n") + ClusterNote);
    if (ViewOnly && Holder)
        text = QStringLiteral("Серию выполняет ") + S(LockHolderText(*Holder)) +
               QStringLiteral(" — только просмотр.\n") + text;
    HeaderLabel->setText(text);
    UpdateButtons();
}

void TStudyWindow::UpdateButtons() {
    const bool owner = !ViewOnly;
    // A click during a refresh is kept for its answer; a submission or a cancel under way, or a
    // click already kept, takes no other.
    const bool clusterFree = Cluster && ClusterWish == EClusterWish::None &&
                             (!Cluster->Busy() || ClusterJob == EClusterJob::Refresh);
    StopButton->setEnabled(owner &&
                           ((Owner && !Owner->Done()) || (clusterFree && Study::OnCluster(State))));
    ResumeButton->setEnabled(owner && !Owner && CanResume(State) && (!Cluster || clusterFree));
    OpenButton->setEnabled(!SelectedCalc().isEmpty());
    CompareButton->setEnabled(std::any_of(State.Points.begin(), State.Points.end(),
                                          [](const TStudyPoint& p) { return !p.CalcDir.empty(); }));
}

QString TStudyWindow::SelectedCalc() const {
    const int row = PointsTable->currentRow();
    if (row < 0 || row >= int(State.Points.size()) || PointsTable->selectedItems().isEmpty())
        return {};
    return S(State.Points[std::size_t(row)].CalcDir);
}

TQueueSetup TStudyWindow::QueueSetup() const {
    TQueueSetup setup;
    setup.ProjectDir = ProjectDir.toStdString();
    setup.StudyDir = Dir.toStdString();
    setup.RunnerPath = Services.RunnerPath.toStdString();
    for (const QString& o : Services.RunnerOptions)
        setup.RunnerOptions.push_back(o.toStdString());
    setup.Cpus = std::max(1, Services.Cpus);
    setup.KillAfterMs = Services.KillAfterMs;
    return setup;
}

QString TStudyWindow::HeldText() const {
    return QStringLiteral("Серию выполняет ") +
           (Holder ? S(LockHolderText(*Holder)) : QStringLiteral("другая программа")) +
           QStringLiteral(": продолжить ее можно, когда она закончится.");
}

bool TStudyWindow::TakeUp(const TPointCheck& check) {
    if (ViewOnly) {
        emit Failed(HeldText());
        return false;
    }
    if (Owner) return false;
    auto queue = std::make_unique<TStudyQueue>(QueueSetup());
    const TTakeUp took = queue->TakeUp(check);
    if (!took.Ok) {
        if (took.Holder) {
            // Another owner took the study since the last look: the window follows it.
            Holder = took.Holder;
            ViewOnly = true;
            ShowStates();
            emit Failed(HeldText());
        } else {
            emit Failed(took.NotWritten ? QStringLiteral("Файл серии не записан.") : S(took.Error));
        }
        return false;
    }
    Adopt(queue->Study());
    Owner = std::move(queue);
    DoneAtStart = CountPoints(State).Ended();
    PointClocks.clear();
    Clock.start();
    Timer->start(OwnerTickMs);
    emit RunningChanged(true);
    Tick();
    return true;
}

bool TStudyWindow::Start(std::vector<TPointRefusal> refused) {
    // A new study's points were checked in its dialog: the owner takes those refusals as its
    // check, and without any its refused points stay refused.
    if (refused.empty()) return TakeUp({});
    return TakeUp([refused = std::move(refused)](const TStudy&, const std::vector<int>&,
                                                 const Model::TModelParams&) { return refused; });
}

bool TStudyWindow::Resume() {
    if (Cluster) {
        if (!ViewOnly && Cluster->Busy() && ClusterJob == EClusterJob::Refresh) {
            ClusterWish = EClusterWish::Resume;
            UpdateButtons();
            return true;
        }
        return ResumeOnCluster();
    }
    return TakeUp(Services.Check);
}

void TStudyWindow::Stop() {
    if (Cluster) {
        if (ViewOnly) return;
        if (Cluster->Busy() && ClusterJob == EClusterJob::Refresh) {
            ClusterWish = EClusterWish::Stop;
            UpdateButtons();
        } else
            CancelOnCluster();
        return;
    }
    if (Owner) Owner->Stop();
    Tick();
}

void TStudyWindow::EndNow() {
    if (!Owner) return;
    Owner->KillNow();
    Tick();
}

void TStudyWindow::closeEvent(QCloseEvent* e) {
    if (Owner && !Owner->StopAsked()) {
        if (Services.ConfirmStop && !Services.ConfirmStop()) {
            e->ignore();
            return;
        }
        Stop();
    }
    if (Owner) {
        // The points record their stop out of sight; the window closes once they have ended.
        CloseWhenEnded = true;
        (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->hide();
        e->ignore();
        return;
    }
    e->accept();
}

void TStudyWindow::Tick() {
    if (Owner) {
        const bool lent = Services.SingleRunning && Services.SingleRunning();
        Owner->SetCpus(Services.Cpus - (lent ? 1 : 0));
        // One point starts per tick, and the next tick comes as soon as the events queued
        // meanwhile are handled: making a point's directory waits on the disk.
        const auto waiting = [this] {
            const std::vector<TStudyPoint>& points = Owner->Study().Points;
            return std::count_if(points.begin(), points.end(), [](const TStudyPoint& p) {
                return p.State == EPointState::Waiting;
            });
        };
        const auto waitingBefore = waiting();
        Owner->Step(1);
        if (waiting() < waitingBefore) QTimer::singleShot(0, this, &TStudyWindow::Tick);
        Adopt(Owner->Study());
        UpdateNotifiers();
        if (Owner->Done()) Ended();
    } else if (!Cluster) {
        Follow();
    }
    ShowStates();
}

void TStudyWindow::Follow() {
    const bool wasHeld = ViewOnly;
    Holder = StudyOwner(Dir.toStdString());
    ViewOnly = Holder.has_value();
    // The file changes only while someone owns the study, and once more as its owner ends; the
    // states of points whose processes outlived their owner change as those end.
    const bool anyRunning =
        std::any_of(State.Points.begin(), State.Points.end(),
                    [](const TStudyPoint& p) { return p.State == EPointState::Running; });
    if (!ViewOnly && !wasHeld && !anyRunning) return;
    if (std::optional<TStudy> read = ReadFromDisk()) Adopt(std::move(*read));
}

void TStudyWindow::UpdateNotifiers() {
    const std::vector<int> fds = Owner ? Owner->Fds() : std::vector<int>{};
    const std::set<int> live(fds.begin(), fds.end());
    for (auto it = Notifiers.begin(); it != Notifiers.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = Notifiers.erase(it);
    }
    for (int fd : fds) {
        if (Notifiers.count(fd)) continue;
        auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, &TStudyWindow::Tick);
        Notifiers[fd] = n;
    }
}

void TStudyWindow::Ended() {
    const QString failure = S(Owner->Failure());
    ElapsedBefore += Clock.elapsed() / 1000.0;
    Owner.reset();
    UpdateNotifiers();
    // The window goes on following the study: another owner may take it up later.
    Timer->start(ViewerTickMs);
    emit RunningChanged(false);
    if (!failure.isEmpty()) emit Failed(failure);
    if (CloseWhenEnded) {
        CloseWhenEnded = false;
        // Closed for good unless it was shown again meanwhile (the studies menu).
        QWidget* frame = parentWidget() ? parentWidget() : this;
        QMetaObject::invokeMethod(
            frame,
            [frame] {
                if (frame->isHidden()) frame->close();
            },
            Qt::QueuedConnection);
    }
}

void TStudyWindow::MakeClusterRun() {
    if (Cluster) return;
    TClusterSetup setup{
        ProjectDir.toStdString(), Dir.toStdString(), Services.RunnerPath.toStdString(), {}};
    for (const QString& o : Services.RunnerOptions)
        setup.RunnerOptions.push_back(o.toStdString());
    Cluster = new TClusterRun(std::move(setup), this);
    connect(Cluster, &TClusterRun::Answered, this, &TStudyWindow::ClusterAnswered);
    ClusterTimer = new QTimer(this);
    connect(ClusterTimer, &QTimer::timeout, this, [this] {
        if (Study::OnCluster(State)) RefreshCluster();
    });
    ClusterTimer->start(ClusterTickMs);
    SbatchEdit->show();
}

void TStudyWindow::SubmitToCluster(const QString& sbatchOptions,
                                   std::vector<TPointRefusal> refused) {
    MakeClusterRun();
    SbatchEdit->setText(sbatchOptions);
    const TWordSplit words = SplitOptionWords(sbatchOptions.toStdString());
    if (!words.Error.empty()) {
        emit Failed(QStringLiteral("Параметры sbatch не разобраны (") + S(words.Error) +
                    QStringLiteral("). Серия не отправлена: исправьте параметры и нажмите "
                                   "«Продолжить»."));
        ShowStates();
        return;
    }
    if (Cluster->Submit(words.Words, false, std::move(refused))) ClusterJob = EClusterJob::Submit;
    ShowStates();
}

bool TStudyWindow::ResumeOnCluster() {
    if (ViewOnly) {
        emit Failed(HeldText());
        return false;
    }
    if (Cluster->Busy()) return false;
    const TWordSplit words = SplitOptionWords(SbatchEdit->text().toStdString());
    if (!words.Error.empty()) {
        emit Failed(QStringLiteral("Параметры sbatch не разобраны: ") + S(words.Error));
        return false;
    }
    // The points to send again are checked here, as a resume on this machine checks them; off the
    // GUI thread the queue takes the study up with these refusals and submits it.
    const TBaseRead base = ReadStudyBase(Dir.toStdString(), State);
    if (!base.Params) {
        emit Failed(S(base.Error));
        return false;
    }
    const std::vector<int> toCheck = PointsToResend(State);
    std::vector<TPointRefusal> refused = Services.Check
                                             ? Services.Check(State, toCheck, *base.Params)
                                             : std::vector<TPointRefusal>{};
    const bool started = Cluster->Submit(words.Words, true, std::move(refused));
    if (started) ClusterJob = EClusterJob::Submit;
    ShowStates();
    return started;
}

void TStudyWindow::ClusterAnswered(const TClusterAnswer& answer) {
    if (answer.Study && answer.Study->Points.size() == State.Points.size()) {
        Adopt(*answer.Study);
        ViewOnly = answer.ReadOnly;
        Holder = ViewOnly ? StudyOwner(Dir.toStdString()) : std::nullopt;
    }
    QStringList problems;
    for (const std::string& p : answer.Problems)
        problems << S(p);
    ClusterNote = answer.Job == EClusterJob::Refresh ? problems.join(QLatin1Char('\n')) : QString();
    ShowStates();
    if (!answer.Ok && answer.Job != EClusterJob::Refresh)
        emit Failed((answer.Job == EClusterJob::Submit
                         ? QStringLiteral("Серия не отправлена на кластер")
                         : QStringLiteral("Задания серии не сняты с кластера")) +
                    QStringLiteral(":\n") + problems.join(QLatin1Char('\n')));
    if (ClusterWish != EClusterWish::None) DoClusterWish();
    // What the cluster did with the new tasks is asked for at once.
    else if (answer.Job != EClusterJob::Refresh && Study::OnCluster(State))
        RefreshCluster();
}

void TStudyWindow::RefreshCluster() {
    if (Cluster->Refresh()) ClusterJob = EClusterJob::Refresh;
    UpdateButtons();
}

void TStudyWindow::CancelOnCluster() {
    if (Cluster->Cancel()) {
        ClusterJob = EClusterJob::Cancel;
        ShowStates();
    }
}

void TStudyWindow::DoClusterWish() {
    const EClusterWish wish = std::exchange(ClusterWish, EClusterWish::None);
    // The refresh may have found the study ended, or taken by another owner, meanwhile.
    if (ViewOnly) {
        UpdateButtons();
        return;
    }
    if (wish == EClusterWish::Stop && Study::OnCluster(State))
        CancelOnCluster();
    else if (wish == EClusterWish::Resume && CanResume(State))
        ResumeOnCluster();
    UpdateButtons();
}

} // namespace Study
