// Two copies of the program on one project, as two main windows in one process: the second is
// asked before it opens a project the first holds, and a save over a project file the other
// copy has changed since asks whether to keep the other copy's graphs. Neither copy loses or
// silently overwrites the other's graphs.
#include "MainFormFixture.h"

#include "graph/ui/GraphForm.h"
#include "project/ProjectLock.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

using namespace Widgets;
using namespace Project;
using namespace Main;

namespace {

void WriteText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A calculation with one small table of the engine's layout.
void WriteCalc(const QString& projectDir, const QString& name) {
    const QString dat = projectDir + "/" + name + "/dat-files";
    ASSERT_TRUE(QDir().mkpath(dat));
    QByteArray table = "           t        IGit         PCh\n"
                       "         mks          kA         MPa\n";
    for (int r = 0; r < 20; ++r)
        table += QString::asprintf("  %.3E  %.3E  %.3E\n", r * 0.1, 2.0 + r, 5.0 * r)
                     .replace("E+", "E+0")
                     .replace("E-", "E-0")
                     .toLatin1();
    WriteText(dat + "/301_ElectricParams.dat", table);
}

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TAppConfig ProjectOnDisk(const QString& file) {
    TAppConfig c;
    EXPECT_EQ(c.LoadFromFile(file.toStdString()), ProjectLoaded);
    return c;
}

std::string CurveOf(const TAppConfig& c, std::int32_t id) {
    const auto it = c.Graphs.find(id);
    return it == c.Graphs.end() || it->second.Curves.empty() ? std::string()
                                                             : it->second.Curves.front().Name;
}

// Copy A makes project "P" with calculation c1 and keeps it open; copy B starts with P as its
// last project, as the program does at start-up.
class MainCopies : public ::testing::Test {
protected:
    void SetUp() override {
        TMainForm& a = F.Open();
        a.resize(1000, 700);
        a.show();
        ScriptNewProject(F.Dialogs, a.session().projectsDir());
        a.projectCommands().create();
        ASSERT_TRUE(a.config().Opened);
        Project = QString::fromStdString(a.config().Path);
        File = QString::fromStdString(a.config().FullFileName());
        WriteCalc(Project, "c1");
        a.calcs().fill();
        a.calcs().select("c1");
        Settle();
        TAppSettings s(F.Dir);
        s.Load(F.Dir + "/Main.ini");
        s.LastProject = File;
        ASSERT_TRUE(s.Save(F.Dir + "/Main.ini"));
    }

    TMainForm& A() { return *F.Window; }
    TMainForm& StartB(TMsgButton answer) {
        DialogsB.Answers.push_back(answer);
        B = std::make_unique<TMainForm>(F.Dir, DialogsB);
        B->resize(1000, 700);
        B->show();
        Settle();
        return *B;
    }

    // Opens the column as a new graph of that window; returns its id.
    std::int32_t OpenColumn(TMainForm& w, const QString& column) {
        QTreeWidget* t = w.resultsTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* file = t->topLevelItem(i);
            for (int k = 0; k < file->childCount(); ++k)
                if (file->child(k)->text(0) == column) t->setCurrentItem(file->child(k));
        }
        const std::int32_t id = w.config().NewGraphId();
        w.action("LeafShowGraphAction")->trigger();
        Settle();
        EXPECT_NE(w.graphs().findGraphWindow(id), nullptr) << column.toStdString();
        return id;
    }

    QString LockFile() const { return Project + "/" + LockFileName; }
    std::optional<TLockInfo> LockOnDisk() const {
        std::ifstream in(LockFile().toStdString(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return ParseLock(text.str());
    }

    void ExpectNothingUnexpected() {
        EXPECT_TRUE(F.Dialogs.Unexpected.isEmpty())
            << F.Dialogs.Unexpected.join("; ").toStdString();
        EXPECT_TRUE(DialogsB.Unexpected.isEmpty()) << DialogsB.Unexpected.join("; ").toStdString();
    }

    TMainFixture F;
    TScriptedDialogs DialogsB;
    std::unique_ptr<TMainForm> B;
    QString Project;
    QString File;
};

const QString ConflictQuestion =
    QStringLiteral("Проект изменен другой копией программы. Сохранить, сохранив и её графики?");

} // namespace

TEST_F(MainCopies, SecondCopyIsAskedAtStartUpAndItsLockAnswerIsHonoured) {
    ASSERT_TRUE(A().copies().lockHeld());
    const std::optional<TLockInfo> lock = LockOnDisk();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->Pid, static_cast<std::int64_t>(getpid()));

    // No: the project stays the first copy's alone.
    TMainForm& refused = StartB(TMsgButton::No);
    ASSERT_EQ(DialogsB.Messages.size(), 1u);
    const TMessageRequest& ask = DialogsB.Messages[0];
    EXPECT_EQ(ask.Text, "Проект открыт в другой копии программы (" +
                            QString::fromStdString(LockHolderText(*lock)) +
                            "). Открыть его всё равно?");
    EXPECT_EQ(ask.Caption, "Внимание!");
    EXPECT_EQ(ask.Buttons, (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(ask.Default, TMsgButton::No);
    EXPECT_EQ(ask.Escape, TMsgButton::No);
    EXPECT_FALSE(refused.config().Opened);
    EXPECT_EQ(refused.statusText(2), "Нет активных проектов");
    B.reset();
    EXPECT_EQ(LockOnDisk(), lock);

    // Yes: opened without taking the lock; closing it leaves the first copy's lock alone,
    // closing the first copy removes it.
    DialogsB.Messages.clear();
    TMainForm& b = StartB(TMsgButton::Yes);
    EXPECT_EQ(DialogsB.Messages.size(), 1u);
    EXPECT_TRUE(b.config().Opened);
    EXPECT_FALSE(b.copies().lockHeld());
    DialogsB.Answers.push_back(TMsgButton::Ok);
    EXPECT_TRUE(b.projectCommands().close());
    EXPECT_EQ(LockOnDisk(), lock);
    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    EXPECT_TRUE(A().projectCommands().close());
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    ExpectNothingUnexpected();
}

// B opened the project beside A. Once A has closed it, B takes the lock within a few seconds
// without a save, so a third copy is asked; B's close then removes B's lock.
TEST_F(MainCopies, ACopyThatOpenedTheProjectAnywayTakesTheLockOnceItIsFree) {
    TMainForm& b = StartB(TMsgButton::Yes);
    ASSERT_TRUE(b.config().Opened);
    EXPECT_FALSE(b.copies().lockHeld());
    const std::optional<TLockInfo> lockOfA = LockOnDisk();
    ASSERT_TRUE(lockOfA);
    // While A holds it, B's looks leave it A's.
    b.copies().retakeLock();
    EXPECT_FALSE(b.copies().lockHeld());
    EXPECT_EQ(LockOnDisk(), lockOfA);

    F.Dialogs.Answers.push_back(TMsgButton::Ok);
    EXPECT_TRUE(A().projectCommands().close());
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return b.copies().lockHeld(); },
                                      10 * TProjectCopies::LockRetryMs));
    const std::optional<TLockInfo> lockOfB = LockOnDisk();
    ASSERT_TRUE(lockOfB);
    EXPECT_NE(lockOfB->Token, lockOfA->Token);
    TProjectLock third;
    EXPECT_EQ(third.Acquire(Project.toStdString()), TLockResult::HeldByOther);

    DialogsB.Answers.push_back(TMsgButton::Ok);
    EXPECT_TRUE(b.projectCommands().close());
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    ExpectNothingUnexpected();
}

TEST_F(MainCopies, SaveBothKeepsTheOtherCopysGraphAndGivesThisOneTheNextIdAndFile) {
    TMainForm& b = StartB(TMsgButton::Yes);
    ASSERT_TRUE(b.config().Opened);
    b.calcs().select("c1");
    Settle();

    // A adds a graph and saves: its project file is as it left it, nothing is asked.
    ASSERT_EQ(OpenColumn(A(), "IGit"), 0);
    const std::size_t asked = F.Dialogs.Messages.size();
    ASSERT_TRUE(A().projectCommands().save());
    EXPECT_EQ(F.Dialogs.Messages.size(), asked);
    const QString fileA = Project + "/[c1] Graph 0.gdt";
    const QByteArray bytesA = ReadBytes(fileA);
    ASSERT_FALSE(bytesA.isEmpty());

    // B adds its own graph 0 and saves: asked; "save both".
    ASSERT_EQ(OpenColumn(b, "PCh"), 0);
    DialogsB.Messages.clear();
    DialogsB.Answers.push_back(TMsgButton::Yes);
    ASSERT_TRUE(b.projectCommands().save());
    ASSERT_EQ(DialogsB.Messages.size(), 1u);
    const TMessageRequest& ask = DialogsB.Messages[0];
    EXPECT_EQ(ask.Text,
              ConflictQuestion + "\n«Заменить» удалит из проекта её графики: [c1] Graph 0");
    EXPECT_EQ(ask.Caption, "Внимание!");
    EXPECT_EQ(ask.Texts, (std::vector<QString>{"Сохранить оба", "Заменить", "Отмена"}));
    EXPECT_EQ(ask.Buttons.size(), 3u);
    EXPECT_EQ(ask.Default, ask.Buttons[0]);
    EXPECT_EQ(ask.Escape, ask.Buttons[2]);

    // Both graphs are in the project; B's moved to id 1 and a file of its own, A's file is as
    // A wrote it.
    const TAppConfig disk = ProjectOnDisk(File);
    ASSERT_EQ(disk.Graphs.size(), 2u);
    EXPECT_EQ(CurveOf(disk, 0), "IGit");
    EXPECT_EQ(disk.Graphs.at(0).FileName, "[c1] Graph 0.gdt");
    EXPECT_EQ(CurveOf(disk, 1), "PCh");
    EXPECT_EQ(disk.Graphs.at(1).Caption, "[c1] Graph 1");
    EXPECT_EQ(disk.Graphs.at(1).FileName, "[c1] Graph 1.gdt");
    EXPECT_EQ(ReadBytes(fileA), bytesA);
    EXPECT_TRUE(QFileInfo(Project + "/[c1] Graph 1.gdt").isFile());
    EXPECT_EQ(b.config().Graphs, disk.Graphs);
    ASSERT_NE(b.graphs().findGraphWindow(0), nullptr);
    ASSERT_NE(b.graphs().findGraphWindow(1), nullptr);
    EXPECT_EQ(b.graphs().findGraphWindow(0)->Scope().GetLegend(0), "IGit");
    EXPECT_EQ(b.graphs().findGraphWindow(1)->Scope().GetLegend(0), "PCh");
    EXPECT_EQ(b.graphs().findGraphWindow(1)->windowTitle(), "[c1] Graph 1");
    EXPECT_EQ(b.config().Saved, 1);

    // The next save of unchanged graphs asks nothing.
    ASSERT_TRUE(b.projectCommands().save());
    EXPECT_EQ(DialogsB.Messages.size(), 1u);

    // The lock stays A's while A has the project open; once A has closed it, B's next save
    // takes it.
    EXPECT_FALSE(b.copies().lockHeld());
    F.Dialogs.Answers = {TMsgButton::Ok};
    EXPECT_TRUE(A().projectCommands().close());
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    ASSERT_TRUE(b.projectCommands().save());
    EXPECT_TRUE(b.copies().lockHeld());
    EXPECT_TRUE(LockOnDisk());
    ExpectNothingUnexpected();
}

TEST_F(MainCopies, ReplaceDropsTheOtherCopysGraphAndCancelSavesNothing) {
    TMainForm& b = StartB(TMsgButton::Yes);
    ASSERT_TRUE(b.config().Opened);
    ASSERT_EQ(OpenColumn(A(), "IGit"), 0);
    ASSERT_TRUE(A().projectCommands().save());
    const QByteArray projectA = ReadBytes(File);

    ASSERT_EQ(OpenColumn(b, "PCh"), 0);
    DialogsB.Messages.clear();
    DialogsB.Answers.push_back(TMsgButton::Cancel);
    EXPECT_FALSE(b.projectCommands().save());
    ASSERT_EQ(DialogsB.Messages.size(), 1u);
    EXPECT_TRUE(DialogsB.Messages[0].Text.startsWith(ConflictQuestion));
    EXPECT_EQ(ReadBytes(File), projectA);
    EXPECT_EQ(b.config().Saved, 0);

    // Replace: B's graph 0 takes the place of A's; A's data file is not B's to overwrite
    // unasked.
    DialogsB.Answers = {TMsgButton::No, TMsgButton::Yes};
    ASSERT_TRUE(b.projectCommands().save());
    ASSERT_EQ(DialogsB.Messages.size(), 3u);
    EXPECT_TRUE(DialogsB.Messages[1].Text.contains("[c1] Graph 0"));
    EXPECT_EQ(DialogsB.Messages[2].Text, "Файл [c1] Graph 0.gdt уже существует! Перезаписать?");
    const TAppConfig disk = ProjectOnDisk(File);
    ASSERT_EQ(disk.Graphs.size(), 1u);
    EXPECT_EQ(CurveOf(disk, 0), "PCh");

    // A, saving after B, is asked in turn.
    F.Dialogs.Messages.clear();
    F.Dialogs.Answers.push_back(TMsgButton::Cancel);
    EXPECT_FALSE(A().projectCommands().save());
    ASSERT_EQ(F.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(F.Dialogs.Messages[0].Text.startsWith(ConflictQuestion));
    ExpectNothingUnexpected();
}
