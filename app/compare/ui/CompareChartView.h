// The chart of the comparison window: a key figure against a model parameter, one line per
// series with its points marked (a hollow mark: the figure of a run that did not finish), the
// parameter's name and unit under the X axis, the figure's along the Y axis, a legend when there
// are several series. The X axis turns logarithmic for values spread over decades. Drawn in the
// graph windows' screen colours; a chart with nothing to draw shows why.
//
//     TCompareChartView chart;
//     chart.SetData(MakeChartData(table, choice));
//     if (auto r = chart.SavePng(path); !r.Ok) report(r.Error);   // or SaveSvg
#pragma once

#include "base/FileWriter.h"
#include "compare/CompareChart.h"

#include <QWidget>

#include <string>

class QPainter;

namespace Compare {

class TCompareChartView : public QWidget {
public:
    explicit TCompareChartView(QWidget* parent = nullptr);

    void SetData(TChartData data);
    const TChartData& Data() const { return ChartData; }

    // The chart at ExportWidth x ExportHeight, the PNG at twice the pixels for sharp print.
    static constexpr int ExportWidth = 800;
    static constexpr int ExportHeight = 500;
    Base::TFileWriteResult SavePng(const std::string& fileName) const;
    Base::TFileWriteResult SaveSvg(const std::string& fileName) const;

    // Draws the chart into `rect` of any painter (the widget, an image, an SVG).
    static void Paint(QPainter& painter, const QRectF& rect, const TChartData& data,
                      const QFont& font);

    QSize sizeHint() const override { return {520, 320}; }
    QSize minimumSizeHint() const override { return {260, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChartData ChartData;
};

} // namespace Compare
