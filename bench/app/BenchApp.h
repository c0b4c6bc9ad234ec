// What the desktop program's benches share: dialogs nobody answers, a settling event loop, the
// median, a window's picture, and a scratch program directory with a project in it, made as the
// program would find them after an install and a first project.
//
//     QTemporaryDir prog;
//     Model::TModelParams params{};
//     const auto model = Bench::MakeProgramDir(prog.path(), {"Kelvaro_eng.so", "help"},
//                                              modelFile, endTimeS, params);
//     const auto project = Bench::MakeGraniteProject(prog.path());
//     if (!model || !project) return 1;
//     Bench::TSilentDialogs dialogs;
//     Main::TMainForm window(prog.path(), dialogs);
#pragma once

#include "model/CfgFile.h"
#include "project/AppConfig.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Bench {

// Nobody answers during a bench: boxes take their Escape answer, dialogs are cancelled.
class TSilentDialogs : public Widgets::TDialogs {
public:
    Widgets::TMsgButton Message(QWidget*, const Widgets::TMessageRequest& r) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.Text));
        return r.Escape;
    }
    std::optional<QString> OpenFile(QWidget*, const Widgets::TFileRequest&) override { return {}; }
    std::optional<QString> SaveFile(QWidget*, const Widgets::TFileRequest&) override { return {}; }
    std::optional<QString> ChooseDirectory(QWidget*, const QString&, const QString&) override {
        return {};
    }
    int Exec(QDialog&) override { return 0; }
};

// Lets the event loop run for ms milliseconds, windows closed meanwhile deleted.
inline void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The widget's picture as dir/name; nothing without a dir.
inline void Shot(QWidget* w, const QString& dir, const char* name) {
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(dir);
    const QString file = dir + "/" + name;
    if (!w->grab().save(file)) std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

// A program directory in dir: links to the build's files named, and the model of modelFile
// (with its end time set when endTimeS > 0) in Models/. The model file's path there, or nothing
// with the reason printed.
inline std::optional<QString> MakeProgramDir(const QString& dir,
                                             std::initializer_list<const char*> buildFiles,
                                             const QString& modelFile, double endTimeS,
                                             Model::TModelParams& params) {
    for (const char* file : buildFiles)
        QFile::link(QStringLiteral(KELVARO_BIN_DIR "/") + file, dir + "/" + file);
    if (Model::ReadCfg(modelFile.toStdString(), params) != Model::CfgReadOk) {
        std::fprintf(stderr, "cannot read the model %s\n", qPrintable(modelFile));
        return std::nullopt;
    }
    if (endTimeS > 0) params.Time.EndTime = endTimeS;
    const QString model = dir + "/Models/" + QFileInfo(modelFile).fileName();
    if (!QDir().mkpath(dir + "/Models") || !Model::WriteCfg(model.toStdString(), params)) {
        std::fprintf(stderr, "cannot write the model %s\n", qPrintable(model));
        return std::nullopt;
    }
    return model;
}

// The project "Разряд в граните" in dir/Projects/Granite, saved; nothing when it cannot be.
inline std::optional<Project::TAppConfig> MakeGraniteProject(const QString& dir) {
    Project::TAppConfig project;
    project.ProjectName = "Разряд в граните";
    project.Path = (dir + "/Projects/Granite").toStdString();
    project.FileName = "Granite.kvpr";
    QDir().mkpath(dir + "/Projects");
    if (!project.SaveToFile()) {
        std::fprintf(stderr, "cannot save the project in %s\n", project.Path.c_str());
        return std::nullopt;
    }
    return project;
}

} // namespace Bench
