// The model parameters dialog: seven pages of edit boxes in practical units, built from the
// table in model/form/ModelForm.h. Every box filters its keys with FuncKeyPress; "Ok" checks
// that every text is a number and otherwise keeps the dialog open on the offending box. Every
// box, its label and its unit carry a tooltip with the parameter's meaning, unit and the values
// the checks before a start allow (model/form/ModelFormHints.h); "По умолчанию" puts the new
// model's texts back into every box.
//
//     TCfgForm form(dialogs, mainWindow);          // boxes hold the default texts (new model)
//     form.SetPage(cfgTabIndex);
//     if (!form.FillFrom(model.Params))            // edit only; false: some value not shown
//         dialogs.Inform(mainWindow, "Есть ошибки в параметрах модели. ...", "Предупреждение!");
//     const bool ok = dialogs.Exec(form) == QDialog::Accepted;   // Enter = Ok, Escape = Отмена
//     cfgTabIndex = form.CurrentPage();
//     if (ok) model.Params = form.Values();        // a whole new set, CoefA = SSpeed
#pragma once

#include "model/ModelParams.h"
#include "model/form/ModelForm.h"

#include <QDialog>
#include <QLocale>
#include <array>

class QLineEdit;
class QTabWidget;
class QPushButton;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Model {

class TCfgForm : public QDialog {
    Q_OBJECT
public:
    // Numbers are read and shown in `locale` (the user's by default).
    explicit TCfgForm(Widgets::TDialogs& dialogs, QWidget* parent = nullptr,
                      const QLocale& locale = QLocale());

    void SetPage(int index); // out of range: the first page
    int CurrentPage() const;

    // Shows the set in the boxes. False when some value could not be shown (not a number,
    // overflow): that box keeps its text, and the caller warns the user.
    bool FillFrom(const TModelParams& params);

    // The set taken from the boxes when "Ok" accepted the dialog (a default-initialised set
    // before that).
    TModelParams Values() const { return Entered; }

    // For tests and the main window's checks.
    QLineEdit* Edit(int field) const { return Edits[field]; }
    QLineEdit* Edit(QStringView editName) const;
    QTabWidget* Pages() const { return PageTabs; }
    QPushButton* OkButton() const { return OkBtn; }
    QPushButton* CancelButton() const { return CancelBtn; }
    QPushButton* DefaultsButton() const { return DefaultsBtn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void OkClicked();
    void FillDefaults(); // every box gets its new-model text
    TFormTexts Texts() const;
    QSize FittedSize(); // the fixed size; may let the tabs scroll on a narrow screen

    Widgets::TDialogs& Dialogs;
    QLocale Locale;
    QTabWidget* PageTabs = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* DefaultsBtn = nullptr;
    std::array<QLineEdit*, FormFieldCount> Edits{};
    TModelParams Entered{};
};

} // namespace Model
