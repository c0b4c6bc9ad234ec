// The comparison of calculations: for the chosen calculations of a project, their model (the
// first cfg copy of each directory, as the program finds it), their key figures and how their
// run went, laid out as one table. Its columns are the calculation's name, the model
// parameters that differ between the calculations (in the model dialog's labels and units: the
// diameter in mm, the sound speed once without its CoefA), the key figures and the run's state.
//
//     std::vector<TCompareCalc> calcs;
//     for (const std::string& name : checked)
//         calcs.push_back(ReadCompareCalc(projectDir, name));
//     TCompareTable table(std::move(calcs));
//     table.SortBy(2, ESortOrder::Descending);               // numbers as numbers, missing last
//     Base::WriteWholeFile(path, table.Csv().Text(Base::SystemDecimalMark()));
//     clipboard = table.TabText();                            // for a spreadsheet's paste
//
// Everything read is untrusted: a calculation without a cfg copy has empty parameter cells, a
// missing figure an empty cell ("—" on screen), a run that did not finish its figures marked.
#pragma once

#include "model/ModelParams.h"
#include "results/CsvTable.h"
#include "results/KeyFigures.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Compare {

// One calculation as the comparison reads it.
struct TCompareCalc {
    std::string Name;
    std::optional<Model::TModelParams> Params; // nothing: the directory holds no readable cfg
    Results::TKeyFigures Figures = Results::KeyFigureTemplates();
    bool Finished = true;  // false: the figures are those of an unfinished run
    std::string StateText; // the run's state as the user reads it, Russian
};

// The first *.cfg file of a calculation directory in name order, or empty.
std::string FirstCfgIn(const std::string& calcDir);
// Reads calculation `name` of the project in `projectDir`.
TCompareCalc ReadCompareCalc(const std::string& projectDir, const std::string& name);

enum class EColumnKind { Name, Param, Figure, State };

struct TCompareColumn {
    EColumnKind Kind = EColumnKind::Name;
    int Field = -1;  // Param: the model dialog's box (index into Model::DialogFields())
    int Figure = -1; // Figure: the key figure's index
    std::string Heading; // "Зарядное напряжение, кВ", "Энергия канала, кДж"
    std::string Label;     // the heading without its unit
    std::string Unit;      // may be empty
    std::string ParamName; // Param: the name the runner's --set gives it, "gen.U"
};

struct TCompareCell {
    std::string Text; // as shown, in the user's locale; "—" for nothing
    double Number = std::numeric_limits<double>::quiet_NaN(); // NaN: no number
    bool Incomplete = false; // a figure of a run that did not finish ("*" in the text)
    bool HasNumber() const { return Number == Number; }
};

enum class ESortOrder { Ascending, Descending };

class TCompareTable {
public:
    TCompareTable() = default;
    explicit TCompareTable(std::vector<TCompareCalc> calcs);

    const std::vector<TCompareColumn>& Columns() const { return Cols; }
    int ColumnCount() const { return static_cast<int>(Cols.size()); }
    int RowCount() const { return static_cast<int>(Order.size()); }
    const TCompareCell& Cell(int row, int column) const;
    const TCompareCalc& Calc(int row) const { return Calcs[Order[row]]; }
    // The columns of the differing parameters and of the figures, as column indexes.
    std::vector<int> ParamColumns() const;
    std::vector<int> FigureColumns() const;
    // The column of a parameter ("gen.U") or a figure ("Wch_end"), or -1.
    int ParamColumn(const std::string& paramName) const;
    int FigureColumn(const std::string& figureId) const;

    // Stable: rows equal in the column keep their order. Numbers compare as numbers, texts as
    // texts; rows without a value in the column go last in either order.
    void SortBy(int column, ESortOrder order);

    // The table for a spreadsheet: headings, then the rows as they are sorted; numbers as
    // numbers, an unfinished run's figures with their value, nothing for what is missing.
    Results::TCsvTable Csv() const;
    // The same cells as tab-separated lines, with the numbers as shown, for the clipboard.
    std::string TabText() const;

private:
    std::vector<TCompareCalc> Calcs;
    std::vector<TCompareColumn> Cols;
    std::vector<std::vector<TCompareCell>> Cells; // by calculation, then column
    std::vector<int> Order;                       // row -> calculation
};

} // namespace Compare
