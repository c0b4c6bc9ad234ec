/*
 * Builds a modal settings dialog with three fixed-choice lists (engine, thread priority, thread
 * count) and an Ok/Cancel row. Callers set the current values before showing it and read them back
 * once it is accepted. The engine and priority indices pass through ValidEngineChoice and
 * ValidPriorityIndex both when set and when read. The thread list maps an index straight to a
 * thread count, with index 0 as "Авто".
 */
#include "model/ui/CountParamsForm.h"

#include "model/form/ModelForm.h"
#include "widgets/OkCancelRow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace Model {
using namespace Widgets;

namespace {

// Fills a combo box with the given UTF-8 texts in order, so an item's index is its position in
// `texts`.
QComboBox* MakeList(std::span<const char* const> texts, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setEditable(false); // a choice, never a typed text
    for (const char* text : texts)
        list->addItem(QString::fromUtf8(text));
    return list;
}

} // namespace

TCountParamsForm::TCountParamsForm(QWidget* parent, int cores) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Параметры расчета"));
    setObjectName(QStringLiteral("CountParamsForm"));

    EngineBox = MakeList(EngineChoiceTexts(), this);
    EngineBox->setObjectName(QStringLiteral("NumFuncCB"));
    PriorityBox = MakeList(PriorityTexts(), this);
    PriorityBox->setObjectName(QStringLiteral("ThreadPriorityCB"));
    ThreadsBox = new QComboBox(this);
    ThreadsBox->setEditable(false);
    ThreadsBox->setObjectName(QStringLiteral("ThreadCountCB"));
    ThreadsBox->addItem(QStringLiteral("Авто"));
    // A positive `cores` sets the last entry; otherwise the machine's ideal thread count is used,
    // at least 1, so "Авто" and "1" are always there. With cores 4 the list is Авто, 1, 2, 3, 4.
    const int offered = cores > 0 ? cores : std::max(1, QThread::idealThreadCount());
    for (int n = 1; n <= offered; ++n)
        ThreadsBox->addItem(QString::number(n));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Реализация алгоритма:"), this), 0, 0);
    grid->addWidget(EngineBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Приоритет для потока расчета:"), this), 1, 0);
    grid->addWidget(PriorityBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Число потоков:"), this), 2, 0);
    grid->addWidget(ThreadsBox, 2, 1);
    grid->setColumnStretch(1, 1);

    const TOkCancelRow row = MakeOkCancelRow(*this);
    OkBtn = row.Ok;
    CancelBtn = row.Cancel;
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch(1);
    top->addLayout(row.Layout);

    // The dialog opens on the defaults even when the caller sets nothing.
    SetEngineChoice(DefaultEngineChoice);
    SetPriorityIndex(DefaultPriorityIndex);

    // Fixed at its size hint, grown to at least 350 by 124, so the user cannot resize it.
    const QSize hint = sizeHint().expandedTo(QSize(350, 124));
    setFixedSize(hint);
}

void TCountParamsForm::SetEngineChoice(int index) {
    EngineBox->setCurrentIndex(ValidEngineChoice(index));
}

int TCountParamsForm::EngineChoice() const {
    return ValidEngineChoice(EngineBox->currentIndex());
}

void TCountParamsForm::SetPriorityIndex(int index) {
    PriorityBox->setCurrentIndex(ValidPriorityIndex(index));
}

int TCountParamsForm::PriorityIndex() const {
    return ValidPriorityIndex(PriorityBox->currentIndex());
}

// With four threads offered, count 3 selects "3", while 6 or -1 selects "Авто".
void TCountParamsForm::SetThreadCount(int count) {
    // Entry n is n threads; entry 0 "Авто".
    ThreadsBox->setCurrentIndex(count >= 0 && count < ThreadsBox->count() ? count : 0);
}

int TCountParamsForm::ThreadCount() const {
    // currentIndex is -1 when nothing is selected; that is read as 0, "Авто".
    return std::max(0, ThreadsBox->currentIndex());
}

} // namespace Model
