// Parameter studies from the main window: the dialog, the study window driving the real runner
// over the program's engine, Стоп and Продолжить, the studies menu and the question before a
// close while a study runs. Points run the fast model, except where one must still be running.
#include "MainFormFixture.h"
#include "StudyWindowProbe.h"
#include "compare/ui/CompareWindow.h"
#include "main/StudyCommands.h"
#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"
#include "study/ui/StudyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Main;
using Study::TStudyWindow;
using Widgets::TMsgButton;

namespace {

// The study dialog filled in: the charge voltage over a list in kV, named name.
void ScriptStudy(Widgets::TScriptedDialogs& d, const QString& name, const QString& voltages) {
    // The lambda captures name and voltages by value because it runs later, when the form opens
    // its next dialog, after ScriptStudy has returned. It switches the first parameter row to a
    // list of steps, which the tests read back as the charge voltage column. It then presses Ok
    // and returns the dialog's result.
    d.Forms.push_back([=](QDialog& dialog) {
        auto& s = dynamic_cast<Study::TStudyDialog&>(dialog);
        s.NameEdit()->setText(name);
        s.ParamRow(0).Steps->setCurrentIndex(int(Study::EStepKind::List));
        s.ParamRow(0).List->setText(voltages);
        s.OkButton()->click();
        return dialog.result();
    });
}

// Fast is for points that should finish, Medium for a run that can be stopped once its progress
// shows, and Long for points that must still be running when the test acts.
enum class ESpeed { Fast, Medium, Long };

class MainStudies : public ::testing::Test {
protected:
    // Each test gets its own fixture, which owns the directory, the scripted dialogs and the main
    // form the tests drive.
    TMainFixture f;
    // The dialog's values as a Russian user types them: a decimal comma.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Restores the C locale so the Russian default does not leak into later tests in the same
    // process.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    TMainForm& OpenWith(ESpeed speed) {
        // The study's points run through the built runner, which is linked into the fixture's
        // directory before the project is created.
        QFile::link(QStringLiteral(KELVARO_BIN_DIR) + "/kelvaro-run", f.Dir + "/kelvaro-run");
        if (speed == ESpeed::Fast) f.WriteFastModel();
        // Long enough on the short grid to be stopped once its progress shows.
        else if (speed == ESpeed::Medium)
            f.WriteModel(3e-5, true, "Medium.cfg");
        else
            f.WriteLongModel();
        TMainForm& w = f.Open();
        ScriptNewProject(f.Dialogs, w.session().projectsDir());
        w.projectCommands().create();
        // This is an EXPECT and not an ASSERT, so the form is returned even if the project did not
        // open, and the caller's later checks report the failure.
        EXPECT_TRUE(w.config().Opened);
        return w;
    }

    // Gives nullptr when the dialog started nothing or no study window carries the expected title;
    // callers assert on it.
    TStudyWindow* StartStudy(TMainForm& w, const QString& name, const QString& voltages) {
        ScriptStudy(f.Dialogs, name, voltages);
        w.action("NewStudyAction")->trigger();
        const QList<TStudyWindow*> windows = w.studies().windows();
        for (TStudyWindow* s : windows)
            if (s->windowTitle() == "Серия расчетов: " + name) return s;
        return nullptr;
    }

    // The runners of the study's running points.
    static std::vector<pid_t> Pids(const TStudyWindow& s) {
        std::vector<pid_t> pids;
        if (s.Queue())
            for (const Study::TRunningPoint& run : s.Queue()->Running())
                pids.push_back(run.Pid);
        return pids;
    }

    // The points' states as the study file records them.
    static std::vector<Study::EPointState> FileStates(const QString& studyDir) {
        std::vector<Study::EPointState> states;
        if (const auto read = Study::ReadStudyFile(studyDir.toStdString()); read.Study)
            for (const Study::TStudyPoint& p : read.Study->Points)
                states.push_back(p.State);
        return states;
    }

    // kill with signal 0 sends nothing and returns 0 only while a process with that pid exists and
    // can be signalled, so AnyAlive is true while any runner is left.
    static bool AnyAlive(const std::vector<pid_t>& pids) {
        return std::any_of(pids.begin(), pids.end(), [](pid_t p) { return ::kill(p, 0) == 0; });
    }
};

} // namespace

TEST_F(MainStudies, AStudyRunsItsPointsThroughTheRunnerAndShowsStatesAndKeyFigures) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    EXPECT_TRUE(w.action("NewStudyAction")->isEnabled());
    // Another window in front when the dialog opens: the new study's window comes to the front.
    QMdiSubWindow* other = w.mdiArea()->addSubWindow(new QWidget);
    other->show();
    w.mdiArea()->setActiveSubWindow(other);
    TStudyWindow* s = StartStudy(w, "volts", "10; 12,5");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Running());
    ASSERT_NE(w.mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), s);
    delete other;
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }));

    // The comma in "12,5" comes from the Russian locale set in SetUp.
    EXPECT_EQ(StudyColumn(*s, "Зарядное напряжение, кВ"), (QStringList{"10", "12,5"}));
    EXPECT_EQ(StudyColumn(*s, "Состояние"), (QStringList{"завершен", "завершен"}));
    // Every energy must be a real figure: not empty, not a dash, and without the '*' that marks a
    // value read from an unfinished run.
    for (const QString& energy : StudyColumn(*s, "Энергия канала, кДж"))
        EXPECT_TRUE(!energy.isEmpty() && energy != "—" && !energy.endsWith('*'))
            << energy.toStdString();
    EXPECT_TRUE(s->Header()->text().startsWith("Готово: 2, выполняется: 0, ожидает: 0"))
        << s->Header()->text().toStdString();

    // The points are calculations of the project: the list shows them.
    const QStringList calcs = StudyColumn(*s, "Расчет");
    // The calculations list is refreshed later than the study table, so it is polled for up to 10
    // s.
    ASSERT_TRUE(f.WaitFor(
        [&] {
            QStringList shown;
            for (int i = 0; i < w.calcsTree()->topLevelItemCount(); ++i)
                shown << w.calcsTree()->topLevelItem(i)->text(0);
            return shown.contains(calcs[0]) && shown.contains(calcs[1]);
        },
        10000));
    // Opening the calculation of row 1 must make the second point's calculation the session's
    // current one.
    s->Table()->selectRow(1);
    s->Button("OpenCalcButton")->click();
    EXPECT_EQ(w.session().currentCalc(), calcs[1]);

    // Сравнить opens the comparison with the points' calculations ticked.
    s->Button("CompareButton")->click();
    Compare::TCompareWindow* compare = nullptr;
    // The last compare window found is taken, so an older one still open would not be picked.
    for (QMdiSubWindow* sub : w.mdiArea()->subWindowList())
        if (auto* c = dynamic_cast<Compare::TCompareWindow*>(sub->widget())) compare = c;
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->Checked(),
              (std::vector<std::string>{calcs[0].toStdString(), calcs[1].toStdString()}));
    // The chart's figure is kept with the study.
    const int peak = compare->FigureBox().findData(QStringLiteral("I_max"));
    ASSERT_GE(peak, 0);
    compare->FigureBox().setCurrentIndex(peak);
    compare->parentWidget()->close();

    // It reopens from the model menu's list with the states its points left.
    EXPECT_EQ(w.studies().studyNames(), QStringList{"volts"});
    s->parentWidget()->close();
    // The study's window is gone only once its frame has been closed, so the reopen below builds a
    // new window from the study file.
    ASSERT_TRUE(f.WaitFor([&] { return w.studies().windows().isEmpty(); }, 5000));
    TStudyWindow* again = w.studies().open("volts");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->Running());
    EXPECT_EQ(StudyColumn(*again, "Состояние"), (QStringList{"завершен", "завершен"}));
    EXPECT_FALSE(again->Button("ResumeButton")->isEnabled()) << "nothing is left to run";

    // Сравнить from the reopened study brings the chart's choice back; a damaged choice file is
    // passed over for the first figure.
    const auto openCompare = [&] {
        again->Button("CompareButton")->click();
        Compare::TCompareWindow* c = nullptr;
        for (QMdiSubWindow* sub : w.mdiArea()->subWindowList())
            if (auto* cw = dynamic_cast<Compare::TCompareWindow*>(sub->widget())) c = cw;
        return c;
    };
    Compare::TCompareWindow* restored = openCompare();
    ASSERT_NE(restored, nullptr);
    // The restored choice pairs the figure picked before with the varied parameter gen.U.
    EXPECT_EQ(restored->Choice(), (Compare::TChartChoice{"I_max", "gen.U"}));
    EXPECT_EQ(restored->FigureBox().currentData().toString(), "I_max");
    restored->parentWidget()->close();
    // Waits until only the study's window is left, so the next lookup cannot find the compare
    // window just closed.
    ASSERT_TRUE(f.WaitFor([&] { return w.mdiArea()->subWindowList().size() == 1; }, 5000));
    QFile damaged(again->StudyDir() + "/chart.txt");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A chart file with two figure lines counts as damaged, and the compare window falls back to
    // the first figure, index 0.
    damaged.write("figure=I_max\nfigure=Wch_end\n");
    damaged.close();
    Compare::TCompareWindow* fresh = openCompare();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->FigureBox().currentIndex(), 0);
}

TEST_F(MainStudies, StopKeepsTheWaitingPointsAndResumeRunsTheRest) {
    TMainForm& w = OpenWith(ESpeed::Medium);
    TStudyWindow* s = StartStudy(w, "stop", "10; 11; 12; 13");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Button("StopButton")->isEnabled());
    // The stop is pressed only after the first point's details show microseconds, so it hits a
    // point that is actually running; this is allowed up to 30 s.
    ASSERT_TRUE(
        f.WaitFor([&] { return StudyColumn(*s, "Подробности")[0].contains("мкс"); }, 30000));
    // Kept to show that the resume runs the stopped point in a new calculation and leaves the old
    // one in place.
    const QString firstDir = StudyColumn(*s, "Расчет")[0];
    s->Button("StopButton")->click();
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }));
    const QStringList states = StudyColumn(*s, "Состояние");
    EXPECT_EQ(states[0], "остановлен");
    EXPECT_EQ(states[3], "ожидает") << "a waiting point stays for the resume";
    // A figure read off the stopped run is marked, and its cell says what the mark means.
    QTableWidget* t = s->Table();
    // The energy column is found by its header text, so the check does not depend on column order.
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)->text() == "Энергия канала, кДж") {
            ASSERT_TRUE(t->item(0, c)->text().endsWith('*')) << t->item(0, c)->text().toStdString();
            EXPECT_EQ(t->item(0, c)->toolTip(), "Расчет не завершен: значение по записанной части");
        }
    EXPECT_TRUE(s->Button("ResumeButton")->isEnabled());

    s->Button("ResumeButton")->click();
    EXPECT_TRUE(s->Running());
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }));
    EXPECT_EQ(StudyColumn(*s, "Состояние"),
              (QStringList{"завершен", "завершен", "завершен", "завершен"}));
    EXPECT_NE(StudyColumn(*s, "Расчет")[0], firstDir) << "a stopped point runs again in a new one";
    EXPECT_TRUE(QFileInfo::exists(w.session().calcDir(firstDir))) << "the old one stays";

    // As large as the work area of an 800x600 main window: the key figures in sight, whole,
    // without a horizontal scroll bar; the names are cut instead.
    s->parentWidget()->resize(560, 400);
    // A predicate that is never true makes WaitFor a plain 100 ms pause, which lets the event loop
    // carry out the resize and the relayout.
    f.WaitFor([] { return false; }, 100);
    QTableWidget* table = s->Table();
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* cell = table->item(0, c);
        // Only right-aligned cells, the key figures, must fit whole; empty cells and the
        // left-aligned names are skipped.
        if (!cell || !(cell->textAlignment() & Qt::AlignRight)) continue;
        EXPECT_GE(table->columnWidth(c), table->fontMetrics().horizontalAdvance(cell->text()))
            << table->horizontalHeaderItem(c)->text().toStdString();
    }
}

// The dialog takes the activation from the main window; a window manager gives it back only
// after the dialog has gone, when the study window is already open. The new study comes to the
// front and stays there, also over a maximised window with the focus in it.
TEST_F(MainStudies, ANewStudyWindowStaysInFrontWhenTheMainWindowIsActivatedAgain) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    // Activation arrives asynchronously, so the test waits until the main window is really active
    // before building the scene.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(f.WaitFor([&] { return w.isActiveWindow(); }, 5000));
    auto* edit = new QLineEdit;
    QMdiSubWindow* other = w.mdiArea()->addSubWindow(edit);
    // A maximised window with the focus in its line edit is the hardest case for the new study to
    // come out on top of.
    other->showMaximized();
    w.mdiArea()->setActiveSubWindow(other);
    edit->setFocus();

    QWidget dialogStandIn; // the dialog's own window, active while it is open
    // The scripted form shows a separate top-level window and waits for it to become active, as
    // the real dialog would, then hides it after Ok.
    f.Dialogs.Forms.push_back([&](QDialog& dialog) {
        dialogStandIn.show();
        dialogStandIn.activateWindow();
        // The result is ignored; the script goes on even if the activation never arrives.
        f.WaitFor([&] { return dialogStandIn.isActiveWindow(); }, 5000);
        auto& s = dynamic_cast<Study::TStudyDialog&>(dialog);
        s.ParamRow(0).Steps->setCurrentIndex(int(Study::EStepKind::List));
        s.ParamRow(0).List->setText("10");
        s.OkButton()->click();
        dialogStandIn.hide();
        return dialog.result();
    });
    w.action("NewStudyAction")->trigger();
    ASSERT_EQ(w.studies().windows().size(), 1);
    // The study window's parent is its MDI frame, which is the one that must stay active and on
    // top.
    auto* sub = qobject_cast<QMdiSubWindow*>(w.studies().windows()[0]->parentWidget());
    w.activateWindow(); // the window manager, a moment later
    ASSERT_TRUE(f.WaitFor([&] { return w.isActiveWindow(); }, 5000));
    f.WaitFor([] { return false; }, 100);
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), sub);
    // The last subwindow in stacking order is the topmost, so the study's frame must be above the
    // maximised one.
    EXPECT_EQ(w.mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), sub);
    EXPECT_TRUE(sub->isMaximized()) << "over the maximised window, not behind it";
    // The test ends only once the study has finished its point.
    ASSERT_TRUE(f.WaitFor([&] { return !w.studies().windows()[0]->Running(); }));
}

TEST_F(MainStudies, ClosingTheProjectWhileAStudyRunsAsksFirst) {
    TMainForm& w = OpenWith(ESpeed::Long);
    TStudyWindow* s = StartStudy(w, "long", "10");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Running());
    const QString dir = s->StudyDir();

    // The project's own question, then the study's: Отмена keeps both.
    f.Dialogs.Messages.clear();
    // Answers are used in order: Ok to the project's own question and No to the study question, so
    // the close is refused, the project stays open and the study keeps running.
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::No};
    EXPECT_FALSE(w.projectCommands().close());
    // The study question comes second, after the project's question.
    ASSERT_EQ(f.Dialogs.Messages.size(), 2u);
    EXPECT_EQ(f.Dialogs.Messages[1].Text, QString::fromUtf8(StudyRunningQuestion));
    EXPECT_EQ(f.Dialogs.Messages[1].Caption, "Серия расчетов");
    EXPECT_TRUE(w.config().Opened);
    EXPECT_TRUE(s->Running());

    // With Yes to the study question the close goes through, and the file records the first point
    // as Stopped.
    f.Dialogs.Answers = {TMsgButton::Ok, TMsgButton::Yes};
    EXPECT_TRUE(w.projectCommands().close());
    EXPECT_FALSE(w.config().Opened);
    const Study::TStudyRead read = Study::ReadStudyFile(dir.toStdString());
    ASSERT_TRUE(read.Study);
    EXPECT_EQ(read.Study->Points[0].State, Study::EPointState::Stopped)
        << "its file says where the point stood, for a resume";
}

TEST_F(MainStudies, TheDialogListsTheRefusedPointsAndRunsTheRest) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    QString shown;
    QString okText;
    f.Dialogs.Forms.push_back([&](QDialog& dialog) {
        auto& s = dynamic_cast<Study::TStudyDialog&>(dialog);
        s.NameEdit()->setText("cap");
        QComboBox* field = s.ParamRow(0).Field;
        // The capacitance field is chosen by its displayed text; the value -1 is refused and 100
        // is accepted.
        field->setCurrentIndex(field->findText("Генератор: Ёмкоcть батареи, мкФ"));
        s.ParamRow(0).Steps->setCurrentIndex(int(Study::EStepKind::List));
        s.ParamRow(0).List->setText("100; -1");
        // The first Ok does not close the dialog: it shows the refused points and relabels the
        // button. The list and the label are read in between, and the second click runs the rest.
        s.OkButton()->click();
        // Empty when the list is hidden, which makes the startsWith check below fail.
        shown = s.RefusedList()->isVisibleTo(&s) ? s.RefusedList()->toPlainText() : QString();
        okText = s.OkButton()->text();
        s.OkButton()->click();
        return dialog.result();
    });
    w.action("NewStudyAction")->trigger();
    EXPECT_TRUE(shown.startsWith("Точка 2: Ёмкоcть батареи = -1 мкФ — ")) << shown.toStdString();
    EXPECT_EQ(shown.count('\n'), 0) << "one refused point, one line";
    EXPECT_EQ(okText, "Запустить остальные");

    ASSERT_EQ(w.studies().windows().size(), 1);
    TStudyWindow* s = w.studies().windows()[0];
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }));
    // The refused point is kept in the table with its own state and has no calculation.
    EXPECT_EQ(StudyColumn(*s, "Состояние"), (QStringList{"завершен", "отклонен"}));
    EXPECT_TRUE(StudyColumn(*s, "Расчет")[1].isEmpty()) << "a refused point makes no calculation";
}

// Before Ok the dialog shows how many points it would start and their values; a new study
// starts from the choices of the project's last one.
TEST_F(MainStudies, TheDialogShowsThePointsBeforeOkAndStartsFromTheLastStudy) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    TStudyWindow* first = StartStudy(w, "first", "10; 12,5");
    ASSERT_NE(first, nullptr);
    // The first study must finish; its choices are what the next dialog starts from.
    ASSERT_TRUE(f.WaitFor([&] { return !first->Running(); }));

    // Records the dialog as it opens and then the preview after the point count is changed to 4.
    struct {
        int Steps = -1;
        QString From, To, Preview, Edited;
        int Count = 0;
    } seen;
    f.Dialogs.Forms.push_back([&](QDialog& dialog) {
        auto& s = dynamic_cast<Study::TStudyDialog&>(dialog);
        const Study::TStudyDialog::TParamRow& row = s.ParamRow(0);
        seen.Steps = row.Steps->currentIndex();
        seen.From = row.From->text();
        seen.To = row.To->text();
        seen.Count = row.Count->value();
        seen.Preview = s.PreviewLabel()->text();
        row.Count->setValue(4);
        seen.Edited = s.PreviewLabel()->text();
        // Returns Rejected without pressing Ok, so no second study starts.
        return int(QDialog::Rejected);
    });
    w.action("NewStudyAction")->trigger();
    // The first study's list "10; 12,5" comes back as a linear range from 10 to 12,5 with 2
    // points.
    EXPECT_EQ(seen.Steps, int(Study::EStepKind::Linear));
    EXPECT_EQ(seen.From, "10");
    EXPECT_EQ(seen.To, "12,5");
    EXPECT_EQ(seen.Count, 2);
    EXPECT_EQ(seen.Preview, "Точек: 2\nЗарядное напряжение, кВ: 10; 12,5")
        << seen.Preview.toStdString();
    // Four points from 10 to 12,5 step by 2,5/3 = 0,8333…, which gives 10, 10,8333, 11,6667 and
    // 12,5 as shown.
    EXPECT_EQ(seen.Edited, "Точек: 4\nЗарядное напряжение, кВ: 10; 10,8333; 11,6667; 12,5")
        << seen.Edited.toStdString();
    EXPECT_EQ(w.studies().windows().size(), 1) << "cancelled, nothing started";
}

TEST_F(MainStudies, AStudyAnotherOwnerRunsIsShownReadOnlyWithItsLiveStates) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    std::string error;
    // The study is created on disk directly, without the dialog or the runner, with two points:
    // gen.U of 1e4 and 2e4.
    const Study::TStudyMade made =
        Study::CreateStudy(w.config().Path, "theirs", "m.cfg", w.model()->Params,
                           {*Study::ParseVary("gen.U=1e4,2e4", error)});
    ASSERT_EQ(made.Error, "");
    // A lock held by the test process stands in for the runner of another owner.
    Study::TStudyLock theirs; // the other owner, as the runner would hold it
    ASSERT_EQ(theirs.Acquire(made.Dir), "");

    TStudyWindow* s = w.studies().open("theirs");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->ReadOnly());
    EXPECT_TRUE(s->Header()->text().contains("только просмотр"))
        << s->Header()->text().toStdString();
    EXPECT_FALSE(s->Button("StopButton")->isEnabled());
    EXPECT_FALSE(s->Button("ResumeButton")->isEnabled());

    // The file is changed behind the window, so the window must pick up the refused point with its
    // reason from disk.
    Study::TStudy study = made.Study;
    study.Points[1].State = Study::EPointState::Refused;
    study.Points[1].Reason = "refused by its owner";
    ASSERT_TRUE(Study::WriteStudyFile(made.Dir, study));
    const QString file = QString::fromStdString(made.Dir) + "/study.txt";
    // The bytes are captured right after writing; if they are unchanged after the window has
    // updated, the watching window wrote nothing back.
    const QByteArray written = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    ASSERT_TRUE(f.WaitFor([&] { return StudyColumn(*s, "Состояние")[1] == "отклонен"; }, 5000));
    EXPECT_EQ(StudyColumn(*s, "Подробности")[1], "refused by its owner");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), written) << "a watcher writes nothing";
}

TEST_F(MainStudies, AWindowFollowsAnOwnerThatTookTheStudyLaterAndIsFreeOnceItEnds) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    std::string error;
    const Study::TStudyMade made =
        Study::CreateStudy(w.config().Path, "later", "m.cfg", w.model()->Params,
                           {*Study::ParseVary("gen.U=1e4,2e4", error)});
    ASSERT_EQ(made.Error, "");
    TStudyWindow* s = w.studies().open("later");
    ASSERT_NE(s, nullptr);
    // No one holds the lock yet, so Продолжить is offered.
    ASSERT_TRUE(s->Button("ResumeButton")->isEnabled());

    // Another process takes the study up, as the runner does, and finishes a point.
    auto theirs = std::make_unique<Study::TStudyLock>();
    ASSERT_EQ(theirs->Acquire(made.Dir), "");
    Study::TStudy study = made.Study;
    study.Points[0].State = Study::EPointState::Finished;
    ASSERT_TRUE(Study::WriteStudyFile(made.Dir, study));
    // The window must notice both the new lock and the finished point in the file before the
    // checks go on.
    ASSERT_TRUE(f.WaitFor([&] {
        return s->Header()->text().contains("только просмотр") &&
               StudyColumn(*s, "Состояние")[0] == "завершен";
    })) << s->Header()->text().toStdString();
    EXPECT_TRUE(s->Header()->text().contains("Готово: 1")) << s->Header()->text().toStdString();
    EXPECT_FALSE(s->Button("ResumeButton")->isEnabled());

    // Продолжить asked meanwhile is refused in the program's words, naming the owner.
    f.Dialogs.Answers.push_back(TMsgButton::Ok);
    EXPECT_FALSE(s->Resume());
    ASSERT_FALSE(f.Dialogs.Messages.empty());
    const QString refusal = f.Dialogs.Messages.back().Text;
    EXPECT_TRUE(refusal.startsWith("Серию выполняет ")) << refusal.toStdString();
    // The refusal names the current owner in the same text LockHolderText gives for the owner read
    // from the study directory.
    EXPECT_TRUE(refusal.contains(
        QString::fromStdString(Project::LockHolderText(*Study::StudyOwner(made.Dir)))))
        << refusal.toStdString();

    // Releasing the lock must turn the window back to editable, with Продолжить enabled again.
    theirs.reset();
    ASSERT_TRUE(f.WaitFor([&] { return !s->Header()->text().contains("только просмотр"); }));
    EXPECT_FALSE(s->ReadOnly());
    EXPECT_TRUE(s->Button("ResumeButton")->isEnabled());
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join('\n').toStdString();
}

TEST_F(MainStudies, ClosingAStudyWindowWhileItsPointsRunAsksAndStopsThemOnlyOnYes) {
    TMainForm& w = OpenWith(ESpeed::Long);
    TStudyWindow* s = StartStudy(w, "closing", "10; 11; 12; 13");
    ASSERT_NE(s, nullptr);
    // At most 4 points run at once, fewer when fewer threads are ideal: with 2, two points run and
    // two wait.
    const std::size_t atOnce = std::min<std::size_t>(4, std::size_t(QThread::idealThreadCount()));
    ASSERT_TRUE(f.WaitFor([&] { return Pids(*s).size() == atOnce; }, 10000));
    const QString dir = s->StudyDir();
    // The QPointer turns null once the frame is deleted, which the final wait checks for.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(s->parentWidget());

    f.Dialogs.Messages.clear();
    // No keeps the frame shown and the study running, with no stop begun.
    f.Dialogs.Answers = {TMsgButton::No};
    frame->close();
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(f.Dialogs.Messages[0].Text, QString::fromUtf8(StudyRunningQuestion));
    EXPECT_EQ(f.Dialogs.Messages[0].Caption, "Серия расчетов");
    EXPECT_FALSE(frame->isHidden());
    EXPECT_TRUE(s->Running());
    EXPECT_FALSE(s->Stopping()) << "the study goes on";

    // Yes: the running points stop and the window goes out of sight at once; opened again from
    // the studies menu before they have ended, it stays.
    std::vector<pid_t> pids = Pids(*s);
    f.Dialogs.Answers = {TMsgButton::Yes};
    frame->close();
    EXPECT_EQ(f.Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(frame->isHidden());
    // Reopening while the points end gives back the same window object instead of a new one.
    EXPECT_EQ(w.studies().open("closing"), s);
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }, 20000));
    f.WaitFor([] { return false; }, 200); // a close it had queued would be done by now
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(frame->isHidden());
    EXPECT_FALSE(AnyAlive(pids));
    // The points that were running are Stopped and the rest stay Waiting: with atOnce 2 that is
    // Stopped, Stopped, Waiting, Waiting.
    std::vector<Study::EPointState> expected(4, Study::EPointState::Waiting);
    std::fill_n(expected.begin(), atOnce, Study::EPointState::Stopped);
    EXPECT_EQ(FileStates(dir), expected);

    // Closed for good once the points have ended, with the lock freed.
    ASSERT_TRUE(s->Resume());
    ASSERT_TRUE(f.WaitFor([&] { return Pids(*s).size() == atOnce; }, 10000));
    pids = Pids(*s);
    f.Dialogs.Answers = {TMsgButton::Yes};
    frame->close();
    ASSERT_TRUE(f.WaitFor([&] { return frame.isNull(); }, 20000));
    EXPECT_FALSE(AnyAlive(pids));
    EXPECT_EQ(FileStates(dir), expected) << "the resumed points stopped again";
    Study::TStudyLock after;
    EXPECT_EQ(after.Acquire(dir.toStdString()), "");
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join('\n').toStdString();
}

TEST_F(MainStudies, ClosingTheProgramStopsARunningStudyAndLeavesNoPointRunning) {
    TMainForm& w = OpenWith(ESpeed::Long);
    TStudyWindow* s = StartStudy(w, "exit", "10; 11");
    ASSERT_NE(s, nullptr);
    // Two points, so at most two run at once.
    const std::size_t atOnce = std::min<std::size_t>(2, std::size_t(QThread::idealThreadCount()));
    ASSERT_TRUE(f.WaitFor([&] { return Pids(*s).size() == atOnce; }, 10000));
    const std::vector<pid_t> pids = Pids(*s);
    const QString dir = s->StudyDir();

    f.Dialogs.Messages.clear();
    f.Dialogs.Answers = {TMsgButton::Yes};
    EXPECT_TRUE(w.close());
    ASSERT_GE(f.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(f.Dialogs.Messages[0].Text, QString::fromUtf8(StudyRunningQuestion));
    // Checked right after close returns, so the close must itself wait for the runners to end.
    EXPECT_FALSE(AnyAlive(pids)) << "the close returns once the points have ended";
    std::vector<Study::EPointState> expected(2, Study::EPointState::Waiting);
    std::fill_n(expected.begin(), atOnce, Study::EPointState::Stopped);
    EXPECT_EQ(FileStates(dir), expected);
}

// The close question is Да/Нет, and Да stops the study there and then: the questions that may
// follow (the project, the model) wait for the user with the event loop running, and no waiting
// point may start meanwhile.
TEST_F(MainStudies, YesToTheCloseQuestionStopsTheStudyBeforeAnyOtherQuestion) {
    TMainForm& w = OpenWith(ESpeed::Long);
    // One point more than can run at once, so exactly one waits: with 4 threads that is 10 to 14
    // kV, five points, four running and one waiting.
    const int atOnce = std::min(4, QThread::idealThreadCount());
    QStringList volts;
    for (int k = 0; k <= atOnce; ++k)
        volts << QString::number(10 + k);
    TStudyWindow* s = StartStudy(w, "answer", volts.join("; "));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.WaitFor([&] { return int(Pids(*s).size()) == atOnce; }, 10000));

    f.Dialogs.Messages.clear();
    f.Dialogs.Answers = {TMsgButton::No};
    // queryStop is asked directly; No must return false and leave the study as it is.
    EXPECT_FALSE(w.studies().queryStop());
    ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
    const Widgets::TMessageRequest& asked = f.Dialogs.Messages[0];
    EXPECT_EQ(asked.Buttons, (std::vector<TMsgButton>{TMsgButton::Yes, TMsgButton::No}));
    EXPECT_EQ(asked.Escape, TMsgButton::No);
    EXPECT_FALSE(s->Stopping()) << "Нет leaves the study running";

    f.Dialogs.Answers = {TMsgButton::Yes};
    // Yes must put the study into Stopping before queryStop returns, so nothing waiting can start
    // while later questions are open.
    EXPECT_TRUE(w.studies().queryStop());
    EXPECT_TRUE(s->Stopping());
    ASSERT_TRUE(f.WaitFor([&] { return !s->Running(); }, 20000));
    // All points are Stopped except the last, which never left Waiting.
    std::vector<Study::EPointState> expected(std::size_t(atOnce) + 1, Study::EPointState::Stopped);
    expected.back() = Study::EPointState::Waiting;
    EXPECT_EQ(FileStates(s->StudyDir()), expected) << "the waiting point never started";
    EXPECT_TRUE(f.Dialogs.Unexpected.isEmpty()) << f.Dialogs.Unexpected.join('\n').toStdString();
}

// A study file that cannot be read is named with its line and fault, as the runner names it,
// whatever is wrong with it; no window opens.
TEST_F(MainStudies, AnUnreadableStudyFileIsToldWithItsLineAndFault) {
    TMainForm& w = OpenWith(ESpeed::Fast);
    const std::string project = w.config().Path;
    const auto made = Study::CreateStudy(project, "bad", "m.cfg", Model::DefaultDialogModel(),
                                         {{"gen.U", {1e4, 2e4}}});
    ASSERT_EQ(made.Error, "");
    const QString file = QString::fromStdString(made.Dir) + "/study.txt";
    // The intact file is kept so that one case can be built from it by editing a single point.
    const QByteArray good = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    // Removes the file first, so a FIFO or link left by an earlier case is replaced by a regular
    // file.
    const auto write = [&](const QByteArray& bytes) {
        QFile::remove(file);
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // Each case has a description, a setup that damages study.txt, and the fault text the message
    // must contain.
    struct Case {
        const char* What;
        std::function<bool()> Make;
        const char* Fault;
    } const cases[] = {
        {"a FIFO", [&] { return QFile::remove(file) && ::mkfifo(file.toLocal8Bit(), 0644) == 0; },
         "study.txt: not a regular file"},
        {"random bytes", [&] { return write(QByteArray("\x8f\x01\xfe\x00zz\x7f\n", 8)); },
         "study.txt, line 1: not a study file of this version"},
        {"100 MB", [&] { return write("") && QFile(file).resize(qint64(100) << 20); },
         "study.txt: larger than a study file can be"},
        {"a link to another file",
         [&] { return QFile::remove(file) && QFile::link("/etc/passwd", file); },
         "study.txt, line 1: not a study file of this version"},
        {"a path out of the project",
         [&] {
             // The tab-separated line of the first point has an empty calculation field, which
             // becomes "../x"; the contains check makes the setup fail if the line is not found,
             // instead of testing an unchanged file.
             QByteArray text = good;
             const QByteArray point0 = "\tgen.U=10000\t\twaiting";
             return text.contains(point0) &&
                    write(text.replace(point0, "\tgen.U=10000\t../x\twaiting"));
         },
         "study.txt, line 8: the calculation '../x' is not a directory inside the project"},
    };
    // The cases run in turn on the same file; each must give exactly one message and no window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.Make());
        f.Dialogs.Messages.clear();
        EXPECT_EQ(w.studies().open("bad"), nullptr);
        ASSERT_EQ(f.Dialogs.Messages.size(), 1u);
        const QString text = f.Dialogs.Messages[0].Text;
        // The message starts with the fixed prefix and the file's full path, followed by the
        // fault.
        EXPECT_TRUE(text.startsWith("Файл серии не прочитан: " + file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.Fault))) << text.toStdString();
    }
    // No study window was left open by any of the cases.
    EXPECT_TRUE(w.studies().windows().isEmpty());
}
