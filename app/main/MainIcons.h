// The pictures of the main window's tool bar: 32 x 32 buttons, a normal and a hot variant each
// (the hot one shown while the pointer is over the button), drawn in code for device pixel
// ratios 1 and 2 so they stay crisp on high-density screens and at a scale factor of 2; and the
// program's own icon from its SVG.
//
//     action->setIcon(Main::ToolIcon(Main::TToolPicture::Count));
#pragma once

#include <QIcon>

namespace Main {

enum class TToolPicture {
    NewProject,
    LoadProject,
    SaveProject,
    Count,
    EditModel,
    Study,
    Cascade,
    TileHorizontal,
    TileVertical,
    Exit,
};

// Normal mode: the plain picture; Active mode: the hot variant; Disabled: a grey one.
QIcon ToolIcon(TToolPicture picture);

// The program's own icon (the window and the desktop entry).
QIcon AppIcon();

} // namespace Main
