// The key figures of a calculation: the few numbers an engineer compares from one calculation to
// the next (the energy delivered to the channel, the explosion time, the peaks of current, the
// power into the load, pressure and stress, the wave's arrival at the probe, the largest bubble),
// read off the engine's result tables, each with its name, unit, source table and column, and the
// rule that gives it. The grid study, the runner's summary and the study table all read them here,
// so a figure means the same everywhere.
//
//     const TKeyFigures figures = ReadKeyFigures(resultDir, finished ? TRunEnd::Finished
//                                                                    : TRunEnd::NotFinished);
//     const TKeyFigure& w = figures[Index(TKeyFigureId::ChannelEnergy)];
//     if (w.State != TFigureState::Missing) use(w.Value); // kJ, as w.Unit says
//
//     std::vector<TCalcFigures> rows = {{"calc-1", figures}, ...};
//     std::cout << FormatKeyFigureTable(rows);             // one row per calculation
//
// The tables are read as untrusted input: a table that is missing, empty, cut inside a line or
// holding a value that is not a finite number never stops the reading; the figures it would give
// are marked missing with the reason. Each table is read once, whatever number of figures it
// gives. A figure whose column never leaves its first row's value in the run (a wire that has
// not exploded, a wave that has not reached the probe or the material, a bubble that has not
// formed) is missing too: the run never reached what it measures, and its 0 would read as a
// measured value. Whether the run finished is the caller's knowledge (the calculation's run
// state), so it is passed in: a run that did not finish has its figures marked incomplete, with
// the values of the rows it wrote.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Results {

// The figures, in the order every reader gives and every table shows them.
enum class TKeyFigureId {
    ChannelEnergy,         // Wch in the last row of 304, kJ
    ExplosionTime,         // TwireExpl in the last row of 302, us
    PeakCurrent,           // max |IGit| in 301, kA, with its time
    PeakLoadPower,         // max UrCh x IGit in 301 (kV x kA), MW
    PeakInterfacePressure, // max PgrM in 303, MPa
    PeakProbeStress,       // max |sig1| in 307, MPa
    ProbeArrival,          // first time |sig1| in 307 reaches half its peak, us
    LargestBubbleRadius,   // max Rpuz in 314, mm; missing when the bubble never forms
};
inline constexpr std::size_t KeyFigureCount = 8;

constexpr std::size_t Index(TKeyFigureId id) {
    return static_cast<std::size_t>(id);
}

enum class TFigureState {
    Known,      // read off a finished run
    Missing,    // no value: see Why
    Incomplete, // read off a run that did not finish: the value of the rows written so far
};

enum class TRunEnd { Finished, NotFinished };

struct TKeyFigure {
    // What the figure is; the texts are static and never change.
    std::string_view Id;        // short and stable, for scripts and table headings: "Wch_end"
    std::string_view Name;      // as the engineer reads it, Russian: "Энергия канала"
    std::string_view Unit;      // the physical unit, Russian: "кДж"
    std::string_view UnitLatin; // the same in Latin letters, for plain-text tables: "kJ"
    std::string_view File;      // the source table: "304_EnergyParams.dat"
    std::string_view Column;    // its column: "Wch"
    std::string_view Rule;      // how the value is read off the column, Russian
    std::string_view TimeId;    // the heading of its time column ("t_I_max"); empty: no time
    int Decimals = 0;           // places a table prints the value with (a time: always 3)

    // What was read.
    TFigureState State = TFigureState::Missing;
    double Value = std::numeric_limits<double>::quiet_NaN();  // in Unit
    double TimeUs = std::numeric_limits<double>::quiet_NaN(); // when Value was reached, us;
                                                              // only where TimeId is set
    std::string Why; // why the figure is missing, Russian; empty otherwise
};

using TKeyFigures = std::array<TKeyFigure, KeyFigureCount>;

// The figures with their descriptions and nothing read: every one missing.
TKeyFigures KeyFigureTemplates();

// Reads the figures of a result directory (with or without its final '/').
TKeyFigures ReadKeyFigures(const std::string& resultDir, TRunEnd end);

// One calculation's row of the key-figure table.
struct TCalcFigures {
    std::string Name; // the calculation, as the user names it
    TKeyFigures Figures;
};

// A plain-text fixed-width table: a heading of two lines (the figures' ids, then their units in
// Latin letters), then one line per calculation: its name and its figures, right-aligned. A
// figure with a time (the peak current) is followed by a column of its time. A missing figure
// shows "—"; an incomplete one its value followed by "*", explained in a line below the table.
// With leadIds, columns of text come first, left-aligned: leadCells[row] holds a row's cells
// (a study point's values and state).
std::string FormatKeyFigureTable(const std::vector<TCalcFigures>& rows,
                                 const std::vector<std::string>& leadIds = {},
                                 const std::vector<std::vector<std::string>>& leadCells = {});

} // namespace Results
