// The chart of a key figure against a model parameter over the compared calculations: one
// series per value of a second differing parameter (one series when no other parameter
// differs), each series' points in increasing X. Calculations without the figure or without a
// model are left out; when every X left is the same there is nothing to draw, and Why says so.
//
//     TChartChoice choice{"Wch_end", "gen.U"};                  // kept with a study
//     const TChartData data = MakeChartData(table, choice);
//     if (!data.Why.empty()) show(data.Why);
//     else for (const TChartSeries& s : data.Series) draw(s.Legend, s.Points);
#pragma once

#include "base/FileWriter.h"
#include "compare/CalcCompare.h"

#include <optional>
#include <string_view>

#include <string>
#include <utility>
#include <vector>

namespace Compare {

// Which figure against which parameter: the figure's id ("Wch_end") and the parameter's name
// as the runner's --set gives it ("gen.U"). Empty: the first figure, the first parameter.
struct TChartChoice {
    std::string FigureId;
    std::string ParamName;
    bool operator==(const TChartChoice&) const = default;
};

struct TChartPoint {
    double X = 0;
    double Y = 0;
    bool Incomplete = false; // the figure of a run that did not finish
};

struct TChartSeries {
    std::string Legend; // "Ёмкоcть батареи = 0,1 мкФ"; empty for the only series
    std::vector<TChartPoint> Points;
    std::string Key; // the second parameter's value alone, "0,1", under the legend's title
};

struct TChartData {
    std::string XTitle; // "Зарядное напряжение, кВ"
    std::string YTitle; // "Энергия канала, кДж"
    std::string LegendTitle; // the second parameter, "Ёмкоcть батареи, мкФ"; empty for one series
    std::vector<TChartSeries> Series;
    std::string Why; // why nothing is drawn; empty when there is a chart
};

// The choice kept with a study: "chart.txt" in the study's folder, "figure=ID" and "param=NAME"
// lines. Read as untrusted input: a file that is missing, too long or damaged gives nothing, and
// the chart starts from its first figure and parameter.
//
//     w->SetChoice(ReadChartChoice(studyDir).value_or(TChartChoice{}));
//     if (auto r = WriteChartChoice(studyDir, w->Choice()); !r) ...
inline constexpr const char* ChartChoiceFileName = "chart.txt";
std::string FormatChartChoice(const TChartChoice& choice);
std::optional<TChartChoice> ParseChartChoice(std::string_view text);
std::optional<TChartChoice> ReadChartChoice(const std::string& studyDir);
Base::TFileWriteResult WriteChartChoice(const std::string& studyDir, const TChartChoice& choice);

// The choice made whole against the table: an unknown figure or a parameter that does not
// differ becomes the first one.
TChartChoice ValidChoice(const TCompareTable& table, const TChartChoice& choice);
TChartData MakeChartData(const TCompareTable& table, const TChartChoice& choice);

// One axis of the chart over [Lo, Hi] with its labelled ticks: linear with steps of 1, 2 or 5
// times a power of ten, or logarithmic with a tick at every power of ten.
struct TChartAxis {
    double Lo = 0;
    double Hi = 1;
    bool Log = false;
    std::vector<double> Ticks;
    // Where v lies along the axis: 0 at Lo, 1 at Hi.
    double Fraction(double v) const;
};

// The X axis is logarithmic when every X is above 0 and the largest is at least
// LogAxisRatio times the smallest (values a study spread by logarithmic steps); linear
// otherwise. The Y axis is linear. A single value is centred in a span around it.
inline constexpr double LogAxisRatio = 100;
TChartAxis ChartXAxis(const TChartData& data);
TChartAxis ChartYAxis(const TChartData& data);

} // namespace Compare
