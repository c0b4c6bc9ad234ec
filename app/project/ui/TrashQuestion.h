// The question before a deletion that no trash can take: the files would be gone for good, so
// only an explicit Yes lets it go on (Yes/No, default No, Escape No).
//
//     if (outcome.TrashUnavailable && !Project::AskDeleteForGood(dialogs, this)) return;
#pragma once

#include "project/CalcOps.h"
#include "widgets/Dialogs.h"

namespace Project {

inline bool AskDeleteForGood(Model::TDialogs& dialogs, QWidget* parent) {
    Model::TMessageRequest q;
    q.Text = QString::fromUtf8(TrashUnavailableQuestion);
    q.Caption = QString::fromUtf8(TrashUnavailableCaption);
    q.Buttons = {Model::TMsgButton::Yes, Model::TMsgButton::No};
    q.Icon = Model::TMsgIcon::Warning;
    q.Default = Model::TMsgButton::No;
    q.Escape = Model::TMsgButton::No;
    return dialogs.Message(parent, q) == Model::TMsgButton::Yes;
}

} // namespace Project
