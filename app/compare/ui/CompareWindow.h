// The window "Сравнение расчетов": the project's calculations in a check list, one table row
// per checked calculation (the parameters that differ, the key figures, the run's state),
// sorted by a click on any heading, copied to the clipboard or exported as CSV; under it the
// chart of a chosen key figure against a chosen differing parameter, exported as PNG or SVG.
// Calculations are read when first checked and again on "Обновить".
//
//     auto* w = new TCompareWindow(projectDir, {"calc 3", "calc 4"}, dialogs);
//     OpenInMdi(*mdiArea, w);                               // an MDI child
//     w->SetChoice({"Wch_end", "gen.U"});                   // as a study kept it
//     w->SetChoiceSink([&](const TChartChoice& c) { keep(c); });
#pragma once

#include "base/FileWriter.h"
#include "compare/CalcCompare.h"
#include "compare/CompareChart.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTableWidget;

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Compare {

class TCompareChartView;

class TCompareWindow : public QWidget {
public:
    // `checked`: the calculations ticked at the start (names not in the project are ignored).
    TCompareWindow(const QString& projectDir, const std::vector<std::string>& checked,
                   Widgets::TDialogs& dialogs, QWidget* parent = nullptr);

    // Ticks exactly these calculations.
    void SetChecked(const std::vector<std::string>& names);
    std::vector<std::string> Checked() const;
    // Reads the project's list and every checked calculation again.
    void Refresh();

    // The chart's figure and parameter; the sink hears every change the user makes.
    TChartChoice Choice() const { return ChartChoice; }
    void SetChoice(const TChartChoice& choice);
    void SetChoiceSink(std::function<void(const TChartChoice&)> sink);

    const TCompareTable& Table() const { return CompareTable; }
    void SortBy(int column, ESortOrder order);

    // The commands ("Копировать", "Экспорт CSV…", "PNG…", "SVG…").
    void CopyTable();
    void ExportCsv();
    void ExportPng();
    void ExportSvg();

    // For tests and the screenshots.
    QListWidget& CalcList() const { return *Calcs; }
    QTableWidget& TableView() const { return *TableWidget; }
    TCompareChartView& Chart() const { return *ChartView; }
    QComboBox& FigureBox() const { return *Figures; }
    QComboBox& ParamBox() const { return *Params; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void FillCalcList(const std::vector<std::string>& checked);
    void Rebuild();
    void FillTable();
    void FillChoiceBoxes();
    void UpdateChart();
    void ChoiceEdited();
    void HeaderClicked(int column);
    std::optional<QString> AskPath(const QString& filter, const QString& suffix,
                                   const QString& name);
    void Report(const QString& path, const Base::TFileWriteResult& result);

    QString ProjectDir;
    Widgets::TDialogs& Dialogs;
    std::map<std::string, TCompareCalc> Read; // by name, read when first needed
    TCompareTable CompareTable;
    TChartChoice ChartChoice;
    std::function<void(const TChartChoice&)> ChoiceSink;
    int SortColumn = -1;
    ESortOrder SortOrder = ESortOrder::Ascending;
    bool Filling = false;
    bool ListPlaced = false; // the list's width is set at the first show, from the names

    QSplitter* Split = nullptr;
    QListWidget* Calcs = nullptr;
    QTableWidget* TableWidget = nullptr;
    QComboBox* Figures = nullptr;
    QComboBox* Params = nullptr;
    TCompareChartView* ChartView = nullptr;
};

// Adds the window to `area` as a child that is deleted on close, sized for its table and chart.
QMdiSubWindow* OpenInMdi(QMdiArea& area, TCompareWindow* window);

} // namespace Compare
