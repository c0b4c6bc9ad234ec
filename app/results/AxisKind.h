// The kind of a result table's abscissa, and the one rule for which columns share an X axis.
//
//     if (plot has curves && !Results::ShareXAxis(column.Axis, plot's kind)) refuse the column;
#pragma once

namespace Results {

// What the abscissa (column 0) of a table is: time ("t", mks) or distance ("R", mm).
enum class TAxisKind { Time, Distance };

// Columns go into one plot only when they share an X axis: their abscissae are of one kind.
// Adding a column to a graph window, dropping a curve onto one and the plot tool all ask this.
inline bool ShareXAxis(TAxisKind a, TAxisKind b) {
    return a == b;
}

} // namespace Results
