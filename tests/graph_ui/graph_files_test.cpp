// The window's file commands: the dialogs they ask with, overwrite questions, failures reported,
// loading all-or-nothing, and the extra exports. Run with a comma locale, as a Russian user has.
#include "GraphUiTestSupport.h"

#include "graph/ui/GraphFiles.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/PngSizeForm.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <fstream>
#include <memory>
#include <system_error>

using namespace Graph;
using namespace GraphUiTest;
using Widgets::TMsgButton;
using Widgets::TMsgIcon;
using Widgets::TScriptedDialogs;
using FileKind = TScriptedDialogs::TFileCall::TKind;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class GraphFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "ru_RU.UTF-8"); // where present: decimal commas in the C library
        ASSERT_TRUE(Dir.isValid());
        Form = std::make_unique<TGraphForm>(4, " Graph 4", &Receiver, Dialogs, Mover);
        Receiver.Watch(*Form);
        Form->resize(600, 400);
        Form->show();
        TScope& s = Form->Scope();
        TPointsVector a, b;
        for (int i = 0; i < 50; ++i)
            a.push_back({i * 0.5f, i * 1.25f});
        for (int i = 0; i < 30; ++i)
            b.push_back({i * 0.5f, -i * 0.5f});
        s.PutCurve(0, a, true, "I, ток", "kA", 0);
        s.PutCurve(1, b, true, "U \"шина\"", "kV", 0);
        s.FitXScale(0, 0);
        Form->UpdateGraph();
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join("; ").toStdString();
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;
    TRecorder Receiver;
    TScriptedDialogs Dialogs;
    TFakeCursorMover Mover;
    std::unique_ptr<TGraphForm> Form;
};

TEST_F(GraphFiles, DataFileSavesAsksBeforeOverwritingAndLoadsBack) {
    const QString file = Path("g.gdt");
    Dialogs.Paths.push_back(file);
    Form->SaveDataFile();
    ASSERT_EQ(Dialogs.FileCalls.size(), 1u);
    const auto& ask = Dialogs.FileCalls[0];
    EXPECT_EQ(ask.Kind, FileKind::Save);
    EXPECT_EQ(ask.Request.Filter, "Kelvaro Graph files(*.gdt)");
    EXPECT_EQ(ask.Request.FileName, " Graph 4");
    EXPECT_EQ(ask.Request.DefaultSuffix, "gdt");
    EXPECT_TRUE(Dialogs.Messages.empty()); // a new file is written at once
    const QByteArray written = ReadAll(file);
    ASSERT_FALSE(written.isEmpty());

    // Existing file, answer No: untouched.
    Form->Scope().RemoveCurve(1);
    Dialogs.Paths.push_back(file);
    Dialogs.Answers.push_back(TMsgButton::No);
    Form->SaveDataFile();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    const auto& m = Dialogs.Messages[0];
    EXPECT_EQ(m.Text, "Файл уже существует! Перезаписать?");
    EXPECT_EQ(m.Caption, "Предупреждение!");
    EXPECT_EQ(m.Icon, TMsgIcon::Question);
    EXPECT_EQ(m.Default, TMsgButton::No);
    EXPECT_EQ(m.Buttons, (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(ReadAll(file), written);

    // Loading it back brings both curves, names the window after the file, and tells the main
    // window that the project changed.
    const QString named = Path("Разряд.v2.gdt");
    ASSERT_TRUE(QFile::copy(file, named));
    Dialogs.Paths.push_back(named);
    Form->LoadDataFile();
    EXPECT_EQ(Dialogs.FileCalls.back().Kind, FileKind::Open);
    EXPECT_EQ(Dialogs.FileCalls.back().Request.Filter, "Kelvaro Graph files(*.gdt)");
    EXPECT_EQ(Form->Scope().CurveCount(), 2);
    EXPECT_EQ(Form->Scope().GetLegend(1), "U \"шина\"");
    EXPECT_EQ(Form->windowTitle(), "Разряд");
    const auto messages = Receiver.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TGraphMessageKind::LegendChanged);
    EXPECT_EQ(messages[0].GraphId, 4);
    EXPECT_EQ(messages[0].CurveKey, -1);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(GraphFiles, RefusedFilesKeepTheUsersCurves) {
    // A file of another kind, a file whose curves are cut off, a plot saved with no curves.
    TScope empty;
    const QString noCurves = Path("empty.gdt");
    ASSERT_TRUE(SaveGraphFile(empty, noCurves));
    WriteAll(Path("junk.gdt"), "not a graph at all");
    QByteArray cut = ReadAll(noCurves);
    cut[33] = 5; // five curves announced, none follow
    WriteAll(Path("cut.gdt"), cut);

    for (const QString name : {"junk.gdt", "cut.gdt", "empty.gdt"}) {
        SCOPED_TRACE(name.toStdString());
        const TScope before = Form->Scope();
        Dialogs.Paths.push_back(Path(name));
        Dialogs.Answers.push_back(TMsgButton::Ok);
        Form->LoadDataFile();
        ASSERT_FALSE(Dialogs.Messages.empty());
        EXPECT_EQ(Dialogs.Messages.back().Text, "Не верный формат файла: " + Path(name));
        EXPECT_EQ(Dialogs.Messages.back().Caption, "Ошибка!");
        EXPECT_EQ(Dialogs.Messages.back().Icon, TMsgIcon::Error);
        EXPECT_EQ(Form->Scope().CurveCount(), 2);
        EXPECT_EQ(Form->Scope().GetPoints(0).size(), 50u);
        EXPECT_EQ(Form->Scope().XStep(), before.XStep());
        EXPECT_EQ(Form->Scope().XOrigin(), before.XOrigin());
        EXPECT_EQ(Form->windowTitle(), " Graph 4");
    }
    EXPECT_TRUE(Receiver.Take().empty());

    // A file that is not there, or a cancelled dialog: nothing at all.
    Dialogs.Paths.push_back(Path("absent.gdt"));
    Dialogs.Paths.push_back(std::nullopt);
    Form->LoadDataFile();
    Form->LoadDataFile();
    EXPECT_EQ(Dialogs.Messages.size(), 3u);
}

TEST_F(GraphFiles, WriteFailuresAreReportedAndLeaveNoFile) {
    const QString nowhere = Path("no-such-dir/g.gdt");
    EXPECT_FALSE(Form->WriteGraphFile(nowhere));
    Dialogs.Paths.push_back(nowhere);
    Dialogs.Answers.push_back(TMsgButton::Ok);
    Form->SaveDataFile();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    // The system's reason, in the user's language where the system has it.
    EXPECT_EQ(Dialogs.Messages[0].Text.toStdString(), "Не удалось записать файл\n" +
                                                          nowhere.toStdString() + "\n" +
                                                          std::generic_category().message(ENOENT));
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_FALSE(QFile::exists(nowhere));

    // Written through a temporary file: the directory holds the graph file and nothing else.
    EXPECT_TRUE(Form->WriteGraphFile(Path("ok.gdt")));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"ok.gdt"});
    TGraphForm other(9, "x", nullptr, Dialogs, Mover);
    EXPECT_TRUE(other.ReadGraphFile(Path("ok.gdt")));
    EXPECT_EQ(other.Scope().CurveCount(), 2);
}

TEST_F(GraphFiles, PictureIs640By480InTheImageColoursAndTheWindowKeepsItsPlot) {
    Form->Scope().SetDevicePixelRatio(2.0); // as on a high-DPI screen
    const QString file = Path("p.bmp");
    Dialogs.Paths.push_back(file);
    Form->SaveAsImage();
    EXPECT_EQ(Dialogs.FileCalls[0].Request.Filter, "Bitmap files (*.bmp)");
    EXPECT_EQ(Dialogs.FileCalls[0].Request.FileName, "");
    QImage picture(file, "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(640, 480));
    EXPECT_EQ(picture.pixel(200, 5), ImageColorScheme().Background);
    EXPECT_EQ(Form->Scope().Width(), Form->width());
    EXPECT_EQ(Form->Scope().ColorScheme().Background, ScreenColorScheme().Background);
}

TEST_F(GraphFiles, TextCsvPngAndSvgExports) {
    Dialogs.Paths.push_back(Path("t.dat"));
    Form->ExportDatFile();
    EXPECT_EQ(Dialogs.FileCalls.back().Request.Filter, "Dat files(*.dat)");
    EXPECT_EQ(Dialogs.FileCalls.back().Request.DefaultSuffix, "dat");
    const QList<QByteArray> dat = ReadAll(Path("t.dat")).split('\n');
    ASSERT_GE(dat.size(), 52);
    EXPECT_TRUE(dat[0].startsWith("            t"));

    Dialogs.Paths.push_back(Path("t.csv"));
    Form->ExportCsvFile();
    const QList<QByteArray> csv = ReadAll(Path("t.csv")).split('\n');
    ASSERT_EQ(csv.size(), 52); // header, 50 rows, the empty rest after the last line end
    EXPECT_EQ(QString::fromUtf8(csv[0]), "t [mks],\"I, ток [kA]\",\"U \"\"шина\"\" [kV]\"");
    EXPECT_EQ(csv[1], "0,0,0");
    EXPECT_EQ(csv[3], "1,2.5,-1");
    EXPECT_EQ(csv[40], "19.5,48.75,"); // the shorter curve has ended
    // Where the locale writes a decimal comma the cells part at ";".
    ASSERT_TRUE(SaveCsvFile(Form->Scope(), Path("c.csv"), Base::TDecimalMark::Comma));
    const QList<QByteArray> comma = ReadAll(Path("c.csv")).split('\n');
    ASSERT_EQ(comma.size(), 52);
    EXPECT_EQ(QString::fromUtf8(comma[0]), "t [mks];I, ток [kA];\"U \"\"шина\"\" [kV]\"");
    EXPECT_EQ(comma[40], "19,5;48,75;");

    Dialogs.Forms.push_back([](QDialog&) { return QDialog::Accepted; });
    Dialogs.Paths.push_back(Path("p.png"));
    Form->SaveAsPng();
    EXPECT_EQ(QImage(Path("p.png")).size(), Form->size());
    Dialogs.Paths.push_back(Path("p.svg"));
    Form->SaveAsSvg();
    EXPECT_TRUE(ReadAll(Path("p.svg")).contains("<svg"));
}

TEST_F(GraphFiles, PngHasTheChosenSizeAndTheChoiceIsOfferedAgain) {
    struct Case {
        TPngChoice choice;
        QSize pixels;
    } cases[] = {
        {{TPngSize::Window, 2}, Form->size() * 2},
        {{TPngSize::Large, 1}, {1280, 960}},
        {{TPngSize::Larger, 2}, {3840, 2880}},
        {{TPngSize::Window, 1}, Form->size()},
    };
    TPngChoice offered{TPngSize::Window, 1};
    for (const Case& c : cases) {
        Dialogs.Forms.push_back([&](QDialog& d) {
            auto& form = dynamic_cast<TPngSizeForm&>(d);
            EXPECT_EQ(form.Choice().Size, offered.Size);
            EXPECT_EQ(form.Choice().Scale, offered.Scale);
            form.SetChoice(c.choice);
            return QDialog::Accepted;
        });
        const QString file = Path(QString::number(c.pixels.width()) + ".png");
        Dialogs.Paths.push_back(file);
        Form->SaveAsPng();
        const QImage png(file);
        ASSERT_EQ(png.size(), c.pixels) << c.pixels.width();
        // Laid out at that size, not the window's picture blown up: the curve reaches the
        // right half and the axis labels keep their size.
        int right = 0;
        for (int y = 0; y < png.height(); y += 4)
            for (int x = png.width() / 2; x < png.width(); x += 2)
                right += png.pixel(x, y) != ImageColorScheme().Background;
        EXPECT_GT(right, 20);
        offered = c.choice;
    }
    EXPECT_EQ(Form->Scope().Width(), Form->width()); // the window's plot is left as it was

    // A cancelled size question asks for no file.
    Dialogs.Forms.push_back([](QDialog&) { return QDialog::Rejected; });
    const std::size_t fileCalls = Dialogs.FileCalls.size();
    Form->SaveAsPng();
    EXPECT_EQ(Dialogs.FileCalls.size(), fileCalls);
}

TEST_F(GraphFiles, ColumnsOfResultFilesBecomeCurves) {
    auto table = [&](const QString& name, const char* axis) {
        QByteArray text =
            QByteArray(axis) + "  I  U\n" + (axis[0] == 'R' ? "mm" : "mks") + "  kA  kV\n";
        for (int i = 0; i < 40; ++i)
            text += QByteArray::number(i * 0.5) + " " + QByteArray::number(i * 2) + " " +
                    QByteArray::number(-i) + "\n";
        WriteAll(Path(name), text);
        return Path(name).toStdString();
    };
    const std::string time = table("i.dat", "t");
    const std::string distance = table("r.dat", "R");

    // An empty window takes the first column's X kind and fits its X axis to it.
    TGraphForm form(6, " Graph 6", &Receiver, Dialogs, Mover);
    Receiver.Watch(form);
    EXPECT_EQ(form.AddCurveFromColumn(distance, 1, "I"), 0);
    EXPECT_EQ(form.XAxis(), Results::TAxisKind::Distance);
    EXPECT_EQ(form.Scope().XStep(), 2500); // 19.5 mm: 2.5 mm per division, in micrometres
    EXPECT_EQ(form.AddCurveFromColumn(distance, 2, "U"), 1);
    EXPECT_EQ(UnitsText(form.Scope().GetSettings(1)), "kV");
    EXPECT_EQ(form.Scope().GetPoints(1)[3].Y, -3.f);

    // A time column does not join a distance graph; a missing file adds nothing silently.
    Dialogs.Answers.push_back(TMsgButton::Ok);
    EXPECT_EQ(form.AddCurveFromColumn(time, 1, "I"), -1);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, "Не совпадает размерность по оси Х!");
    EXPECT_EQ(form.AddCurveFromColumn(Path("gone.dat").toStdString(), 1, "I"), -1);
    EXPECT_EQ(form.Scope().CurveCount(), 2);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

} // namespace
