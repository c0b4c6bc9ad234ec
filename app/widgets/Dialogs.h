// The one seam through which every window asks the user something: message boxes, the open and
// save file dialogs, the directory chooser, and running a modal form. The program uses
// TQtDialogs; tests use TScriptedDialogs (tests/support), which answers from a script and
// records every request so a test can check its text, caption, buttons, icon and default.
//
//     TDialogs& dialogs = ...;                       // owned by the main window, shared by all
//     TMessageRequest m{"Удалить расчет A?", "Подтверждение", {TMsgButton::Ok, TMsgButton::Cancel},
//                       TMsgIcon::Question, TMsgButton::Ok, TMsgButton::Cancel};
//     if (dialogs.Message(this, m) == TMsgButton::Ok) ...
//     if (auto path = dialogs.OpenFile(this, {"", "CFG files (*.cfg)", dir, ""})) ...
//     TCfgForm form(this);  if (dialogs.Exec(form) == QDialog::Accepted) ...
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace Widgets {

enum class TMsgButton { None, Ok, Cancel, Yes, No };
enum class TMsgIcon { None, Information, Warning, Question, Error };

struct TMessageRequest {
    QString Text;
    QString Caption;
    std::vector<TMsgButton> Buttons{TMsgButton::Ok}; // in the order they are shown
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButton Default = TMsgButton::Ok;
    // The answer when the box is closed with Escape or its close box.
    TMsgButton Escape = TMsgButton::Ok;
    // Own texts for Buttons, in the same order (a question whose answers are not yes and no,
    // e.g. "Сохранить оба" / "Заменить" / "Отмена"); empty: the standard texts.
    std::vector<QString> Texts{};
};

// Filter in Qt's form: "CFG files (*.cfg)". Empty fields mean "none".
struct TFileRequest {
    QString Caption;
    QString Filter;
    QString InitialDir;
    QString FileName;      // proposed name (save) or preselected file (open)
    QString DefaultSuffix; // appended by the dialog when the user types none, without the dot
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Shows the box modally and returns the button pressed (Escape's answer when closed).
    virtual TMsgButton Message(QWidget* parent, const TMessageRequest& request) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const TFileRequest& request) = 0;
    virtual std::optional<QString> SaveFile(QWidget* parent, const TFileRequest& request) = 0;
    virtual std::optional<QString> ChooseDirectory(QWidget* parent, const QString& caption,
                                                   const QString& startDir) = 0;
    // Runs a modal form and returns its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog& dialog) = 0;

    // Shorthands for the plain boxes: one OK button.
    void Inform(QWidget* parent, const QString& text, const QString& caption,
                TMsgIcon icon = TMsgIcon::Information);
    // The save question before something is closed: Yes, No and Cancel, question icon, Cancel
    // as the default and on Escape.
    TMsgButton AskSave(QWidget* parent, const QString& text, const QString& caption);
    // The save question answered: Yes runs `save` and gives its result (a cancelled save dialog
    // or a failed write keeps what was to be closed), No gives true, Cancel false.
    bool SettleUnsaved(QWidget* parent, const QString& text, const QString& caption,
                       const std::function<bool()>& save);
};

// The real dialogs: QMessageBox with Russian button texts, QFileDialog, QDialog::exec.
class TQtDialogs : public TDialogs {
public:
    TMsgButton Message(QWidget* parent, const TMessageRequest& request) override;
    std::optional<QString> OpenFile(QWidget* parent, const TFileRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const TFileRequest& request) override;
    std::optional<QString> ChooseDirectory(QWidget* parent, const QString& caption,
                                           const QString& startDir) override;
    int Exec(QDialog& dialog) override;
};

// The program's few questions, by what they ask. Each gives the whole request, so a caller
// may still show it over busy work (AskOverBusyWork) or adjust one field.
//
// A plain message with one OK button.
TMessageRequest Notice(const QString& text, const QString& caption,
                       TMsgIcon icon = TMsgIcon::Information);
// "Файл <name> уже существует! Перезаписать?" (without a name: "Файл уже существует!
// Перезаписать?"): Yes and No, No on Enter and Escape, so a stray key keeps the file.
TMessageRequest OverwriteQuestion(const QString& fileName = {});
// An action to confirm: OK and Cancel, OK on Enter, Cancel on Escape.
TMessageRequest ConfirmQuestion(const QString& text, const QString& caption);
// A risky yes-or-no: Yes and No under a warning icon, No on Enter and Escape.
TMessageRequest RiskQuestion(const QString& text, const QString& caption);
// The save question before something is closed or replaced: Yes, No and Cancel, Cancel on
// Enter and Escape.
TMessageRequest SaveQuestion(const QString& text, const QString& caption,
                             TMsgIcon icon = TMsgIcon::Question);

// A question or message asked over busy work: the normal pointer shows while it waits for the
// user, and the hourglass comes back after the answer.
TMsgButton AskOverBusyWork(TDialogs& dialogs, QWidget* parent, const TMessageRequest& m);

} // namespace Widgets
