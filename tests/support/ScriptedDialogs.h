// The dialog seam's fake for GUI tests: every message box and file dialog is answered from a
// script and recorded, so a test checks exactly what the user would have been asked.
//
//     TScriptedDialogs dialogs;
//     dialogs.Answers.push_back(TMsgButton::Yes);            // the next message box answers Yes
//     dialogs.Paths.push_back(QString("/tmp/p/a.kvpr"));     // the next file dialog picks this
//     dialogs.Forms.push_back([](QDialog& d) { ...; return QDialog::Accepted; });
//     ... drive the window ...
//     ASSERT_EQ(dialogs.Messages.size(), 1u);
//     EXPECT_EQ(dialogs.Messages[0].Caption, "Подтверждение");
// A request with no scripted answer is recorded in Unexpected (and answered with the box's
// Escape answer, a cancelled file dialog, or a rejected form); tests check it is empty.
#pragma once

#include "widgets/Dialogs.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

namespace Widgets {

class TScriptedDialogs : public Widgets::TDialogs {
public:
    struct TFileCall {
        enum class TKind { Open, Save, Directory } Kind;
        Widgets::TFileRequest Request; // for a directory: Caption and InitialDir
    };

    std::deque<Widgets::TMsgButton> Answers;
    std::deque<std::optional<QString>> Paths;
    std::deque<std::function<int(QDialog&)>> Forms;

    std::vector<Widgets::TMessageRequest> Messages;
    std::vector<TFileCall> FileCalls;
    std::vector<QString> FormTitles; // windowTitle() of every form run
    QStringList Unexpected;

    Widgets::TMsgButton Message(QWidget*, const Widgets::TMessageRequest& request) override {
        Messages.push_back(request);
        if (Answers.empty()) {
            Unexpected << "message: " + request.Text;
            return request.Escape;
        }
        const Widgets::TMsgButton answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::optional<QString> OpenFile(QWidget*, const Widgets::TFileRequest& request) override {
        return NextPath({TFileCall::TKind::Open, request});
    }
    std::optional<QString> SaveFile(QWidget*, const Widgets::TFileRequest& request) override {
        return NextPath({TFileCall::TKind::Save, request});
    }
    std::optional<QString> ChooseDirectory(QWidget*, const QString& caption,
                                           const QString& startDir) override {
        Widgets::TFileRequest request;
        request.Caption = caption;
        request.InitialDir = startDir;
        return NextPath({TFileCall::TKind::Directory, request});
    }
    int Exec(QDialog& dialog) override {
        FormTitles.push_back(dialog.windowTitle());
        if (Forms.empty()) {
            Unexpected << "form: " + dialog.windowTitle();
            return QDialog::Rejected;
        }
        auto form = std::move(Forms.front());
        Forms.pop_front();
        return form(dialog);
    }

private:
    std::optional<QString> NextPath(TFileCall call) {
        FileCalls.push_back(call);
        if (Paths.empty()) {
            Unexpected << "file dialog: " + call.Request.Caption;
            return {};
        }
        std::optional<QString> path;
        path.swap(Paths.front());
        Paths.pop_front();
        return path;
    }
};

} // namespace Widgets
