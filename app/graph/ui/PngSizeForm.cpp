/*
 * Builds the PNG size dialog: one exclusive radio group for the plot size, whose button ids are
 * the TPngSize values, one for the scale, whose ids are 1 and 2, a label with the resulting
 * picture size and an OK and Cancel row. Choice reads the checked ids back, and SetChoice checks
 * the matching buttons. A click in either group refreshes the label through PngPixelSize and the
 * window size kept in Window.
 */
#include "graph/ui/PngSizeForm.h"

#include "widgets/OkCancelRow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace Graph {

namespace {

QString SizeText(QSize s) {
    return QString::number(s.width()) + QStringLiteral(" x ") + QString::number(s.height());
}

} // namespace

TPngSizeForm::TPngSizeForm(QSize window, const TPngChoice& choice, QWidget* parent)
    : QDialog(parent), Window(window), Sizes(new QButtonGroup(this)),
      Scales(new QButtonGroup(this)), Pixels(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Размер рисунка PNG"));
    auto* top = new QVBoxLayout(this);

    auto* sizeBox = new QGroupBox(QStringLiteral("Размер графика, точек"), this);
    auto* sizeRows = new QVBoxLayout(sizeBox);
    const std::pair<TPngSize, QString> sizes[] = {
        {TPngSize::Window, QStringLiteral("Как окно: ") + SizeText(window)},
        {TPngSize::Large, SizeText(PngPlotSize(TPngSize::Large, window))},
        {TPngSize::Larger, SizeText(PngPlotSize(TPngSize::Larger, window))},
    };
    for (const auto& [size, text] : sizes) {
        auto* button = new QRadioButton(text, sizeBox);
        // The enum value is the button's id, which is why Choice can cast checkedId straight back
        // to TPngSize.
        Sizes->addButton(button, static_cast<int>(size));
        sizeRows->addWidget(button);
    }
    top->addWidget(sizeBox);

    auto* scaleBox = new QGroupBox(QStringLiteral("Масштаб"), this);
    auto* scaleRow = new QHBoxLayout(scaleBox);
    const std::pair<int, QString> scales[] = {{1, QStringLiteral("1")},
                                              {2, QStringLiteral("2 (для печати)")}};
    for (const auto& [scale, text] : scales) {
        auto* button = new QRadioButton(text, scaleBox);
        Scales->addButton(button, scale);
        scaleRow->addWidget(button);
    }
    scaleRow->addStretch(1);
    top->addWidget(scaleBox);
    top->addWidget(Pixels);

    const Widgets::TOkCancelRow row = Widgets::MakeOkCancelRow(*this);
    connect(row.Ok, &QPushButton::clicked, this, &QDialog::accept);
    top->addLayout(row.Layout);

    // Wide enough for the whole title.
    setMinimumWidth(320);
    // Called before the clicks are connected; it fills the label itself through ShowPixels, so the
    // picture size shows from the start.
    SetChoice(choice);
    connect(Sizes, &QButtonGroup::idClicked, this, [this] { ShowPixels(); });
    connect(Scales, &QButtonGroup::idClicked, this, [this] { ShowPixels(); });
}

TPngChoice TPngSizeForm::Choice() const {
    TPngChoice choice;
    choice.Size = static_cast<TPngSize>(Sizes->checkedId());
    // Any checked id other than 2 counts as scale 1.
    choice.Scale = Scales->checkedId() == 2 ? 2 : 1;
    return choice;
}

void TPngSizeForm::SetChoice(const TPngChoice& choice) {
    Sizes->button(static_cast<int>(choice.Size))->setChecked(true);
    // The same mapping on the way in: a scale of 3, for example, checks the button for 1.
    Scales->button(choice.Scale == 2 ? 2 : 1)->setChecked(true);
    ShowPixels();
}

void TPngSizeForm::ShowPixels() {
    Pixels->setText(QStringLiteral("Рисунок: ") + SizeText(PngPixelSize(Choice(), Window)) +
                    QStringLiteral(" точек"));
}

} // namespace Graph
