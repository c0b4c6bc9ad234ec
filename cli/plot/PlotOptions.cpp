/*
 * Turns kelvaro-plot's argument list into TPlotOptions and holds the usage text. ParsePlotOptions
 * walks the arguments once. An option that takes a value consumes the following argument through
 * the value lambda, and numbers go through from_chars helpers that refuse trailing text and
 * out-of-range values. The first error stops parsing. After the loop come the rules for the whole
 * line: help skips them, and otherwise exactly one of columns or --gdt must be given, plus an
 * output. OutputOverInput is a separate check that compares the output with every input on disk.
 */
#include "cli/plot/PlotOptions.h"

#include "results/ResultListing.h"

#include <charconv>
#include <filesystem>

namespace Cli {

// The usage text is built by concatenation so that the example path uses Results::ResultDirName.
const std::string PlotUsage =
    std::string(R"(Usage: kelvaro-plot FILE:COLUMN [FILE:COLUMN ...] -o OUT [options]
       kelvaro-plot --gdt GRAPH.gdt -o OUT [options]

Draws result columns (or a saved graph) as the graph window of the desktop program draws them:
the same curves and scales, in the picture colours (white background).

  FILE:COLUMN     a column of an engine result table, by name (IGit) or number (2), e.g.
                  CALC_A/)") +
    std::string(Results::ResultDirName) +
    R"(/301_ElectricParams.dat:IGit; all columns of one picture
                  must share the kind of X axis (time or distance)
  --gdt FILE      a graph data file saved by the desktop program
  -o OUT          the output; its extension chooses the form:
                  .png .bmp (picture), .svg (vector), .gdt (graph data file), .dat (table);
                  never one of the files read (refused, under any name or link)
  --size WxH      picture size in pixels (default 640x480)
  --scale R       device pixels per pixel for .png and .bmp (default 1; 2 for a sharp print)
  --xmax X        fit the X scale to X (microseconds or millimetres) instead of the first
                  curve's largest abscissa; the fitted axis may end short of the data
  --same-y        put every curve on the Y scale of the one with the largest values
  -h, --help      this text

When columns of several calculations are compared, each legend begins with the part of its
calculation directory's name that tells it from the others, e.g. "A:IGit" and "B:IGit".
)";

namespace {

// The whole text must be consumed: "12a" fails, while "-5" parses and is left to the callers'
// range checks.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// The text is split at the first 'x' or 'X'. "800x600" gives 800 and 600. "800" has no separator
// and fails, and "800x600x2" fails because "600x2" is not a whole number.
std::string ParseSize(const std::string& text, TPlotOptions& options) {
    const auto x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), w) ||
        !ParseInt(text.substr(x + 1), h))
        return "--size wants WIDTHxHEIGHT, e.g. 800x600, not '" + text + "'";
    if (w < 100 || h < 60 || w > 16384 || h > 16384)
        return "--size " + text + " is out of range (100x60 to 16384x16384)";
    options.Width = w;
    options.Height = h;
    return {};
}

std::string ParseScale(const std::string& text, TPlotOptions& options) {
    double r = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, r);
    // The range is tested in negated form, so a parsed "nan" is refused too, since every
    // comparison with NaN is false.
    if (res.ec != std::errc() || res.ptr != end || !(r >= 1.0 && r <= 8.0))
        return "--scale wants a number from 1 to 8, not '" + text + "'";
    options.Scale = r;
    return {};
}

std::string ParseXMax(const std::string& text, TPlotOptions& options) {
    double x = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, x);
    // The upper bound also refuses "inf", which from_chars accepts.
    if (res.ec != std::errc() || res.ptr != end || !(x > 0.0 && x < 1e30))
        return "--xmax wants a positive number, not '" + text + "'";
    options.XMax = x;
    return {};
}

} // namespace

std::string ParsePlotOptions(const std::vector<std::string>& args, TPlotOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value, so the loop's own ++i lands on the next option. The next
        // argument is taken even if it starts with '-'. A repeated -o or --gdt overwrites the
        // earlier value, so the last one wins.
        auto value = [&](std::string& to) -> std::string {
            if (i + 1 >= args.size()) return a + " needs a value";
            to = args[++i];
            return {};
        };
        std::string error;
        std::string text;
        if (a == "-h" || a == "--help") {
            options.Help = true;
        } else if (a == "-o") {
            error = value(options.Output);
        } else if (a == "--gdt") {
            error = value(options.GraphFile);
        } else if (a == "--size") {
            error = value(text);
            if (error.empty()) error = ParseSize(text, options);
        } else if (a == "--scale") {
            error = value(text);
            if (error.empty()) error = ParseScale(text, options);
        } else if (a == "--xmax") {
            error = value(text);
            if (error.empty()) error = ParseXMax(text, options);
        } else if (a == "--same-y") {
            options.SameY = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
        } else {
            // The column follows the last ':', so a path may hold colons of its own.
            const auto colon = a.rfind(':');
            // For example, "C:/runs/T.dat:IGit" splits into "C:/runs/T.dat" and "IGit". ":IGit"
            // and "T.dat:" are refused.
            if (colon == std::string::npos || colon == 0 || colon + 1 == a.size())
                error = "'" + a + "' is not FILE:COLUMN";
            else
                options.Columns.push_back({a.substr(0, colon), a.substr(colon + 1)});
        }
        // On an error, whatever was parsed before it stays in options.
        if (!error.empty()) return error;
    }
    // With help given, the whole-line checks below are skipped, even if nothing else was given.
    if (options.Help) return {};
    if (options.Columns.empty() && options.GraphFile.empty())
        return "nothing to plot: give FILE:COLUMN arguments or --gdt FILE";
    if (!options.Columns.empty() && !options.GraphFile.empty())
        return "give either FILE:COLUMN arguments or --gdt FILE, not both";
    if (options.Output.empty())
        return "no output file: give -o OUT.png (or .bmp, .svg, .gdt, .dat)";
    return {};
}

std::string OutputOverInput(const TPlotOptions& options) {
    std::vector<std::string> inputs;
    if (!options.GraphFile.empty()) inputs.push_back(options.GraphFile);
    for (const TCurveSource& c : options.Columns)
        inputs.push_back(c.File);
    for (const std::string& input : inputs) {
        // Device and inode of two existing files; an output not there yet is no input.
        std::error_code ec;
        // With an error_code, equivalent returns false when either path does not exist. This is
        // why a new output passes this check.
        if (std::filesystem::equivalent(options.Output, input, ec))
            return "-o " + options.Output + " is the input file " + input +
                   "; write the plot to another file";
    }
    return {};
}

} // namespace Cli
