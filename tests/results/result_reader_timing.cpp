// Times the result reader on a table of the engine's layout: one column of a 10 000-row,
// 9-column file (the shape of the electric table), read the way a graph window reads it.
// Prints the median and the fastest of many reads. Usage: result_reader_timing [rows] [repeats]
#include "results/ResultReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Results;

namespace {

// "%12.3E" with the three-digit exponent the engine writes.
std::string Field(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3E", v);
    std::string s = buf;
    const std::size_t e = s.find('E');
    std::string exp = s.substr(e + 2);
    while (exp.size() < 3)
        exp.insert(exp.begin(), '0');
    s = s.substr(0, e + 2) + exp;
    return std::string(12 - std::min<std::size_t>(12, s.size()), ' ') + s;
}

template <class F> std::vector<double> Times(int repeats, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::string file =
        (std::filesystem::temp_directory_path() / "kelvaro_reader_timing.dat").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (!f) return 1;
        const char* names[] = {"t",    "rCh",   "IGit",   "UzGit", "ULGit",
                               "UrCh", "WrGit", "dWdTch", "Wch"};
        const char* units[] = {"mks", "Ohm", "kA", "kV", "kV", "kV", "kJ", "kJ", "kJ"};
        for (const char* n : names)
            std::fprintf(f, "%12s", n);
        std::fputc('\n', f);
        for (const char* u : units)
            std::fprintf(f, "%12s", u);
        std::fputc('\n', f);
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < 9; ++c)
                line += Field(c == 0 ? r * 0.01 : (c - 4.5) * 1234.5678 * std::sin(r * 0.001 * c));
            std::fprintf(f, "%s\n", line.c_str());
        }
        std::fclose(f);
    }
    std::size_t n = 0;
    for (int column : {2, 8}) {
        const auto ms = Times(repeats, [&] { n = ReadColumnPoints(file, 0, column).size(); });
        std::printf("ReadColumnPoints, %d rows, column %d: median %.3f ms, fastest %.3f ms (%zu "
                    "points, %d reads)\n",
                    rows, column, ms[ms.size() / 2], ms.front(), n, repeats);
    }
    const auto hs = Times(repeats, [&] { n = ReadHeaderFields(file, 1).size(); });
    std::printf("ReadHeaderFields line 1: median %.3f ms (%zu fields)\n", hs[hs.size() / 2], n);
    std::filesystem::remove(file);
    return 0;
}
