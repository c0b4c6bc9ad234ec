/*
 * Builds the About dialog at a fixed size: a sunken panel with the bold, wrapped description
 * centred between two stretches and the version below it, then a flat default OK button centred
 * under the panel that accepts the dialog.
 */
#include "main/AboutBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Main {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    setObjectName(QStringLiteral("AboutBox"));

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* description = new QLabel(
        QStringLiteral("Программа моделирования процессов волновой динамки в однородной и "
                       "двухслойной средах в цилиндрическом приближении с источником "
                       "возмущений в виде разрядного канала"),
        panel);
    description->setObjectName(QStringLiteral("Description"));
    QFont bold = description->font();
    bold.setBold(true);
    description->setFont(bold);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    auto* version = new QLabel(QStringLiteral("Версия 1.0"), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setAlignment(Qt::AlignCenter);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->addStretch(1);
    panelLayout->addWidget(description);
    panelLayout->addSpacing(16);
    panelLayout->addWidget(version);
    panelLayout->addStretch(1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setFlat(true);
    // As the default button, OK is also pressed by Enter.
    ok->setDefault(true);
    ok->setMinimumWidth(75);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(ok);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives the panel all the height the button row does not need.
    layout->addWidget(panel, 1);
    layout->addLayout(buttonRow);
    // A fixed box of 402 x 268, larger only when a large font needs more room for the text.
    const int width = std::max(402, layout->totalSizeHint().width());
    setFixedSize(width, std::max(268, layout->totalHeightForWidth(width)));
}

} // namespace Main
