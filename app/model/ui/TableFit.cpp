/*
 * Fits the columns of a QTableWidget into its viewport's width. FitColumns measures, for each
 * visible column, a wanted width (cells or heading, capped at mostPx) and a least width. FitWidths
 * finds one common cap that brings their sum within the viewport, and the sections are resized,
 * with a tooltip on each heading that is cut short. KeepColumnsFitted repeats the fit whenever the
 * viewport is resized.
 */
#include "model/ui/TableFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <numeric>

namespace Model {

namespace {

// The narrowest a text column gets, in average characters: enough to tell names apart.
constexpr int LeastTextChars = 7;

// True when every non-empty cell is right-aligned and there is at least one such cell; an empty
// column counts as text.
bool NumbersOnly(const QTableWidget& table, int column) {
    bool any = false;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* item = table.item(row, column);
        if (!item || item->text().isEmpty()) continue;
        if (!(Qt::Alignment(item->textAlignment()) & Qt::AlignRight)) return false;
        any = true;
    }
    return any;
}

class TWidthWatch : public QObject {
public:
    // Owned by the table, so it is deleted with it.
    TWidthWatch(QTableWidget& table, int mostPx) : QObject(&table), Table(table), Most(mostPx) {
        table.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // The flag stops a refit that a scroll bar change would start from inside FitColumns.
        // Returning false lets the viewport still handle the resize.
        if (e->type() == QEvent::Resize && !Fitting) {
            Fitting = true; // the widths may bring or take the vertical scroll bar
            FitColumns(Table, Most);
            Fitting = false;
        }
        return false;
    }

private:
    QTableWidget& Table;
    int Most = 0;
    bool Fitting = false;
};

} // namespace

// Each width is min(wanted, max(cap, least)), and the sum grows with the cap, so a binary search
// finds the largest cap that fits. Wanted {100, 40, 200}, least {50, 40, 70}, room 250: cap 110
// sums to 250 and cap 111 to 251, giving {100, 40, 110}. When even the least widths overflow, low
// stays 0 and the result is the least widths, wider than the room.
std::vector<int> FitWidths(const std::vector<int>& wanted, const std::vector<int>& least,
                           int room) {
    const auto sumWith = [&](int cap) {
        long long sum = 0;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            sum += std::min(wanted[i], std::max(cap, least[i]));
        return sum;
    };
    int high = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
    if (sumWith(high) <= room) return wanted;
    int low = 0; // the highest cap that fits lies in [low, high)
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (sumWith(mid) <= room ? low : high) = mid;
    }
    std::vector<int> widths(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        widths[i] = std::min(wanted[i], std::max(low, least[i]));
    return widths;
}

std::vector<int> FitColumns(QTableWidget& table, int mostPx) {
    const int columns = table.columnCount();
    QHeaderView& header = *table.horizontalHeader();
    const int leastText = table.fontMetrics().averageCharWidth() * LeastTextChars;
    std::vector<int> wanted(std::size_t(columns), 0);
    std::vector<int> least(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        // Hidden columns keep 0 for both widths, so they take no room in FitWidths and are not
        // resized.
        if (header.isSectionHidden(c)) continue;
        // The table's own measure of its cells (public through the base class).
        const int cells = static_cast<const QAbstractItemView&>(table).sizeHintForColumn(c);
        const int want = std::min(std::max(cells, header.sectionSizeHint(c)), mostPx);
        wanted[std::size_t(c)] = want;
        // Number columns keep their whole cell width as minimum, text columns may shrink to the
        // character minimum; neither minimum exceeds the wanted width.
        least[std::size_t(c)] = std::min(want, NumbersOnly(table, c) ? cells : leastText);
    }
    const std::vector<int> widths = FitWidths(wanted, least, table.viewport()->width());
    for (int c = 0; c < columns; ++c) {
        if (header.isSectionHidden(c)) continue;
        header.resizeSection(c, widths[std::size_t(c)]);
        // A heading cut short is whole in its tooltip.
        if (QTableWidgetItem* head = table.horizontalHeaderItem(c))
            head->setToolTip(widths[std::size_t(c)] < header.sectionSizeHint(c) ? head->text()
                                                                                : QString());
    }
    // Returns the wanted widths, not the widths applied.
    return wanted;
}

void KeepColumnsFitted(QTableWidget& table, int mostPx) {
    table.setTextElideMode(Qt::ElideMiddle);
    new TWidthWatch(table, mostPx);
    FitColumns(table, mostPx);
}

} // namespace Model
