// What is dragged onto a graph window, encoded by value in two MIME types of our own: a node of
// the results tree (a column of a result file, or a whole file), and a curve of another graph
// window. Decoding treats the bytes as untrusted: anything malformed gives nothing.
//
//     // results tree, when a drag starts:
//     TResultNodeDrag node{resDir, "i.dat", false, {{3, "I"}}};
//     auto* mime = new QMimeData; mime->setData(ResultNodeMimeType, EncodeResultNode(node));
//     // graph window, on a drop:
//     if (auto node = DecodeResultNode(mime->data(ResultNodeMimeType))) ...
#pragma once

#include "graph/CurveSettings.h"
#include "results/AxisKind.h"
#include "results/Points.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Graph {

inline constexpr char ResultNodeMimeType[] = "application/x-kelvaro-result-node";
inline constexpr char GraphCurveMimeType[] = "application/x-kelvaro-graph-curve";

// One column of a result file: Index counts from 1 (column 0 is the abscissa).
struct TResultColumn {
    std::int32_t Index = 1;
    QString Name; // the column's name as the tree shows it
    friend bool operator==(const TResultColumn&, const TResultColumn&) = default;
};

// A results-tree node: one column node (WholeFile false, one entry in Columns), or a file node
// (WholeFile true, Columns all its columns in order).
struct TResultNodeDrag {
    QString ResultDir; // directory of the result files
    QString FileName;  // result file inside ResultDir
    bool WholeFile = false;
    std::vector<TResultColumn> Columns;
    friend bool operator==(const TResultNodeDrag&, const TResultNodeDrag&) = default;
};

// A curve of a graph window, with everything needed to copy it into another plot.
struct TCurveDrag {
    std::int64_t SourceProcess = 0; // the program instance it came from (process id)
    std::int32_t SourceGraphId = -1;
    std::int32_t Key = -1;                               // its key in the source plot
    Results::TAxisKind XAxis = Results::TAxisKind::Time; // X kind of the source plot
    TcurveSettings Settings;                             // legend, units, Y scale, flags
    Results::TPointsVector Points;
};

QByteArray EncodeResultNode(const TResultNodeDrag& node);
std::optional<TResultNodeDrag> DecodeResultNode(const QByteArray& bytes);
QByteArray EncodeCurve(const TCurveDrag& curve);
std::optional<TCurveDrag> DecodeCurve(const QByteArray& bytes);

} // namespace Graph
