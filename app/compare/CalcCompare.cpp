/*
 * Builds the table that compares the calculations of one project side by side, and sorts and
 * exports it. For each calculation, ReadCompareCalc gathers the parameters of its alphabetically
 * first .cfg file, its run state and its key figures. TCompareTable then lays out the columns: the
 * name, only those parameters whose stored values differ, every key figure, and the state. It
 * fills every cell once. Sorting only permutes Order, a list of indices into Cells, so Cell, Csv
 * and TabText see rows in sorted order while Cells and Calcs keep read order.
 */
#include "compare/CalcCompare.h"

#include "base/DecimalMark.h"
#include "model/CfgFile.h"
#include "model/ModelFields.h"
#include "model/form/ModelForm.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"
#include "results/ResultListing.h"
#include "study/form/ParamNames.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace Compare {
using namespace Study;

namespace {

// Shown for a value that is absent or not finite; TabText writes it as an empty field.
constexpr const char* NoValue = "—";
constexpr int ShownDigits = 6; // of a parameter's value in the table

// A shown value kept to the 15 digits the dialog shows, so 1e-7 F reads 0.1 uF, not
// 0.09999999999999999.
double ShownValue(const Model::TModelParams& p, int field) {
    const double v = Model::DialogFields()[static_cast<std::size_t>(field)].Shown(p);
    char text[40];
    // Printing with 15 significant digits and reading back drops the binary noise:
    // 0.09999999999999999 prints as "0.1" and reads back as 0.1.
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::strtod(text, nullptr);
}

double StoredValue(const Model::TModelParams& p, int field) {
    double v = 0;
    const auto& f = Model::DialogFields()[static_cast<std::size_t>(field)];
    // The raw double stored at the field's offset in the parameter record; the constructor
    // compares these rather than shown values.
    std::memcpy(&v, reinterpret_cast<const char*>(&p) + f.Offset, sizeof v);
    return v;
}

std::string SetNameOf(int field) {
    const std::size_t offset = Model::DialogFields()[static_cast<std::size_t>(field)].Offset;
    // Matches the dialog field to its parameter description by offset; the name is empty when no
    // description has that offset.
    for (const Model::TParamInfo& info : Model::ModelParamInfos())
        if (info.Offset == offset) return info.FullName();
    return {};
}

TCompareColumn ParamColumnOf(int field) {
    TCompareColumn c;
    c.Kind = EColumnKind::Param;
    c.Field = field;
    c.ParamName = SetNameOf(field);
    const TParamName name = Study::ParamNameOf(field);
    c.Label = name.Label.toStdString();
    c.Unit = name.Unit.toStdString();
    c.Heading = name.Heading().toStdString();
    return c;
}

TCompareCell ParamCell(const TCompareCalc& calc, int field) {
    TCompareCell cell;
    if (!calc.Params) {
        cell.Text = NoValue;
        return cell;
    }
    cell.Number = ShownValue(*calc.Params, field);
    // Six digits, as the study window shows a point's values ("16,6667"); the CSV keeps Number
    // whole. No group separator: "3 000" would not read as one number.
    if (std::isfinite(cell.Number)) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        cell.Text = locale.toString(cell.Number, 'g', ShownDigits).toStdString();
    } else {
        cell.Text = NoValue;
    }
    return cell;
}

TCompareCell FigureCell(const Results::TKeyFigure& f) {
    TCompareCell cell;
    if (f.State == Results::TFigureState::Missing) {
        cell.Text = NoValue;
        return cell;
    }
    cell.Number = f.Value;
    cell.Incomplete = f.State == Results::TFigureState::Incomplete;
    // The number of decimals comes from the figure itself: 35.7 with one decimal in a comma locale
    // gives "35,7", or "35,7*" when incomplete.
    cell.Text =
        Base::WithDecimalMark(Base::FixedText(f.Value, f.Decimals), Base::SystemDecimalMark()) +
        (cell.Incomplete ? "*" : "");
    return cell;
}

std::string StateOf(const std::optional<Project::TRunStateRecord>& record, bool& finished) {
    // With no run-state record the calculation counts as finished, so its figures are read as
    // those of a finished run.
    finished = true;
    if (!record) return "нет сведений";
    const Project::TRunOutcome outcome =
        Project::RunOutcome(*record, Project::TProjectLock::HostName());
    finished = outcome == Project::TRunOutcome::Finished;
    switch (outcome) {
    case Project::TRunOutcome::Finished:
        return "завершен";
    case Project::TRunOutcome::Running:
        return "выполняется";
    default:
        // Other outcomes get RunStateText's wording with the locale's decimal character.
        return Project::RunStateText(*record, outcome,
                                     Base::DecimalChar(Base::SystemDecimalMark()));
    }
}

} // namespace

std::string FirstCfgIn(const std::string& calcDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Any error from the directory iterator ends the scan and keeps only the names gathered so
    // far; is_regular_file follows symbolic links.
    for (std::filesystem::directory_iterator it(calcDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        std::error_code kindError;
        if (p.extension() == ".cfg" && it->is_regular_file(kindError))
            names.push_back(p.filename().string());
    }
    if (names.empty()) return {};
    // Takes the smallest name in byte order, so the choice does not depend on the order in which
    // the directory lists its entries.
    return calcDir + "/" + *std::min_element(names.begin(), names.end());
}

TCompareCalc ReadCompareCalc(const std::string& projectDir, const std::string& name) {
    TCompareCalc calc;
    calc.Name = name;
    const std::string dir = projectDir + "/" + name;
    if (const std::string cfg = FirstCfgIn(dir); !cfg.empty()) {
        Model::TModelParams params{};
        // Parameters are kept unless the read reports CfgReadFailed; without a .cfg file, Params
        // stays empty.
        if (Model::ReadCfg(cfg, params) != Model::CfgReadFailed) calc.Params = params;
    }
    calc.StateText = StateOf(Project::ReadRunState(dir), calc.Finished);
    calc.Figures = Results::ReadKeyFigures(dir + "/" + Results::ResultDirName,
                                           calc.Finished ? Results::TRunEnd::Finished
                                                         : Results::TRunEnd::NotFinished);
    return calc;
}

TCompareTable::TCompareTable(std::vector<TCompareCalc> calcs) : Calcs(std::move(calcs)) {
    TCompareColumn name;
    name.Heading = name.Label = "Расчет";
    Cols.push_back(name);
    // A parameter column appears only when at least two calculations with parameters store
    // different values. Calculations without parameters are ignored, so with only one readable
    // calculation no parameter column appears.
    for (int f = 0; f < Model::FormFieldCount; ++f) {
        const Model::TModelParams* first = nullptr;
        bool differs = false;
        for (const TCompareCalc& c : Calcs) {
            if (!c.Params) continue;
            if (!first)
                first = &*c.Params;
            else if (StoredValue(*c.Params, f) != StoredValue(*first, f))
                differs = true;
        }
        if (differs) Cols.push_back(ParamColumnOf(f));
    }
    const Results::TKeyFigures templates = Results::KeyFigureTemplates();
    // Every key figure gets a column whose Figure index is the template's position, the same index
    // used for each calculation's Figures.
    for (std::size_t i = 0; i < templates.size(); ++i) {
        TCompareColumn c;
        c.Kind = EColumnKind::Figure;
        c.Figure = static_cast<int>(i);
        c.Label = templates[i].Name;
        c.Unit = templates[i].Unit;
        c.Heading = c.Label + ", " + c.Unit;
        Cols.push_back(c);
    }
    TCompareColumn state;
    state.Kind = EColumnKind::State;
    state.Heading = state.Label = "Состояние";
    Cols.push_back(state);

    for (const TCompareCalc& calc : Calcs) {
        std::vector<TCompareCell> row;
        for (const TCompareColumn& c : Cols) {
            switch (c.Kind) {
            case EColumnKind::Name:
                row.push_back({calc.Name});
                break;
            case EColumnKind::Param:
                row.push_back(ParamCell(calc, c.Field));
                break;
            case EColumnKind::Figure:
                row.push_back(FigureCell(calc.Figures[static_cast<std::size_t>(c.Figure)]));
                break;
            case EColumnKind::State:
                row.push_back({calc.StateText});
                break;
            }
        }
        Cells.push_back(std::move(row));
    }
    // Order starts as the identity: row i shows Calcs[i].
    for (int i = 0; i < static_cast<int>(Calcs.size()); ++i)
        Order.push_back(i);
}

// The displayed row goes through Order, so after a sort row 0 is the first calculation in sort
// order.
const TCompareCell& TCompareTable::Cell(int row, int column) const {
    return Cells[static_cast<std::size_t>(Order[static_cast<std::size_t>(row)])]
                [static_cast<std::size_t>(column)];
}

std::vector<int> TCompareTable::ParamColumns() const {
    std::vector<int> out;
    for (int i = 0; i < ColumnCount(); ++i)
        if (Cols[static_cast<std::size_t>(i)].Kind == EColumnKind::Param) out.push_back(i);
    return out;
}

std::vector<int> TCompareTable::FigureColumns() const {
    std::vector<int> out;
    for (int i = 0; i < ColumnCount(); ++i)
        if (Cols[static_cast<std::size_t>(i)].Kind == EColumnKind::Figure) out.push_back(i);
    return out;
}

// Returns -1 when no parameter column has that name, for instance when all calculations agree on
// that parameter.
int TCompareTable::ParamColumn(const std::string& paramName) const {
    for (int i : ParamColumns())
        if (Cols[static_cast<std::size_t>(i)].ParamName == paramName) return i;
    return -1;
}

int TCompareTable::FigureColumn(const std::string& figureId) const {
    const Results::TKeyFigures templates = Results::KeyFigureTemplates();
    for (int i : FigureColumns())
        if (templates[static_cast<std::size_t>(Cols[static_cast<std::size_t>(i)].Figure)].Id ==
            figureId)
            return i;
    return -1;
}

void TCompareTable::SortBy(int column, ESortOrder order) {
    // A column out of range leaves the order as it is.
    if (column < 0 || column >= ColumnCount()) return;
    const auto col = static_cast<std::size_t>(column);
    const bool numeric =
        Cols[col].Kind == EColumnKind::Param || Cols[col].Kind == EColumnKind::Figure;
    const bool up = order == ESortOrder::Ascending;
    // stable_sort keeps the current order among equal keys, so sorting by one column and then by
    // another keeps the first order within ties.
    std::stable_sort(Order.begin(), Order.end(), [&](int a, int b) {
        const TCompareCell& x = Cells[static_cast<std::size_t>(a)][col];
        const TCompareCell& y = Cells[static_cast<std::size_t>(b)][col];
        if (numeric) {
            // Cells without a number go after those with one in either direction, and keep their
            // order among themselves.
            if (x.HasNumber() != y.HasNumber()) return x.HasNumber();
            if (!x.HasNumber()) return false;
            return up ? x.Number < y.Number : y.Number < x.Number;
        }
        const int c =
            QString::fromStdString(x.Text).localeAwareCompare(QString::fromStdString(y.Text));
        return up ? c < 0 : c > 0;
    });
}

Results::TCsvTable TCompareTable::Csv() const {
    std::vector<Results::TCsvCell> header;
    for (const TCompareColumn& c : Cols)
        header.emplace_back(c.Heading);
    Results::TCsvTable table(std::move(header));
    for (int r = 0; r < RowCount(); ++r) {
        std::vector<Results::TCsvCell> row;
        for (int c = 0; c < ColumnCount(); ++c) {
            const TCompareCell& cell = Cell(r, c);
            const EColumnKind kind = Cols[static_cast<std::size_t>(c)].Kind;
            // Name and state go as text; parameters and figures go as numbers, or as empty cells
            // when there is none, so neither the dash nor the '*' of an incomplete figure reaches
            // the CSV.
            if (kind == EColumnKind::Name || kind == EColumnKind::State)
                row.emplace_back(cell.Text);
            else if (cell.HasNumber())
                row.push_back(Results::TCsvCell::Number(cell.Number));
            else
                row.emplace_back();
        }
        table.AddRow(std::move(row));
    }
    return table;
}

std::string TCompareTable::TabText() const {
    std::string out;
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            // Tabs and newlines inside a cell become spaces, so each cell stays one field and each
            // row stays one line.
            std::replace(cell.begin(), cell.end(), '\t', ' ');
            std::replace(cell.begin(), cell.end(), '\n', ' ');
            out += (i ? "\t" : "") + cell;
        }
        out += '\n';
    };
    std::vector<std::string> heads;
    for (const TCompareColumn& c : Cols)
        heads.push_back(c.Heading);
    line(heads);
    for (int r = 0; r < RowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < ColumnCount(); ++c) {
            const TCompareCell& cell = Cell(r, c);
            // The dash for a missing value becomes an empty field; other texts, '*' included, go
            // as shown.
            cells.push_back(cell.Text == NoValue ? std::string() : cell.Text);
        }
        line(cells);
    }
    return out;
}

} // namespace Compare
