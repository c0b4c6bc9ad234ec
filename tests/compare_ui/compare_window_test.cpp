// The comparison window over three calculations of a short model that differ in the charge
// voltage, computed by the runner with the real engine: the differing column, the sort, the
// CSV file, the chart and its pictures, the check list and the chart's choice.
#include "base/DecimalMark.h"
#include "compare/ui/CompareChartView.h"
#include "compare/ui/CompareWindow.h"
#include "graph/ColorScheme.h"
#include "project/TreeSync.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Compare;
namespace fs = std::filesystem;

namespace {

// One project made once for every test: the runner's study of three voltages, given out of
// order so the calculations' names do not follow the voltage.
class CompareWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Project =
            (fs::temp_directory_path() / ("compare_window_" + std::to_string(::getpid()))).string();
        fs::remove_all(Project);
        fs::create_directories(Project);
        const std::string bin = KELVARO_BIN_DIR;
        const std::string command =
            bin + "/kelvaro-run --vary gen.U=25000,15000,20000 --name u --project '" + Project +
            "' --jobs 2 --set time.EndTime=2e-6 --set grid.LengthMat=20000"
            " --set grid.LengthTrMat=12000 " +
            bin + "/Models/DefModel.cfg > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        Names = Project::ListCalcDirs(Project);
        ASSERT_EQ(Names.size(), 3u);
    }
    static void TearDownTestSuite() { fs::remove_all(Project); }

    static QString Dir() { return QString::fromStdString(Project); }
    static QString Text(const TCompareWindow& w, int row, int column) {
        return w.TableView().item(row, column)->text();
    }

    static std::string Project;
    static std::vector<std::string> Names;
    Widgets::TScriptedDialogs Dialogs;
};
std::string CompareWindowTest::Project;
std::vector<std::string> CompareWindowTest::Names;

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST_F(CompareWindowTest, ShowsTheVoltageSortsExportsAndCharts) {
    TCompareWindow w(Dir(), Names, Dialogs);
    ASSERT_EQ(w.TableView().rowCount(), 3);
    const std::vector<int> params = w.Table().ParamColumns();
    ASSERT_EQ(params.size(), 1u);
    const int u = params[0];
    EXPECT_EQ(w.TableView().horizontalHeaderItem(u)->text(), "Зарядное напряжение, кВ");
    EXPECT_EQ(Text(w, 0, u), "25"); // the rows first come in the list's order
    EXPECT_EQ(Text(w, 0, w.Table().ColumnCount() - 1), "завершен");
    const int energy = w.Table().FigureColumns()[0];
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(w.Table().Cell(r, energy).HasNumber()) << r;

    // A click on the heading sorts by the voltage, a second one turns the order round.
    QHeaderView* header = w.TableView().horizontalHeader();
    emit header->sectionClicked(u);
    EXPECT_EQ(Text(w, 0, u) + " " + Text(w, 1, u) + " " + Text(w, 2, u), "15 20 25");
    emit header->sectionClicked(u);
    EXPECT_EQ(Text(w, 0, u) + " " + Text(w, 1, u) + " " + Text(w, 2, u), "25 20 15");
    // A larger voltage puts more energy into the channel: the figure follows the sort.
    EXPECT_GT(w.Table().Cell(0, energy).Number, w.Table().Cell(2, energy).Number);

    // The CSV file, in the order shown, starts in the project directory.
    const QString csv = Dir() + "/cmp.csv";
    Dialogs.Paths.push_back(csv);
    w.ExportCsv();
    ASSERT_EQ(Dialogs.FileCalls.size(), 1u);
    EXPECT_EQ(Dialogs.FileCalls[0].Request.InitialDir, Dir());
    const QStringList lines = ReadAll(csv).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QString sep(Results::CsvSeparator(Base::SystemDecimalMark()));
    // A heading is quoted only where it holds the separator.
    const auto heading = [&](const QString& text) {
        return text.contains(sep) ? "\"" + text + "\"" : text;
    };
    EXPECT_TRUE(lines[0].startsWith("Расчет" + sep + heading("Зарядное напряжение, кВ") + sep +
                                    heading("Энергия канала, кДж")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(sep + "25" + sep)) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(sep + "завершен")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(sep + "15" + sep)) << lines[3].toStdString();

    // The chart: one series of three points in increasing voltage, with the axis title.
    const TChartData& chart = w.Chart().Data();
    EXPECT_TRUE(chart.Why.empty()) << chart.Why;
    ASSERT_EQ(chart.Series.size(), 1u);
    ASSERT_EQ(chart.Series[0].Points.size(), 3u);
    EXPECT_EQ(chart.Series[0].Points[0].X, 15);
    EXPECT_EQ(chart.Series[0].Points[2].X, 25);
    EXPECT_EQ(chart.XTitle, "Зарядное напряжение, кВ");

    // Its pictures.
    Dialogs.Paths.push_back(Dir() + "/chart.png");
    Dialogs.Paths.push_back(Dir() + "/chart.svg");
    w.ExportPng();
    w.ExportSvg();
    QFile png(Dir() + "/chart.png");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));
    const QString svg = ReadAll(Dir() + "/chart.svg");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("Зарядное напряжение, кВ"));
    EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join('\n').toStdString();
}

TEST_F(CompareWindowTest, TheCheckListDecidesTheRowsAndTheChoiceIsKept) {
    TCompareWindow w(Dir(), {Names[0]}, Dialogs);
    ASSERT_EQ(w.CalcList().count(), 3);
    EXPECT_EQ(w.TableView().rowCount(), 1);
    // One calculation: nothing differs, the chart says why.
    EXPECT_TRUE(w.Table().ParamColumns().empty());
    EXPECT_FALSE(w.Chart().Data().Why.empty());

    w.CalcList().item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.TableView().rowCount(), 2);
    ASSERT_EQ(w.Table().ParamColumns().size(), 1u);
    EXPECT_EQ(w.Chart().Data().Series.at(0).Points.size(), 2u); // a two-point curve
    EXPECT_EQ(w.ParamBox().count(), 1);

    // The choice of figure goes to whoever keeps it, and comes back as set.
    std::vector<TChartChoice> heard;
    w.SetChoiceSink([&](const TChartChoice& c) { heard.push_back(c); });
    const int peak = w.FigureBox().findData(QStringLiteral("I_max"));
    ASSERT_GE(peak, 0);
    w.FigureBox().setCurrentIndex(peak);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (TChartChoice{"I_max", "gen.U"}));
    EXPECT_EQ(w.Chart().Data().YTitle, "Пиковый ток, кА");

    TCompareWindow again(Dir(), Names, Dialogs);
    again.SetChoice(heard[0]);
    EXPECT_EQ(again.FigureBox().currentData().toString(), "I_max");
    EXPECT_EQ(again.Choice(), heard[0]);
}

// In the work area of a small main window and of a normal one, each part stays usable: a name
// longer than the check list is shortened to the list's width (whole in its tooltip) rather than
// run off the side, the list leaves most of the width to the table and chart, the chart keeps
// room for its ticks and titles, and where the window has room the choice boxes show their
// whole texts.
TEST_F(CompareWindowTest, SmallAndNormalWorkAreasKeepNamesChoicesAndChartReadable) {
    const std::string longName = "Серия по напряжению и ёмкости, точка 12 из 40 (повтор)";
    struct Removed {
        std::string Dir;
        ~Removed() { fs::remove_all(Dir); }
    } removed{Project + "/" + longName};
    ASSERT_TRUE(fs::create_directory(removed.Dir));
    std::vector<std::string> checked = Names;
    checked.push_back(longName);

    struct Case {
        const char* name;
        QSize area;
        bool roomForChoices;
    };
    const Case cases[] = {
        {"the work area of an 800x600 main window", {480, 400}, false},
        {"a normal work area", {1240, 760}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        area.resize(c.area);
        area.show();
        auto* w = new TCompareWindow(Dir(), checked, Dialogs);
        OpenInMdi(area, w);
        QCoreApplication::processEvents();

        QListWidget& list = w->CalcList();
        const auto found = list.findItems(QString::fromStdString(longName), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->toolTip(), QString::fromStdString(longName));
        EXPECT_LE(list.visualItemRect(found[0]).right(), list.viewport()->width());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
        EXPECT_LE(list.width(), w->width() / 3);

        // The check boxes fit their rows: no two neighbours touch.
        const int box = list.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &list);
        EXPECT_GE(list.visualItemRect(list.item(0)).height(), box + 2);
        // The table's key figures in sight, whole, without a horizontal scroll bar.
        QTableWidget& table = w->TableView();
        EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* cell = table.item(0, c);
            if (!cell || !(cell->textAlignment() & Qt::AlignRight)) continue;
            EXPECT_GE(table.columnWidth(c), table.fontMetrics().horizontalAdvance(cell->text()))
                << table.horizontalHeaderItem(c)->text().toStdString();
        }

        const int line = w->fontMetrics().height();
        EXPECT_GE(w->Chart().height(), line * 10);
        EXPECT_GE(w->Chart().width(), w->fontMetrics().averageCharWidth() * 36);
        if (c.roomForChoices) {
            for (QComboBox* box : {&w->FigureBox(), &w->ParamBox()})
                EXPECT_GE(box->width(), box->sizeHint().width())
                    << box->currentText().toStdString();
        }
    }
}

// The picture itself: a curve of two points is drawn, and on the logarithmic axis the middle of
// three points spaced by a decade each stands halfway between the outer ones.
TEST(CompareChartPicture, TwoPointCurvesAndLogSpacedPointsLandWhereTheyBelong) {
    auto paint = [](const TChartData& data) {
        QImage image(600, 400, QImage::Format_RGB32);
        QPainter p(&image);
        TCompareChartView::Paint(p, QRectF(0, 0, 600, 400), data, QFont());
        return image;
    };
    // The pixels of the first series' colour: how many, their columns' span and the column of
    // the highest one.
    struct Seen {
        int Count = 0, Left = 1 << 20, Right = -1, TopX = -1, TopY = 1 << 20;
    };
    const QRgb colour = Graph::ScreenColorScheme().Curves[2];
    // Near the colour: the smoothed edges of a slanted line are not the colour exactly.
    auto near = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(colour)) < 60 && std::abs(qGreen(c) - qGreen(colour)) < 60 &&
               std::abs(qBlue(c) - qBlue(colour)) < 60;
    };
    auto look = [&](const QImage& image) {
        Seen s;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixel(x, y))) {
                    ++s.Count;
                    s.Left = std::min(s.Left, x);
                    s.Right = std::max(s.Right, x);
                    if (y < s.TopY) {
                        s.TopY = y;
                        s.TopX = x;
                    }
                }
        return s;
    };

    TChartData two;
    two.XTitle = "U, кВ";
    two.YTitle = "W, кДж";
    two.Series.push_back({"", {{10, 1}, {20, 2}}, ""});
    const Seen line = look(paint(two));
    EXPECT_GT(line.Right - line.Left, 300); // a line across the plot, not two dots
    EXPECT_GT(line.Count, 600);

    TChartData decades = two;
    decades.Series[0].Points = {{0.1, 0}, {1, 1}, {10, 0}};
    const Seen peak = look(paint(decades));
    EXPECT_NEAR(peak.TopX, (peak.Left + peak.Right) / 2.0, 4);
}
