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

    QComboBox* EngineList() const { return EngineBox; }
    QComboBox* PriorityList() const { return PriorityBox; }
    QComboBox* ThreadList() const { return ThreadsBox; }
    QPushButton* OkButton() const { return OkBtn; }
    QPushButton* CancelButton() const { return CancelBtn; }

private:
    QComboBox* EngineBox = nullptr;
    QComboBox* PriorityBox = nullptr;
    QComboBox* ThreadsBox = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace Model
