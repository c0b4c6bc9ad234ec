// The runner's pieces without a calculation: its command line, parameter overrides, the last
// row of a result table and the progress line.
#include "cli/run/GridConvergenceTable.h"
#include "cli/run/ParamOverrides.h"
#include "cli/run/RunnerArgs.h"
#include "cli/run/TerminalProgress.h"
#include "model/ModelFields.h"
#include "results/ResultTail.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace Cli;
using namespace Model;
using namespace Results;

namespace fs = std::filesystem;

// Each case is parsed on its own; an accepted case must come back Ok, and a refused one must fail
// with an error that contains the given fragment. Matching only a fragment lets a message grow
// without breaking the case. A last parse then checks the fields one full command line fills in.
TEST(RunnerArgs, OptionsAndTheirErrors) {
    struct {
        std::vector<std::string> Args;
        const char* Error; // nullptr: accepted
    } const cases[] = {
        {{"m.cfg", "out"}, nullptr},
        {{"--out", "out", "m.cfg"}, nullptr},
        {{"--out=out", "m.cfg"}, nullptr},
        {{"--project", "p", "--set", "gen.U=1", "--set=grid.StepMat=4e-5", "m.cfg"}, nullptr},
        {{"--list", "m.cfg"}, nullptr},
        {{"--help"}, nullptr},
        {{"--engine", "alt", "--priority", "5", "m.cfg", "out"}, nullptr},
        {{"--threads", "auto", "m.cfg", "out"}, nullptr},
        {{"--threads=2", "m.cfg", "out"}, nullptr},
        {{"--grid-study", "m.cfg"}, nullptr},
        {{"--threads", "0", "m.cfg", "out"}, "--threads must be auto or"},
        {{"--threads", "two", "m.cfg", "out"}, "--threads must be auto or"},
        {{"--grid-study", "--project", "p", "m.cfg"}, "not in a project"},
        {{}, "no model file given"},
        {{"m.cfg"}, "no output"},
        {{"m.cfg", "out", "more"}, "too many arguments"},
        {{"--out", "a", "m.cfg", "b"}, "both --out and OUTDIR"},
        {{"--out", "a", "--project", "p", "m.cfg"}, "not both"},
        {{"--engine", "other", "m.cfg", "out"}, "--engine must be eng or alt"},
        {{"--priority", "6", "m.cfg", "out"}, "--priority must be"},
        {{"--priority", "1x", "m.cfg", "out"}, "--priority must be"},
        {{"m.cfg", "out", "--set"}, "--set needs a value"},
        {{"--list=yes", "m.cfg"}, "--list takes no value"},
        {{"--bogus", "m.cfg", "out"}, "unknown option --bogus"},
        // Parameter studies.
        {{"--vary", "gen.U=1,2", "--vary=gen.C=1:2:3", "--jobs", "2", "--project", "p", "m.cfg"},
         nullptr},
        {{"--resume", "p/.studies/s", "--jobs", "auto"}, nullptr},
        {{"--study-point", "p/.studies/s", "--index", "3", "--progress-fd", "3"}, nullptr},
        {{"--progress-fd", "5", "m.cfg", "out"}, nullptr},
        {{"--vary", "gen.U=1,2", "m.cfg", "out"}, "give --project DIR"},
        {{"--name", "s", "--project", "p", "m.cfg"}, "--name goes with --vary"},
        {{"--jobs", "2", "--project", "p", "m.cfg"}, "--jobs goes with --vary or --resume"},
        {{"--index", "1", "m.cfg", "out"}, "--index goes with --study-point"},
        {{"--status", "p/.studies/s", "--index", "1"}, "--index goes with --study-point"},
        {{"--status", "p/.studies/s", "m.cfg"}, "no model file is given"},
        {{"--resume", "p/.studies/s", "--project", "p"}, "no output is given"},
        {{"--resume", "a", "--status", "a"}, "give one of --resume"},
        {{"--resume", "a", "--vary", "gen.U=1,2"}, "goes with neither"},
        {{"--progress-fd", "2", "m.cfg", "out"}, "--progress-fd must be"},
        {{"--study-point", "a", "--index", "-1"}, "--index must be"},
    };
    for (const auto& c : cases) {
        const TArgsResult r = ParseRunnerArgs(c.Args);
        // Joined only to label failures; the trailing blank after the last argument does no harm
        // there.
        std::string joined;
        for (const std::string& a : c.Args)
            joined += a + " ";
        if (!c.Error) {
            EXPECT_TRUE(r.Ok) << joined << ": " << r.Error;
        } else {
            EXPECT_FALSE(r.Ok) << joined;
            EXPECT_NE(r.Error.find(c.Error), std::string::npos) << joined << ": " << r.Error;
        }
    }
    // The "--" ends the options, so "-odd name.cfg" is taken as the model path even though it
    // starts with a dash and holds a blank. The test expects --engine=alt to give EngineChoice 0,
    // and --priority 0 to give index 0.
    const TArgsResult r =
        ParseRunnerArgs({"--project", "p", "--set", "gen.U=1", "--set=gen.C=2", "--engine=alt",
                         "--priority", "0", "--threads", "3", "--", "-odd name.cfg"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Args.ProjectDir, "p");
    EXPECT_EQ(r.Args.Sets, (std::vector<std::string>{"gen.U=1", "gen.C=2"}));
    EXPECT_EQ(r.Args.EngineChoice, 0);
    EXPECT_EQ(r.Args.PriorityIndex, 0);
    EXPECT_EQ(r.Args.Threads, 3);
    EXPECT_EQ(r.Args.ModelPath, "-odd name.cfg");
}

// Each assignment is applied to a fresh default model. It must either set exactly the named value
// or fail with the given message and leave the whole parameter set as it was.
TEST(ParamOverrides, SetNamesTheParameterOrTheValue) {
    // Numbers are read the same under a decimal-comma locale.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale is switched.
    const std::string saved = previous ? previous : "C";
    // Under this locale the decimal separator is a comma, so "2,5" being refused and "3e-4" being
    // read show that number parsing ignores the locale. If the locale is not installed, setlocale
    // fails and the cases run under the current one.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");

    // Name and Value are read only for accepted cases; for refused ones they are left null and
    // zero.
    struct {
        const char* Assignment;
        const char* Error; // nullptr: accepted
        const char* Name;
        // The cases draw a line between kinds of failure: 1e999 overflows and is reported as not
        // finite, while 1e-999 underflows and is reported as not a number at all. Likewise "nan"
        // is refused as not finite, but "nanx" as not a number.
        double Value;
    } const cases[] = {
        {"gen.U=25000", nullptr, "gen.U", 25000},
        {"trmat.SparkK=180", nullptr, "trmat.SparkK", 180},
        {"time.EndTime=3e-4", nullptr, "time.EndTime", 3e-4},
        {"grid.StepMat=+4.5E-05", nullptr, "grid.StepMat", 4.5e-5},
        {"other.kPist=-0.5", nullptr, "other.kPist", -0.5},
        {"gen.X=1", "unknown parameter 'gen.X'", nullptr, 0},
        {"U=1", "unknown parameter 'U'", nullptr, 0},
        {"gen.U", "expected NAME=VALUE", nullptr, 0},
        {"gen.U=2,5", "gen.U: '2,5' is not a number", nullptr, 0},
        {"gen.U=", "gen.U: '' is not a number", nullptr, 0},
        {"gen.U=25kV", "gen.U: '25kV' is not a number", nullptr, 0},
        {"gen.C=nan", "--set gen.C: 'nan' must be a finite number", nullptr, 0},
        {"gen.C=NaN", "--set gen.C: 'NaN' must be a finite number", nullptr, 0},
        {"gen.U=inf", "--set gen.U: 'inf' must be a finite number", nullptr, 0},
        {"gen.U=+inf", "--set gen.U: '+inf' must be a finite number", nullptr, 0},
        {"gen.U=-Infinity", "--set gen.U: '-Infinity' must be a finite number", nullptr, 0},
        {"gen.U=nanx", "gen.U: 'nanx' is not a number", nullptr, 0},
        // Beyond the largest value: written as a number, but not a finite one.
        {"gen.U=1e999", "--set gen.U: '1e999' must be a finite number", nullptr, 0},
        {"gen.U=-0.02e+99999999999999999999", "must be a finite number", nullptr, 0},
        {"gen.U=1e-999", "gen.U: '1e-999' is not a number", nullptr, 0},
        {"gen.U=++1", "gen.U: '++1' is not a number", nullptr, 0},
    };
    for (const auto& c : cases) {
        TModelParams p = DefaultDialogModel();
        const TModelParams before = p;
        const std::string error = ApplySet(p, c.Assignment);
        if (!c.Error) {
            EXPECT_EQ(error, "") << c.Assignment;
            // Exact equality: the parser must give the same double the compiler makes from the
            // literal in the case.
            EXPECT_EQ(FindModelParam(c.Name)->Get(p), c.Value) << c.Assignment;
        } else {
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.Assignment << ": " << error;
            // A byte comparison of the whole struct catches a failed assignment that still wrote
            // part of a value.
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.Assignment;
        }
    }
    // Restores the locale saved above so later tests read numbers as before.
    std::setlocale(LC_ALL, saved.c_str());
}

// What --list prints, fed back through --set, is the same parameter set bit for bit: a value one
// unit in the last place off changes the printed results of a run.
TEST(ParamOverrides, ListReadsBackBitForBit) {
    // Each edit is hard to print and read back: 1/3 needs 16 significant digits, 48 * 1e-6 is not
    // the double nearest 4.8e-5, -0.0 differs from 0.0 only in its sign bit, and 5e-324 is the
    // smallest subnormal.
    TModelParams edited = DefaultDialogModel();
    edited.Wire.Resistivity = 1.78e-8;
    edited.Other.tPist = 1.0 / 3.0;
    edited.Grid.StepMat = 48 * 1e-6; // as the dialog enters micrometres
    edited.Time.TBeginWSave = -0.0;
    edited.Gen.R = 5e-324;
    for (const TModelParams& p : {DefaultDialogModel(), BurstModelDefaults(), edited}) {
        const std::string list = ListParams(p);
        TModelParams back{};
        // Filling the target with a byte pattern first means any field the listed lines do not set
        // keeps that pattern, and the comparison below fails.
        std::memset(&back, 0x55, sizeof back);
        std::size_t lines = 0, start = 0;
        // Only text up to each '\n' is applied, so a last line without a line break would be
        // skipped; the line count checked below then comes out short.
        for (std::size_t end; (end = list.find('\n', start)) != std::string::npos;
             start = end + 1) {
            EXPECT_EQ(ApplySet(back, list.substr(start, end - start)), "");
            ++lines;
        }
        // One listed line per model parameter.
        EXPECT_EQ(lines, ModelParamsCount);
        // Compared as bytes rather than with ==, so -0.0 read back as 0.0 counts as a difference.
        EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0) << list;
        // Listing the read-back set must give the same text again, so the printed form is stable.
        EXPECT_EQ(ListParams(back), list);
    }
    const std::string list = ListParams(edited);
    // The default U prints in its shortest form, with no trailing zeros or exponent.
    EXPECT_NE(list.find("gen.U=20000\n"), std::string::npos) << list;
    EXPECT_NE(list.find("wire.Resistivity=1.78e-08\n"), std::string::npos) << list;
    // 40 um entered in the dialog is 40 x 1e-6 m, a hair below 4e-05.
    EXPECT_NE(list.find("grid.StepTrMat=3.9999999999999996e-05\n"), std::string::npos) << list;
    // Sixteen digits is the shortest text that reads back as the double nearest 1/3.
    EXPECT_NE(list.find("other.tPist=0.3333333333333333\n"), std::string::npos) << list;
}

// Covers zero of both signs, the smallest subnormal, the largest finite double and values with no
// short exact decimal form. Back starts at 1, so a parse that reports success but writes nothing
// fails the byte comparison.
TEST(ParamOverrides, ListedValuesReadBackExactly) {
    for (double v : {0.0, -0.0, 1.78e-8, 20000.0, -2.5, 1e-300, 123456789012345.0, 40 * 1e-6,
                     1.0 / 3.0, 5e-324, 1.7976931348623157e308}) {
        const std::string text = ListedValue(v);
        double back = 1;
        ASSERT_TRUE(ParseNumber(text, back)) << text;
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

namespace {

// Two header lines, column names and then units, as the result tables start; rows follow with one
// blank-separated value per name.
std::string Header302() {
    return "           t        RaCh         LCh         PCh       RABch    Wch/Vch        Ragr1"
           "       Ragr2   TwireExpl   WwireExpl\n"
           "         mks          mm         mkH         MPa          kJ      kJ/cm3          mm"
           "          mm         mks           J\n";
}

// One data row in E notation. Every field is two blanks and ten characters wide, so field k starts
// at character 12k + 2. t picks one of two times, and twire chooses whether TwireExpl is zero or
// not.
std::string Row302(double t, double twire) {
    // A row takes 120 characters plus the line break, well inside the buffer.
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "  %s  5.887E+000  5.553E-002  1.152E+002  2.746E+000  1.972E+000  1.337E+001"
                  "  5.121E+002  %s  0.000E+000\n",
                  t < 10 ? "1.000E+000" : "3.040E+001", twire > 0 ? "3.134E+000" : "0.000E+000");
    return buf;
}

} // namespace

TEST(ResultTail, LastRowOfShortAndLongTables) {
    // The process id in the folder name keeps concurrent test processes out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("kelvaro_tail_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The temporary stream is flushed and closed at the end of the statement, before the path is
    // returned, so the reader sees the whole file. Binary mode writes "\r\n" unchanged.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    std::string longTable = Header302();
    for (int i = 0; i < 200; ++i) // well beyond the part of the file that is read
        longTable += Row302(1, 0);
    longTable += Row302(30.4, 3.134);
    // In garbage.dat the replacement at character 100 falls inside TwireExpl, field 8, which
    // starts at 8 * 12 + 2 = 98. "0.000E+000" becomes "0.xxxxx000", so that column exists but
    // cannot be read, which gives BadValue. cut.dat has a whole last row that is too short to
    // reach TwireExpl.
    struct {
        std::string Path;
        const char* Column;
        TTailResult Expected;
        double Value;
    } const cases[] = {
        {write("short.dat", Header302() + Row302(1, 0) + Row302(30.4, 3.134)), "TwireExpl",
         TTailResult::Ok, 3.134},
        {write("long.dat", longTable), "TwireExpl", TTailResult::Ok, 3.134},
        {write("long.dat", longTable), "t", TTailResult::Ok, 30.4},
        {write("crlf.dat", Header302() + "  3.040E+001  1.000E+000\r\n\r\n"), "RaCh",
         TTailResult::Ok, 1.0},
        {write("not_exploded.dat", Header302() + Row302(1, 0)), "TwireExpl", TTailResult::Ok, 0},
        {write("headers.dat", Header302()), "TwireExpl", TTailResult::NoRows, 0},
        {write("empty.dat", ""), "TwireExpl", TTailResult::NoColumn, 0},
        {write("cut.dat", Header302() + "  3.040E+001  5.887E+000\n"), "TwireExpl",
         TTailResult::BadValue, 0},
        {write("garbage.dat", Header302() + Row302(1, 0).replace(100, 5, "xxxxx")), "TwireExpl",
         TTailResult::BadValue, 0},
        {(dir / "missing.dat").string(), "TwireExpl", TTailResult::Unreadable, 0},
        // A run cut off inside a row: the last whole row is the last row.
        {write("cut_row.dat", Header302() + Row302(1, 0) + "  3.040E+001  5.887E+000  5.5"), "t",
         TTailResult::Ok, 1.0},
        {write("cut_row_long.dat", longTable + "  3.050E+001  5.887E+000  5.553E-002  1.1"), "t",
         TTailResult::Ok, 30.4},
        {write("cut_units.dat", Header302().substr(0, Header302().size() - 1)), "t",
         TTailResult::NoRows, 0},
        {write("cut_names.dat", Header302().substr(0, 40)), "t", TTailResult::NoColumn, 0},
        {write("other.dat", Header302() + Row302(1, 0)), "Twire", TTailResult::NoColumn, 0},
        // Tabs and CRs separate fields as blanks do, in the runner as in the graphs.
        {write("tabs.dat", "t\tTwireExpl\r\nmks\tmks\r\n1.0\t2.5\t\r\n\t\r\n"), "TwireExpl",
         TTailResult::Ok, 2.5},
    };
    for (const auto& c : cases) {
        // Set to -1 so a result that is not written shows up. The value is checked only when the
        // expected result is Ok.
        double value = -1;
        EXPECT_EQ(ReadLastRowValue(c.Path, c.Column, value), c.Expected) << c.Path;
        if (c.Expected == TTailResult::Ok) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place, enough for values parsed from
            // E notation.
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Path;
        }
    }
    fs::remove_all(dir);
}

// The observed order only where the changes can give one: not from changes at the tables'
// printed precision (one unit in the 4th significant digit), not from changes of opposite signs,
// and never as "-0.00".
TEST(GridConvergenceTable, OrderOnlyWhereTheChangesCanGiveOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The en dash marks an order that cannot be read. A missing value gives a plain "-" instead,
    // and the cases tell the two apart.
    const char* const dash = "\u2013";
    struct {
        double F1, F2, F3;
        std::string Order;
    } const cases[] = {
        {21.07, 21.04, 21.03, dash},      // the second change is one printed unit
        {153.2, 153.1, 153.0, dash},      // both are
        {597.8, 607.2, 606.2, dash},      // opposite signs
        {218.0, 219.6, 218.7, dash},      // opposite signs
        {14.81, 14.81, 14.81, dash},      // no change
        {0, 0, 0, dash},                  // no change at zero
        {1.0, 1.1, 1.125, "2.00"},        // changes 0.1 and 0.025
        {-100.0, -101.6, -102.4, "1.00"}, // negative values
        {100.0, 102.0, 104.001, "0.00"},  // a hair below 0: not "-0.00"
        {100.0, 100.2, 100.4, "0.00"},    // two printed units each
        {nan, 1.0, 2.0, "-"},             // a value missing
    };
    // The expected orders agree with the base-2 logarithm of the ratio of successive changes,
    // since each step halves: 0.1 / 0.025 = 4 gives 2.00, and 1.6 / 0.8 = 2 gives 1.00. With 2 /
    // 2.001 the logarithm is just below zero, yet "0.00" must be printed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.F1) + " " + std::to_string(c.F2) + " " +
                     std::to_string(c.F3));
        Convergence::TGridConvergence study;
        const double values[] = {c.F1, c.F2, c.F3};
        for (int k = 0; k < 3; ++k) {
            // Only the first field gets values; the other rows are all NaN, so the one row checked
            // here decides the order and the footnote.
            study.Results[k] = {values[k], nan, nan, nan, nan};
            // Steps of 40, 20 and 10 um, each half the one before.
            study.StepUm[k] = 40.0 / (1 << k);
        }
        const std::string table = FormatGridConvergence(study);
        const auto at = table.find("final Wch, kJ");
        ASSERT_NE(at, std::string::npos) << table;
        // If the row were the table's last line with no line break, find would return npos and
        // substr would simply take the rest.
        const std::string line = table.substr(at, table.find('\n', at) - at);
        // The order is the last blank-separated token of the row.
        EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), c.Order) << table;
        // The footnote must appear exactly when this row shows the dash, neither missing for a
        // dashed row nor printed for a readable order.
        const bool note = table.find(std::string(dash) +
                                     ": the changes are at the tables' printed precision or "
                                     "change sign; no order can be read\n") != std::string::npos;
        EXPECT_EQ(note, c.Order == dash) << table;
    }
}

// Messages like the poller's are fed in order, and the progress line is checked after each stage.
// The elapsed time argument is in milliseconds: 3723004 = 3600000 + 120000 + 3000 + 4 prints as
// 01:02:03.004.
TEST(TerminalProgress, LineFollowsThePollersMessages) {
    TGridParams grid{12010, 500000, 4e-5, 4e-5};
    TTimeParams time{1e-7, 3.05e-5, 1e-5, 5e-6};
    const TProgressSetup setup = MakeProgressSetup(grid, time);
    TProgressState s = InitialProgressState(setup);

    // Going by the expected line, the time message carries the energy (1234 J) and the model time
    // in microseconds (30), and the cell message carries the front cell (150). 150 cells of 4e-5 m
    // make the 6.0 mm shown.
    ApplyProgressMsg(s, {WM_CALC_TIME, 1234, 30, {}, {}, {}, {}}, setup);
    ApplyProgressMsg(s, {WM_CALC_CELL, 0, 150, {}, {}, {}, {}}, setup);
    EXPECT_EQ(ProgressLine(s, setup, 3723004),
              "t 30 of 30.5 us 96% | front cell 150 of 290 (transfer medium), 6.0 of 12.0 mm | "
              "energy 1234 J | 01:02:03.004");

    // The front passes to the material: counted against the whole domain from now on.
    ApplyProgressMsg(s, {WM_CALC_CELLMAX, 0, setup.TotalCells, {}, {}, {}, {}}, setup);
    // After the CELLMAX message the count runs against all 12800 cells: 400 cells of 4e-5 m are
    // 16.0 mm, and 12800 are 512.0 mm.
    ApplyProgressMsg(s, {WM_CALC_CELL, 291, 400, {}, {}, {}, {}}, setup);
    EXPECT_NE(ProgressLine(s, setup, 0)
                  .find("front cell 400 of 12800 (medium + material), 16.0 of 512.0 mm"),
              std::string::npos)
        << ProgressLine(s, setup, 0);

    // The end: 100% only now, and the final values.
    for (const TProgressMsg& m : {TProgressMsg{WM_CALC_END, CalcEndCpuTime, 5000, {}, {}, {}, {}},
                                  TProgressMsg{WM_CALC_END, CalcEndModelTime, 30, {}, {}, {}, {}},
                                  TProgressMsg{WM_CALC_END, CalcEndWch, 1300, {}, {}, {}, {}}})
        ApplyProgressMsg(s, m, setup);
    // The three end messages together set the final CPU time, model time and Wch; the line shows
    // 100% only once Ended is set.
    EXPECT_TRUE(s.Ended);
    EXPECT_EQ(s.FinalCpuMs, 5000);
    EXPECT_EQ(s.FinalWch, 1300);
    EXPECT_NE(ProgressLine(s, setup, 0).find("t 30 of 30.5 us 100%"), std::string::npos);
}

// A display writes into a temporary file and is then read back. In redraw mode each draw starts
// with '\r' and an erase-to-end-of-line escape, and Finish adds the one line break. Without
// redraw, plain lines are written only when the period has passed.
TEST(TerminalProgress, RedrawsOnATerminalAndPrintsPlainLinesElsewhere) {
    const TProgressSetup setup =
        MakeProgressSetup({12010, 500000, 4e-5, 4e-5}, {1e-7, 3.05e-5, 1e-5, 5e-6});
    // Flushes and rewinds before reading the stream back. tmpfile removes the file when it is
    // closed.
    const auto output = [](std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(f);
        return text;
    };
    struct {
        bool Redraw;
        std::chrono::milliseconds Period;
        int Draws;
        const char* Begins; // what the output starts with, nullptr: nothing at all
        std::size_t Lines;
    } const cases[] = {
        {true, std::chrono::hours(1), 2, "\rt 0 of 30.5 us 0%", 1}, // final line break only
        {false, std::chrono::hours(1), 2, nullptr, 0},              // not due yet
        {false, std::chrono::milliseconds(0), 2, "t 0 of 30.5 us 0%", 2},
    };
    for (const auto& c : cases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            // Scoped so the display is destroyed before the output is read.
            TTerminalProgress display(setup, f, c.Redraw, c.Period);
            for (int i = 0; i < c.Draws; ++i)
                display.Draw();
            display.Finish();
        }
        const std::string text = output(f);
        if (!c.Begins) {
            EXPECT_EQ(text, "");
            continue;
        }
        // rfind with position 0 matches only at the start, a starts-with test.
        EXPECT_EQ(text.rfind(c.Begins, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(c.Lines)) << text;
        // The carriage return and the erase escape both appear only in redraw mode, so output to a
        // file or pipe holds neither.
        EXPECT_EQ(text.find('\r') != std::string::npos, c.Redraw) << text;
        EXPECT_EQ(text.find("\033[K") != std::string::npos, c.Redraw) << text;
    }
}
