// The About box: what the program models and its version, closed by its flat OK button.
//
//     Main::TAboutBox about(this);
//     dialogs.Exec(about);
#pragma once

#include <QDialog>

namespace Main {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace Main
