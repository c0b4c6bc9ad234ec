/*
 * Asks for a study (a name, up to two varied parameters and where to run) and keeps it in
 * MadeStudy once Ok has read it. Every edit goes through InputChanged, which redraws the preview
 * and drops any earlier check. Ok reads the rows with ReadVaried, builds the study and passes it
 * to the Check callback. If the check refuses some points, the dialog lists them and the next Ok,
 * with no edit in between, accepts the rest; if it refuses all of them, Ok is disabled. SetChoice
 * fills the rows from an earlier study, and SetCluster enables the cluster choice as its
 * availability becomes known.
 */
#include "study/ui/StudyDialog.h"

#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"
#include "widgets/OkCancelRow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace Study {

using namespace Project;
using namespace Study;

namespace {

// The order must match EStepKind, because the combo box index is cast to it and back.
const char* const StepTexts[] = {"Линейный", "Логарифмический", "Список"};
// Ok's text after the check has refused some, but not all, points.
const char* const RunRestText = "Запустить остальные";

// The dialog as large as its fields, within the screen's free height; the rest scrolls.
void FitToScreen(QDialog& dialog, QScrollArea& scroll) {
    QWidget& body = *scroll.widget();
    body.adjustSize();
    // The width reserves room for the vertical scroll bar, because horizontal scrolling is off and
    // the fields must fit across.
    const int bar = scroll.verticalScrollBar()->sizeHint().width();
    const QSize fields = body.sizeHint();
    scroll.setMinimumWidth(fields.width() + bar);
    // rest is the height outside the scroll area: the preview, the buttons and the margins.
    const int rest = dialog.sizeHint().height() - scroll.sizeHint().height();
    const QScreen* screen = dialog.screen();
    const int room =
        screen ? screen->availableGeometry().height() * 9 / 10 : fields.height() + rest;
    dialog.resize(std::max(dialog.width(), fields.width() + bar + 24),
                  std::min(fields.height() + rest + 2, room));
}

} // namespace

TStudyDialog::TStudyDialog(QWidget* parent, const QDateTime& now,
                           const TClusterAvailability& cluster)
    : QDialog(parent) {
    setObjectName(QStringLiteral("StudyDialog"));
    setWindowTitle(QStringLiteral("Серия расчетов"));
    // The fields scroll above the buttons: at a large scale on a small screen the whole form is
    // taller than the screen, and "Ok" must stay in reach.
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* top = new QVBoxLayout(body);
    top->setContentsMargins(0, 0, 0, 0);

    auto* nameForm = new QFormLayout;
    Name = new QLineEdit(DefaultStudyName(now), this);
    nameForm->addRow(QStringLiteral("Название серии:"), Name);
    top->addLayout(nameForm);
    top->addWidget(MakeParamBox(0));
    top->addWidget(MakeParamBox(1));

    auto* where = new QGroupBox(QStringLiteral("Где выполнять"), this);
    auto* whereLayout = new QVBoxLayout(where);
    Here = new QRadioButton(QStringLiteral("На этом компьютере"), where);
    Cluster = new QRadioButton(QStringLiteral("На кластере (Slurm)"), where);
    Here->setChecked(true);
    Sbatch = new QLineEdit(where);
    Sbatch->setPlaceholderText(QStringLiteral("например: --partition=short --time=1:00:00"));
    Sbatch->setEnabled(false);
    SetCluster(cluster);
    auto* sbatchRow = new QHBoxLayout;
    sbatchRow->addSpacing(20);
    sbatchRow->addWidget(new QLabel(QStringLiteral("Параметры sbatch:"), where));
    sbatchRow->addWidget(Sbatch, 1);
    whereLayout->addWidget(Here);
    whereLayout->addWidget(Cluster);
    whereLayout->addLayout(sbatchRow);
    connect(Cluster, &QRadioButton::toggled, Sbatch, &QLineEdit::setEnabled);
    // When Here turns on, whether by the user or through SetCluster because the cluster stopped
    // answering, the earlier study's wish to run on the cluster is forgotten.
    connect(Here, &QRadioButton::toggled, this, [this](bool on) {
        if (on) WantCluster = false;
    });
    top->addWidget(where);

    // What Ok starts: the number of points and each parameter's values, as they are typed, with
    // room for the count and two parameters from the start (the dialog is sized once).
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("StudyPreview"));
    Preview->setWordWrap(true);
    Preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Preview->setMinimumHeight(Preview->fontMetrics().lineSpacing() * 3);
    Preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Error = new QLabel(this);
    Error->setStyleSheet(QStringLiteral("color: #b00000"));
    Error->setWordWrap(true);
    Error->hide();
    top->addWidget(Error);
    RefusedHead = new QLabel(QStringLiteral("Проверка отклонила точки:"), this);
    RefusedText = new QPlainTextEdit(this);
    RefusedText->setReadOnly(true);
    RefusedText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room for a few refused points without scrolling.
    RefusedText->setMinimumHeight(RefusedText->fontMetrics().lineSpacing() * 8);
    RefusedHead->hide();
    RefusedText->hide();
    top->addWidget(RefusedHead);
    top->addWidget(RefusedText, 1);

    const Widgets::TOkCancelRow row = Widgets::MakeOkCancelRow(*this);
    Ok = row.Ok;
    connect(Ok, &QPushButton::clicked, this, &TStudyDialog::OkClicked);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Beside the buttons, out of the scrolled fields: in sight whenever Ok is.
    outer->addWidget(Preview);
    outer->addLayout(row.Layout);
    connect(Name, &QLineEdit::textEdited, this, &TStudyDialog::InputChanged);
    // The rows and the preview are filled before FitToScreen, so the size is measured with the
    // first texts and states.
    UpdateRow(0);
    UpdateRow(1);
    UpdatePreview();
    FitToScreen(*this, *scroll);
}

QGroupBox* TStudyDialog::MakeParamBox(int k) {
    auto* box = new QGroupBox(
        k == 0 ? QStringLiteral("Первый параметр") : QStringLiteral("Второй параметр"), this);
    TParamRow& r = Rows[k];
    r.Field = new QComboBox(box);
    // Only the second row can have no parameter: its first item holds -1, which ReadVaried skips.
    if (k == 1) r.Field->addItem(QStringLiteral("(нет)"), -1);
    for (const TStudyField& f : StudyFields())
        r.Field->addItem(f.Title(), f.Field);
    if (k == 0) {
        // The charge voltage: the parameter a study varies first more often than any other.
        const auto u = StudyFieldBySetName(QStringLiteral("gen.U"));
        // This is set before the signals below are connected, so no update fires here; the
        // constructor updates the rows afterwards.
        if (u) r.Field->setCurrentIndex(r.Field->findData(u->Field));
    }
    r.Steps = new QComboBox(box);
    for (const char* t : StepTexts)
        r.Steps->addItem(QString::fromUtf8(t));
    r.From = new QLineEdit(box);
    r.To = new QLineEdit(box);
    r.Count = new QSpinBox(box);
    r.Count->setRange(1, MaxStudyPoints);
    r.Count->setValue(3);
    r.List = new QLineEdit(box);
    r.List->setPlaceholderText(QStringLiteral("значения через «;»: 10; 12,5; 15"));
    r.Unit = new QLabel(box);

    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("Параметр:"), r.Field);
    form->addRow(QStringLiteral("Шаг:"), r.Steps);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("от"), box));
    range->addWidget(r.From, 1);
    range->addWidget(new QLabel(QStringLiteral("до"), box));
    range->addWidget(r.To, 1);
    range->addWidget(r.Unit);
    range->addSpacing(8);
    range->addWidget(new QLabel(QStringLiteral("значений:"), box));
    range->addWidget(r.Count);
    form->addRow(QStringLiteral("Значения:"), range);
    form->addRow(QStringLiteral("Список:"), r.List);

    // Every control of the row first refreshes that row's enabled states, then the shared preview
    // and check state.
    const auto changed = [this, k] {
        UpdateRow(k);
        InputChanged();
    };
    connect(r.Field, &QComboBox::currentIndexChanged, this, changed);
    connect(r.Steps, &QComboBox::currentIndexChanged, this, changed);
    connect(r.From, &QLineEdit::textEdited, this, changed);
    connect(r.To, &QLineEdit::textEdited, this, changed);
    connect(r.List, &QLineEdit::textEdited, this, changed);
    connect(r.Count, &QSpinBox::valueChanged, this, changed);
    return box;
}

void TStudyDialog::UpdateRow(int k) {
    TParamRow& r = Rows[k];
    const int field = r.Field->currentData().toInt();
    const bool used = field >= 0;
    // Comparing the index with EStepKind relies on the order of StepTexts.
    const bool list = r.Steps->currentIndex() == int(EStepKind::List);
    const std::optional<TStudyField> f = StudyFieldOf(field);
    // For -1, StudyFieldOf gives nothing, so the unit label is cleared.
    r.Unit->setText(f ? f->Unit : QString());
    r.Steps->setEnabled(used);
    for (QWidget* w : {static_cast<QWidget*>(r.From), static_cast<QWidget*>(r.To),
                       static_cast<QWidget*>(r.Count)})
        w->setEnabled(used && !list);
    r.List->setEnabled(used && list);
}

// Any edit undoes a finished check: Checked is cleared and Ok gets back its first text and is
// enabled, so the next Ok reads and checks the new values.
void TStudyDialog::InputChanged() {
    UpdatePreview();
    Checked = false;
    RefusedPoints.clear();
    Ok->setText(QStringLiteral("Ok"));
    Ok->setEnabled(true);
    Error->hide();
    RefusedHead->hide();
    RefusedText->hide();
}

void TStudyDialog::SetCluster(const TClusterAvailability& cluster) {
    // The choice falls back to this computer before the cluster button is disabled, so a disabled
    // button is never the selected one.
    if (!cluster.Available && Cluster->isChecked()) Here->setChecked(true);
    Cluster->setEnabled(cluster.Available);
    // The last study ran on the cluster: chosen again once the cluster is known to answer.
    if (cluster.Available && WantCluster) Cluster->setChecked(true);
    Cluster->setToolTip(cluster.Why);
}

bool TStudyDialog::OnCluster() const {
    return Cluster->isChecked();
}

QString TStudyDialog::SbatchOptions() const {
    return Sbatch->text().trimmed();
}

bool TStudyDialog::ReadStudy(QString& error) {
    const std::string name = Name->text().trimmed().toStdString();
    // The text from StudyNameProblem is not shown; the user sees one fixed sentence.
    if (const std::string why = StudyNameProblem(name); !why.empty()) {
        error = QStringLiteral("Название серии не годится для имени папки.");
        return false;
    }
    std::vector<TVariedParam> varied;
    if (!ReadVaried(varied, error)) return false;
    MadeStudy = NewStudy(name, {}, 0, std::move(varied));
    return true;
}

bool TStudyDialog::ReadVaried(std::vector<TVariedParam>& varied, QString& error) const {
    for (int k = 0; k < 2; ++k) {
        const TParamRow& r = Rows[k];
        const int field = r.Field->currentData().toInt();
        // A row without a parameter is skipped, so with only the first row in use the study varies
        // one parameter.
        if (field < 0) continue;
        const TRangeInput in{field,
                             r.From->text(),
                             r.To->text(),
                             r.Count->value(),
                             EStepKind(r.Steps->currentIndex()),
                             r.List->text()};
        // The dialog's own locale gives the decimal separator the user types.
        const TVariedRead read = Study::ReadVaried(in, locale());
        if (!read.Varied) {
            error = (k == 0 ? QStringLiteral("Первый параметр: ")
                            : QStringLiteral("Второй параметр: ")) +
                    read.Error;
            return false;
        }
        varied.push_back(*read.Varied);
    }
    // Two rows with the same set name would vary one parameter twice.
    if (varied.size() == 2 && varied[0].Name == varied[1].Name) {
        error = QStringLiteral("Второй параметр совпадает с первым.");
        return false;
    }
    // Besides each row's own count, the total that PointCount reckons over both rows is limited
    // too.
    if (PointCount(varied) > MaxStudyPoints) {
        error = QStringLiteral("В серии больше %1 точек.").arg(MaxStudyPoints);
        return false;
    }
    return true;
}

void TStudyDialog::UpdatePreview() {
    std::vector<TVariedParam> varied;
    QString error;
    // Values that cannot be read yet show nothing: the error is told at Ok, not while typing.
    Preview->setText(ReadVaried(varied, error) ? StudyPreviewText(varied, locale()) : QString());
}

void TStudyDialog::SetChoice(const TStudyChoice& choice) {
    for (int k = 0; k < 2; ++k) {
        const TRowChoice& c = choice.Rows[k];
        TParamRow& r = Rows[k];
        const int at = r.Field->findData(c.Field);
        // A field that the combo box does not list leaves the row as it was; for the second row,
        // -1 finds "(нет)".
        if (at < 0) continue;
        r.Field->setCurrentIndex(at);
        // setCurrentIndex and setValue emit their change signals, but setText does not emit
        // textEdited, so UpdateRow runs again once the whole row is set.
        r.Steps->setCurrentIndex(int(c.Steps));
        r.From->setText(c.From);
        r.To->setText(c.To);
        r.Count->setValue(c.Count);
        r.List->setText(c.List);
        UpdateRow(k);
    }
    if (!choice.Sbatch.isEmpty()) Sbatch->setText(choice.Sbatch);
    // Cluster is checked only if it is already enabled. WantCluster keeps the wish, so a later
    // SetCluster that finds the cluster available checks it then.
    if (choice.OnCluster && Cluster->isEnabled()) Cluster->setChecked(true);
    WantCluster = choice.OnCluster;
    // Redraws the preview from the filled rows and clears any earlier check.
    InputChanged();
}

void TStudyDialog::OkClicked() {
    // This is the second Ok after a partial refusal, with no edit since, so the study already
    // checked is accepted as it is.
    if (Checked) {
        accept();
        return;
    }
    QString error;
    if (!ReadStudy(error)) {
        Error->setText(error);
        Error->show();
        return;
    }
    // Without a Check callback no point is refused, and the study is accepted at once.
    RefusedPoints = Check ? Check(MadeStudy) : std::vector<TPointRefusal>{};
    if (RefusedPoints.empty()) {
        accept();
        return;
    }
    // From here, the next Ok accepts unless InputChanged clears Checked first.
    Checked = true;
    // A point's reason wraps over several lines: an empty line between points shows where
    // each begins.
    RefusedText->setPlainText(RefusedPointsText(MadeStudy, RefusedPoints, locale())
                                  .replace(QChar('\n'), QStringLiteral("\n\n")));
    RefusedHead->show();
    RefusedText->show();
    if (auto* scroll = findChild<QScrollArea*>()) {
        // The refused list now shows, so the dialog is sized again and scrolled to bring the list
        // into view.
        FitToScreen(*this, *scroll);
        scroll->ensureWidgetVisible(RefusedText);
    }
    // When every point is refused there is nothing to run, and Ok stays disabled until an edit
    // calls InputChanged.
    if (RefusedPoints.size() == MadeStudy.Points.size()) {
        Error->setText(QStringLiteral("Все точки серии отклонены: запускать нечего."));
        Error->show();
        Ok->setEnabled(false);
    } else {
        Ok->setText(QString::fromUtf8(RunRestText));
    }
}

} // namespace Study
