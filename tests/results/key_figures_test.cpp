// The key figures of a calculation: each rule on a small hand-written run, and what damaged or
// unfinished result tables give.
#include "results/KeyFigures.h"

#include "../project_core/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

using namespace Results;
using Id = TKeyFigureId;
using State = TFigureState;

namespace {

// A short run in the engine's layout, four print steps. Its values are chosen so that each rule
// gives a different number than its near miss would: the current peaks negative, the load's
// power UrCh x IGit peaks where neither factor does (and dWdTch, not the load's power, is larger
// still), the interface pressure has a larger negative swing than its peak, the channel energy's
// last row is below its largest, the probe's stress is negative and its half-peak falls between
// rows.
const std::map<std::string, std::string> ShortRun = {
    {"301_ElectricParams.dat", "           t         rCh        IGit        UrCh      dWdTch\n"
                               "         mks         Ohm          kA          kV          kJ\n"
                               "  1.000E+000  1.000E-001  1.000E+001  5.000E-001  5.000E+003\n"
                               "  2.000E+000  1.000E-001 -4.000E+001 -2.000E+000  8.000E+001\n"
                               "  3.000E+000  1.000E-001  3.000E+001  4.000E+000  1.200E+002\n"
                               "  4.000E+000  1.000E-001 -2.000E+001 -5.000E+000 -2.000E+002\n"},
    {"302_ChannelParams.dat", "           t   TwireExpl\n"
                              "         mks         mks\n"
                              "  1.000E+000  0.000E+000\n"
                              "  2.000E+000  1.500E+000\n"
                              "  3.000E+000  1.500E+000\n"
                              "  4.000E+000  1.500E+000\n"},
    {"303_PressureParams.dat", "           t         PCh        PgrM\n"
                               "         mks         MPa         MPa\n"
                               "  1.000E+000  1.000E+003  0.000E+000\n"
                               "  2.000E+000  9.000E+002  3.000E+002\n"
                               "  3.000E+000  8.000E+002  4.500E+002\n"
                               "  4.000E+000  7.000E+002 -5.000E+002\n"},
    {"304_EnergyParams.dat",
     "           t       WrGit         Wch\n"
     "         mks          kJ          kJ\n"
     "  1.000E+000  1.000E-001  5.000E-001\r\n" // a table saved on Windows
     "  2.000E+000  2.000E-001  1.000E+000\r\n"
     "  3.000E+000  3.000E-001  2.000E+000\r\n"
     "  4.000E+000  4.000E-001  1.900E+000\r\n"},
    {"307_MatParams_mid.dat", "           t        sig1        sig2           R\n"
                              "         mks         MPa         MPa          mm\n"
                              "  1.000E+000  0.000E+000  0.000E+000  5.000E+001\n"
                              "  2.000E+000  0.000E+000  0.000E+000  5.000E+001\n"
                              "  3.000E+000 -5.000E+001  1.000E+001  5.000E+001\n"
                              "  4.000E+000 -2.500E+002  4.000E+001  5.000E+001\n"},
    {"314_PuzirParams.dat", "           t        Rpuz\n"
                            "         mks          mm\n"
                            "  1.000E+000  0.000E+000\n"
                            "  2.000E+000  0.000E+000\n"
                            "  3.000E+000  5.000E-001\n"
                            "  4.000E+000  1.200E+000\n"},
};

struct TExpect {
    Id Figure;
    State FigureState;
    double Value; // NaN: missing
    std::string Why = {};
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The figures of ShortRun as it stands.
const TExpect RunFigures[] = {
    {Id::ChannelEnergy, State::Known, 1.9},         // the last row, not the largest (2.0)
    {Id::ExplosionTime, State::Known, 1.5},         //
    {Id::PeakCurrent, State::Known, 40},            // |-40|, not the largest signed (30)
    {Id::PeakLoadPower, State::Known, 120},         // 4 kV x 30 kA; not 5 kV x 40 kA
    {Id::PeakInterfacePressure, State::Known, 450}, // not |-500|
    {Id::PeakProbeStress, State::Known, 250},       // |-250|
    {Id::ProbeArrival, State::Known, 3.375},        // 125 between 50 at 3 us and 250 at 4 us
    {Id::LargestBubbleRadius, State::Known, 1.2},
};

const std::string Header304 = "           t         Wch\n         mks          kJ\n";

} // namespace

// Each case changes one table of the run (or removes it: nullopt) and lists the figures that
// then differ from RunFigures; every other figure must stay as it is.
TEST(KeyFigures, RulesAndDamagedTables) {
    struct TCase {
        const char* What;
        std::string File;
        std::optional<std::string> Text;
        std::vector<TExpect> Changed;
    } const cases[] = {
        {"the run as written", "", {}, {}},
        {"no 304",
         "304_EnergyParams.dat",
         std::nullopt,
         {{Id::ChannelEnergy, State::Missing, NaN, "нет файла"}}},
        {"an empty 304",
         "304_EnergyParams.dat",
         "",
         {{Id::ChannelEnergy, State::Missing, NaN, "нет заголовка таблицы"}}},
        {"a 304 cut inside its names",
         "304_EnergyParams.dat",
         "           t         Wc",
         {{Id::ChannelEnergy, State::Missing, NaN, "нет заголовка таблицы"}}},
        {"a 304 of headers only",
         "304_EnergyParams.dat",
         Header304,
         {{Id::ChannelEnergy, State::Missing, NaN, "нет строк"}}},
        {"a 304 cut inside its last row",
         "304_EnergyParams.dat",
         Header304 + "  0.000E+000  0.000E+000\n  1.000E+000  1.900E+000\n  2.000E+000  7.4",
         {{Id::ChannelEnergy, State::Known, 1.9}}},
        {"a 304 with a blank line at the end",
         "304_EnergyParams.dat",
         Header304 + "  0.000E+000  0.000E+000\n  1.000E+000  1.800E+000\n   \n\n",
         {{Id::ChannelEnergy, State::Known, 1.8}}},
        {"a 304 whose last row is nan",
         "304_EnergyParams.dat",
         Header304 + "  1.000E+000  1.800E+000\n  2.000E+000         nan\n",
         {{Id::ChannelEnergy, State::Missing, NaN, "не число в строке 4"}}},
        {"a 303 without PgrM",
         "303_PressureParams.dat",
         "           t         PCh\n         mks         MPa\n  1.000E+000  1.000E+003\n",
         {{Id::PeakInterfacePressure, State::Missing, NaN, "нет столбца"}}},
        // A nan in one column of 301 leaves the figure of the other column standing; the
        // power needs both.
        {"a nan voltage in 301",
         "301_ElectricParams.dat",
         "           t        IGit        UrCh\n         mks          kA          kV\n"
         "  1.000E+000  1.000E+001  5.000E+000\n  2.000E+000  4.000E+001        -nan\n",
         {{Id::PeakLoadPower, State::Missing, NaN, "не число в строке 4"}}},
        {"a nan current in 301",
         "301_ElectricParams.dat",
         "           t        IGit        UrCh\n         mks          kA          kV\n"
         "  1.000E+000  1.000E+001  5.000E+000\n  2.000E+000        -nan  9.000E+000\n",
         {{Id::PeakCurrent, State::Missing, NaN, "не число в строке 4"},
          {Id::PeakLoadPower, State::Missing, NaN, "не число в строке 4"}}},
        {"a row of 301 too short for UrCh",
         "301_ElectricParams.dat",
         "           t        IGit        UrCh\n         mks          kA          kV\n"
         "  1.000E+000  1.000E+001\n  2.000E+000  4.000E+001  9.000E+000\n",
         {{Id::PeakLoadPower, State::Missing, NaN, "не число в строке 3"}}},
        // What the run never reached is no figure: a column that keeps its first value.
        {"a wire that has not exploded",
         "302_ChannelParams.dat",
         "           t   TwireExpl\n         mks         mks\n"
         "  1.000E+000  0.000E+000\n  2.000E+000  0.000E+000\n",
         {{Id::ExplosionTime, State::Missing, NaN, "проволочка не взорвалась"}}},
        {"a wave that has not reached the material",
         "303_PressureParams.dat",
         "           t         PCh        PgrM\n         mks         MPa         MPa\n"
         "  1.000E+000  1.000E+003  0.000E+000\n  2.000E+000  9.000E+002  0.000E+000\n",
         {{Id::PeakInterfacePressure, State::Missing, NaN, "волна не дошла до материала"}}},
        {"a bubble that never forms",
         "314_PuzirParams.dat",
         "           t        Rpuz\n         mks          mm\n"
         "  1.000E+000  0.000E+000\n  2.000E+000  0.000E+000\n",
         {{Id::LargestBubbleRadius, State::Missing, NaN, "пузырь не образовался"}}},
        {"a wave that never reaches the probe",
         "307_MatParams_mid.dat",
         "           t        sig1\n         mks         MPa\n"
         "  1.000E+000  0.000E+000\n  2.000E+000  0.000E+000\n",
         {{Id::PeakProbeStress, State::Missing, NaN, "волна не дошла до контрольной ячейки"},
          {Id::ProbeArrival, State::Missing, NaN, "волна не дошла до контрольной ячейки"}}},
        {"a probe stress at its half-peak from the first row",
         "307_MatParams_mid.dat",
         "           t        sig1\n         mks         MPa\n"
         "  1.000E+000  8.000E+001\n  2.000E+000  1.000E+002\n",
         {{Id::PeakProbeStress, State::Known, 100}, {Id::ProbeArrival, State::Known, 1.0}}},
        {"no 307",
         "307_MatParams_mid.dat",
         std::nullopt,
         {{Id::PeakProbeStress, State::Missing, NaN, "нет файла"},
          {Id::ProbeArrival, State::Missing, NaN, "нет файла"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTempDir dir;
        for (const auto& [name, text] : ShortRun)
            if (name != c.File) std::ofstream(dir / name, std::ios::binary) << text;
        if (c.Text) std::ofstream(dir / c.File, std::ios::binary) << *c.Text;

        std::map<Id, TExpect> expected;
        for (const TExpect& e : RunFigures)
            expected[e.Figure] = e;
        for (const TExpect& e : c.Changed)
            expected[e.Figure] = e;

        const TKeyFigures figures = ReadKeyFigures(dir.Path(), TRunEnd::Finished);
        for (const auto& [id, e] : expected) {
            const TKeyFigure& f = figures[Index(id)];
            SCOPED_TRACE(std::string(f.Id));
            EXPECT_EQ(f.State, e.FigureState);
            EXPECT_EQ(f.Why, e.Why);
            if (std::isnan(e.Value))
                EXPECT_TRUE(std::isnan(f.Value)) << f.Value;
            else
                EXPECT_NEAR(f.Value, e.Value, 1e-5 * std::max(1.0, std::fabs(e.Value)));
        }
        // The time of the peak current: the row of the first peak, absent when there is none.
        const TKeyFigure& current = figures[Index(Id::PeakCurrent)];
        if (current.State == State::Missing)
            EXPECT_TRUE(std::isnan(current.TimeUs));
        else
            EXPECT_FLOAT_EQ(current.TimeUs, 2.0f);
    }
}

// A run that did not finish: what it wrote gives the values, each marked incomplete; a figure
// that could not be read stays missing.
TEST(KeyFigures, UnfinishedRunMarksItsFiguresIncomplete) {
    TTempDir dir;
    for (const auto& [name, text] : ShortRun)
        if (name != "314_PuzirParams.dat") std::ofstream(dir / name, std::ios::binary) << text;
    const TKeyFigures figures = ReadKeyFigures(dir.Path() + "/", TRunEnd::NotFinished);
    for (const TExpect& e : RunFigures) {
        const TKeyFigure& f = figures[Index(e.Figure)];
        SCOPED_TRACE(std::string(f.Id));
        if (e.Figure == Id::LargestBubbleRadius) {
            EXPECT_EQ(f.State, State::Missing);
            continue;
        }
        EXPECT_EQ(f.State, State::Incomplete);
        EXPECT_NEAR(f.Value, e.Value, 1e-5 * std::max(1.0, e.Value));
    }
}

// The ids are the columns of the study table and its CSV, so they are ASCII and distinct, and
// every figure says where it comes from.
TEST(KeyFigures, DescriptionsAreCompleteAndIdsDistinct) {
    std::set<std::string_view> ids;
    for (const TKeyFigure& f : KeyFigureTemplates()) {
        SCOPED_TRACE(std::string(f.Id));
        for (std::string_view text : {f.Id, f.TimeId, f.UnitLatin})
            for (char ch : text)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << text;
        EXPECT_TRUE(ids.insert(f.Id).second);
        if (!f.TimeId.empty()) {
            EXPECT_TRUE(ids.insert(f.TimeId).second);
        }
        EXPECT_FALSE(f.Name.empty() || f.Unit.empty() || f.UnitLatin.empty() || f.File.empty() ||
                     f.Column.empty() || f.Rule.empty());
    }
}

// The table lines up its columns whatever the characters (the missing mark and the names are
// UTF-8), keeps the decimal points in line when a value carries the incomplete mark, and
// explains the mark only when it is used.
TEST(KeyFigures, TableOfCalculations) {
    TTempDir finished, cut;
    for (const auto& [name, text] : ShortRun) {
        std::ofstream(finished / name, std::ios::binary) << text;
        if (name != "314_PuzirParams.dat") std::ofstream(cut / name, std::ios::binary) << text;
    }
    const TCalcFigures done{"U=20кВ", ReadKeyFigures(finished.Path(), TRunEnd::Finished)};
    const TCalcFigures stopped{"U=25кВ", ReadKeyFigures(cut.Path(), TRunEnd::NotFinished)};

    EXPECT_EQ(FormatKeyFigureTable({done, stopped}),
              "calculation  Wch_end   t_expl   I_max   t_I_max   P_load_max   PgrM_max   "
              "sig1_probe_max   t_arrival   Rpuz_max\n"
              "                  kJ       us      kA        us           MW        MPa   "
              "           MPa          us         mm\n"
              "U=20кВ         1.900    1.500   40.00     2.000        120.0      450.0   "
              "         250.0       3.375      1.200\n"
              "U=25кВ         1.900*   1.500*  40.00*    2.000*       120.0*     450.0*  "
              "         250.0*      3.375*         —\n"
              "* the calculation did not finish: the figure is read from the rows it wrote\n");

    const std::string onlyDone = FormatKeyFigureTable({done});
    EXPECT_EQ(onlyDone.find('*'), std::string::npos) << onlyDone;
}
