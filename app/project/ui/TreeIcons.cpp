// The pictures of the two trees, drawn here so they are crisp at any device pixel ratio:
// a result file is a sheet with table lines, a column a table with one column marked, a
// plotted column a little plot with its curve, a calculation a folder, one that did not finish a
// folder with a red stop mark. Each has a normal
// picture and one for the selected entry (QIcon::Selected), which a selection highlight shows.
#include "project/ui/Trees.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace Project {

namespace {

constexpr int Side = 16; // logical pixels

using TDraw = void (*)(QPainter&, bool selected);

void DrawFile(QPainter& p, bool selected) {
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(selected ? 0x202020 : 0x5a5a5a), 1));
    p.setBrush(selected ? QColor(0xfff1b8) : QColor(Qt::white));
    p.drawPath(sheet);
    p.drawPolyline(QPolygonF({QPointF(10.5, 1.5), QPointF(10.5, 4.5), QPointF(13.5, 4.5)}));
    p.setPen(QPen(QColor(0x2f6db5), 1));
    for (double y : {6.5, 8.5, 10.5, 12.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

void DrawColumn(QPainter& p, bool selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::white));
    p.drawRect(QRectF(2, 2, 12, 12));
    p.setBrush(selected ? QColor(0xf0a020) : QColor(0x3d7fd0));
    p.drawRect(QRectF(6, 2, 4, 12));
    p.setPen(QPen(QColor(0x5a5a5a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    for (double y : {5.5, 8.5, 11.5})
        p.drawLine(QPointF(2.5, y), QPointF(13.5, y));
}

void DrawPlotted(QPainter& p, bool selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(0xfff1b8) : QColor(Qt::white));
    p.drawRect(QRectF(2, 2, 12, 12));
    p.setPen(QPen(QColor(0x303030), 1));
    p.drawLine(QPointF(3.5, 2.5), QPointF(3.5, 12.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(13.5, 12.5));
    p.setPen(QPen(QColor(0xd02020), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4.5, 11), QPointF(7, 5), QPointF(9.5, 9), QPointF(13, 3.5)}));
    p.setPen(QPen(QColor(0x5a5a5a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
}

void DrawCalc(QPainter& p, bool selected) {
    p.setPen(QPen(QColor(0x8a6a10), 1));
    p.setBrush(QColor(0xe8b830));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(0xf8d868));
    if (selected) {
        // An open folder: the front leans forward.
        p.drawPolygon(QPolygonF(
            {QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
    } else {
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
}

void DrawIncompleteCalc(QPainter& p, bool selected) {
    DrawCalc(p, selected);
    // A red disc with a white bar in the corner: the run stopped short.
    p.setPen(QPen(QColor(0x901010), 1));
    p.setBrush(QColor(0xd83030));
    p.drawEllipse(QRectF(8, 8, 7.5, 7.5));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9.9, 11.75), QPointF(13.6, 11.75));
}

QPixmap Picture(TDraw draw, bool selected, int ratio) {
    QPixmap pixmap(Side * ratio, Side * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, selected);
    return pixmap;
}

QIcon MakeIcon(TDraw draw) {
    QIcon icon;
    for (int ratio : {1, 2}) {
        icon.addPixmap(Picture(draw, false, ratio), QIcon::Normal);
        icon.addPixmap(Picture(draw, true, ratio), QIcon::Selected);
    }
    return icon;
}

// Made once; dropped when the application ends, before the pixmaps' platform goes.
std::array<QIcon, 6>& Cache() {
    static std::array<QIcon, 6> icons;
    static const bool registered = [] {
        qAddPostRoutine([] { Cache().fill(QIcon()); });
        return true;
    }();
    (void)registered;
    return icons;
}

} // namespace

QIcon TreeIcon(TResultIcon kind) {
    TDraw draw = nullptr;
    switch (kind) {
    case TResultIcon::None:
        return QIcon();
    case TResultIcon::File:
        draw = DrawFile;
        break;
    case TResultIcon::Column:
        draw = DrawColumn;
        break;
    case TResultIcon::PlottedColumn:
        draw = DrawPlotted;
        break;
    case TResultIcon::Calc:
        draw = DrawCalc;
        break;
    case TResultIcon::IncompleteCalc:
        draw = DrawIncompleteCalc;
        break;
    }
    QIcon& icon = Cache()[static_cast<std::size_t>(kind)];
    if (icon.isNull()) icon = MakeIcon(draw);
    return icon;
}

} // namespace Project
