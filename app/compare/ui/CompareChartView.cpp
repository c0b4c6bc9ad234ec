#include "compare/ui/CompareChartView.h"

#include "graph/ColorScheme.h"
#include "graph/PlotPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <string_view>

namespace Compare {

namespace {

QString TickText(double v) {
    return QLocale().toString(v, 'g', 6);
}

QString Utf8(const std::string& s) {
    return QString::fromStdString(s);
}

// The legend above the plot: the second parameter's name and unit once, then each curve's line
// and mark with its value alone, as many to a row as fit. (The name repeated for every curve
// took a row each in a narrow window.)
struct TLegendEntry {
    QPointF At; // the entry's top left
    QString Text;
    std::size_t Series = 0;
};
struct TLegendLayout {
    QString Title;
    QPointF TitleAt;
    std::vector<TLegendEntry> Entries;
    double Height = 0;
};

constexpr double LegendLine = 24; // the sample line; its mark sits in the middle
constexpr double LegendGap = 6;

double EntryWidth(const QFontMetricsF& fm, const QString& text) {
    return LegendLine + LegendGap + fm.horizontalAdvance(text) + 2 * LegendGap;
}

QString EntryText(const TChartSeries& s) {
    return Utf8(s.Key.empty() ? s.Legend : s.Key);
}

TLegendLayout LayOutLegend(const TChartData& data, const QFontMetricsF& fm, const QRectF& area) {
    TLegendLayout out;
    if (data.Series.size() < 2) return out;
    const double rowHeight = fm.height() * 1.3;
    double x = area.left();
    double y = area.top();
    if (!data.LegendTitle.empty()) {
        out.Title = fm.elidedText(Utf8(data.LegendTitle) + QStringLiteral(":"), Qt::ElideMiddle,
                                  area.width());
        out.TitleAt = QPointF(x, y);
        x += fm.horizontalAdvance(out.Title) + 2 * LegendGap;
    }
    for (std::size_t i = 0; i < data.Series.size(); ++i) {
        const QString text = EntryText(data.Series[i]);
        const double w = EntryWidth(fm, text);
        if (x > area.left() && x + w > area.right()) {
            x = area.left();
            y += rowHeight;
        }
        out.Entries.push_back({QPointF(x, y), text, i});
        x += w;
    }
    out.Height = y - area.top() + rowHeight + 4;
    return out;
}

// Tick labels that would run into the one before are left out; their grid lines stay.
bool FitsAfter(double& lastRight, double left, double right, double gap) {
    if (left < lastRight + gap) return false;
    lastRight = right;
    return true;
}

void DrawMark(QPainter& p, QPointF at, const QColor& color, bool hollow, double r) {
    p.setPen(QPen(color, 1.5));
    p.setBrush(hollow ? QBrush(Qt::white) : QBrush(color));
    p.drawEllipse(at, r, r);
}

} // namespace

TCompareChartView::TCompareChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Below this the tick labels and titles crowd the plot out of sight.
    const QFontMetrics fm(font());
    setMinimumSize(fm.averageCharWidth() * 36, fm.height() * 10);
}

void TCompareChartView::SetData(TChartData data) {
    ChartData = std::move(data);
    update();
}

void TCompareChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, rect(), ChartData, font());
}

void TCompareChartView::Paint(QPainter& p, const QRectF& rect, const TChartData& data,
                              const QFont& font) {
    const Graph::TColorScheme colors = Graph::ScreenColorScheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect, QColor(colors.Background));
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QColor text(colors.Font);
    if (!data.Why.empty() || data.Series.empty()) {
        p.setPen(text);
        p.drawText(rect.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   data.Why.empty() ? QStringLiteral("Нет расчетов для графика.") : Utf8(data.Why));
        p.restore();
        return;
    }
    const TChartAxis xAxis = ChartXAxis(data);
    const TChartAxis yAxis = ChartYAxis(data);

    double yLabelWidth = 0;
    for (double t : yAxis.Ticks)
        yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(TickText(t)));
    const double gap = fm.height() * 0.5;
    const TLegendLayout legendLayout = LayOutLegend(data, fm, rect.adjusted(gap, gap, -gap, -gap));
    const double legend = legendLayout.Height;
    const double bottom = rect.bottom() - gap - fm.height() - gap - fm.height() - gap;
    // The figure's title runs up the Y axis where the plot is tall enough for it; a shorter plot
    // (a small window) gets it across, above the axis, whole instead of shortened to a stub.
    const QString yTitle = Utf8(data.YTitle);
    const double yTitleLength = fm.horizontalAdvance(yTitle);
    const double tall = bottom - (rect.top() + gap + legend + fm.height() / 2);
    // Across only while the plot keeps three lines of height; below that the title is shortened.
    const bool yTitleAcross = tall < yTitleLength && tall - fm.height() - gap >= fm.height() * 3;
    const double left =
        rect.left() + gap + (yTitleAcross ? 0 : fm.height() + gap) + yLabelWidth + gap;
    const double right = rect.right() - gap - fm.horizontalAdvance(TickText(xAxis.Hi)) / 2;
    const double top =
        rect.top() + gap + legend + (yTitleAcross ? fm.height() + gap : 0) + fm.height() / 2;
    if (right - left < 20 || bottom - top < 20) {
        p.restore();
        return;
    }
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));
    auto toX = [&](double v) { return plot.left() + xAxis.Fraction(v) * plot.width(); };
    auto toY = [&](double v) { return plot.bottom() - yAxis.Fraction(v) * plot.height(); };

    // Grid, ticks and their labels.
    const QPen gridPen(QColor(colors.Grid), 1, Qt::DotLine);
    p.setFont(font);
    double lastLabel = -1e300;
    for (double t : xAxis.Ticks) {
        const double x = toX(t);
        p.setPen(gridPen);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        const QString label = TickText(t);
        const double half = fm.horizontalAdvance(label) / 2;
        if (FitsAfter(lastLabel, x - half, x + half, fm.averageCharWidth() * 1.5))
            p.drawText(QPointF(x - half, plot.bottom() + gap + fm.ascent()), label);
    }
    // The Y ticks go up the plot: their labels are measured upwards, from the bottom.
    lastLabel = -1e300;
    for (double t : yAxis.Ticks) {
        const double y = toY(t);
        p.setPen(gridPen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        const QString label = TickText(t);
        if (FitsAfter(lastLabel, -y - fm.height() / 2, -y + fm.height() / 2, 0))
            p.drawText(
                QPointF(plot.left() - gap - fm.horizontalAdvance(label), y + fm.ascent() / 2 - 1),
                label);
    }
    p.setPen(QPen(QColor(colors.Axes), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    // The axis titles: the parameter under the X axis, the figure along the Y axis.
    p.setPen(text);
    // Titles longer than their axis lose their middle, so the unit at the end stays.
    const QString xTitle = fm.elidedText(
        Utf8(data.XTitle) + (xAxis.Log ? QStringLiteral(" (логарифмическая шкала)") : QString()),
        Qt::ElideMiddle, plot.width());
    p.drawText(QRectF(plot.left(), plot.bottom() + gap + fm.height() + gap / 2, plot.width(),
                      fm.height() + gap),
               Qt::AlignHCenter | Qt::AlignTop, xTitle);
    if (yTitleAcross) {
        p.drawText(QPointF(rect.left() + gap, top - fm.height() / 2 - gap - fm.descent()),
                   fm.elidedText(yTitle, Qt::ElideMiddle, rect.width() - 2 * gap));
    } else {
        p.save();
        p.translate(rect.left() + gap, plot.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height() + 2),
                   Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(yTitle, Qt::ElideMiddle, plot.height()));
        p.restore();
    }

    // The series: lines through the points in X order, each point marked.
    const double mark = std::max(3.0, fm.height() * 0.28);
    for (std::size_t i = 0; i < data.Series.size(); ++i) {
        const TChartSeries& s = data.Series[i];
        const QColor color(colors.Curves[(i + 2) % colors.Curves.size()]);
        QPainterPath line;
        for (std::size_t k = 0; k < s.Points.size(); ++k) {
            const QPointF at(toX(s.Points[k].X), toY(s.Points[k].Y));
            if (k == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        for (const TChartPoint& pt : s.Points)
            DrawMark(p, QPointF(toX(pt.X), toY(pt.Y)), color, pt.Incomplete, mark);
    }

    // The legend above the plot.
    if (!legendLayout.Title.isEmpty()) {
        p.setPen(text);
        p.drawText(legendLayout.TitleAt + QPointF(0, fm.ascent()), legendLayout.Title);
    }
    for (const TLegendEntry& e : legendLayout.Entries) {
        const QColor color(colors.Curves[(e.Series + 2) % colors.Curves.size()]);
        const double mid = e.At.y() + fm.height() / 2;
        p.setPen(QPen(color, 2));
        p.drawLine(QPointF(e.At.x(), mid), QPointF(e.At.x() + LegendLine, mid));
        DrawMark(p, QPointF(e.At.x() + LegendLine / 2, mid), color, false, mark);
        p.setPen(text);
        p.drawText(QPointF(e.At.x() + LegendLine + LegendGap, e.At.y() + fm.ascent()), e.Text);
    }
    p.restore();
}

Base::TFileWriteResult TCompareChartView::SavePng(const std::string& fileName) const {
    QImage image(ExportWidth * 2, ExportHeight * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    Paint(p, QRectF(0, 0, ExportWidth, ExportHeight), ChartData, font());
    p.end();
    return Graph::SaveImageWhole(image, "PNG", fileName);
}

Base::TFileWriteResult TCompareChartView::SaveSvg(const std::string& fileName) const {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(ExportWidth, ExportHeight));
        svg.setViewBox(QRect(0, 0, ExportWidth, ExportHeight));
        svg.setTitle(Utf8(ChartData.YTitle));
        QPainter p;
        if (!p.begin(&svg))
            return Base::TFileWriteResult::Failure("the SVG picture could not be drawn");
        Paint(p, QRectF(0, 0, ExportWidth, ExportHeight), ChartData, font());
        if (!p.end()) return Base::TFileWriteResult::Failure("the SVG picture could not be drawn");
    }
    return Base::WriteWholeFile(
        fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace Compare
