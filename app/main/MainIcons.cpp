/*
 * Paints the toolbar pictures with QPainter and builds the application icon from an SVG resource.
 * ToolIcon renders every picture once per icon mode and scale. PaletteOf supplies that mode's
 * colours, and DrawTool paints an optional glow, then hands off to one drawing function per
 * picture. All drawing uses one 32 x 32 logical grid: Render scales the painter, so the same
 * coordinates fill a pixmap of any device pixel ratio. AppIcon registers the resources before it
 * reads the SVG.
 */
#include "main/MainIcons.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <functional>

// The resources live in a static library: they are registered explicitly.
static void InitKelvaroResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper sits at file
    // scope outside Main.
    Q_INIT_RESOURCE(kelvaro);
}

namespace Main {

namespace {

// Pictures are drawn on a 32 x 32 logical grid into a pixmap of `scale` device pixels per
// logical pixel.
struct TPalette {
    QColor Ink;    // outlines
    QColor Paper;  // document and window faces
    QColor Accent; // the command's own colour
    // A second fill colour, used for the star, the folder, the bolts and the second window.
    QColor Accent2;
    // Only a non-zero alpha makes DrawTool paint the rounded background.
    QColor Glow; // background of the hot variant; transparent when normal
};

// Active is the only mode with a visible Glow, semi-transparent at alpha 110 of 255. Disabled is
// greyed, and any other mode gets the normal colours.
TPalette PaletteOf(QIcon::Mode mode) {
    switch (mode) {
    case QIcon::Active:
        return {QColor(20, 40, 90), QColor(255, 255, 255), QColor(0, 130, 255), QColor(255, 170, 0),
                QColor(255, 214, 90, 110)};
    case QIcon::Disabled:
        return {QColor(150, 150, 150), QColor(235, 235, 235), QColor(175, 175, 175),
                QColor(190, 190, 190), Qt::transparent};
    default:
        return {QColor(40, 50, 70), QColor(250, 250, 246), QColor(30, 100, 200),
                QColor(230, 140, 0), Qt::transparent};
    }
}

// Round caps and joins; the default width of 1.6 logical pixels becomes 3.2 device pixels at scale
// 2.
QPen Pen(const QColor& c, double w = 1.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page with its top right corner folded. For QRectF(6, 3, 18, 24), right() is 24, so the outline
// is cut from (17, 3) to (24, 10), and the polyline draws the fold's inner edges.
void Document(QPainter& p, const TPalette& c, QRectF r) {
    QPainterPath path;
    const double fold = 7;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(c.Ink));
    p.setBrush(c.Paper);
    p.drawPath(path);
    p.drawPolyline(
        QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                   QPointF(r.right(), r.top() + fold)}));
}

void Window(QPainter& p, const TPalette& c, QRectF r, const QColor& title) {
    p.setPen(Pen(c.Ink, 1.4));
    p.setBrush(c.Paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    // The bar is inset by 0.7, half the 1.4 outline pen, so it fills up to the frame's inner edge;
    // it is 4.5 high.
    p.drawRect(QRectF(r.left() + 0.7, r.top() + 0.7, r.width() - 1.4, 4.5));
}

void DrawNewProject(QPainter& p, const TPalette& c) {
    Document(p, c, QRectF(6, 3, 18, 24));
    // A star of the new project in the corner.
    p.setPen(Qt::NoPen);
    p.setBrush(c.Accent2);
    QPainterPath star;
    const QPointF o(23, 22);
    // Ten points alternate between radius 7.5 and 3.2, 36 degrees apart, starting straight up from
    // (23, 22). The first point starts the path and the rest extend it, giving a five-pointed star
    // whose top tip is at y 14.5.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rad = (i % 2) ? 3.2 : 7.5;
        const QPointF pt(o.x() + rad * std::cos(a), o.y() + rad * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

// Behind is the folder's back with its tab, lightened by 20 percent. In front is a slanted flap,
// and above it an arrow rising from y 12 to 3.
void DrawLoadProject(QPainter& p, const TPalette& c) {
    p.setPen(Pen(c.Ink));
    p.setBrush(c.Accent2.lighter(120));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(11, 8);
    back.lineTo(13, 11);
    back.lineTo(26, 11);
    back.lineTo(26, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(c.Accent2);
    QPainterPath front;
    front.moveTo(3, 27);
    front.lineTo(8, 15);
    front.lineTo(30, 15);
    front.lineTo(26, 27);
    front.closeSubpath();
    p.drawPath(front);
    // The arrow out of the folder.
    p.setPen(Pen(c.Accent, 2.4));
    p.drawLine(QPointF(20, 12), QPointF(20, 3));
    p.drawPolyline(QPolygonF({QPointF(16.5, 6.5), QPointF(20, 3), QPointF(23.5, 6.5)}));
}

void DrawSaveProject(QPainter& p, const TPalette& c) {
    p.setPen(Pen(c.Ink));
    p.setBrush(c.Accent);
    QPainterPath disk;
    disk.moveTo(4, 4);
    disk.lineTo(24, 4);
    disk.lineTo(28, 8);
    disk.lineTo(28, 28);
    disk.lineTo(4, 28);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(c.Paper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(c.Ink);
    p.drawRect(QRectF(18, 6, 3, 5));
    p.setBrush(c.Paper);
    p.drawRoundedRect(QRectF(8, 17, 16, 11), 1, 1);
    p.setPen(Pen(c.Accent, 1.2));
    p.drawLine(QPointF(11, 21), QPointF(21, 21));
    p.drawLine(QPointF(11, 24.5), QPointF(21, 24.5));
}

void DrawCount(QPainter& p, const TPalette& c) {
    // The discharge: a lightning bolt over expanding waves.
    p.setBrush(Qt::NoBrush);
    // Three arcs around the grid centre with radii 7, 12 and 17. Their alpha falls 1.0, 0.72,
    // 0.44. Qt counts angles in sixteenths of a degree, so this draws 200 to 340 degrees, the
    // lower part of each circle.
    for (int i = 0; i < 3; ++i) {
        const double r = 7 + i * 5;
        QColor w = c.Accent;
        w.setAlphaF(1.0 - i * 0.28);
        p.setPen(Pen(w, 1.8));
        p.drawArc(QRectF(16 - r, 16 - r, 2 * r, 2 * r), 200 * 16, 140 * 16);
    }
    QPainterPath bolt;
    bolt.moveTo(18, 2);
    bolt.lineTo(8, 17);
    bolt.lineTo(15, 17);
    bolt.lineTo(12, 30);
    bolt.lineTo(24, 12);
    bolt.lineTo(17, 12);
    bolt.closeSubpath();
    p.setPen(Pen(c.Ink, 1.3));
    p.setBrush(c.Accent2);
    p.drawPath(bolt);
}

void DrawEditModel(QPainter& p, const TPalette& c) {
    // Sliders of the parameters and a pencil.
    p.setPen(Pen(c.Ink, 1.6));
    for (int i = 0; i < 3; ++i) {
        const double y = 7 + i * 8;
        p.drawLine(QPointF(3, y), QPointF(20, y));
        p.setBrush(c.Accent);
        p.drawEllipse(QPointF(6 + i * 5, y), 2.6, 2.6);
    }
    // save and restore confine the translate and rotate to the pencil. The pencil is turned 45
    // degrees about (22, 18): its body runs from -12 to 4 along its own axis, and its tip from 4
    // to 10.
    p.save();
    p.translate(22, 18);
    p.rotate(45);
    p.setPen(Pen(c.Ink, 1.3));
    p.setBrush(c.Accent2);
    p.drawRect(QRectF(-2.8, -12, 5.6, 16));
    QPainterPath tip;
    tip.moveTo(-2.8, 4);
    tip.lineTo(2.8, 4);
    tip.lineTo(0, 10);
    tip.closeSubpath();
    p.setBrush(c.Paper);
    p.drawPath(tip);
    p.restore();
}

void DrawStudy(QPainter& p, const TPalette& c) {
    // A series: the same shot at rising values of a parameter, each a small bolt on a bar.
    p.setPen(Pen(c.Ink, 1.3));
    for (int i = 0; i < 3; ++i) {
        // Bar heights are 8, 14 and 20, all standing on y 30, at x 3, 12.5 and 22. Each bolt
        // starts 9 above its bar's top.
        const double h = 8 + i * 6;
        p.setBrush(c.Accent);
        p.drawRect(QRectF(3 + i * 9.5, 30 - h, 7, h));
        QPainterPath bolt;
        const double x = 6.5 + i * 9.5;
        const double y = 30 - h - 9;
        bolt.moveTo(x + 1.5, y);
        bolt.lineTo(x - 2.5, y + 5);
        bolt.lineTo(x, y + 5);
        bolt.lineTo(x - 1.5, y + 8.5);
        bolt.lineTo(x + 2.8, y + 3.5);
        bolt.lineTo(x + 0.5, y + 3.5);
        bolt.closeSubpath();
        p.setBrush(c.Accent2);
        p.drawPath(bolt);
    }
}

void DrawCascade(QPainter& p, const TPalette& c) {
    Window(p, c, QRectF(3, 3, 17, 14), c.Accent);
    Window(p, c, QRectF(8, 9, 17, 14), c.Accent);
    // The front window takes Accent2, so it stands out from the two behind it.
    Window(p, c, QRectF(13, 15, 16, 14), c.Accent2);
}

void DrawTileHorizontal(QPainter& p, const TPalette& c) {
    Window(p, c, QRectF(4, 3, 24, 12), c.Accent);
    Window(p, c, QRectF(4, 17, 24, 12), c.Accent2);
}

void DrawTileVertical(QPainter& p, const TPalette& c) {
    Window(p, c, QRectF(3, 4, 12, 24), c.Accent);
    Window(p, c, QRectF(17, 4, 12, 24), c.Accent2);
}

void DrawExit(QPainter& p, const TPalette& c) {
    // An open door and an arrow going out.
    p.setPen(Pen(c.Ink));
    p.setBrush(c.Paper);
    p.drawRect(QRectF(4, 3, 15, 26));
    QPainterPath door;
    door.moveTo(4, 3);
    door.lineTo(12, 7);
    door.lineTo(12, 31);
    door.lineTo(4, 29);
    door.closeSubpath();
    p.setBrush(c.Accent2);
    p.drawPath(door);
    p.setPen(Pen(QColor(200, 30, 30), 2.6));
    p.drawLine(QPointF(15, 16), QPointF(29, 16));
    p.drawPolyline(QPolygonF({QPointF(24.5, 11.5), QPointF(29, 16), QPointF(24.5, 20.5)}));
}

// The switch has no default: a picture not listed gets only the glow.
void DrawTool(QPainter& p, TToolPicture picture, const TPalette& c) {
    if (c.Glow.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.Glow);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    }
    switch (picture) {
    case TToolPicture::NewProject:
        return DrawNewProject(p, c);
    case TToolPicture::LoadProject:
        return DrawLoadProject(p, c);
    case TToolPicture::SaveProject:
        return DrawSaveProject(p, c);
    case TToolPicture::Count:
        return DrawCount(p, c);
    case TToolPicture::EditModel:
        return DrawEditModel(p, c);
    case TToolPicture::Study:
        return DrawStudy(p, c);
    case TToolPicture::Cascade:
        return DrawCascade(p, c);
    case TToolPicture::TileHorizontal:
        return DrawTileHorizontal(p, c);
    case TToolPicture::TileVertical:
        return DrawTileVertical(p, c);
    case TToolPicture::Exit:
        return DrawExit(p, c);
    }
}

// The pixmap is logical * scale pixels, truncated to int: 32 at 1.0, 64 at 2.0. The painter is
// closed at the end of its block before the pixmap's ratio is set and it is returned. That ratio
// makes Qt show it at the logical size.
QPixmap Render(int logical, double scale, const std::function<void(QPainter&)>& draw) {
    QPixmap pm(int(logical * scale), int(logical * scale));
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
    }
    pm.setDevicePixelRatio(scale);
    return pm;
}

} // namespace

// Adds six pixmaps, one for each of three modes at scales 1 and 2; QIcon then picks by mode and by
// the screen's device pixel ratio.
QIcon ToolIcon(TToolPicture picture) {
    QIcon icon;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled})
        for (double scale : {1.0, 2.0})
            icon.addPixmap(
                Render(32, scale, [&](QPainter& p) { DrawTool(p, picture, PaletteOf(mode)); }),
                mode);
    return icon;
}

QIcon AppIcon() {
    InitKelvaroResources();
    QIcon icon;
    QSvgRenderer svg(QStringLiteral(":/kelvaro/kelvaro.svg"));
    // An SVG that cannot be read gives an empty icon.
    if (!svg.isValid()) return icon;
    // Seven sizes from 16 to 256 pixels. render with no target rectangle fills the whole pixmap,
    // and end() finishes painting before the pixmap is added.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace Main
