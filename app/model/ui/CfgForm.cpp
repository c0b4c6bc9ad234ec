#include "model/ui/CfgForm.h"

#include "model/form/ModelFormHints.h"
#include "widgets/Dialogs.h"
#include "widgets/OkCancelRow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace Model {
using namespace Widgets;

namespace {

const QSize MinClientSize(507, 265);
// The window manager's frame around the client area, at most.
constexpr int FrameAllowance = 16;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TCfgForm::TCfgForm(TDialogs& dialogs, QWidget* parent, const QLocale& locale)
    : QDialog(parent), Dialogs(dialogs), Locale(locale) {
    setObjectName(QStringLiteral("CfgForm"));
    setWindowTitle(QStringLiteral("Параметры модели"));
    Build();
    FillDefaults();
    // Fixed frame, at least the designed size, and wide enough for the longest label.
    setFixedSize(FittedSize());
}

QSize TCfgForm::FittedSize() {
    const QSize whole = sizeHint().expandedTo(MinClientSize);
    const QScreen* shownOn = screen();
    if (!shownOn) return whole;
    // On a screen narrower than the whole tab row (a large scale factor) the tabs scroll, so
    // that the boxes and the buttons stay on the screen.
    const int room = shownOn->availableGeometry().width() - FrameAllowance;
    if (whole.width() <= room) return whole;
    PageTabs->setUsesScrollButtons(true);
    // The tab widget's and the layout's cached hints follow only when told.
    PageTabs->updateGeometry();
    layout()->invalidate();
    // As wide as the screen allows, so that most page captions still show.
    const QSize fitted = sizeHint().expandedTo(MinClientSize);
    return {std::max(fitted.width(), room), fitted.height()};
}

void TCfgForm::Build() {
    const QFontMetrics fm(font());
    const int editWidth = fm.horizontalAdvance(QStringLiteral("-0,000000000000000E-000"));

    PageTabs = new QTabWidget(this);
    PageTabs->setObjectName(QStringLiteral("PageControl1"));
    // Every page caption shows whole: the tab row widens the dialog instead of scrolling.
    PageTabs->setUsesScrollButtons(false);
    PageTabs->setElideMode(Qt::ElideNone);
    for (const TFormPage& page : ModelFormPages()) {
        auto* pageWidget = new QWidget(PageTabs);
        auto* pageLayout = new QVBoxLayout(pageWidget);
        std::vector<QLabel*> rowLabels;
        for (const TFormGroup& group : page.Groups) {
            auto* box = new QGroupBox(Utf8(group.Caption), pageWidget);
            auto* grid = new QGridLayout(box);
            grid->setVerticalSpacing(4);
            int line = 0;
            for (int r = 0; r < static_cast<int>(group.Rows.size()); ++r) {
                if (group.SubHeading && r == group.SubHeadingRow)
                    grid->addWidget(new QLabel(Utf8(group.SubHeading), box), line++, 0, 1, 3);
                const TFormRow& row = group.Rows[r];
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QLatin1String(DialogFields()[row.Field].EditName));
                edit->setFixedWidth(editWidth);
                edit->installEventFilter(this);
                Edits[row.Field] = edit;
                auto* label = new QLabel(Utf8(row.Label), box);
                label->setBuddy(edit);
                rowLabels.push_back(label);
                auto* unit = new QLabel(Utf8(row.Unit), box);
                // The whole row explains its box, wherever the pointer rests.
                const QString tip = FieldToolTip(row.Field, Locale);
                for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
                                   static_cast<QWidget*>(unit)})
                    w->setToolTip(tip);
                grid->addWidget(label, line, 0);
                grid->addWidget(edit, line, 1);
                grid->addWidget(unit, line, 2);
                ++line;
            }
            grid->setColumnStretch(2, 1);
            pageLayout->addWidget(box);
        }
        // The boxes of all group boxes of a page line up in one column.
        int labelWidth = 0;
        for (QLabel* label : rowLabels)
            labelWidth = std::max(labelWidth, label->sizeHint().width());
        for (QLabel* label : rowLabels)
            label->setMinimumWidth(labelWidth);
        pageLayout->addStretch(1);
        PageTabs->addTab(pageWidget, Utf8(page.Caption));
    }

    const TOkCancelRow row = MakeOkCancelRow(*this);
    OkBtn = row.Ok;
    CancelBtn = row.Cancel;
    // "Ok" takes the values only when every box converts.
    connect(OkBtn, &QPushButton::clicked, this, &TCfgForm::OkClicked);
    // Left of the row, apart from "Ok" and "Отмена"; Enter stays with "Ok".
    DefaultsBtn = new QPushButton(QStringLiteral("По умолчанию"), this);
    DefaultsBtn->setObjectName(QStringLiteral("DefaultsButton"));
    DefaultsBtn->setAutoDefault(false);
    DefaultsBtn->setToolTip(DefaultsButtonToolTip());
    connect(DefaultsBtn, &QPushButton::clicked, this, &TCfgForm::FillDefaults);
    row.Layout->insertWidget(0, DefaultsBtn);

    auto* top = new QVBoxLayout(this);
    top->addWidget(PageTabs, 1);
    top->addLayout(row.Layout);
}

QLineEdit* TCfgForm::Edit(QStringView editName) const {
    const int field = FormFieldIndex(editName);
    return field < 0 ? nullptr : Edits[field];
}

void TCfgForm::SetPage(int index) {
    PageTabs->setCurrentIndex(index >= 0 && index < PageTabs->count() ? index : 0);
}

int TCfgForm::CurrentPage() const {
    return PageTabs->currentIndex();
}

void TCfgForm::FillDefaults() {
    // The texts a new model starts from; the model itself changes only on "Ok".
    const TFormTexts texts = DefaultFormTexts(Locale);
    for (int i = 0; i < FormFieldCount; ++i)
        Edits[i]->setText(texts[i]);
}

TFormTexts TCfgForm::Texts() const {
    TFormTexts texts;
    for (int i = 0; i < FormFieldCount; ++i)
        texts[i] = Edits[i]->text();
    return texts;
}

bool TCfgForm::FillFrom(const TModelParams& params) {
    TFormTexts texts = Texts();
    const bool all = FillFormTexts(params, Locale, texts);
    for (int i = 0; i < FormFieldCount; ++i)
        Edits[i]->setText(texts[i]);
    return all;
}

void TCfgForm::OkClicked() {
    TModelParams values = Entered;
    const int bad = TakeFormValues(Texts(), Locale, values);
    if (bad < 0) {
        Entered = values;
        accept();
        return;
    }
    // Stay open on the box the user has to correct; nothing is taken.
    const TFormPlace place = FindFormField(bad);
    const QString pageCaption = Utf8(ModelFormPages()[place.Page].Caption);
    PageTabs->setCurrentIndex(place.Page);
    QLineEdit* edit = Edits[bad];
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    Dialogs.Inform(this,
                   QStringLiteral("В поле \"%1\" (страница \"%2\") введено не число: \"%3\".\n"
                                  "Исправьте значение.")
                       .arg(Utf8(place.Row->Label), pageCaption, edit->text()),
                   QStringLiteral("Предупреждение!"), TMsgIcon::Information);
}

bool TCfgForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Editing and navigation keys, Enter, Escape and the clipboard shortcuts keep their usual
    // meaning; a pasted text is checked on "Ok". Only typed characters pass the filter.
    if (typed.size() != 1 || !typed.front().isPrint()) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (const auto ch = FuncKeyPress(edit->text(), typed.front(), DecimalSeparator(Locale)))
        edit->insert(QString(*ch));
    return true;
}

} // namespace Model
