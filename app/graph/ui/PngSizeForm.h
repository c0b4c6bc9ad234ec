// The question a PNG export asks first: how large the picture is to be. The plot is drawn at
// the window's own size, at 1280 x 960 or at 1920 x 1440 plot pixels, each at scale 1 or 2 (two
// image pixels per plot pixel, for print). The form shows the picture's pixel size as the
// choice changes.
//
//     TPngSizeForm form(plotSize, lastChoice, this);
//     if (dialogs.Exec(form) != QDialog::Accepted) return;
//     const TPngChoice choice = form.Choice();
// Tests answer it through the scripted dialogs: form.SetChoice(...), then Accepted.
#pragma once

#include "graph/ui/GraphFiles.h"

#include <QDialog>
#include <QSize>

class QButtonGroup;
class QLabel;

namespace Graph {

class TPngSizeForm : public QDialog {
public:
    // `window`: the plot's size in the window, in plot pixels.
    TPngSizeForm(QSize window, const TPngChoice& choice, QWidget* parent = nullptr);

    TPngChoice Choice() const;
    void SetChoice(const TPngChoice& choice);

private:
    void ShowPixels();

    QSize Window;
    QButtonGroup* Sizes;
    QButtonGroup* Scales;
    QLabel* Pixels;
};

} // namespace Graph
