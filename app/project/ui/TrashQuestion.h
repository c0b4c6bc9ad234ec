// The question before a deletion that no trash can take: the files would be gone for good, so
// only an explicit Yes lets it go on (Yes/No, default No, Escape No).
//
//     if (outcome.TrashUnavailable && !Project::AskDeleteForGood(dialogs, this)) return;
#pragma once

#include "project/CalcOps.h"
#include "widgets/Dialogs.h"

namespace Project {

inline bool AskDeleteForGood(Widgets::TDialogs& dialogs, QWidget* parent) {
    Widgets::TMessageRequest q;
    q.Text = QString::fromUtf8(TrashUnavailableQuestion);
    q.Caption = QString::fromUtf8(TrashUnavailableCaption);
    q.Buttons = {Widgets::TMsgButton::Yes, Widgets::TMsgButton::No};
    q.Icon = Widgets::TMsgIcon::Warning;
    q.Default = Widgets::TMsgButton::No;
    q.Escape = Widgets::TMsgButton::No;
    return dialogs.Message(parent, q) == Widgets::TMsgButton::Yes;
}

} // namespace Project
