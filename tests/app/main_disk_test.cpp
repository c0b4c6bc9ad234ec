// A project saved on a disk that runs full during the save: the graph files written before the
// failure hold their new content, the one that failed and every later one keep their old bytes,
// the project file is not written, the user is told the file and the system's reason, and the
// project stays unsaved. The project lies on a small tmpfs of the test's own.
#include "MainFormFixture.h"

#include "graph/Scope.h"
#include "graph/ui/GraphForm.h"
#include "tests/support/Tmpfs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cerrno>
#include <cstdio>
#include <system_error>

using namespace Widgets;
using namespace Project;
using namespace Main;

namespace {

// A result table of the engine's layout with `rows` rows of "%.3E" numbers.
void WriteTable(const QString& path, const QStringList& names, int rows) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QString text;
    for (const QString& n : names)
        text += n.rightJustified(12);
    text += "\n";
    for (const QString& n : names)
        text += QString(n == "t" ? "mks" : "kA").rightJustified(12);
    text += "\n";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < names.size(); ++c) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.3E", c == 0 ? r * 0.1 : (c + r) * 0.5);
            text += QString::fromLatin1(buf)
                        .replace("E+", "E+0")
                        .replace("E-", "E-0")
                        .rightJustified(12);
        }
        text += "\n";
    }
    f.write(text.toUtf8());
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

TEST(MainDisk, SaveOnAFullDiskKeepsTheOldFilesSaysWhyAndLeavesTheProjectUnsaved) {
    TTmpfs disk("size=512k");
    KELVARO_REQUIRE_TMPFS(disk);
    TMainFixture f;
    TMainForm& w = f.Open();
    w.resize(1200, 800);
    w.show();
    ScriptNewProject(f.Dialogs, QString::fromStdString(disk.Dir()));
    w.projectCommands().create();
    ASSERT_TRUE(w.config().Opened);
    const QString project = QString::fromStdString(w.config().Path);
    const QString dat = project + "/c1/dat-files";
    ASSERT_TRUE(QDir().mkpath(dat));
    // A short table gives graph files of one page of the disk, a long one of two.
    WriteTable(dat + "/301_ElectricParams.dat", {"t", "IGit", "UzGit"}, 40);
    WriteTable(dat + "/303_PressureParams.dat", {"t", "PCh"}, 700);
    w.calcs().fill();
    w.calcs().select("c1");
    Settle();

    auto open = [&](const QString& file, const QString& column) {
        QTreeWidget* t = w.resultsTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = t->topLevelItem(i);
            if (node->text(0) != file) continue;
            for (int k = 0; k < node->childCount(); ++k)
                if (node->child(k)->text(0) == column) t->setCurrentItem(node->child(k));
        }
        const std::int32_t id = w.config().NewGraphId();
        w.action("LeafShowGraphAction")->trigger();
        Settle();
        return w.graphs().findGraphWindow(id);
    };
    // Graph 3 of 5 (id 2) is the long one.
    for (const auto& [file, column] :
         std::vector<std::pair<QString, QString>>{{"301_ElectricParams.dat", "IGit"},
                                                  {"301_ElectricParams.dat", "UzGit"},
                                                  {"303_PressureParams.dat", "PCh"},
                                                  {"301_ElectricParams.dat", "IGit"},
                                                  {"301_ElectricParams.dat", "UzGit"}})
        ASSERT_NE(open(file, column), nullptr);
    ASSERT_TRUE(w.projectCommands().save());
    ASSERT_TRUE(f.Dialogs.Messages.empty());

    QStringList graphFiles;
    for (int id = 0; id < 5; ++id)
        graphFiles << project + "/" + QString::fromStdString(w.config().Graphs.at(id).FileName);
    const QString projectFile = QString::fromStdString(w.config().FullFileName());
    // A save that went through says so; one that fails below adds no such line.
    const QString savedLine = "Проект сохранен: " + projectFile;
    EXPECT_EQ(w.logLines().last(), savedLine);
    EXPECT_EQ(w.statusText(0), savedLine);
    QList<QByteArray> before;
    for (const QString& g : graphFiles)
        before << Bytes(g);
    const QByteArray projectBefore = Bytes(projectFile);
    ASSERT_GT(before[2].size(), 4096);
    ASSERT_LE(before[0].size(), 4096);

    // Every graph changes; then the disk keeps one free page: enough for the short graphs, one
    // after another, not for the long one.
    for (int id = 0; id < 5; ++id)
        w.graphs().findGraphWindow(id)->XDnButton()->click();
    Settle();
    disk.Fill();
    disk.Release(4096);

    // Each existing graph file is asked about; the answers beyond the questions meet the error.
    f.Dialogs.Answers = {TMsgButton::Yes, TMsgButton::Yes, TMsgButton::Yes, TMsgButton::Ok};
    EXPECT_FALSE(w.projectCommands().save());
    disk.Free();
    EXPECT_EQ(w.logLines().count(savedLine), 1);

    const QString expected = "Не удалось записать файл графика\n" + graphFiles[2] + "\n" +
                             QString::fromStdString(std::generic_category().message(
                                 ENOSPC)); // "No space left on device"
    int errors = 0;
    for (const TMessageRequest& m : f.Dialogs.Messages)
        if (m.Icon == TMsgIcon::Error) {
            ++errors;
            EXPECT_EQ(m.Text, expected);
        }
    EXPECT_EQ(errors, 1);
    EXPECT_NE(Bytes(graphFiles[0]), before[0]);
    EXPECT_NE(Bytes(graphFiles[1]), before[1]);
    for (int id = 2; id < 5; ++id)
        EXPECT_EQ(Bytes(graphFiles[id]), before[id]) << id;
    EXPECT_EQ(Bytes(projectFile), projectBefore);
    EXPECT_EQ(w.config().Saved, 0);
    EXPECT_TRUE(QDir(project).entryList({".kv-*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The graphs written before the failure read back whole.
    for (int id : {0, 1}) {
        Graph::TScope check;
        EXPECT_EQ(check.ReadGraphFile(graphFiles[id].toStdString()), 1) << id;
    }

    // The close asks for the save that did not happen.
    f.Dialogs.Messages.clear();
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Cancel};
    EXPECT_FALSE(w.projectCommands().close());
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    EXPECT_EQ(f.Dialogs.Messages[1].Text, "Сохранить изменения в текущем проекте?");
}
