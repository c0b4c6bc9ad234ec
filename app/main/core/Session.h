// The program's current state, without widgets: the open project, the calculation that is
// current and the one last started with its result directory, the model file and whether the
// parameters in memory are in it, and where the program, its data, its settings and the
// projects are. The main window owns one for the program's life and asks it for every name and
// path; its commands tell it what happened ("a model was read from this file").
//
//     Project::TAppConfig config;
//     Main::TSession session(programDir, config);
//     session.readFrom(settings);         // the last model, projects, page of Main.ini
//     session.settleProjectsDir();        // a projects directory that exists
//     session.makeCalcCurrent("calc 1");  // results of <project>/calc 1/dat-files
//     const QString cfg = session.firstCfgOf("calc 1"); // the model it was started with
//     session.modelRead(cfg, params);     // named, loaded; its 256 bytes kept
//     if (session.modelChanged(params)) ...ask before the parameters are replaced...
//     session.writeTo(settings);          // at the end
//
// The project file's content stays in the TAppConfig, which the window owns; the session only
// names it. When the program directory cannot be written, Main.ini goes to the user's XDG
// configuration directory and Projects and the user's Models to the XDG data directory.
#pragma once

#include "model/ModelParams.h"

#include <QString>

#include <array>
#include <optional>

namespace Project {
class TAppConfig;
class TAppSettings;
} // namespace Project

namespace Main {

class TSession {
public:
    // programDir: the directory of the program (made absolute), holding the engine libraries
    // and Models/; project: the open project's content, kept by the owner while the session
    // is used.
    TSession(const QString& programDir, Project::TAppConfig& project);

    // ---- The open project (its Opened flag says whether there is one) -----------------------
    Project::TAppConfig& project() { return Project; }
    const Project::TAppConfig& project() const { return Project; }

    // ---- Where things are --------------------------------------------------------------------
    const QString& programDir() const { return ProgramDir; }
    bool programDirWritable() const;
    // Where Projects and the user's Models live: the program directory when it is writable,
    // else the user's data directory.
    QString dataDir() const;
    QString settingsFile() const; // Main.ini, beside the program or in the user's config
    QString modelsDir() const;    // where the model file dialogs open
    QString defaultModelFile() const;
    // Where the open-project dialog starts and new projects are proposed.
    const QString& projectsDir() const { return ProjectsDir; }
    // The project file opened at the next start.
    const QString& lastProject() const { return LastProject; }

    // ---- Main.ini ---------------------------------------------------------------------------
    // The last model, the current result directory, the projects directory, the last project
    // and the model dialog's page, from the settings and back.
    void readFrom(const Project::TAppSettings& settings);
    void writeTo(Project::TAppSettings& settings) const;

    // ---- Projects ----------------------------------------------------------------------------
    // A projects directory that is not there (or none at all) becomes the data directory's
    // Projects, made if need be.
    void settleProjectsDir();
    void setLastProject(const QString& projectFile);
    // An opened project file: the directory that holds its project's directory becomes the
    // projects directory, so the next open dialog starts beside it.
    void projectsDirAbove(const QString& projectFile);

    // ---- The model file ----------------------------------------------------------------------
    const QString& modelFileName() const { return ModelFileName; }
    // The parameters in memory would be lost without a save: their 256 bytes differ from those
    // last read from or written to a cfg file. A new model, or none found at the start, with no
    // such bytes to compare, is changed; before any model nothing is.
    bool modelChanged(const Model::TModelParams& inMemory) const;
    bool modelLoaded() const { return ModelLoaded; } // a cfg file was read since the start
    // Read from path (named, loaded) or written as path (named): their bytes are kept.
    void modelRead(const QString& path, const Model::TModelParams& read);
    void modelWritten(const QString& path, const Model::TModelParams& written);
    void modelCreated(); // a new model from the dialog: shown unsaved while it differs
    void modelMissing(); // no cfg file at the start: nothing loaded
    // The status bar's model panel: " Модель:  <file name>", with a trailing "*" while changed;
    // " Модель:  не сохранена" for a changed new model.
    QString modelPanelText(const Model::TModelParams& inMemory) const;
    // Where the save-model dialog opens, and the name it proposes: the project's directory
    // while one is open, else the user's models directory; the model's file name, but never
    // the default model file itself.
    QString modelSaveDir() const;
    QString modelSaveName() const;
    // The last model file is gone: the data directory's default model is tried instead.
    void fallBackToDefaultModel();
    int cfgTabIndex() const { return CfgTabIndex; } // the model dialog's page, 0..6
    void setCfgTabIndex(int page) { CfgTabIndex = page; }

    // ---- Calculations ------------------------------------------------------------------------
    const QString& currentCalc() const { return CurrentCalc; } // whose box is ticked
    const QString& calcName() const { return CalcName; }       // the last started
    // The result directory the results tree shows (empty: none).
    const QString& resDir() const { return ResDir; }
    QString calcDir(const QString& name) const; // <project>/<name>
    QString resultDirOf(const QString& name) const;
    // The cfg copy a calculation was started with: the first "*.cfg" file of its directory in
    // name order, or an empty text.
    QString firstCfgOf(const QString& name) const;
    void makeCalcCurrent(const QString& name); // its results are shown
    void showResultsOf(const QString& name);   // shown, the current one stays
    // The current calculation's directory vanished: nothing is current, no results shown.
    void forgetCurrentCalc();
    void calcStarted(const QString& name, const QString& resultDir);
    // A rename went through: the renamed calculation's results are shown, and the current
    // calculation and a model file in its directory follow its new name.
    void calcRenamed(const QString& oldName, const QString& newName, const QString& newResDir);
    void calcDeleted(const QString& name); // no longer current, if it was
    // The project was closed or replaced: no calculation is current. The last result directory
    // stays, for Main.ini.
    void projectClosed() { CurrentCalc.clear(); }

    // ---- The results tree ----------------------------------------------------------------
    bool treeExpanded() const { return TreeExpanded; } // "Раскрыть все" was the last word
    void setTreeExpanded(bool expanded) { TreeExpanded = expanded; }

private:
    const QString ProgramDir;
    Project::TAppConfig& Project;
    QString ProjectsDir;
    QString LastProject;
    QString ModelFileName;
    // The 256 bytes last read or written; none: the parameters were never in a file.
    std::optional<std::array<unsigned char, Model::CfgFileSize>> ModelBytes;
    bool ModelUnnamed = false; // a new model, or none found at the start
    bool ModelLoaded = false;
    int CfgTabIndex = 0; // page index, 0..6
    QString CurrentCalc;
    QString CalcName;
    QString ResDir;
    bool TreeExpanded = false;
};

} // namespace Main
