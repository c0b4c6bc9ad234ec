// The calculation settings dialog: which engine build the next calculation loads and the
// priority of the calculation thread. Both lists are not editable, so an index is always valid.
//
//     TCountParamsForm form(mainWindow);
//     form.SetEngineChoice(model.EngineChoice);
//     form.SetPriorityIndex(model.PriorityIndex);
//     form.SetThreadCount(model.ThreadCount);            // "Авто" (0) or 1 .. the cores
//     if (dialogs.Exec(form) == QDialog::Accepted) {     // Enter = Ok, Escape = Отмена
//         model.EngineChoice = form.EngineChoice();
//         model.SetPriority(form.PriorityIndex());
//         model.ThreadCount = form.ThreadCount();
//     }
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace Model {

class TCountParamsForm : public QDialog {
    Q_OBJECT
public:
    // `cores`: the largest thread count offered (the machine's cores).
    explicit TCountParamsForm(QWidget* parent = nullptr, int cores = 0);

    // Out-of-range values select the defaults (engine choice 0, priority 3 "Нормальный").
    void SetEngineChoice(int index);
    int EngineChoice() const;
    void SetPriorityIndex(int index);
    int PriorityIndex() const;
    // 0 "Авто" (the engine chooses), 1..cores; out of range selects "Авто".
    void SetThreadCount(int count);
    int ThreadCount() const;

    QComboBox* EngineList() const { return m_engine; }
    QComboBox* PriorityList() const { return m_priority; }
    QComboBox* ThreadList() const { return m_threads; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QComboBox* m_engine = nullptr;
    QComboBox* m_priority = nullptr;
    QComboBox* m_threads = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace Model
