// Studies sent to a Slurm cluster from the main window. Whether the dialog offers the cluster
// is found out by stand-in Slurm commands on PATH; the whole path, from the dialog to the points
// finished in the study window, runs on the one-node cluster that window_slurm_test.sh starts
// (it sets KELVARO_SLURM_CONF), and is skipped without it.
#include "MainFormFixture.h"
#include "StudyWindowProbe.h"
#include "main/StudyCommands.h"
#include "study/StudyFolder.h"
#include "study/form/StudyInput.h"
#include "study/ui/StudyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace Main;
using Study::TStudyWindow;

namespace {

// PATH for the test's length.
class TPathFor {
public:
    explicit TPathFor(const QString& path) : Old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.toLocal8Bit().constData(), 1);
    }
    ~TPathFor() { setenv("PATH", Old.c_str(), 1); }

private:
    std::string Old;
};

void WriteScript(const QString& path, const std::string& body) {
    std::ofstream(path.toStdString()) << "#!/bin/sh\n" << body << "\n";
    chmod(path.toLocal8Bit().constData(), 0755);
}

class MainCluster : public ::testing::Test {
protected:
    TMainFixture f;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    TMainForm& OpenProject() {
        QFile::link(QStringLiteral(KELVARO_BIN_DIR) + "/kelvaro-run", f.Dir + "/kelvaro-run");
        f.WriteFastModel();
        TMainForm& w = f.Open();
        ScriptNewProject(f.Dialogs, w.session().projectsDir());
        w.projectCommands().create();
        EXPECT_TRUE(w.config().Opened);
        return w;
    }

    // The study dialog through the window's action: the voltage over a list in kV, sent to the
    // cluster with these sbatch options; its window.
    TStudyWindow* SendStudy(TMainForm& w, const QString& name, const QString& sbatch) {
        bool offered = false;
        f.Dialogs.Forms.push_back([&](QDialog& dialog) {
            auto& d = dynamic_cast<Study::TStudyDialog&>(dialog);
            offered = TMainFixture::WaitFor([&] { return d.ClusterChoice()->isEnabled(); }, 60000);
            d.NameEdit()->setText(name);
            d.ParamRow(0).Steps->setCurrentIndex(int(Study::EStepKind::List));
            d.ParamRow(0).List->setText("10; 12,5");
            d.ClusterChoice()->setChecked(true);
            d.SbatchEdit()->setText(sbatch);
            d.OkButton()->click();
            return dialog.result();
        });
        w.action("NewStudyAction")->trigger();
        EXPECT_TRUE(offered) << "the cluster was not offered";
        for (TStudyWindow* one : w.studies().windows())
            if (one->windowTitle() == "Серия расчетов: " + name) return one;
        return nullptr;
    }

    static bool StatesAre(TStudyWindow& s, const QString& state) {
        return StudyColumn(s, "Состояние") == QStringList{state, state} && !s.ClusterBusy();
    }
};

} // namespace

// The dialog opens before the cluster is asked; the answer enables the choice or says why not.
TEST_F(MainCluster, TheClusterChoiceIsOfferedOnlyWhenSbatchIsThereAndSinfoAnswers) {
    TMainForm& w = OpenProject();
    struct Case {
        const char* What;
        const char* Sbatch; // the stand-in's body; nullptr: no sbatch on PATH
        const char* Sinfo;
        bool Offered;
        const char* Why;
    } const cases[] = {
        {"no sbatch", nullptr, "exit 0", false, "sbatch не найден"},
        {"no controller", "exit 0",
         "echo 'slurm_load_partitions: Unable to contact slurm controller (connect failure)' >&2; "
         "exit 1",
         false, "Unable to contact slurm controller"},
        {"a cluster", "exit 0", "echo 'debug* up infinite 1 idle node1'", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString bin = f.Dir + "/fake-" + QString::number(&c - cases);
        QDir().mkpath(bin);
        if (c.Sbatch) WriteScript(bin + "/sbatch", c.Sbatch);
        WriteScript(bin + "/sinfo", c.Sinfo);
        const TPathFor path(bin);
        bool checkingFirst = false, offered = !c.Offered, sbatchFollows = false;
        QString why;
        f.Dialogs.Forms.push_back([&](QDialog& dialog) {
            auto& d = dynamic_cast<Study::TStudyDialog&>(dialog);
            checkingFirst = !d.ClusterChoice()->isEnabled() &&
                            d.ClusterChoice()->toolTip().startsWith("Проверяется");
            TMainFixture::WaitFor(
                [&] { return !d.ClusterChoice()->toolTip().startsWith("Проверяется"); }, 30000);
            offered = d.ClusterChoice()->isEnabled();
            why = d.ClusterChoice()->toolTip();
            // The sbatch options go with the choice.
            sbatchFollows = !d.SbatchEdit()->isEnabled();
            if (offered) {
                d.ClusterChoice()->setChecked(true);
                sbatchFollows = sbatchFollows && d.SbatchEdit()->isEnabled();
            }
            dialog.reject();
            return int(QDialog::Rejected);
        });
        w.action("NewStudyAction")->trigger();
        EXPECT_TRUE(checkingFirst) << "the dialog waited for the cluster's answer";
        EXPECT_EQ(offered, c.Offered);
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.Why))) << why.toStdString();
        EXPECT_TRUE(sbatchFollows);
    }
}

// Nothing is sent with options that do not split, nor when sbatch refuses; the study stays,
// and Продолжить sends it once the options and the cluster allow.
TEST_F(MainCluster, ARefusedSubmissionLeavesTheStudyToBeSentAgain) {
    TMainForm& w = OpenProject();
    const QString bin = f.Dir + "/fake";
    QDir().mkpath(bin);
    WriteScript(bin + "/sinfo", "exit 0");
    WriteScript(bin + "/sbatch", "echo \"$@\" > \"$0.args\"\n"
                                 "echo 'sbatch: error: invalid partition specified: nope' >&2\n"
                                 "exit 1");
    const TPathFor path(bin);
    const auto told = [&](const QString& part) {
        return std::any_of(
            f.Dialogs.Messages.begin(), f.Dialogs.Messages.end(),
            [&](const Widgets::TMessageRequest& m) { return m.Text.contains(part); });
    };
    TStudyWindow* s = SendStudy(w, "refused", "--partition='nope");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(told("Параметры sbatch не разобраны"));
    EXPECT_FALSE(QFile::exists(bin + "/sbatch.args")) << "nothing was sent";
    const auto jobs = [&] {
        QStringList ids;
        const Study::TStudyRead read = Study::ReadStudyFile(s->StudyDir().toStdString());
        for (const Study::TStudyPoint& p :
             read.Study ? read.Study->Points : std::vector<Study::TStudyPoint>{})
            ids << QString::fromStdString(p.JobId);
        return ids;
    };
    EXPECT_EQ(jobs(), (QStringList{"", ""}));

    QLineEdit* options = s->findChild<QLineEdit*>("SbatchEdit");
    options->setText("--partition=nope");
    ASSERT_TRUE(s->Button("ResumeButton")->isEnabled());
    s->Button("ResumeButton")->click();
    ASSERT_TRUE(
        TMainFixture::WaitFor([&] { return told("invalid partition specified: nope"); }, 30000));
    EXPECT_EQ(jobs(), (QStringList{"", ""}));
    EXPECT_EQ(StudyColumn(*s, "Состояние"), (QStringList{"ожидает", "ожидает"}));

    WriteScript(bin + "/sbatch", "echo 'Submitted batch job 88'");
    WriteScript(bin + "/squeue", "echo '88_0 PENDING'; echo '88_1 RUNNING'");
    ASSERT_TRUE(
        TMainFixture::WaitFor([&] { return s->Button("ResumeButton")->isEnabled(); }, 30000));
    s->Button("ResumeButton")->click();
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] {
            return StudyColumn(*s, "Состояние") == QStringList{"ожидает", "выполняется"};
        },
        30000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString();
    EXPECT_EQ(jobs(), (QStringList{"88_0", "88_1"}));
    EXPECT_EQ(StudyColumn(*s, "Подробности"),
              (QStringList{"задача Slurm 88_0", "задача Slurm 88_1"}));

    // Reopened, the window offers again the options the study was sent with.
    s->parentWidget()->close();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return w.studies().windows().isEmpty(); }, 5000));
    TStudyWindow* reopened = w.studies().open("refused");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->findChild<QLineEdit*>("SbatchEdit")->text(), "--partition=nope");
}

// Стоп clicked while the states are being refreshed is kept, shown by the buttons, and done
// when the refresh answers.
TEST_F(MainCluster, StopDuringARefreshCancelsTheTasksWhenTheRefreshAnswers) {
    TMainForm& w = OpenProject();
    const QString bin = f.Dir + "/fake";
    QDir().mkpath(bin);
    WriteScript(bin + "/sinfo", "exit 0");
    WriteScript(bin + "/sbatch", "echo 'Submitted batch job 88'");
    WriteScript(bin + "/squeue", "sleep 2; echo '88_0 PENDING'; echo '88_1 PENDING'");
    WriteScript(bin + "/scancel", "echo \"$@\" >> \"$0.args\"");
    const TPathFor path(bin);
    TStudyWindow* s = SendStudy(w, "stopped in a refresh", "");
    ASSERT_NE(s, nullptr);
    QPushButton* stop = s->Button("StopButton");
    // The submission's answer starts a refresh at once; Стоп stays offered meanwhile.
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] {
            return StudyColumn(*s, "Подробности") ==
                       QStringList{"задача Slurm 88_0", "задача Slurm 88_1"} &&
                   s->ClusterBusy();
        },
        30000));
    ASSERT_TRUE(stop->isEnabled());
    stop->click();
    EXPECT_FALSE(stop->isEnabled()) << "the kept Стоп";
    EXPECT_FALSE(s->Button("ResumeButton")->isEnabled());
    EXPECT_FALSE(QFile::exists(bin + "/scancel.args")) << "nothing is cancelled mid-refresh";
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return StatesAre(*s, "остановлен"); }, 30000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString();
    QFile args(bin + "/scancel.args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), "-- 88_0 88_1");
    // Never started, the points keep no calculation directory and say so in the program's words.
    EXPECT_EQ(StudyColumn(*s, "Подробности"),
              (QStringList{"отменен до начала", "отменен до начала"}));
    EXPECT_EQ(StudyColumn(*s, "Расчет"), (QStringList{"", ""}));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(s->Button("ResumeButton")->isEnabled());
}

// The cluster's tests run only on the one-node cluster that window_slurm_test.sh starts.
class MainClusterSlurm : public MainCluster {
protected:
    void SetUp() override {
        MainCluster::SetUp();
        const char* conf = std::getenv("KELVARO_SLURM_CONF");
        if (!conf || !*conf)
            GTEST_SKIP() << "no one-node Slurm cluster: window_slurm_test.sh starts one and runs "
                            "this";
        setenv("SLURM_CONF", conf, 1);
    }
};

// A 2-point study sent from the dialog to the one-node cluster: its window follows the tasks
// until both points finished, with their key figures.
TEST_F(MainClusterSlurm, AStudySentFromTheDialogIsFollowedToItsEndInItsWindow) {
    TMainForm& w = OpenProject();
    TStudyWindow* s = SendStudy(w, "on cluster", "--time=00:05:00 --comment='from the window'");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->OnCluster());
    EXPECT_FALSE(w.studies().localRunning()) << "a cluster study asks nothing before a close";

    ASSERT_TRUE(TMainFixture::WaitFor([&] { return StatesAre(*s, "завершен"); }, 240000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString() << "\n"
        << s->Header()->text().toStdString();
    for (const QString& energy : StudyColumn(*s, "Энергия канала, кДж"))
        EXPECT_TRUE(!energy.isEmpty() && energy != "—" && !energy.endsWith('*'))
            << energy.toStdString();
    const Study::TStudyRead read = Study::ReadStudyFile(s->StudyDir().toStdString());
    ASSERT_TRUE(read.Study) << read.Error;
    for (const Study::TStudyPoint& p : read.Study->Points) {
        EXPECT_FALSE(p.JobId.empty()) << "point " << p.Index << " has no task recorded";
        EXPECT_EQ(p.State, Study::EPointState::Finished) << "the study file was brought up to date";
    }

    // Reopened with the project, the study is followed on the cluster again.
    delete s->parentWidget();
    ASSERT_TRUE(w.studies().windows().isEmpty());
    TStudyWindow* again = w.studies().open("on cluster");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->OnCluster());
    EXPECT_EQ(StudyColumn(*again, "Состояние"), (QStringList{"завершен", "завершен"}));
}

// Held in the queue, the points are cancelled by Стоп and their unused directories go;
// Продолжить sends them again, without the hold, into new calculation directories, and they
// finish.
TEST_F(MainClusterSlurm, StopCancelsTheTasksAndResumeSendsThePointsAgain) {
    TMainForm& w = OpenProject();
    TStudyWindow* s = SendStudy(w, "held", "--hold");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(TMainFixture::WaitFor(
        [&] { return StatesAre(*s, "ожидает") && s->Button("StopButton")->isEnabled(); }, 60000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString();
    const QStringList held = StudyColumn(*s, "Расчет");
    s->Button("StopButton")->click();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return StatesAre(*s, "остановлен"); }, 60000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString();
    ASSERT_TRUE(s->Button("ResumeButton")->isEnabled());
    // Never started, the points leave no calculation directory behind.
    for (const QString& calc : held)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(w.config().Path) + "/" + calc))
            << calc.toStdString();

    s->findChild<QLineEdit*>("SbatchEdit")->setText("--time=00:05:00");
    s->Button("ResumeButton")->click();
    ASSERT_TRUE(TMainFixture::WaitFor([&] { return StatesAre(*s, "завершен"); }, 240000))
        << StudyColumn(*s, "Состояние").join(", ").toStdString() << "\n"
        << s->Header()->text().toStdString();
    // Each runs again in a directory made anew (within the same minute it may take the name of
    // the one removed).
    for (const QString& calc : StudyColumn(*s, "Расчет"))
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(w.config().Path) + "/" + calc +
                                      "/run-state.txt"))
            << calc.toStdString();
}
