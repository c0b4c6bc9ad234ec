// The comparison table and the chart data, read off calculation directories written here: a cfg
// copy, a run-state record and a result table with the channel energy.
#include "base/DecimalMark.h"
#include "base/FileWriter.h"
#include "compare/CalcCompare.h"
#include "compare/CompareChart.h"
#include "model/CfgFile.h"
#include "project/ProjectLock.h"
#include "project/calcdir/RunStateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Compare;
namespace fs = std::filesystem;

namespace {

// A text for people as this locale shows it: the decimal mark is the user's.
std::string Shown(std::string text) {
    return Base::WithDecimalMark(std::move(text), Base::SystemDecimalMark());
}

class CompareFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("compare_core_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A calculation: its cfg copy (none without params), its record (none without state) and
    // its channel energy (none: no table).
    void Make(const std::string& name, const std::optional<Model::TModelParams>& params,
              std::optional<double> energy,
              std::optional<Project::TRunStateKind> state = Project::TRunStateKind::Finished) {
        const fs::path calc = Dir / name;
        fs::create_directories(calc / "dat-files");
        if (params) {
            ASSERT_TRUE(Model::WriteCfg((calc / "model.cfg").string(), *params).Ok());
        }
        if (state) {
            Project::TRunStateRecord r = Project::RunningRecord();
            r.State = *state;
            r.ModelTimeUs = 18.5;
            ASSERT_TRUE(Project::WriteRunState(calc.string(), r).Ok());
        }
        if (energy) {
            // A run's first row holds the energy at its start, before any went into the channel.
            const std::string table = "           t         Wch\n         mks          kJ\n"
                                      "  1.000E-001  0.000E+000\n"
                                      "  1.000E+000  " +
                                      Base::FixedText(*energy, 6) + "\n";
            ASSERT_TRUE(
                Base::WriteWholeFile((calc / "dat-files/304_EnergyParams.dat").string(), table)
                    .Ok());
        }
    }

    TCompareTable Read(const std::vector<std::string>& names) const {
        std::vector<TCompareCalc> calcs;
        for (const std::string& n : names)
            calcs.push_back(ReadCompareCalc(Dir.string(), n));
        return TCompareTable(std::move(calcs));
    }

    static Model::TModelParams Params(double u, double c = 1e-6) {
        Model::TModelParams p = Model::DefaultDialogModel();
        p.Gen.U = u;
        p.Gen.C = c;
        return p;
    }

    static std::vector<std::string> Headings(const TCompareTable& t, const std::vector<int>& cols) {
        std::vector<std::string> out;
        for (int c : cols)
            out.push_back(t.Columns()[static_cast<std::size_t>(c)].Heading);
        return out;
    }

    static std::vector<std::string> Column(const TCompareTable& t, int col) {
        std::vector<std::string> out;
        for (int r = 0; r < t.RowCount(); ++r)
            out.push_back(t.Cell(r, col).Text);
        return out;
    }

    fs::path Dir;
};

const int Energy = 0; // the channel energy's place among the figures

} // namespace

TEST_F(CompareFixture, TwoCalculationsDifferingInVoltageGiveOneColumnAndTheirFigures) {
    Make("a", Params(10e3), 1.5);
    Make("b", Params(20e3), 4.25);
    const TCompareTable t = Read({"a", "b"});
    ASSERT_EQ(Headings(t, t.ParamColumns()), std::vector<std::string>{"Зарядное напряжение, кВ"});
    const int u = t.ParamColumns()[0];
    EXPECT_EQ(Column(t, u), (std::vector<std::string>{"10", "20"}));
    const int w = t.FigureColumns()[Energy];
    EXPECT_EQ(t.Columns()[static_cast<std::size_t>(w)].Heading, "Энергия канала, кДж");
    EXPECT_DOUBLE_EQ(t.Cell(1, w).Number, 4.25);
    EXPECT_EQ(Column(t, t.ColumnCount() - 1), (std::vector<std::string>{"завершен", "завершен"}));

    // The CSV keeps numbers as numbers and leaves missing figures empty; the clipboard text
    // has the same cells between tabs.
    const std::string csv = t.Csv().Text(Base::TDecimalMark::Comma);
    EXPECT_EQ(csv.substr(0, csv.find('\n')).substr(0, 40),
              std::string("Расчет;Зарядное напряжение, кВ;Энергия канала, кДж").substr(0, 40));
    EXPECT_NE(csv.find("\nb;20;4,25;;"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";завершен\n"), std::string::npos) << csv;
    const std::string tabs = t.TabText();
    EXPECT_NE(tabs.find(Shown("\nb\t20\t4.250\t\t")), std::string::npos) << tabs;
    ASSERT_EQ(t.ParamColumn("gen.U"), u);

    const TChartData chart = MakeChartData(t, {"Wch_end", "gen.U"});
    EXPECT_EQ(chart.XTitle, "Зарядное напряжение, кВ");
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.Series[0].Legend, "");
    ASSERT_EQ(chart.Series[0].Points.size(), 2u);
    EXPECT_EQ(chart.Series[0].Points[1].X, 20);
    EXPECT_TRUE(chart.Why.empty());
}

TEST_F(CompareFixture, TwoByTwoGivesOneSeriesPerValueOfTheOtherParameter) {
    Make("u1c1", Params(10e3, 1e-7), 1);
    Make("u2c2", Params(20e3, 2e-7), 4);
    Make("u2c1", Params(20e3, 1e-7), 2);
    Make("u1c2", Params(10e3, 2e-7), 3);
    const TCompareTable t = Read({"u1c1", "u2c2", "u2c1", "u1c2"});
    EXPECT_EQ(Headings(t, t.ParamColumns()),
              (std::vector<std::string>{"Ёмкоcть батареи, мкФ", "Зарядное напряжение, кВ"}));

    const TChartData byU = MakeChartData(t, {"Wch_end", "gen.U"});
    ASSERT_EQ(byU.Series.size(), 2u);
    EXPECT_EQ(byU.Series[0].Legend, Shown("Ёмкоcть батареи = 0.1 мкФ"));
    EXPECT_EQ(byU.Series[1].Legend, Shown("Ёмкоcть батареи = 0.2 мкФ"));
    // The chart's legend names the parameter once and each curve by its value.
    EXPECT_EQ(byU.LegendTitle, "Ёмкоcть батареи, мкФ");
    EXPECT_EQ(byU.Series[1].Key, Shown("0.2"));
    const std::vector<std::pair<double, double>> want0 = {{10, 1}, {20, 2}};
    const std::vector<std::pair<double, double>> want1 = {{10, 3}, {20, 4}};
    for (std::size_t s = 0; s < 2; ++s) {
        const auto& want = s == 0 ? want0 : want1;
        ASSERT_EQ(byU.Series[s].Points.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(byU.Series[s].Points[i].X, want[i].first);
            EXPECT_DOUBLE_EQ(byU.Series[s].Points[i].Y, want[i].second);
        }
    }
    const TChartData byC = MakeChartData(t, {"Wch_end", "gen.C"});
    ASSERT_EQ(byC.Series.size(), 2u);
    EXPECT_EQ(byC.Series[0].Legend, "Зарядное напряжение = 10 кВ");
    EXPECT_EQ(byC.XTitle, "Ёмкоcть батареи, мкФ");
}

TEST_F(CompareFixture, ACalculationWithoutCfgKeepsItsRowWithEmptyParameters) {
    Make("a", Params(10e3), 1.5);
    Make("b", Params(20e3), 2.5);
    Make("bare", std::nullopt, std::nullopt, std::nullopt);
    const TCompareTable t = Read({"a", "bare", "b"});
    ASSERT_EQ(t.ParamColumns().size(), 1u);
    const int u = t.ParamColumns()[0];
    EXPECT_EQ(Column(t, u), (std::vector<std::string>{"10", "—", "20"}));
    EXPECT_EQ(t.Cell(1, t.ColumnCount() - 1).Text, "нет сведений");
    EXPECT_EQ(MakeChartData(t, {}).Series.at(0).Points.size(), 2u);

    // One model against none: nothing differs, nothing to plot.
    const TCompareTable lone = Read({"a", "bare"});
    EXPECT_TRUE(lone.ParamColumns().empty());
    EXPECT_FALSE(MakeChartData(lone, {}).Why.empty());
}

TEST_F(CompareFixture, AnUnfinishedRunHasItsFiguresMarked) {
    Make("done", Params(10e3), 1.5);
    Make("stopped", Params(20e3), 2.5, Project::TRunStateKind::Stopped);
    const TCompareTable t = Read({"done", "stopped"});
    const int w = t.FigureColumns()[Energy];
    EXPECT_EQ(t.Cell(0, w).Text, Shown("1.500"));
    EXPECT_FALSE(t.Cell(0, w).Incomplete);
    EXPECT_EQ(t.Cell(1, w).Text, Shown("2.500*"));
    EXPECT_TRUE(t.Cell(1, w).Incomplete);
    EXPECT_EQ(t.Cell(1, t.ColumnCount() - 1).Text, Shown("Расчет остановлен на 18.5") + " мкс.");
    const TChartData chart = MakeChartData(t, {"Wch_end", "gen.U"});
    EXPECT_TRUE(chart.Series.at(0).Points.at(1).Incomplete);
    // The CSV keeps the value itself.
    EXPECT_NE(t.Csv().Text(Base::TDecimalMark::Point).find("stopped,20,2.5,"), std::string::npos);
}

TEST_F(CompareFixture, ChartPointsFollowXWhateverTheStepsAndTheRowOrder) {
    // Uneven steps, then log-spaced values read back as the dialog shows them.
    struct Case {
        const char* Param;
        std::vector<double> Values; // stored, in the order the calculations are listed
        std::vector<double> Xs;     // shown, as the chart's X in increasing order
    };
    const Case cases[] = {
        {"gen.U", {30e3, 10e3, 12e3, 11e3}, {10, 11, 12, 30}},
        {"gen.C", {1e-5, 1e-7, 1e-6, 1e-4}, {0.1, 1, 10, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Param);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            const std::string name = std::string(c.Param) + "_" + std::to_string(i);
            const bool u = std::string(c.Param) == "gen.U";
            Make(name, u ? Params(c.Values[i]) : Params(10e3, c.Values[i]), 1.0 + double(i));
            names.push_back(name);
        }
        const TChartData chart = MakeChartData(Read(names), {"Wch_end", c.Param});
        ASSERT_EQ(chart.Series.size(), 1u);
        std::vector<double> xs;
        for (const TChartPoint& p : chart.Series[0].Points)
            xs.push_back(p.X);
        EXPECT_EQ(xs, c.Xs); // exactly: 1e-7 F is 0.1 uF, not its neighbour
    }
}

TEST_F(CompareFixture, AllPointsAtOneXLeaveNothingToDraw) {
    // The figure is missing where X differs, so the points left share one X.
    Make("a", Params(10e3, 1e-7), 1);
    Make("b", Params(10e3, 2e-7), 2);
    Make("c", Params(20e3, 1e-7), std::nullopt);
    const TChartData chart = MakeChartData(Read({"a", "b", "c"}), {"Wch_end", "gen.U"});
    EXPECT_FALSE(chart.Why.empty());
}

TEST_F(CompareFixture, SortsNumbersAsNumbersWithMissingLastEitherWay) {
    Make("nine", Params(9e3), 9);
    Make("none", Params(5e3), std::nullopt);
    Make("ten", Params(10e3), 10);
    Make("hundred", Params(100e3), 100);
    TCompareTable t = Read({"nine", "none", "ten", "hundred"});
    const int w = t.FigureColumns()[Energy];
    t.SortBy(w, ESortOrder::Ascending);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"nine", "ten", "hundred", "none"}));
    t.SortBy(w, ESortOrder::Descending);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"hundred", "ten", "nine", "none"}));
    t.SortBy(0, ESortOrder::Ascending);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"hundred", "nine", "none", "ten"}));
    // The CSV follows the order shown.
    const std::string csv = t.Csv().Text(Base::TDecimalMark::Point);
    EXPECT_LT(csv.find("\nhundred,"), csv.find("\nten,"));
}

// A parameter shows the study window's six digits; the CSV keeps the value whole.
TEST_F(CompareFixture, ParametersShowSixDigitsAndTheCsvKeepsThemWhole) {
    Make("third", Params(50e3 / 3), 1);
    Make("ten", Params(10e3), 1);
    const TCompareTable t = Read({"third", "ten"});
    const int u = t.ParamColumn("gen.U");
    ASSERT_GE(u, 0);
    EXPECT_EQ(Column(t, u), (std::vector<std::string>{Shown("16.6667"), "10"}));
    const std::string csv = t.Csv().Text(Base::TDecimalMark::Point);
    EXPECT_NE(csv.find("\nthird,16.66666666666"), std::string::npos) << csv;
    EXPECT_NE(t.TabText().find(Shown("\nthird\t16.6667\t")), std::string::npos) << t.TabText();
}

TEST_F(CompareFixture, DiameterAndSoundSpeedAreShownAsTheDialogShowsThem) {
    Model::TModelParams thin = Params(10e3);
    Model::TModelParams thick = thin;
    thick.Wire.Radius = thin.Wire.Radius * 2;
    // The dialog's sound speed box sets CoefA with it: one column, not two.
    thick.Mat.SSpeed = thin.Mat.SSpeed + 100;
    thick.Mat.CoefA = thin.Mat.CoefA + 100;
    Make("thin", thin, 1);
    Make("thick", thick, 1);
    const TCompareTable t = Read({"thin", "thick"});
    EXPECT_EQ(Headings(t, t.ParamColumns()),
              (std::vector<std::string>{"Скорость звука (Материал), м/с", "Диаметр, мм"}));
    const int d = t.ParamColumn("wire.Radius");
    ASSERT_GE(d, 0);
    EXPECT_DOUBLE_EQ(t.Cell(0, d).Number, thin.Wire.Radius * 2000);
}

TEST(CompareChartAxes, LogSpacedXGetsALogAxisAndEveryValueItsPlace) {
    struct Case {
        std::vector<double> Xs;
        bool Log;
        double Lo, Hi;
    };
    const Case cases[] = {
        {{0.1, 1, 10, 100}, true, 0.1, 100}, {{0.3, 7, 50}, true, 0.1, 100},
        {{10, 11, 12, 30}, false, 10, 30}, // uneven, but one decade
        {{-5, 1000}, false, -200, 1000},   // not all above 0
        {{20, 20}, false, 18, 22},         // one value: a span around it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Xs));
        TChartData data;
        data.Series.emplace_back();
        for (double x : c.Xs)
            data.Series[0].Points.push_back({x, 1});
        const TChartAxis a = ChartXAxis(data);
        EXPECT_EQ(a.Log, c.Log);
        EXPECT_DOUBLE_EQ(a.Lo, c.Lo);
        EXPECT_DOUBLE_EQ(a.Hi, c.Hi);
        EXPECT_DOUBLE_EQ(a.Ticks.front(), a.Lo);
        EXPECT_DOUBLE_EQ(a.Ticks.back(), a.Hi);
        // Increasing X lands increasingly along the axis, inside it.
        double last = -1;
        for (double x : c.Xs) {
            const double f = a.Fraction(x);
            EXPECT_GE(f, 0);
            EXPECT_LE(f, 1);
            EXPECT_GE(f, last);
            last = f;
        }
    }
    // On the log axis equal ratios take equal lengths.
    TChartData data;
    data.Series.push_back({"", {{0.1, 1}, {1, 1}, {10, 1}}, ""});
    const TChartAxis a = ChartXAxis(data);
    EXPECT_NEAR(a.Fraction(1) - a.Fraction(0.1), a.Fraction(10) - a.Fraction(1), 1e-12);
}

// The chart's choice kept in the study's folder: it reads back, and a file that is damaged,
// too long or missing gives nothing rather than a stray choice.
TEST_F(CompareFixture, TheChartChoiceFileReadsBackAndADamagedOneGivesNothing) {
    const std::string study = Dir.string();
    EXPECT_FALSE(ReadChartChoice(study)) << "no file yet";
    const TChartChoice choice{"I_max", "trmat.SSpeed"};
    ASSERT_TRUE(WriteChartChoice(study, choice));
    EXPECT_EQ(ReadChartChoice(study), choice);
    EXPECT_EQ(ParseChartChoice(FormatChartChoice({"Wch_end", ""})), (TChartChoice{"Wch_end", ""}));
    // The peak power of earlier versions is read as the load's power that replaced it.
    EXPECT_EQ(ParseChartChoice("figure=dWdTch_max\nparam=gen.U\n"),
              (TChartChoice{"P_load_max", "gen.U"}));

    struct Case {
        const char* What;
        std::string Text;
    };
    const Case cases[] = {
        {"a key twice", "figure=I_max\nfigure=Wch_end\n"},
        {"an unknown key", "figure=I_max\ncolour=red\n"},
        {"a line without =", "figure=I_max\nparam\n"},
        {"an empty value", "figure=\n"},
        {"a value with a blank", "param=gen.U gen.C\n"},
        {"cut in the middle of a line", "figure=I_max\nparam=gen"},
        {"a Windows line end", "figure=I_max\r\n"},
        {"too long", "figure=I_max\n" + std::string(2000, '\n')},
        {"an id too long", "figure=" + std::string(65, 'x') + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseChartChoice(c.Text)) << c.What;
    std::ofstream(study + "/" + ChartChoiceFileName, std::ios::binary) << cases[0].Text;
    EXPECT_FALSE(ReadChartChoice(study));
}
