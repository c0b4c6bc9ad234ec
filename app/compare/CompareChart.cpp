/*
 * Turns a compare table into a figure-against-parameter chart. It also keeps the chosen figure and
 * parameter in a small text file in the study's folder, and sizes the chart's axes.
 * ParseChartChoice gives a choice, which may be empty or stale. ValidChoice repairs it against the
 * table. MakeChartData groups the rows with numbers into series, one per value of a second
 * differing parameter. ChartXAxis and ChartYAxis then span every point of those series with 1-2-5
 * linear ticks, or with power-of-ten ticks on a wide positive X range.
 */
#include "compare/CompareChart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace Compare {

namespace {

// ReadChartChoice reads one byte past this limit, so a longer file reaches the parser over the
// limit and is refused rather than cut short.
constexpr std::size_t MaxChoiceFileBytes = 1024;
constexpr std::size_t MaxChoiceIdBytes = 64;

// A figure id or a parameter name: letters, digits, '.' and '_', as the program writes them.
bool PlainId(std::string_view id) {
    // Refusing an empty id means an empty field is left out when writing; an empty choice writes
    // an empty file, which parses back to an empty choice.
    if (id.empty() || id.size() > MaxChoiceIdBytes) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_';
    });
}

std::string ChoicePath(const std::string& studyDir) {
    return studyDir + "/" + ChartChoiceFileName;
}

} // namespace

std::string FormatChartChoice(const TChartChoice& choice) {
    std::string out;
    if (PlainId(choice.FigureId)) out += "figure=" + choice.FigureId + "\n";
    if (PlainId(choice.ParamName)) out += "param=" + choice.ParamName + "\n";
    return out;
}

std::optional<TChartChoice> ParseChartChoice(std::string_view text) {
    // Every line must end in '\n', so the find in the loop always succeeds; a file cut off
    // mid-line gives nothing.
    if (text.size() > MaxChoiceFileBytes || (!text.empty() && text.back() != '\n'))
        return std::nullopt;
    TChartChoice choice;
    bool figure = false, param = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !PlainId(line.substr(eq + 1))) return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        // For an unknown key this binds the param flag, but the next line refuses that key before
        // the flag is used.
        bool& seen = key == "figure" ? figure : param;
        // A repeated key refuses the whole file; a missing key leaves its field empty.
        if ((key != "figure" && key != "param") || seen) return std::nullopt;
        seen = true;
        (key == "figure" ? choice.FigureId : choice.ParamName) = std::string(line.substr(eq + 1));
    }
    // The peak power was once read off dWdTch, which is no power into the load; a chart kept
    // with that figure shows the load's power that took its place.
    if (choice.FigureId == "dWdTch_max") choice.FigureId = "P_load_max";
    return choice;
}

std::optional<TChartChoice> ReadChartChoice(const std::string& studyDir) {
    std::ifstream in(ChoicePath(studyDir), std::ios::binary);
    if (!in) return std::nullopt;
    // At most 1025 bytes are read: a 2000-byte file arrives as 1025 bytes and fails the size
    // check.
    std::string text(MaxChoiceFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return ParseChartChoice(text);
}

Base::TFileWriteResult WriteChartChoice(const std::string& studyDir, const TChartChoice& choice) {
    return Base::WriteWholeFile(ChoicePath(studyDir), FormatChartChoice(choice));
}

TChartChoice ValidChoice(const TCompareTable& table, const TChartChoice& choice) {
    TChartChoice out = choice;
    const Results::TKeyFigures templates = Results::KeyFigureTemplates();
    // An empty or unknown figure id falls back to the first template's id.
    if (table.FigureColumn(out.FigureId) < 0) out.FigureId = std::string(templates[0].Id);
    if (table.ParamColumn(out.ParamName) < 0) {
        const std::vector<int> params = table.ParamColumns();
        // No differing parameter leaves the name empty, which MakeChartData reports as nothing to
        // plot along X.
        out.ParamName = params.empty()
                            ? std::string()
                            : table.Columns()[static_cast<std::size_t>(params[0])].ParamName;
    }
    return out;
}

TChartData MakeChartData(const TCompareTable& table, const TChartChoice& wanted) {
    TChartData data;
    const TChartChoice choice = ValidChoice(table, wanted);
    const int xCol = table.ParamColumn(choice.ParamName);
    const int yCol = table.FigureColumn(choice.FigureId);
    if (xCol < 0) {
        data.Why = "Параметры модели у выбранных расчетов одинаковы: откладывать по оси X нечего.";
        return data;
    }
    data.XTitle = table.Columns()[static_cast<std::size_t>(xCol)].Heading;
    data.YTitle = table.Columns()[static_cast<std::size_t>(yCol)].Heading;
    // The second parameter: the first other differing one.
    int seriesCol = -1;
    for (int c : table.ParamColumns())
        if (c != xCol) {
            seriesCol = c;
            break;
        }
    // The map orders the series by ascending second-parameter value. Without a second parameter
    // every row goes under key 0, giving one series with an empty legend and key.
    std::map<double, TChartSeries> bySeries; // keyed by the second parameter's value
    for (int r = 0; r < table.RowCount(); ++r) {
        const TCompareCell& x = table.Cell(r, xCol);
        const TCompareCell& y = table.Cell(r, yCol);
        if (!x.HasNumber() || !y.HasNumber()) continue;
        double key = 0;
        std::string legend, keyText;
        if (seriesCol >= 0) {
            const TCompareCell& s = table.Cell(r, seriesCol);
            // A row whose second parameter has no number fits no series and is dropped.
            if (!s.HasNumber()) continue;
            key = s.Number;
            const TCompareColumn& col = table.Columns()[static_cast<std::size_t>(seriesCol)];
            legend = col.Label + " = " + s.Text + (col.Unit.empty() ? "" : " " + col.Unit);
            keyText = s.Text;
            data.LegendTitle = col.Heading;
        }
        TChartSeries& series = bySeries[key];
        series.Legend = legend;
        series.Key = keyText;
        series.Points.push_back({x.Number, y.Number, y.Incomplete});
    }
    double lo = 0, hi = 0;
    bool any = false;
    for (auto& [key, series] : bySeries) {
        // Stable, so points with equal X keep the table's current row order.
        std::stable_sort(series.Points.begin(), series.Points.end(),
                         [](const TChartPoint& a, const TChartPoint& b) { return a.X < b.X; });
        for (const TChartPoint& p : series.Points) {
            lo = any ? std::min(lo, p.X) : p.X;
            hi = any ? std::max(hi, p.X) : p.X;
            any = true;
        }
        data.Series.push_back(std::move(series));
    }
    if (!any)
        data.Why = "Ни у одного из выбранных расчетов нет этой величины.";
    else if (lo == hi)
        data.Why = "У расчетов с этой величиной значение параметра одно и то же: рисовать нечего.";
    return data;
}

} // namespace Compare

namespace Compare {

namespace {

// A 1-2-5 step that gives at most about `count` divisions over `span`.
double NiceStepOver(double span, int count) {
    // Example: span 7 over 6 divisions gives raw 1.17 and power 1, so the step is 2; raw 6 passes
    // 5 and becomes 10.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

TChartAxis LinearAxis(double lo, double hi) {
    TChartAxis a;
    // A single value is padded by 10% each way, or by 1 at zero: 50 and 50 become 45 to 55, giving
    // step 2 and an axis from 44 to 56.
    if (!(hi > lo)) {
        const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    const double step = NiceStepOver(hi - lo, 6);
    a.Lo = std::floor(lo / step) * step;
    a.Hi = std::ceil(hi / step) * step;
    for (int i = 0;; ++i) {
        double t = a.Lo + i * step;
        // The tolerance keeps the last tick when adding steps drifts just past Hi.
        if (t > a.Hi + step * 1e-9) break;
        if (std::fabs(t) < step * 1e-9) t = 0; // no "-0" or 1e-17 under the zero tick
        a.Ticks.push_back(t);
    }
    return a;
}

template <class Get> bool Span(const TChartData& data, Get get, double& lo, double& hi) {
    bool any = false;
    for (const TChartSeries& s : data.Series)
        for (const TChartPoint& p : s.Points) {
            const double v = get(p);
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    return any;
}

} // namespace

double TChartAxis::Fraction(double v) const {
    // A log axis only comes from ChartXAxis with a positive Lo, so both logarithms are defined.
    if (Log) return (std::log10(v) - std::log10(Lo)) / (std::log10(Hi) - std::log10(Lo));
    return (v - Lo) / (Hi - Lo);
}

TChartAxis ChartXAxis(const TChartData& data) {
    double lo = 0, hi = 0;
    if (!Span(
            data, [](const TChartPoint& p) { return p.X; }, lo, hi))
        return LinearAxis(0, 1);
    // Example: X from 0.5 to 200 is at least 100 times apart, so the axis runs from 0.1 to 1000
    // with five ticks.
    if (lo > 0 && hi >= lo * LogAxisRatio) {
        TChartAxis a;
        a.Log = true;
        // The 1e-9 nudge keeps an exact power such as 1000 from dropping a decade when its
        // logarithm comes out just under 3.
        a.Lo = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
        a.Hi = std::pow(10.0, std::ceil(std::log10(hi) - 1e-9));
        for (double t = a.Lo; t <= a.Hi * (1 + 1e-9); t *= 10)
            a.Ticks.push_back(t);
        return a;
    }
    return LinearAxis(lo, hi);
}

TChartAxis ChartYAxis(const TChartData& data) {
    double lo = 0, hi = 0;
    if (!Span(
            data, [](const TChartPoint& p) { return p.Y; }, lo, hi))
        return LinearAxis(0, 1);
    return LinearAxis(lo, hi);
}

} // namespace Compare
