// How long filling the results tree takes for one calculation of the long model: 8 tables of
// about 10 columns and 3000 rows and 60 stress profiles, made here with the real shape. Prints
// the median of a fresh fill (empty tree) and of a refresh (tree already filled, as the
// once-a-second tick does), with the plotted marks. Runs offscreen.
//
//     kelvaro-bench-tree [runs]
#include "project/ui/Trees.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

void WriteTable(const std::string& file, const std::string& abscissa, int columns, int rows) {
    std::ofstream out(file);
    out << abscissa;
    for (int c = 1; c < columns; ++c)
        out << "  Col" << c;
    out << "\nmks";
    for (int c = 1; c < columns; ++c)
        out << " MPa";
    out << '\n';
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            out << "  1.234E+003";
        out << '\n';
    }
}

double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string res = dir.path().toStdString();
    for (int t = 0; t < 8; ++t)
        WriteTable(res + "/Table" + std::to_string(t) + ".dat", "t", 11, 3000);
    for (int p = 0; p < 60; ++p)
        WriteTable(res + "/Sr_" + std::to_string(p * 5) + ".dat", "R", 4, 2000);

    QTreeWidget tree;
    tree.show();
    const auto hasCurve = [](const QString& name) { return name == "Col3"; };
    const auto fill = [&] {
        Project::FillResultsTree(tree, dir.path());
        Project::UpdatePlottedMarks(tree, hasCurve, true, false);
    };
    const double fresh = MedianMs(
        runs, [&] { tree.clear(); }, fill);
    const double refresh = MedianMs(
        runs, [] {}, fill);
    int columns = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        columns += tree.topLevelItem(i)->childCount();
    std::printf("results tree: %d file nodes, %d column nodes\n", tree.topLevelItemCount(),
                columns);
    std::printf("results tree, 68 files (8 tables x 11 columns x 3000 rows, 60 profiles):\n");
    std::printf("  fresh fill  median %.2f ms over %d runs\n", fresh, runs);
    std::printf("  refresh     median %.2f ms over %d runs\n", refresh, runs);
    return 0;
}
