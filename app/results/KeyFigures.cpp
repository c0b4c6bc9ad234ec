#include "results/KeyFigures.h"

#include "base/DecimalMark.h"
#include "results/ResultFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>

namespace Results {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr const char* File301 = "301_ElectricParams.dat";
constexpr const char* File302 = "302_ChannelParams.dat";
constexpr const char* File303 = "303_PressureParams.dat";
constexpr const char* File304 = "304_EnergyParams.dat";
constexpr const char* File307 = "307_MatParams_mid.dat";
constexpr const char* File314 = "314_PuzirParams.dat";

TKeyFigure Describe(std::string_view id, std::string_view name, std::string_view unit,
                    std::string_view unitLatin, std::string_view file, std::string_view column,
                    std::string_view rule, int decimals, std::string_view timeId = {}) {
    TKeyFigure f;
    f.Id = id;
    f.Name = name;
    f.Unit = unit;
    f.UnitLatin = unitLatin;
    f.File = file;
    f.Column = column;
    f.Rule = rule;
    f.Decimals = decimals;
    f.TimeId = timeId;
    return f;
}

// ---- Reading a table once ----

// The rows of one column of a table, with the time (column 0) of each, or why there are none
// to read a figure from.
struct TSeries {
    TPointsVector Points;
    std::string Why; // empty: Points are every row's values
};

// A line with no field but the empty one a trailing separator gives: no row.
bool IsBlank(std::string_view line) {
    const std::vector<std::string_view> fields = SplitResultFields(line);
    return fields.empty() || (fields.size() == 1 && fields[0].empty());
}

bool FiniteNumber(std::string_view field, float& value) {
    return ParseResultNumber(field, value) && std::isfinite(value);
}

// One pass over the table at path: the series of each named column. Only lines that end in a LF
// are read (see WholeLines): a row cut while it was written is not a row. A field that is not a
// finite number (a "nan" of a run that went wrong, a row too short) leaves the column without a
// figure: a peak or a last value over it would be a guess.
std::vector<TSeries> ReadSeries(const std::string& path,
                                std::initializer_list<std::string_view> columns) {
    std::vector<TSeries> series(columns.size());
    const auto failAll = [&](const char* why) {
        for (TSeries& s : series)
            s.Why = why;
        return series;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return failAll("нет файла");
    std::string line;
    if (!std::getline(in, line) || in.eof()) return failAll("нет заголовка таблицы");

    std::vector<std::size_t> index;
    const std::vector<std::string_view> names = SplitResultFields(line);
    for (std::string_view column : columns) {
        const auto at =
            std::find(names.begin() + std::min<std::size_t>(1, names.size()), names.end(), column);
        index.push_back(static_cast<std::size_t>(at - names.begin()));
        if (at == names.end()) series[index.size() - 1].Why = "нет столбца";
    }
    std::getline(in, line); // the units: not needed (a cut one leaves no rows to read)

    std::vector<float> values(series.size());
    std::vector<bool> have(series.size());
    for (int lineNo = 3; std::getline(in, line) && !in.eof(); ++lineNo) {
        if (IsBlank(line)) continue;
        float t = 0;
        bool haveT = false;
        std::fill(have.begin(), have.end(), false);
        SplitResultLine(line, [&](std::size_t column, std::string_view field) {
            if (column == 0) haveT = FiniteNumber(field, t);
            for (std::size_t i = 0; i < index.size(); ++i)
                if (column == index[i]) have[i] = FiniteNumber(field, values[i]);
            return true;
        });
        for (std::size_t i = 0; i < series.size(); ++i) {
            if (!series[i].Why.empty()) continue;
            if (haveT && have[i])
                series[i].Points.push_back({t, values[i]});
            else
                series[i].Why = "не число в строке " + std::to_string(lineNo);
        }
    }
    for (TSeries& s : series)
        if (s.Why.empty() && s.Points.empty()) s.Why = "нет строк";
    return series;
}

// ---- The rules ----

void SetMissing(TKeyFigure& f, std::string why) {
    f.State = TFigureState::Missing;
    f.Value = f.TimeUs = NaN;
    f.Why = std::move(why);
}

void SetKnown(TKeyFigure& f, double value, double timeUs = NaN) {
    f.State = TFigureState::Known;
    f.Value = value;
    if (!f.TimeId.empty()) f.TimeUs = timeUs;
    f.Why.clear();
}

// A column that never leaves its first row's value: the run never reached what it measures (the
// wire is whole, the wave has not come), and a figure read off it would pass a start for a
// result.
bool Unchanged(const TSeries& s) {
    return std::all_of(s.Points.begin(), s.Points.end(),
                       [&](const TPoints& p) { return p.Y == s.Points.front().Y; });
}

void LastRow(TKeyFigure& f, const TSeries& s, const char* unchanged) {
    if (!s.Why.empty()) return SetMissing(f, s.Why);
    if (Unchanged(s)) return SetMissing(f, unchanged);
    SetKnown(f, s.Points.back().Y);
}

// The largest value (of |y| when `absolute`), at the first row that reaches it.
void Peak(TKeyFigure& f, const TSeries& s, bool absolute, const char* unchanged) {
    if (!s.Why.empty()) return SetMissing(f, s.Why);
    if (Unchanged(s)) return SetMissing(f, unchanged);
    const auto value = [absolute](const TPoints& p) {
        return absolute ? std::fabs(static_cast<double>(p.Y)) : static_cast<double>(p.Y);
    };
    const TPoints* peak = &s.Points.front();
    for (const TPoints& p : s.Points)
        if (value(p) > value(*peak)) peak = &p;
    SetKnown(f, value(*peak), peak->X);
}

// The power into the load, UrCh x IGit row by row: kV x kA gives MW. A row lacking either
// column lacks the power.
TSeries LoadPower(const TSeries& voltage, const TSeries& current) {
    TSeries power;
    power.Why = !voltage.Why.empty() ? voltage.Why : current.Why;
    if (!power.Why.empty()) return power;
    for (std::size_t i = 0; i < voltage.Points.size(); ++i)
        power.Points.push_back({voltage.Points[i].X, voltage.Points[i].Y * current.Points[i].Y});
    return power;
}

// The first time |y| reaches `level`, interpolated between the two rows around it.
double FirstReach(const TPointsVector& points, double level) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double y = std::fabs(static_cast<double>(points[i].Y));
        if (y < level) continue;
        if (i == 0) return points[0].X;
        const double y0 = std::fabs(static_cast<double>(points[i - 1].Y));
        const double x0 = points[i - 1].X, x1 = points[i].X;
        return x0 + (level - y0) / (y - y0) * (x1 - x0);
    }
    return NaN;
}

constexpr const char* NoWave = "волна не дошла до контрольной ячейки";

// The wave's arrival at the probe: when |sig1| there first reaches half its peak. A wave that
// never got there (no peak, or a zero one) has no arrival.
void Arrival(TKeyFigure& f, const TKeyFigure& peak, const TSeries& s) {
    if (peak.State == TFigureState::Missing) return SetMissing(f, peak.Why);
    if (!(peak.Value > 0)) return SetMissing(f, NoWave);
    SetKnown(f, FirstReach(s.Points, peak.Value / 2));
}

std::string DirPrefix(const std::string& dir) {
    return dir.empty() || dir.back() == '/' ? dir : dir + '/';
}

// ---- The table ----

// Columns a UTF-8 text takes: one per character.
std::size_t Width(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(std::string_view text, std::size_t width, bool right) {
    const std::string pad(width > Width(text) ? width - Width(text) : 0, ' ');
    return right ? pad + std::string(text) : std::string(text) + pad;
}

constexpr const char* MissingMark = "—";
constexpr const char* IncompleteMark = "*";
constexpr int TimeDecimals = 3; // us, as the tables' times are read

std::string Number(double v, int decimals) {
    return std::isfinite(v) ? Base::FixedText(v, decimals) : MissingMark;
}

struct TTableColumn {
    std::string Id, Unit;
    std::vector<std::string> Cells;
};

} // namespace

TKeyFigures KeyFigureTemplates() {
    return {{
        Describe("Wch_end", "Энергия канала", "кДж", "kJ", File304, "Wch", "Wch в последней строке",
                 3),
        Describe("t_expl", "Время взрыва проволочки", "мкс", "us", File302, "TwireExpl",
                 "TwireExpl в последней строке", 3),
        Describe("I_max", "Пиковый ток", "кА", "kA", File301, "IGit",
                 "наибольший |IGit| и время, когда он достигнут", 2, "t_I_max"),
        Describe("P_load_max", "Пиковая мощность в нагрузке", "МВт", "MW", File301, "UrCh, IGit",
                 "наибольшее произведение UrCh × IGit (кВ × кА = МВт)", 1),
        Describe("PgrM_max", "Пиковое давление на границе патрона", "МПа", "MPa", File303, "PgrM",
                 "наибольший PgrM", 1),
        Describe("sig1_probe_max", "Пиковое напряжение в контрольной ячейке", "МПа", "MPa", File307,
                 "sig1", "наибольший |sig1|", 1),
        Describe("t_arrival", "Приход волны в контрольную ячейку", "мкс", "us", File307, "sig1",
                 "время, когда |sig1| впервые достигает половины своего пика (между строками — "
                 "линейно)",
                 3),
        Describe("Rpuz_max", "Наибольший радиус пузыря", "мм", "mm", File314, "Rpuz",
                 "наибольший Rpuz; «—», если пузырь не образовался (Rpuz всё время 0)", 3),
    }};
}

TKeyFigures ReadKeyFigures(const std::string& resultDir, TRunEnd end) {
    TKeyFigures f = KeyFigureTemplates();
    const std::string dir = DirPrefix(resultDir);
    const auto at = [&f](TKeyFigureId id) -> TKeyFigure& { return f[Index(id)]; };

    const auto electric = ReadSeries(dir + File301, {"IGit", "UrCh"});
    Peak(at(TKeyFigureId::PeakCurrent), electric[0], true, "тока не было");
    Peak(at(TKeyFigureId::PeakLoadPower), LoadPower(electric[1], electric[0]), false,
         "мощность в нагрузку не шла");
    LastRow(at(TKeyFigureId::ExplosionTime), ReadSeries(dir + File302, {"TwireExpl"})[0],
            "проволочка не взорвалась");
    Peak(at(TKeyFigureId::PeakInterfacePressure), ReadSeries(dir + File303, {"PgrM"})[0], false,
         "волна не дошла до материала");
    LastRow(at(TKeyFigureId::ChannelEnergy), ReadSeries(dir + File304, {"Wch"})[0],
            "энергия в канал не шла");
    const auto probe = ReadSeries(dir + File307, {"sig1"});
    Peak(at(TKeyFigureId::PeakProbeStress), probe[0], true, NoWave);
    Arrival(at(TKeyFigureId::ProbeArrival), at(TKeyFigureId::PeakProbeStress), probe[0]);
    Peak(at(TKeyFigureId::LargestBubbleRadius), ReadSeries(dir + File314, {"Rpuz"})[0], false,
         "пузырь не образовался");

    if (end == TRunEnd::NotFinished)
        for (TKeyFigure& figure : f)
            if (figure.State == TFigureState::Known) figure.State = TFigureState::Incomplete;
    return f;
}

std::string FormatKeyFigureTable(const std::vector<TCalcFigures>& rows,
                                 const std::vector<std::string>& leadIds,
                                 const std::vector<std::vector<std::string>>& leadCells) {
    std::vector<TTableColumn> columns;
    for (const std::string& id : leadIds)
        columns.push_back({id, "", {}});
    const std::size_t textColumns = leadIds.size() + 1; // the lead cells and the name
    columns.push_back({"calculation", "", {}});
    for (const TKeyFigure& t : KeyFigureTemplates()) {
        columns.push_back({std::string(t.Id), std::string(t.UnitLatin), {}});
        if (!t.TimeId.empty()) columns.push_back({std::string(t.TimeId), "us", {}});
    }
    bool anyIncomplete = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TCalcFigures& row = rows[r];
        std::size_t c = 0;
        for (std::size_t k = 0; k < leadIds.size(); ++k)
            columns[c++].Cells.push_back(
                r < leadCells.size() && k < leadCells[r].size() ? leadCells[r][k] : std::string());
        columns[c++].Cells.push_back(row.Name);
        for (const TKeyFigure& f : row.Figures) {
            const bool incomplete = f.State == TFigureState::Incomplete;
            anyIncomplete = anyIncomplete || incomplete;
            std::string value = f.State == TFigureState::Missing ? std::string(MissingMark)
                                                                 : Number(f.Value, f.Decimals);
            if (incomplete) value += IncompleteMark;
            columns[c++].Cells.push_back(value);
            // The time of a peak is read off the same rows, so it is as incomplete as the peak.
            if (!f.TimeId.empty())
                columns[c++].Cells.push_back(Number(f.TimeUs, TimeDecimals) +
                                             (incomplete ? IncompleteMark : ""));
        }
    }
    // Values are right-aligned, with one place after them for the incomplete mark, so the
    // decimal points of a column stay in line whether a value is marked or not.
    std::vector<std::size_t> widths;
    for (const TTableColumn& column : columns) {
        std::size_t w = std::max(Width(column.Id), Width(column.Unit));
        for (const std::string& cell : column.Cells)
            w = std::max(w, Width(cell) - (cell.ends_with(IncompleteMark) ? 1 : 0));
        widths.push_back(w);
    }
    const auto line = [&](const auto& cellOf) {
        std::string out = Padded(cellOf(columns[0]), widths[0], false);
        for (std::size_t c = 1; c < columns.size(); ++c) {
            std::string cell = cellOf(columns[c]);
            if (c < textColumns) {
                out += "  " + Padded(cell, widths[c], false);
                continue;
            }
            const bool marked = cell.ends_with(IncompleteMark);
            if (marked) cell.pop_back();
            out += "  " + Padded(cell, widths[c], true) + (marked ? IncompleteMark : " ");
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out + "\n";
    };
    std::string out = line([](const TTableColumn& c) { return c.Id; });
    out += line([](const TTableColumn& c) { return c.Unit; });
    for (std::size_t r = 0; r < rows.size(); ++r)
        out += line([r](const TTableColumn& c) { return c.Cells[r]; });
    if (anyIncomplete)
        out += std::string(IncompleteMark) +
               " the calculation did not finish: the figure is read from the rows it wrote\n";
    return out;
}

} // namespace Results
