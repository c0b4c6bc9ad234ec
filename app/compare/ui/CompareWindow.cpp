#include "compare/ui/CompareWindow.h"

#include "base/DecimalMark.h"
#include "compare/ui/CompareChartView.h"
#include "project/TreeSync.h"
#include "widgets/Dialogs.h"
#include "widgets/TableFit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Compare {

namespace {

QString Utf8(const std::string& s) {
    return QString::fromStdString(s);
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// Rows as wide as the list itself: a name longer than the list is shortened in the middle, where
// the date and number of a calculation's name keep both ends, instead of running off the side.
constexpr int MostColumnPx = 220; // px, the widest a column of the table gets
constexpr int RowMarginPx = 2;    // px above and below a check box in the list

class TFitWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(1);
        // Each row as tall as its check box and a little margin: with the style's text height
        // alone, the boxes of neighbouring rows touch.
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int box = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
        size.setHeight(std::max(size.height(), box + 2 * RowMarginPx));
        return size;
    }
};

// A choice box as wide as its longest text where the row has room, down to a dozen characters
// where it has not; the whole text is in the tooltip then.
QComboBox* ChoiceBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 12);
    QObject::connect(box, &QComboBox::currentTextChanged, box,
                     [box](const QString& text) { box->setToolTip(text); });
    return box;
}

} // namespace

TCompareWindow::TCompareWindow(const QString& projectDir, const std::vector<std::string>& checked,
                               Widgets::TDialogs& dialogs, QWidget* parent)
    : QWidget(parent), ProjectDir(projectDir), Dialogs(dialogs) {
    setWindowTitle(QStringLiteral("Сравнение расчетов"));
    BuildLayout();
    FillCalcList(checked);
    Rebuild();
}

void TCompareWindow::BuildLayout() {
    auto* outer = new QHBoxLayout(this);
    Split = new QSplitter(Qt::Horizontal, this);
    Split->setChildrenCollapsible(false);
    outer->addWidget(Split);

    auto* calcPane = new QWidget(Split);
    auto* calcLayout = new QVBoxLayout(calcPane);
    calcLayout->setContentsMargins(0, 0, 0, 0);
    calcLayout->addWidget(new QLabel(QStringLiteral("Расчеты проекта:"), calcPane));
    Calcs = new QListWidget(calcPane);
    Calcs->setItemDelegate(new TFitWidthDelegate(Calcs));
    Calcs->setTextElideMode(Qt::ElideMiddle);
    Calcs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Calcs->setMinimumWidth(fontMetrics().averageCharWidth() * 12);
    calcLayout->addWidget(Calcs);
    auto* refresh = Button(QStringLiteral("Обновить"), calcPane);
    refresh->setToolTip(QStringLiteral("Прочитать расчеты проекта и их результаты заново"));
    calcLayout->addWidget(refresh);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(Calcs, &QListWidget::itemChanged, this, [this] {
        if (!Filling) Rebuild();
    });

    auto* right = new QSplitter(Qt::Vertical, Split);
    right->setChildrenCollapsible(false);
    auto* tablePane = new QWidget(right);
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto* tableButtons = new QHBoxLayout;
    auto* copy = Button(QStringLiteral("Копировать"), tablePane);
    copy->setToolTip(QStringLiteral("Таблица в буфер обмена, столбцы через табуляцию"));
    auto* csv = Button(QStringLiteral("Экспорт CSV…"), tablePane);
    tableButtons->addWidget(copy);
    tableButtons->addWidget(csv);
    tableButtons->addStretch();
    tableLayout->addLayout(tableButtons);
    TableWidget = new QTableWidget(tablePane);
    TableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableWidget->verticalHeader()->setVisible(false);
    // Rows one line of text high: the style's default shows half as many in a small window.
    TableWidget->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 3 / 2);
    TableWidget->horizontalHeader()->setSectionsClickable(true);
    TableWidget->horizontalHeader()->setSortIndicatorShown(true);
    TableWidget->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // In a narrow window the columns narrow and names are cut in the middle: the key figures
    // stay in sight without a horizontal scroll bar.
    Widgets::KeepColumnsFitted(*TableWidget, MostColumnPx);
    // The heading and three rows stay in sight however far the chart is pulled up.
    TableWidget->setMinimumHeight(fontMetrics().height() * 6);
    tableLayout->addWidget(TableWidget);
    connect(copy, &QPushButton::clicked, this, [this] { CopyTable(); });
    connect(csv, &QPushButton::clicked, this, [this] { ExportCsv(); });
    connect(TableWidget->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });

    auto* chartPane = new QWidget(right);
    auto* chartLayout = new QVBoxLayout(chartPane);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    // The figure and the parameter each on a row of its own: side by side, a narrow window cut
    // both names short.
    auto* choice = new QGridLayout;
    Figures = ChoiceBox(chartPane);
    Params = ChoiceBox(chartPane);
    auto* png = Button(QStringLiteral("PNG…"), chartPane);
    png->setToolTip(QStringLiteral("Сохранить график как рисунок PNG"));
    auto* svg = Button(QStringLiteral("SVG…"), chartPane);
    svg->setToolTip(QStringLiteral("Сохранить график как векторный рисунок SVG"));
    choice->addWidget(new QLabel(QStringLiteral("Величина:"), chartPane), 0, 0);
    choice->addWidget(Figures, 0, 1);
    choice->addWidget(png, 0, 3);
    choice->addWidget(new QLabel(QStringLiteral("Параметр:"), chartPane), 1, 0);
    choice->addWidget(Params, 1, 1);
    choice->addWidget(svg, 1, 3);
    choice->setColumnStretch(2, 1);
    chartLayout->addLayout(choice);
    ChartView = new TCompareChartView(chartPane);
    chartLayout->addWidget(ChartView, 1);
    connect(Figures, &QComboBox::currentIndexChanged, this, [this] { ChoiceEdited(); });
    connect(Params, &QComboBox::currentIndexChanged, this, [this] { ChoiceEdited(); });
    connect(png, &QPushButton::clicked, this, [this] { ExportPng(); });
    connect(svg, &QPushButton::clicked, this, [this] { ExportSvg(); });

    // The table and the chart take what the window gains; the list keeps its width.
    Split->setStretchFactor(0, 0);
    Split->setStretchFactor(1, 1);
    right->setStretchFactor(0, 2);
    right->setStretchFactor(1, 3);
}

void TCompareWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (ListPlaced) return;
    ListPlaced = true;
    // The list as wide as its longest name, but never more than a third of the window (a
    // quarter of a narrow one): the names shorten in the middle and the table and chart keep
    // the room.
    int names = 0;
    for (int i = 0; i < Calcs->count(); ++i)
        names = std::max(names, Calcs->fontMetrics().horizontalAdvance(Calcs->item(i)->text()));
    const int frame = Calcs->frameWidth() * 2 + Calcs->verticalScrollBar()->sizeHint().width() +
                      style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                      fontMetrics().averageCharWidth() * 3;
    const int total = std::max(Split->width(), 2);
    const int most = total < fontMetrics().averageCharWidth() * 80 ? total / 4 : total / 3;
    const int list =
        std::clamp(names + frame, Calcs->minimumWidth(), std::max(most, Calcs->minimumWidth()));
    Split->setSizes({list, total - list});
}

void TCompareWindow::FillCalcList(const std::vector<std::string>& checked) {
    Filling = true;
    Calcs->clear();
    for (const std::string& name : Project::ListCalcDirs(ProjectDir.toStdString())) {
        auto* item = new QListWidgetItem(Utf8(name), Calcs);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setToolTip(item->text());
        const bool on = std::find(checked.begin(), checked.end(), name) != checked.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    Filling = false;
}

void TCompareWindow::SetChecked(const std::vector<std::string>& names) {
    FillCalcList(names);
    Rebuild();
}

std::vector<std::string> TCompareWindow::Checked() const {
    std::vector<std::string> out;
    for (int i = 0; i < Calcs->count(); ++i)
        if (Calcs->item(i)->checkState() == Qt::Checked)
            out.push_back(Calcs->item(i)->text().toStdString());
    return out;
}

void TCompareWindow::Refresh() {
    const std::vector<std::string> checked = Checked();
    Read.clear();
    FillCalcList(checked);
    Rebuild();
}

void TCompareWindow::Rebuild() {
    std::vector<TCompareCalc> calcs;
    for (const std::string& name : Checked()) {
        auto found = Read.find(name);
        if (found == Read.end())
            found = Read.emplace(name, ReadCompareCalc(ProjectDir.toStdString(), name)).first;
        calcs.push_back(found->second);
    }
    CompareTable = TCompareTable(std::move(calcs));
    if (SortColumn >= CompareTable.ColumnCount()) SortColumn = -1;
    if (SortColumn >= 0) CompareTable.SortBy(SortColumn, SortOrder);
    FillTable();
    FillChoiceBoxes();
    UpdateChart();
}

void TCompareWindow::FillTable() {
    TableWidget->clear();
    TableWidget->setColumnCount(CompareTable.ColumnCount());
    TableWidget->setRowCount(CompareTable.RowCount());
    QStringList heads;
    for (const TCompareColumn& c : CompareTable.Columns())
        heads << Utf8(c.Heading);
    TableWidget->setHorizontalHeaderLabels(heads);
    for (int r = 0; r < CompareTable.RowCount(); ++r)
        for (int c = 0; c < CompareTable.ColumnCount(); ++c) {
            const TCompareCell& cell = CompareTable.Cell(r, c);
            auto* item = new QTableWidgetItem(Utf8(cell.Text));
            const EColumnKind kind = CompareTable.Columns()[static_cast<std::size_t>(c)].Kind;
            if (kind == EColumnKind::Param || kind == EColumnKind::Figure)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (cell.Incomplete)
                item->setToolTip(
                    QStringLiteral("Расчет не завершен: значение по записанной части"));
            if (kind == EColumnKind::State) item->setToolTip(item->text());
            TableWidget->setItem(r, c, item);
        }
    TableWidget->horizontalHeader()->setSortIndicator(
        SortColumn, SortOrder == ESortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Long headings are cut rather than widen their columns past a screen.
    Widgets::FitColumns(*TableWidget, MostColumnPx);
}

void TCompareWindow::FillChoiceBoxes() {
    Filling = true;
    const TChartChoice choice = ValidChoice(CompareTable, ChartChoice);
    Figures->clear();
    for (int c : CompareTable.FigureColumns()) {
        const TCompareColumn& col = CompareTable.Columns()[static_cast<std::size_t>(c)];
        const std::string id(
            Results::KeyFigureTemplates()[static_cast<std::size_t>(col.Figure)].Id);
        Figures->addItem(Utf8(col.Heading), Utf8(id));
    }
    Params->clear();
    for (int c : CompareTable.ParamColumns()) {
        const TCompareColumn& col = CompareTable.Columns()[static_cast<std::size_t>(c)];
        Params->addItem(Utf8(col.Heading), Utf8(col.ParamName));
    }
    Figures->setCurrentIndex(std::max(0, Figures->findData(Utf8(choice.FigureId))));
    Params->setCurrentIndex(Params->findData(Utf8(choice.ParamName)));
    Params->setEnabled(Params->count() > 0);
    // The choice asked for stays, so a parameter that differs again comes back.
    Filling = false;
}

void TCompareWindow::UpdateChart() {
    ChartView->SetData(MakeChartData(CompareTable, ChartChoice));
}

void TCompareWindow::ChoiceEdited() {
    if (Filling) return;
    ChartChoice.FigureId = Figures->currentData().toString().toStdString();
    if (Params->currentIndex() >= 0)
        ChartChoice.ParamName = Params->currentData().toString().toStdString();
    UpdateChart();
    if (ChoiceSink) ChoiceSink(ChartChoice);
}

void TCompareWindow::SetChoice(const TChartChoice& choice) {
    ChartChoice = choice;
    FillChoiceBoxes();
    UpdateChart();
}

void TCompareWindow::SetChoiceSink(std::function<void(const TChartChoice&)> sink) {
    ChoiceSink = std::move(sink);
}

void TCompareWindow::SortBy(int column, ESortOrder order) {
    SortColumn = column;
    SortOrder = order;
    CompareTable.SortBy(column, order);
    FillTable();
}

void TCompareWindow::HeaderClicked(int column) {
    // A second click on the same heading turns the order round.
    const ESortOrder order = column == SortColumn && SortOrder == ESortOrder::Ascending
                                 ? ESortOrder::Descending
                                 : ESortOrder::Ascending;
    SortBy(column, order);
}

void TCompareWindow::CopyTable() {
    QApplication::clipboard()->setText(Utf8(CompareTable.TabText()));
}

std::optional<QString> TCompareWindow::AskPath(const QString& filter, const QString& suffix,
                                               const QString& name) {
    const auto path =
        Dialogs.SaveFile(this, {QStringLiteral("Сохранить"), filter, ProjectDir, name, suffix});
    if (!path) return std::nullopt;
    if (QFileInfo::exists(*path) &&
        Dialogs.Message(this, Widgets::OverwriteQuestion()) != Widgets::TMsgButton::Yes)
        return std::nullopt;
    return path;
}

void TCompareWindow::Report(const QString& path, const Base::TFileWriteResult& result) {
    if (result.Ok()) return;
    Dialogs.Inform(
        this, Utf8(Base::WriteFailureText("Не удалось записать файл", path.toStdString(), result)),
        QStringLiteral("Ошибка!"), Widgets::TMsgIcon::Error);
}

void TCompareWindow::ExportCsv() {
    const auto path = AskPath(QStringLiteral("Таблицы CSV (*.csv)"), QStringLiteral("csv"),
                              QStringLiteral("сравнение.csv"));
    if (!path) return;
    Report(*path, Base::WriteWholeFile(path->toStdString(),
                                       CompareTable.Csv().Text(Base::SystemDecimalMark())));
}

void TCompareWindow::ExportPng() {
    const auto path = AskPath(QStringLiteral("Рисунки PNG (*.png)"), QStringLiteral("png"),
                              QStringLiteral("сравнение.png"));
    if (path) Report(*path, ChartView->SavePng(path->toStdString()));
}

void TCompareWindow::ExportSvg() {
    const auto path = AskPath(QStringLiteral("Рисунки SVG (*.svg)"), QStringLiteral("svg"),
                              QStringLiteral("сравнение.svg"));
    if (path) Report(*path, ChartView->SaveSvg(path->toStdString()));
}

QMdiSubWindow* OpenInMdi(QMdiArea& area, TCompareWindow* window) {
    QMdiSubWindow* sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Whole inside the work area where it has room: a chart cut at the bottom would lose its
    // axis title. A smaller work area (a small screen, a large scale) gets the window at its
    // smallest readable size, and its scroll bars reach the rest.
    const QSize room = area.viewport()->size();
    sub->resize(QSize(std::min(1120, room.width()), std::min(680, room.height()))
                    .expandedTo(sub->minimumSizeHint()));
    sub->move(0, 0);
    sub->show();
    return sub;
}

} // namespace Compare
