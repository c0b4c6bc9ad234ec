// The rules of the new-project dialog's OK button, without widgets: which fields are refused
// and with what message, the project file's ".kvpr" extension, the project directory, the
// two questions asked before an existing directory is emptied, and its safe removal.
//
// The dialog (project/ui/NewProjectForm.h) runs them in this order:
//     TNewProjectPlan plan = PlanNewProject({name, location, fileName, subDir});
//     if (!plan.Ok) { warn(plan.Problem); stay open; }
//     std::vector<std::string> made;          // the directories this attempt creates
//     if (auto error = MakeDirs(plan.Location, &made); !error.empty()) { report; stay open; }
//     switch (ProjectDirState(plan.ProjectDir)) {
//     case TDirState::Missing: case TDirState::Empty: accept;
//     case TDirState::NotDirectory: report CreateDirError; stay open;
//     case TDirState::NotEmpty:
//         if (IsProtectedDir(plan.ProjectDir, home)) { warn ProtectedDirMessage; stay open; }
//         ask DirExistsQuestion, then SecondQuestion: anything but Yes stays open;
//         TRemoveOutcome r = RemoveProjectDir(plan.ProjectDir, home);   // into the trash
//         if (r.TrashUnavailable && ask TrashUnavailableQuestion == Yes)
//             r = RemoveProjectDir(plan.ProjectDir, home, TDeleteMode::Permanently);
//         Ok -> accept, else report.
//     }
//     every way that stays open: RemoveMadeDirs(made), so a failed attempt leaves nothing.
//
// Texts and paths are UTF-8. Paths are made absolute against the working directory and
// normalized ("/a/./b/../c/" -> "/a/c"), so the questions name the directory really meant.
#pragma once

#include "project/CalcOps.h"

#include <string>
#include <vector>

namespace Project {

inline constexpr const char* ProjectFileExtension = ".kvpr";
inline constexpr int MaxProjectNameLength = 99; // characters; the project file's field

struct TNewProjectInput {
    std::string Name;     // the project's name ("Название:")
    std::string Location; // where it goes ("Расположение:")
    std::string FileName; // the project file ("Имя файла:"), extension optional
    bool SubDir = true;   // make a sub-directory named after the project
};

// A message box of the dialog: OK button; Icon says which.
struct TNewProjectMessage {
    enum class TIcon { Warning, Error };
    std::string Text;
    std::string Caption;
    TIcon Icon = TIcon::Warning;
};

struct TNewProjectPlan {
    bool Ok = false;
    TNewProjectMessage Problem;  // when !Ok: the warning to show; the dialog stays open
    std::string Location;        // absolute, normalized: made with MakeDirs
    std::string ProjectDir;      // Location, or Location/Name with SubDir
    std::string ProjectFileName; // the file name with the ".kvpr" extension
};

// Checks the fields and works out the directory and the file name. Refused, each with
// "Не заполнено поле \"<field>\"" (empty) or "Недопустимое значение поля \"<field>\"" (not
// one path component: contains "/", is "." or ".."; or too long), caption "Предупреждение!":
// an empty or bad file name, an empty location, an empty or bad name. A name with a character
// that the project file cannot store (no Windows-1251 form) is refused with its own message.
TNewProjectPlan PlanNewProject(const TNewProjectInput& input);

// The file name with the extension ".kvpr": appended when there is no dot, put in place of a
// different extension (case-sensitive: "p.KVPR" -> "p.kvpr"), kept when it is ".kvpr".
std::string WithProjectExtension(const std::string& fileName);

// True when every character of the UTF-8 text has a Windows-1251 form (and the text is valid
// UTF-8).
bool HasCp1251Form(const std::string& utf8);

// Absolute and normalized, without a trailing "/" (except the root itself).
std::string NormalizedDir(const std::string& dir);

// Creates dir with all missing parents. Empty on success (also when it already existed), else
// the message to show: "Ошибка создания каталога \n" + dir + "\n" + the system's reason. When
// made is given, the directories created by this call are appended to it, the outermost first
// (also those made before a failure).
std::string MakeDirs(const std::string& dir, std::vector<std::string>* made = nullptr);

// Removes the directories of made (as MakeDirs listed them), innermost first, each only while
// it is still empty: an attempt that failed takes back what it made and nothing else.
void RemoveMadeDirs(const std::vector<std::string>& made);

enum class TDirState {
    Missing,      // nothing of that name (a dangling link counts as something: NotDirectory)
    Empty,        // an empty directory: used as it is, nothing to lose
    NotEmpty,     // a directory with content (or a link to one): the two questions
    NotDirectory, // a file or another non-directory is in the way
};
TDirState ProjectDirState(const std::string& dir);

// The two questions before an existing directory is emptied (captions "Внимание!",
// Yes/No/Cancel, default Cancel; the first with the question icon, the second with the
// warning icon). Both name the absolute, normalized directory; the second says that its content
// goes to the trash.
std::string DirExistsQuestion(const std::string& dir);
std::string SecondQuestion(const std::string& dir);
inline constexpr const char* QuestionCaption = "Внимание!";

// The file system root, the user's home directory and every directory above it are never
// removed. Both arguments are normalized first; symbolic links are not resolved (removing a
// link removes only the link).
bool IsProtectedDir(const std::string& dir, const std::string& home);
TNewProjectMessage ProtectedDirMessage(const std::string& dir);

struct TRemoveOutcome {
    bool Ok = false;
    bool TrashUnavailable = false; // ToTrash: no trash could take it, nothing was removed
    TNewProjectMessage Problem;    // when !Ok and not TrashUnavailable
};

// Moves dir with all its content into the trash, or with Permanently removes it (the new
// project then makes it afresh). A symbolic link, whether dir itself or inside it, goes as a
// link; what it points to stays. Refuses a protected directory. Never throws.
TRemoveOutcome RemoveProjectDir(const std::string& dir, const std::string& home,
                                TDeleteMode mode = TDeleteMode::ToTrash);

} // namespace Project
