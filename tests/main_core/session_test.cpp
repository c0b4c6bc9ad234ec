// The program's current state without a window: where a calculation's model and results are
// found, where the projects, models and settings go, what the model file and calculation events
// leave behind, and what goes to Main.ini.
#include "main/core/Session.h"
#include "project/AppConfig.h"
#include "project/AppSettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Main;

namespace {

void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A writable program directory with a session over an open project in <dir>/Projects/P.
struct TScratch {
    QTemporaryDir Dir;
    QString Program = Dir.path() + "/program";
    QString ProjectDir = Dir.path() + "/Projects/P";
    Project::TAppConfig Config;
    TSession Session{Program, Config};

    TScratch() {
        QDir().mkpath(Program + "/Models");
        QDir().mkpath(ProjectDir);
        Config.Path = ProjectDir.toStdString();
        Config.Opened = true;
    }
    // Session.readFrom with one settings value changed.
    void Read(QString Project::TAppSettings::*field, const QString& value) {
        Project::TAppSettings s(Program);
        s.*field = value;
        Session.readFrom(s);
    }
};

// The environment variable as it was, put back at the end of the scope.
class TEnvVar {
public:
    TEnvVar(const char* name, const QString& value) : Name(name), Old(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~TEnvVar() {
        if (Old.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Old);
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* Name;
    QByteArray Old;
};

} // namespace

TEST(Session, ACalculationBecomingCurrentFindsItsFirstCfgAndItsResults) {
    TScratch s;
    struct TCase {
        const char* Calc;
        std::vector<const char*> Files; // made in the calculation's directory; "/" ends a dir
        const char* Expected;           // the cfg found, relative to the calculation; "" none
    };
    const TCase cases[] = {
        {"none", {"301_ElectricParams.dat"}, ""},
        {"one", {"m.cfg"}, "m.cfg"},
        {"name order", {"b.cfg", "a.cfg", "0.txt"}, "a.cfg"},
        {"a directory is no file", {"a.cfg/", "z.cfg"}, "z.cfg"},
        {"only in the results", {"dat-files/", "dat-files/r.cfg"}, ""},
    };
    for (const TCase& c : cases) {
        const QString dir = s.ProjectDir + "/" + c.Calc;
        QDir().mkpath(dir);
        for (const QString file : c.Files) {
            if (file.endsWith('/'))
                QDir().mkpath(dir + "/" + file);
            else
                Touch(dir + "/" + file);
        }
        EXPECT_EQ(s.Session.calcDir(c.Calc), dir);
        EXPECT_EQ(s.Session.firstCfgOf(c.Calc), *c.Expected ? dir + "/" + c.Expected : QString())
            << c.Calc;
        s.Session.makeCalcCurrent(c.Calc);
        EXPECT_EQ(s.Session.currentCalc(), c.Calc);
        EXPECT_EQ(s.Session.resDir(), dir + "/dat-files");
    }
    // A calculation whose directory is not there has no model to load.
    EXPECT_EQ(s.Session.firstCfgOf("gone"), QString());
}

TEST(Session, AProjectsDirectoryThatIsNotThereBecomesTheDataDirectorysProjects) {
    TScratch s;
    Touch(s.Dir.path() + "/a file");
    const QString fallback = s.Program + "/Projects";
    struct TCase {
        QString Saved, Expected;
    };
    const TCase cases[] = {
        {"", fallback},
        {s.Dir.path() + "/Projects", s.Dir.path() + "/Projects"},
        {s.Dir.path() + "/gone", fallback},
        {s.Dir.path() + "/a file", fallback},
    };
    for (const TCase& c : cases) {
        s.Read(&Project::TAppSettings::ProjectsDir, c.Saved);
        s.Session.settleProjectsDir();
        EXPECT_EQ(s.Session.projectsDir(), c.Expected) << c.Saved.toStdString();
        EXPECT_TRUE(QFileInfo(c.Expected).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(s.Dir.path() + "/gone"));
}

TEST(Session, TheProjectsDirectoryIsTheOneAboveAnOpenedProject) {
    TScratch s;
    const std::pair<QString, QString> cases[] = {
        {"/data/Projects/P/P.kvpr", "/data/Projects"},
        {"/data/Projects/P/../Q/Q.kvpr", "/data/Projects"},
        {"/P/P.kvpr", "/"},
    };
    for (const auto& [file, expected] : cases) {
        s.Session.setLastProject(file);
        s.Session.projectsDirAbove(file);
        EXPECT_EQ(s.Session.projectsDir(), expected) << file.toStdString();
        EXPECT_EQ(s.Session.lastProject(), file);
    }
}

TEST(Session, AMissingModelFileFallsBackToTheDefaultModel) {
    TScratch s;
    Touch(s.Program + "/Models/Mine.cfg");
    const QString fallback = s.Program + "/Models/DefModel.cfg";
    EXPECT_EQ(s.Session.defaultModelFile(), fallback);
    const std::pair<QString, QString> cases[] = {
        {s.Program + "/Models/Mine.cfg", s.Program + "/Models/Mine.cfg"},
        {"", fallback},
        {s.Program + "/Models/Gone.cfg", fallback},
        {s.Program + "/Models", fallback}, // a directory is no model
    };
    for (const auto& [saved, expected] : cases) {
        s.Read(&Project::TAppSettings::LastModel, saved);
        s.Session.fallBackToDefaultModel();
        EXPECT_EQ(s.Session.modelFileName(), expected) << saved.toStdString();
    }
}

TEST(Session, SettingsProjectsAndModelsGoToTheUserDirectoriesWhenTheProgramsIsReadOnly) {
    QTemporaryDir dir;
    const TEnvVar config("XDG_CONFIG_HOME", dir.path() + "/config");
    const TEnvVar data("XDG_DATA_HOME", dir.path() + "/data");
    QDir().mkpath(dir.path() + "/program");
    QDir().mkpath(dir.path() + "/data/Kelvaro");
    Project::TAppConfig project;
    struct TCase {
        QString Program;
        bool Writable;
        QString Data, Settings;
    };
    // A program directory that is not there stands for one that cannot be written (the tests
    // may run as root, whom permission bits do not stop).
    const TCase cases[] = {
        {dir.path() + "/program", true, dir.path() + "/program", dir.path() + "/program/Main.ini"},
        {dir.path() + "/gone", false, dir.path() + "/data/Kelvaro",
         dir.path() + "/config/Kelvaro/Main.ini"},
    };
    for (const TCase& c : cases) {
        TSession session(c.Program, project);
        EXPECT_EQ(session.programDir(), c.Program);
        EXPECT_EQ(session.programDirWritable(), c.Writable);
        EXPECT_EQ(session.dataDir(), c.Data);
        EXPECT_EQ(session.settingsFile(), c.Settings);
        EXPECT_EQ(session.modelsDir(), c.Data + "/Models");
        EXPECT_EQ(session.defaultModelFile(), c.Data + "/Models/DefModel.cfg");
        session.settleProjectsDir();
        EXPECT_EQ(session.projectsDir(), c.Data + "/Projects");
        EXPECT_TRUE(QFileInfo(c.Data + "/Projects").isDir());
    }
    // A relative program directory is taken from the working directory.
    EXPECT_EQ(TSession("program", project).programDir(), QDir::current().filePath("program"));
}

// A model counts as changed only when its 256 bytes differ from those last read or written: an
// edit undone, or a value that is not a number, is no change; the status panel says the same.
TEST(Session, AModelIsChangedOnlyWhenItsBytesDifferFromTheLastReadOrWritten) {
    TScratch s;
    TSession& m = s.Session;
    Model::TModelParams p{};
    EXPECT_FALSE(m.modelChanged(p)); // nothing to lose before any model
    EXPECT_FALSE(m.modelLoaded());

    p.Gen.U = 20000;
    p.Other.kPist = std::numeric_limits<double>::quiet_NaN(); // never equal as a number
    m.modelRead("/m/a.cfg", p);
    EXPECT_TRUE(m.modelLoaded());
    Model::TModelParams now = p;
    struct TCase {
        const char* What;
        std::function<void(Model::TModelParams&)> Edit;
        bool Changed;
        QString Panel;
    };
    const TCase cases[] = {
        {"as read", [](Model::TModelParams&) {}, false, " Модель:  a.cfg"},
        {"voltage 30 kV", [](Model::TModelParams& q) { q.Gen.U = 30000; }, true,
         " Модель:  a.cfg*"},
        {"and back to 20 kV", [](Model::TModelParams& q) { q.Gen.U = 20000; }, false,
         " Модель:  a.cfg"},
        {"zero with a sign", [](Model::TModelParams& q) { q.Gen.R = -0.0; }, true,
         " Модель:  a.cfg*"},
    };
    for (const TCase& c : cases) {
        c.Edit(now);
        EXPECT_EQ(m.modelChanged(now), c.Changed) << c.What;
        EXPECT_EQ(m.modelPanelText(now), c.Panel) << c.What;
    }

    m.modelWritten("/m/b.cfg", now);
    EXPECT_EQ(m.modelFileName(), "/m/b.cfg");
    EXPECT_FALSE(m.modelChanged(now));
    EXPECT_EQ(m.modelPanelText(now), " Модель:  b.cfg");

    // A new model is unsaved while it differs from the file; the same bytes are the file's.
    m.modelCreated();
    EXPECT_FALSE(m.modelChanged(now));
    EXPECT_EQ(m.modelPanelText(now), " Модель:  b.cfg");
    Model::TModelParams created = now;
    created.Gen.C = 3e-4;
    EXPECT_TRUE(m.modelChanged(created));
    EXPECT_EQ(m.modelPanelText(created), " Модель:  не сохранена");

    // No model file at the start: whatever is in memory is in no file.
    m.modelMissing();
    EXPECT_TRUE(m.modelChanged(now));
    EXPECT_FALSE(m.modelLoaded());
    EXPECT_EQ(m.modelPanelText(now), " Модель:  не сохранена");
    EXPECT_EQ(m.modelFileName(), "/m/b.cfg");
}

// The save dialog never offers the default model file, which every start falls back to.
TEST(Session, TheModelIsSavedIntoTheProjectOrTheUsersModelsButNeverOverTheDefault) {
    TScratch s;
    TSession& m = s.Session;
    const QString models = s.Program + "/Models";
    struct TCase {
        bool ProjectOpen;
        QString Model, Dir, Name;
    };
    const TCase cases[] = {
        {true, s.ProjectDir + "/calc 1/DefModel.cfg", s.ProjectDir, "DefModel.cfg"},
        {true, models + "/DefModel.cfg", s.ProjectDir, "DefModel.cfg"},
        {false, s.ProjectDir + "/calc 1/DefModel.cfg", models, ""},
        {false, models + "/DefModel.cfg", models, ""},
        {false, "/elsewhere/Mine.cfg", models, "Mine.cfg"},
    };
    for (const TCase& c : cases) {
        s.Config.Opened = c.ProjectOpen;
        m.modelRead(c.Model, {});
        EXPECT_EQ(m.modelSaveDir(), c.Dir) << c.Model.toStdString();
        EXPECT_EQ(m.modelSaveName(), c.Name) << c.Model.toStdString();
    }
}

TEST(Session, TheCurrentAndTheStartedCalculationFollowRenamesAndDeletes) {
    TScratch s;
    TSession& c = s.Session;
    const QString p = s.ProjectDir;
    c.makeCalcCurrent("A");
    c.calcStarted("B", p + "/B/dat-files");
    EXPECT_EQ(c.currentCalc(), "A"); // the started one is selected by the list, not here
    EXPECT_EQ(c.calcName(), "B");
    EXPECT_EQ(c.resDir(), p + "/B/dat-files");

    c.modelRead(p + "/A/DefModel.cfg", {});
    c.calcRenamed("A", "A2", p + "/A2/dat-files");
    EXPECT_EQ(c.currentCalc(), "A2");
    EXPECT_EQ(c.resDir(), p + "/A2/dat-files");
    EXPECT_EQ(c.modelFileName(), p + "/A2/DefModel.cfg"); // the cfg copy moved with it
    c.calcRenamed("X", "Y", p + "/Y/dat-files");
    EXPECT_EQ(c.currentCalc(), "A2");
    EXPECT_EQ(c.resDir(), p + "/Y/dat-files");
    EXPECT_EQ(c.modelFileName(), p + "/A2/DefModel.cfg");

    c.calcDeleted("X");
    EXPECT_EQ(c.currentCalc(), "A2");
    c.showResultsOf("C");
    c.calcDeleted("A2");
    EXPECT_EQ(c.currentCalc(), "");
    EXPECT_EQ(c.resDir(), p + "/C/dat-files");

    c.makeCalcCurrent("C");
    c.projectClosed(); // the last results stay for Main.ini
    EXPECT_EQ(c.currentCalc(), "");
    EXPECT_EQ(c.resDir(), p + "/C/dat-files");
    c.makeCalcCurrent("C");
    c.forgetCurrentCalc(); // renamed or deleted from outside: nothing shown
    EXPECT_EQ(c.currentCalc(), "");
    EXPECT_EQ(c.resDir(), "");
    EXPECT_EQ(c.calcName(), "B");
}

TEST(Session, MainIniKeepsTheModelTheResultsTheProjectsAndTheDialogPage) {
    TScratch s;
    Project::TAppSettings in(s.Program);
    in.LastModel = "/m/a.cfg";
    in.ResDir = "/p/P/A/dat-files";
    in.ProjectsDir = "/p";
    in.LastProject = "/p/P/P.kvpr";
    in.CfgTabIndex = 4;
    s.Session.readFrom(in);
    Project::TAppSettings out(s.Program);
    s.Session.writeTo(out);
    EXPECT_EQ(out.LastModel, in.LastModel);
    EXPECT_EQ(out.ResDir, in.ResDir);
    EXPECT_EQ(out.ProjectsDir, in.ProjectsDir);
    EXPECT_EQ(out.LastProject, in.LastProject);
    EXPECT_EQ(out.CfgTabIndex, 4);

    // What this session did goes back.
    s.Session.makeCalcCurrent("B");
    s.Session.modelWritten("/m/b.cfg", {});
    s.Session.setCfgTabIndex(2);
    s.Session.writeTo(out);
    EXPECT_EQ(out.ResDir, s.ProjectDir + "/B/dat-files");
    EXPECT_EQ(out.LastModel, "/m/b.cfg");
    EXPECT_EQ(out.CfgTabIndex, 2);
}
