/*
 * Turns the program's message and file requests into real Qt dialogs, and builds the standard
 * questions as plain TMessageRequest values. TQtDialogs::Message gives each listed answer its own
 * QMessageBox button, marks the default and escape buttons, runs the box modally and maps the
 * clicked button back to its answer. The TDialogs shorthands go through the virtual Message, so a
 * scripted TDialogs in tests sees the same requests the program shows. AskOverBusyWork lifts the
 * wait cursor for as long as a question waits for the user.
 */
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Widgets {

namespace {

// Icon values not listed here, and None, fall through to NoIcon.
QMessageBox::Icon QtIcon(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Button texts in Russian whatever translations are installed.
QString ButtonText(TMsgButton button) {
    switch (button) {
    case TMsgButton::Ok:
        return QStringLiteral("OK");
    case TMsgButton::Cancel:
        return QStringLiteral("Отмена");
    case TMsgButton::Yes:
        return QStringLiteral("Да");
    case TMsgButton::No:
        return QStringLiteral("Нет");
    case TMsgButton::None:
        break;
    }
    // None gets an empty text; Message asks for this only when the request gives no text of its
    // own for that position.
    return {};
}

// The role only tells Qt where to place the button and how to treat it. The answer Message returns
// comes from the clicked button itself, so Cancel and None can share RejectRole.
QMessageBox::ButtonRole Role(TMsgButton button) {
    switch (button) {
    case TMsgButton::Ok:
        return QMessageBox::AcceptRole;
    case TMsgButton::Yes:
        return QMessageBox::YesRole;
    case TMsgButton::No:
        return QMessageBox::NoRole;
    case TMsgButton::Cancel:
    case TMsgButton::None:
        break;
    }
    return QMessageBox::RejectRole;
}

} // namespace

void TDialogs::Inform(QWidget* parent, const QString& text, const QString& caption, TMsgIcon icon) {
    Message(parent, Notice(text, caption, icon));
}

TMsgButton TDialogs::AskSave(QWidget* parent, const QString& text, const QString& caption) {
    return Message(parent, SaveQuestion(text, caption));
}

bool TDialogs::SettleUnsaved(QWidget* parent, const QString& text, const QString& caption,
                             const std::function<bool()>& save) {
    // Any answer but Yes or No, such as Cancel from Escape or a scripted None, gives false, so
    // nothing is closed.
    switch (AskSave(parent, text, caption)) {
    case TMsgButton::Yes:
        return save();
    case TMsgButton::No:
        return true;
    default:
        return false;
    }
}

TMessageRequest Notice(const QString& text, const QString& caption, TMsgIcon icon) {
    return {text, caption, {TMsgButton::Ok}, icon, TMsgButton::Ok, TMsgButton::Ok};
}

TMessageRequest OverwriteQuestion(const QString& fileName) {
    // For example, "a.cfg" gives "Файл a.cfg уже существует! Перезаписать?", and an empty name
    // leaves the name out.
    const QString file = fileName.isEmpty() ? QStringLiteral("Файл") : "Файл " + fileName;
    return {file + QStringLiteral(" уже существует! Перезаписать?"),
            QStringLiteral("Предупреждение!"),
            {TMsgButton::Yes, TMsgButton::No},
            TMsgIcon::Question,
            TMsgButton::No,
            TMsgButton::No};
}

TMessageRequest ConfirmQuestion(const QString& text, const QString& caption) {
    return {
        text,           caption,           {TMsgButton::Ok, TMsgButton::Cancel}, TMsgIcon::Question,
        TMsgButton::Ok, TMsgButton::Cancel};
}

TMessageRequest RiskQuestion(const QString& text, const QString& caption) {
    return {text,           caption,       {TMsgButton::Yes, TMsgButton::No}, TMsgIcon::Warning,
            TMsgButton::No, TMsgButton::No};
}

TMessageRequest SaveQuestion(const QString& text, const QString& caption, TMsgIcon icon) {
    return {text,
            caption,
            {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel},
            icon,
            TMsgButton::Cancel,
            TMsgButton::Cancel};
}

TMsgButton TQtDialogs::Message(QWidget* parent, const TMessageRequest& request) {
    QMessageBox box(QtIcon(request.Icon), request.Caption, request.Text, QMessageBox::NoButton,
                    parent);
    // Each created button is kept with its answer, so the click can be mapped back after exec.
    std::vector<std::pair<QAbstractButton*, TMsgButton>> made;
    for (std::size_t i = 0; i < request.Buttons.size(); ++i) {
        const TMsgButton b = request.Buttons[i];
        // Texts may be shorter than Buttons, and then the rest take the standard texts. Buttons
        // {Yes, No, Cancel} with Texts {"Сохранить оба", "Заменить"} give the third button
        // "Отмена".
        const QString text = i < request.Texts.size() ? request.Texts[i] : ButtonText(b);
        QPushButton* button = box.addButton(text, Role(b));
        made.emplace_back(button, b);
        // If an answer is listed twice, the later button becomes the default or escape button.
        if (b == request.Default) box.setDefaultButton(button);
        if (b == request.Escape) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, b] : made)
        if (box.clickedButton() == button) return b;
    // When no made button was clicked, the box counts as escaped and gives the Escape answer.
    return request.Escape;
}

std::optional<QString> TQtDialogs::OpenFile(QWidget* parent, const TFileRequest& request) {
    QFileDialog dialog(parent, request.Caption, request.InitialDir, request.Filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    // A rejected dialog or an empty selection gives nothing, otherwise the first selected path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

std::optional<QString> TQtDialogs::SaveFile(QWidget* parent, const TFileRequest& request) {
    QFileDialog dialog(parent, request.Caption, request.InitialDir, request.Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The callers ask their own overwrite questions where the program needs one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

std::optional<QString> TQtDialogs::ChooseDirectory(QWidget* parent, const QString& caption,
                                                   const QString& startDir) {
    // The static chooser returns an empty string on cancel, which is mapped to nothing.
    const QString dir = QFileDialog::getExistingDirectory(parent, caption, startDir);
    if (dir.isEmpty()) return {};
    return dir;
}

int TQtDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}

TMsgButton AskOverBusyWork(TDialogs& dialogs, QWidget* parent, const TMessageRequest& m) {
    // Any override cursor counts as busy. One level is restored for the question and a wait cursor
    // is pushed back after it, so the override stack keeps its depth.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::restoreOverrideCursor();
    const TMsgButton answer = dialogs.Message(parent, m);
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    return answer;
}

} // namespace Widgets
