// Column widths that keep a table's key columns in its view without a horizontal scroll bar: each
// column as wide as its cells and heading where the view has room; where it has not, the widest
// columns narrow together, a column of numbers never below its cells' width, a text column down
// to a few characters, cut with "…" in the middle (the heading's whole text is its tooltip then).
//
//     FitColumns(*table, mostPx);        // after the table's cells were set
//     KeepColumnsFitted(*table, mostPx); // and again whenever its view changes width
#pragma once

#include <vector>

class QTableWidget;

namespace Widgets {

// The widths within room of columns that want `wanted` px and can do with `least` px: all as
// wanted when they fit; else one cap for every column wider than it, the highest that fits,
// no column below its least (their sum is then more than room).
std::vector<int> FitWidths(const std::vector<int>& wanted, const std::vector<int>& least, int room);

// Sets the table's column widths as above, no column wider than mostPx; a column whose cells
// are all right-aligned holds numbers and keeps its cells' width. Gives the width the cells of
// each column wanted (px, at most mostPx), so a caller can tell when a new text wants more.
std::vector<int> FitColumns(QTableWidget& table, int mostPx);
// FitColumns now and at each change of the view's width.
void KeepColumnsFitted(QTableWidget& table, int mostPx);

} // namespace Widgets
