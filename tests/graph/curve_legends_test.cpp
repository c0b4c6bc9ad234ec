// The legends of compared calculations: the telling part of each calculation's name before the
// column, within 19 characters, and a graph window's legends following as calculations join.
#include "graph/CurveLegends.h"
#include "graph/Scope.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Graph;

TEST(CurveLegends, EachCalculationIsToldApartWithinNineteenCharacters) {
    struct Case {
        std::vector<TCurveSource> sources;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"c/dat-files/301_ElectricParams.dat", "IGit"}, {"c/dat-files/301_E.dat", "UrCh"}},
         {"IGit", "UrCh"}},
        {{{"c/dat-files/302_ChannelParams.dat", "PCh"}, {"c/dat-files/303_Pressure.dat", "PCh"}},
         {"302:PCh", "303:PCh"}},
        {{{"CALC_A/dat-files/301.dat", "IGit"}, {"CALC_B/dat-files/301.dat", "IGit"}},
         {"A:IGit", "B:IGit"}},
        {{{"p/16.12.2026_07.05/dat-files/301.dat", "IGit"},
          {"p/17.12.2026_09.30/dat-files/301.dat", "IGit"}},
         {"16_07_05:IGit", "17_09_30:IGit"}},
        {{{"run-U20kV/301.dat", "IGit"}, {"run-U30kV/301.dat", "IGit"}},
         {"U20kV:IGit", "U30kV:IGit"}},
        {{{"calc/301.dat", "IGit"}, {"calc2/301.dat", "IGit"}}, {"calc:IGit", "calc2:IGit"}},
        {{{"p/17.12.2026_18.55/dat-files/301.dat", "IGit"},
          {"p/17.12.2026_18.55_1/dat-files/301.dat", "IGit"}},
         {"18.55:IGit", "18.55_1:IGit"}},
        {{{"a_very_long_calculation_name_one/x.dat", "Wch/Vch"},
          {"another_quite_long_calculation/x.dat", "Wch/Vch"}},
         {"a_very_long:Wch/Vch", "another_qui:Wch/Vch"}},
        {{{"same_start_1/x.dat", "AVeryLongColumnName"},
          {"same_start_2/x.dat", "AVeryLongColumnName"}},
         {"1:AVeryLongColumnNa", "2:AVeryLongColumnNa"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> legends = CurveLegends(c.sources);
        EXPECT_EQ(legends, c.expected) << c.sources[0].File;
        for (const std::string& l : legends)
            EXPECT_LE(QString::fromStdString(l).size(), 19);
    }
}

namespace {

// A plot with the curves put in as a graph window puts columns: named by the column.
struct TWindowPlot {
    TScope Plot;
    TGraphLegends Legends;
    int Put(const std::string& file, const std::string& column) {
        const int key = Plot.NextCurveKey();
        Plot.PutCurve(key, {{0, 1}, {1, 2}}, true, column, "kA", 0);
        Legends.Add(key, file, column);
        Legends.Relabel(Plot);
        return key;
    }
    std::vector<std::string> All() const {
        std::vector<std::string> legends;
        for (const auto& [key, settings] : Plot.Settings())
            legends.push_back(Plot.GetLegend(key));
        return legends;
    }
};

} // namespace

TEST(GraphLegends, OneCalculationKeepsColumnsAndASecondNamesBoth) {
    TWindowPlot w;
    w.Put("p/CALC_A/dat-files/301_ElectricParams.dat", "IGit");
    w.Put("p/CALC_A/dat-files/302_ChannelParams.dat", "rCh");
    EXPECT_EQ(w.All(), (std::vector<std::string>{"IGit", "rCh"}));
    w.Put("p/CALC_B/dat-files/301_ElectricParams.dat", "IGit");
    EXPECT_EQ(w.All(), (std::vector<std::string>{"A:IGit", "A:rCh", "B:IGit"}));
    // The second calculation's curve deleted: the graph shows one calculation again.
    w.Plot.RemoveCurve(2);
    EXPECT_TRUE(w.Legends.Relabel(w.Plot));
    EXPECT_EQ(w.All(), (std::vector<std::string>{"IGit", "rCh"}));
    EXPECT_FALSE(w.Legends.Relabel(w.Plot));
}

TEST(GraphLegends, EditedAndUnknownLegendsStay) {
    TWindowPlot w;
    // A curve that came from a graph file: its calculation is not known.
    w.Plot.PutCurve(0, {{0, 1}}, true, "IGit", "kA", 0);
    w.Put("p/18.55_1/dat-files/301.dat", "IGit");
    const int renamed = w.Put("p/18.55_1/dat-files/301.dat", "UrCh");
    w.Plot.SetLegend(renamed, "напряжение");
    w.Put("p/18.55_2/dat-files/301.dat", "IGit");
    EXPECT_EQ(w.All(), (std::vector<std::string>{"IGit", "1:IGit", "напряжение", "2:IGit"}));
    // Names alike in the 19 characters: the calculations are numbered.
    TWindowPlot n;
    n.Put("p/x_calculationA1/x.dat", "Wch/Vch");
    n.Put("p/x_calculationA2_b/x.dat", "Wch/Vch");
    EXPECT_EQ(n.All(), (std::vector<std::string>{"1:Wch/Vch", "2:Wch/Vch"}));

    // A graph file loaded over the curves: nothing known is left to rename.
    w.Legends.Clear();
    w.Plot.SetLegend(1, "IGit");
    EXPECT_FALSE(w.Legends.Relabel(w.Plot));
    EXPECT_EQ(w.Plot.GetLegend(1), "IGit");
}
