// A main window over a scratch program directory: the engine libraries and the default model of
// the build's program directory linked in, answered by the scripted dialogs.
//
//     TMainFixture f;                       // program directory made, no Main.ini
//     f.WriteFastModel();                   // optional: Models/Fast.cfg as the last model
//     auto& w = f.Open();                   // the window, constructed as the program does
//     f.Dialogs.Answers.push_back(...);  w.run().count();  f.WaitFor([&] { ... });
#pragma once

#include "main/CalcsList.h"
#include "main/MainForm.h"
#include "main/ResultsPanel.h"
#include "model/CfgFile.h"
#include "project/AppSettings.h"
#include "tests/support/ScratchTrash.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class TMainFixture {
public:
    TMainFixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-main-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        Dir = QString::fromStdString(pattern);
        const QString bin = QStringLiteral(KELVARO_BIN_DIR);
        for (const char* lib : {"Kelvaro_eng.so", "Kelvaro_alt.so"})
            QFile::link(bin + "/" + lib, Dir + "/" + lib);
        QDir().mkpath(Dir + "/Models");
        QFile::copy(bin + "/Models/DefModel.cfg", Dir + "/Models/DefModel.cfg");
    }
    ~TMainFixture() {
        Window.reset();
        std::error_code ec;
        std::filesystem::permissions(Dir.toStdString(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Dir.toStdString(), ec);
    }
    TMainFixture(const TMainFixture&) = delete;
    TMainFixture& operator=(const TMainFixture&) = delete;

    // A model that runs in a fraction of a second: 2 us of model time on a short grid. A long
    // model (the default grid and end time) runs for many seconds, to be stopped.
    QString WriteFastModel(double endTime = 2e-6, const char* name = "Fast.cfg") {
        return WriteModel(endTime, true, name);
    }
    QString WriteLongModel() { return WriteModel(3.05e-5, false, "Long.cfg"); }

    QString WriteModel(double endTime, bool shortGrid, const char* name) {
        Model::TModelParams p{};
        EXPECT_EQ(Model::ReadCfg((Dir + "/Models/DefModel.cfg").toStdString(), p), 0);
        p.Time.EndTime = endTime;
        p.Time.TBeginWSave = endTime / 2;
        p.Time.TPeriodWSave = endTime / 4;
        if (shortGrid) {
            p.Grid.LengthMat = 20000;   // micrometres
            p.Grid.LengthTrMat = 12000; // micrometres
        }
        const QString path = Dir + "/Models/" + name;
        EXPECT_TRUE(Model::WriteCfg(path.toStdString(), p));
        Project::TAppSettings s(Dir);
        s.Load(Dir + "/Main.ini");
        s.LastModel = path;
        s.CountFuncNum = 1;
        EXPECT_TRUE(s.Save(Dir + "/Main.ini"));
        return path;
    }

    Main::TMainForm& Open() {
        Window = std::make_unique<Main::TMainForm>(Dir, Dialogs);
        return *Window;
    }

    // Lets the event loop run until cond holds; false when it did not within the guard time.
    template <class F> static bool WaitFor(F cond, int guardMs = 120000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > guardMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Windows closed by the test are deleted as the program's event loop would.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::msleep(2);
        }
        return true;
    }

    QString Dir;
    Widgets::TScriptedDialogs Dialogs;
    std::unique_ptr<Main::TMainForm> Window;
};

// Answers the next new-project dialog with a project `name` in `location` (sub-directory on).
inline void ScriptNewProject(Widgets::TScriptedDialogs& d, const QString& location,
                             const QString& name = QStringLiteral("P")) {
    d.Forms.push_back([=](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("NameEdit")->setText(name);
        dialog.findChild<QLineEdit*>("PathEdit")->setText(location);
        dialog.findChild<QLineEdit*>("FileNameEdit")->setText(name);
        dialog.findChild<QCheckBox*>("SubDirChB")->setChecked(true);
        dialog.findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
}
