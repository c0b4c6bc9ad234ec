#include "model/ui/CountParamsForm.h"

#include "model/form/ModelForm.h"
#include "model/ui/OkCancelRow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace Model {

namespace {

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

    m_engine = MakeList(EngineChoiceTexts(), this);
    m_engine->setObjectName(QStringLiteral("NumFuncCB"));
    m_priority = MakeList(PriorityTexts(), this);
    m_priority->setObjectName(QStringLiteral("ThreadPriorityCB"));
    m_threads = new QComboBox(this);
    m_threads->setEditable(false);
    m_threads->setObjectName(QStringLiteral("ThreadCountCB"));
    m_threads->addItem(QStringLiteral("Авто"));
    const int offered = cores > 0 ? cores : std::max(1, QThread::idealThreadCount());
    for (int n = 1; n <= offered; ++n)
        m_threads->addItem(QString::number(n));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Реализация алгоритма:"), this), 0, 0);
    grid->addWidget(m_engine, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Приоритет для потока расчета:"), this), 1, 0);
    grid->addWidget(m_priority, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Число потоков:"), this), 2, 0);
    grid->addWidget(m_threads, 2, 1);
    grid->setColumnStretch(1, 1);

    const TOkCancelRow row = MakeOkCancelRow(*this);
    m_ok = row.Ok;
    m_cancel = row.Cancel;
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch(1);
    top->addLayout(row.Layout);

    SetEngineChoice(DefaultEngineChoice);
    SetPriorityIndex(DefaultPriorityIndex);

    const QSize hint = sizeHint().expandedTo(QSize(350, 124));
    setFixedSize(hint);
}

void TCountParamsForm::SetEngineChoice(int index) {
    m_engine->setCurrentIndex(ValidEngineChoice(index));
}

int TCountParamsForm::EngineChoice() const {
    return ValidEngineChoice(m_engine->currentIndex());
}

void TCountParamsForm::SetPriorityIndex(int index) {
    m_priority->setCurrentIndex(ValidPriorityIndex(index));
}

int TCountParamsForm::PriorityIndex() const {
    return ValidPriorityIndex(m_priority->currentIndex());
}

void TCountParamsForm::SetThreadCount(int count) {
    // Entry n is n threads; entry 0 "Авто".
    m_threads->setCurrentIndex(count >= 0 && count < m_threads->count() ? count : 0);
}

int TCountParamsForm::ThreadCount() const {
    return std::max(0, m_threads->currentIndex());
}

} // namespace Model
