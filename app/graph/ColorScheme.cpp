#include "graph/ColorScheme.h"

namespace Graph {

TColorScheme EngineColorScheme() {
    return TColorScheme{
        qRgb(0xFF, 0xFF, 0xFF),
        qRgb(0x00, 0x00, 0x00),
        qRgb(0x65, 0x30, 0x00),
        qRgb(0xFF, 0xFF, 0xFF),
        qRgb(0x80, 0x80, 0x80),
        {qRgb(0xFF, 0xFF, 0x00), qRgb(0x00, 0xCC, 0x00), qRgb(0x00, 0x00, 0xFF),
         qRgb(0xCC, 0x00, 0xCC), qRgb(0xCC, 0x00, 0x00), qRgb(0x80, 0x00, 0x00)},
    };
}

TColorScheme ScreenColorScheme() {
    TColorScheme s = EngineColorScheme();
    s.Font = qRgb(0x00, 0x00, 0x00);
    s.Background = qRgb(0xEE, 0xEE, 0xFF);
    // The zero line takes the engine's grid brown; the grid itself turns light grey.
    s.ZeroLine = qRgb(0x65, 0x30, 0x00);
    s.Grid = qRgb(0xAA, 0xAA, 0xAA);
    s.Axes = qRgb(0x00, 0x00, 0x00);
    s.Curves[0] = qRgb(0x00, 0x80, 0x00);
    // The second curve is most often the same column of another calculation: in the engine's
    // light green it could not be told from the first one's dark green at a glance.
    s.Curves[1] = qRgb(0xE0, 0x70, 0x00);
    return s;
}

TColorScheme ImageColorScheme() {
    TColorScheme s = ScreenColorScheme();
    s.Background = qRgb(0xFF, 0xFF, 0xFF);
    return s;
}

} // namespace Graph
