// The "Ok" and "Отмена" buttons at the bottom right of a settings dialog. Enter acts as "Ok"
// wherever the focus is (the default button; "Отмена" never becomes the default), Escape as
// "Отмена" (QDialog's reject key). The caller connects "Ok" to its own check or to accept.
//
//     TOkCancelRow row = MakeOkCancelRow(*this);
//     connect(row.Ok, &QPushButton::clicked, this, &QDialog::accept);
//     topLayout->addLayout(row.Layout);
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace Widgets {

struct TOkCancelRow {
    QPushButton* Ok;
    QPushButton* Cancel;
    QHBoxLayout* Layout;
};

inline TOkCancelRow MakeOkCancelRow(QDialog& dialog) {
    TOkCancelRow row{new QPushButton(QStringLiteral("Ok"), &dialog),
                     new QPushButton(QStringLiteral("Отмена"), &dialog), new QHBoxLayout};
    row.Ok->setDefault(true);
    row.Cancel->setAutoDefault(false);
    QObject::connect(row.Cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row.Layout->addStretch(1);
    row.Layout->addWidget(row.Ok);
    row.Layout->addWidget(row.Cancel);
    return row;
}

} // namespace Widgets
