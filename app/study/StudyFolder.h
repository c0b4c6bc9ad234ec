// The folder of a parameter study, "<project>/.studies/<name>/", which the calculations list does
// not show: the study file, the copy of the base model "base.cfg" (a resume runs the same model,
// checked by its hash) and the study lock. The lock is the project lock's file and rule in the
// study's folder: whoever runs or submits the study holds it, a point's own process does not.
// The project lock does not stop a runner, so it cannot keep two owners off one study.
//
//     TStudyMade made = CreateStudy(projectDir, "voltage", "model.cfg", base, varied);
//     if (!made.Error.empty()) fail(made.Error);          // name taken, not a plain name, disk
//     TStudyLock lock;
//     if (std::string why = lock.Acquire(made.Dir); !why.empty()) fail(why);  // "... held by ..."
//     ... run the points, WriteStudyFile(made.Dir, study) after each change ...
//     lock.Release();                                      // or at destruction
//
//     TStudyLock again;                                    // later: a resume
//     TStudyOpen open = OpenStudyLocked(studyDir, again, false);
//     if (!open.Study) fail(open.Error);
//     TBaseRead base = ReadStudyBase(studyDir, *open.Study);   // refused when base.cfg changed
#pragma once

#include "model/ModelParams.h"
#include "project/ProjectLock.h"
#include "study/StudyFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Study {

inline constexpr const char* StudiesDirName = ".studies";
inline constexpr const char* StudyBaseName = "base.cfg";
inline constexpr std::size_t MaxStudyNameBytes = 255;

// "<projectDir>/.studies/<name>".
std::string StudyDir(const std::string& projectDir, const std::string& name);

// The project of a study folder "<project>/.studies/<name>"; nothing when the path is not one.
std::optional<std::string> ProjectOfStudy(const std::string& studyDir);

// Why name cannot name a study folder (empty, ".", "..", a dot-name, a slash, a control
// character, too long); empty when it can.
std::string StudyNameProblem(std::string_view name);

struct TStudyMade {
    std::string Dir;   // the study folder, once made
    TStudy Study;      // its points all waiting
    std::string Error; // why no study was made; nothing is left on disk then
};

// Makes the study folder with base.cfg (the base parameter set; its hash goes into the study)
// and the study file. Refuses a name that is not a plain directory name or whose folder exists.
TStudyMade CreateStudy(const std::string& projectDir, const std::string& name,
                       const std::string& baseFile, const Model::TModelParams& base,
                       std::vector<TVariedParam> varied);

struct TBaseRead {
    std::optional<Model::TModelParams> Params;
    std::string Error; // missing, not 256 bytes, or not the model the study was made of
};
// The study's base parameter set from its folder, checked against the study's hash.
TBaseRead ReadStudyBase(const std::string& studyDir, const TStudy& study);

// "<user>@<host>, process <pid>, since <yyyy-mm-dd hh:mm>" in local time.
std::string StudyLockHolderText(const Project::TLockInfo& info);

// The live owner of studyDir as its lock names it, without taking the lock: a watcher looks
// every second, and a lock taken and released that often could refuse a real owner. Nothing
// when no lock is there, when it cannot be read, or when its owner is gone.
std::optional<Project::TLockInfo> StudyOwner(const std::string& studyDir);

// The study lock: one owner of a study at a time.
class TStudyLock {
public:
    // Takes the lock of studyDir (a stale one is taken over). Empty when taken; else the sentence
    // for the user: held by another live owner ("... is held by <holder>") or not writable.
    std::string Acquire(const std::string& studyDir);
    void Release() { Lock.Release(); }
    bool Held() const { return Lock.Held(); }
    const std::optional<Project::TLockInfo>& Holder() const { return Lock.Holder(); }

private:
    Project::TProjectLock Lock;
};

// A study opened by its owner or a watcher: its file as read under its lock.
struct TStudyOpen {
    std::optional<TStudy> Study; // none when Error says why
    std::string Held;            // why the lock was not taken; a study read so is read only
    std::string Error;           // no study file, the lock held by another, or a bad file
};
// Takes the study's lock, then reads its file, so the file read is the last owner's final word.
// A folder without a study file is refused before any lock is tried in it. With mayWatch a study
// whose lock another owner holds is read all the same, to be shown and not written (Held says
// why); without it, that is the Error.
TStudyOpen OpenStudyLocked(const std::string& studyDir, TStudyLock& lock, bool mayWatch);

} // namespace Study
