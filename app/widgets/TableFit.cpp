#include "widgets/TableFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace Widgets {

namespace {

// The narrowest a text column gets, in average characters: enough to tell names apart; and
// what is left of a heading cut short.
constexpr int LeastTextChars = 3;
constexpr int LeastHeadingChars = 4;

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
    TWidthWatch(QTableWidget& table, int mostPx) : QObject(&table), Table(table), Most(mostPx) {
        table.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // Once the resizes of a layout pass are over: a fit may itself bring or take the
        // vertical scroll bar, and the width it leaves is fitted again.
        if (e->type() == QEvent::Resize && !Queued) {
            Queued = true;
            QTimer::singleShot(0, this, [this] {
                Queued = false;
                FitColumns(Table, Most);
            });
        }
        return false;
    }

private:
    QTableWidget& Table;
    int Most = 0;
    bool Queued = false;
};

} // namespace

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
    const int chars = table.fontMetrics().averageCharWidth();
    // Each column whole (cells and heading), with its cells whole and the heading cut to a few
    // characters, and at its narrowest.
    std::vector<int> whole(std::size_t(columns), 0);
    std::vector<int> cells(std::size_t(columns), 0);
    std::vector<int> least(std::size_t(columns), 0);
    std::vector<int> bodies(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (header.isSectionHidden(c)) continue;
        const std::size_t i = std::size_t(c);
        // The table's own measure of its cells (public through the base class).
        const int body = static_cast<const QAbstractItemView&>(table).sizeHintForColumn(c);
        bodies[i] = std::min(body, mostPx);
        whole[i] = std::min(std::max(body, header.sectionSizeHint(c)), mostPx);
        cells[i] = std::min(std::max(body, chars * LeastHeadingChars), whole[i]);
        least[i] = std::min(cells[i], NumbersOnly(table, c) ? body : chars * LeastTextChars);
    }
    const int room = table.viewport()->width();
    // The headings are cut before any cell is.
    const long long cellsSum = std::accumulate(cells.begin(), cells.end(), 0LL);
    const std::vector<int> widths =
        cellsSum <= room ? FitWidths(whole, cells, room) : FitWidths(cells, least, room);
    for (int c = 0; c < columns; ++c) {
        if (header.isSectionHidden(c)) continue;
        header.resizeSection(c, widths[std::size_t(c)]);
        // A heading cut short is whole in its tooltip.
        if (QTableWidgetItem* head = table.horizontalHeaderItem(c))
            head->setToolTip(widths[std::size_t(c)] < header.sectionSizeHint(c) ? head->text()
                                                                                : QString());
    }
    return bodies;
}

void KeepColumnsFitted(QTableWidget& table, int mostPx) {
    table.setTextElideMode(Qt::ElideMiddle);
    table.horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // The style's least section is wider than a short number or a dash needs.
    QHeaderView& header = *table.horizontalHeader();
    header.setMinimumSectionSize(
        std::min(header.minimumSectionSize(), table.fontMetrics().averageCharWidth() * 2));
    new TWidthWatch(table, mostPx);
    FitColumns(table, mostPx);
}

} // namespace Widgets
