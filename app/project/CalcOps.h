// Renaming and deleting a calculation directory of the open project. Nothing is shown here:
// each operation returns an outcome with the texts the main window shows (message box) and
// logs (memo), so the window stays thin and the rules are tested without widgets.
//
//     const Project::TRenameOutcome r =
//         Project::RenameCalc(path, oldText, newText, running && oldText == calcName);
//     if (!r.Message.empty()) dialogs.Inform(this, r.Message, r.Caption);  // information icon
//     if (!r.LogLine.empty()) Log(r.LogLine);
//     if (r.Result == Project::TRenameResult::Renamed) ResDir = r.NewResDir; else keep old text;
//
//     if (ask(Project::DeleteCalcQuestion(name)) == Ok) {
//         Project::TDeleteOutcome d = Project::DeleteCalc(path, name, running && ...);
//         if (d.Result == TDeleteResult::TrashUnavailable &&
//             ask(Project::TrashUnavailableQuestion) == Yes)   // Yes/No, default No
//             d = Project::DeleteCalc(path, name, running, TDeleteMode::Permanently);
//         if (!d.Message.empty()) dialogs.Inform(this, d.Message, d.Caption, TMsgIcon::Warning);
//         Log(d.LogLine); FillCalcsTree(); FillTree();
//     }
//
// Names and paths are UTF-8. The name of a calculation is one path component: it never
// contains "/" and is never empty, "." or "..". Names are compared exactly: the file system is
// case-sensitive, so "Calc" may be renamed to "calc" when no "calc" exists. A new name must be
// one the list can show and the user can rename back (IsValidCalcName).
#pragma once

#include <string>

namespace Project {

// The 13 characters a new calculation name may not contain.
inline constexpr const char* ForbiddenCalcChars = "~!@/#$%^&*=|`";

enum class TRenameResult {
    Renamed,        // the directory has the new name
    Unchanged,      // the new name equals the old one: nothing to do, nothing shown
    Running,        // the calculation is computing: its directory is not renamed
    ForbiddenChars, // the new name holds one of ForbiddenCalcChars
    InvalidName,    // begins with a dot or a blank, ends with a blank or a dot, or is blank
    NameExists,     // the new name is taken: nothing renamed
    Failed,         // the file system refused (old directory gone, no permission, ...)
};

struct TRenameOutcome {
    TRenameResult Result = TRenameResult::Failed;
    std::string Message;   // message box text, empty when nothing is shown
    std::string Caption;   // its caption ("Предупреждение!"); the icon is Information
    std::string LogLine;   // memo line, empty when nothing is logged
    std::string NewResDir; // Renamed: projectDir/newName/Results::ResultDirName
    std::string SystemError; // Failed: the operating system's reason (also in Message)
};

// A name the calculations list shows and that can be renamed back: not empty after trimming
// blanks, not beginning with a dot (a hidden directory is not listed) or a blank, not ending
// with a blank or a dot. Blanks are the ASCII white-space characters.
bool IsValidCalcName(const std::string& name);
inline constexpr const char* InvalidCalcNameText =
    "Недопустимое имя расчета: имя не может начинаться с точки или пробела, заканчиваться "
    "точкой или пробелом, или быть пустым.";

// Renames projectDir/oldName to projectDir/newName. An existing entry of the new name is never
// replaced, not even when it appears between the check and the rename.
TRenameOutcome RenameCalc(const std::string& projectDir, const std::string& oldName,
                          const std::string& newName, bool running);

enum class TDeleteMode {
    ToTrash,     // into the desktop's trash, from where it can be restored
    Permanently, // removed for good (after the user agreed: no trash could take it)
};

enum class TDeleteResult {
    Trashed,          // the directory is in the trash
    TrashUnavailable, // no trash could take it: nothing deleted; ask, then delete Permanently
    Deleted,          // the directory and everything in it are gone
    Running,          // the calculation is computing: nothing deleted
    InvalidName,      // not a single name of a real directory (a link, "", ".", "..", "a/b")
    Missing,          // no such directory (already gone): nothing to delete
    Failed,           // deleting stopped part way; what was deleted stays deleted
};

struct TDeleteOutcome {
    TDeleteResult Result = TDeleteResult::Failed;
    std::string Message; // message box text when something went wrong, else empty
    std::string Caption;
    // memo line: "Расчет: <name> перемещен в корзину" or "Расчет: <name> удален" on success
    std::string LogLine;
    std::string SystemError; // TrashUnavailable: why no trash took it
};

// The confirmation asked before DeleteCalc: OK and Cancel, question icon.
// "Удалить расчет <name>?\nКаталог расчета будет перемещен в корзину."
std::string DeleteCalcQuestion(const std::string& name);
inline constexpr const char* DeleteCalcCaption = "Подтверждение";
// Asked when no trash can take what is to be deleted: Yes/No, default No, warning icon.
inline constexpr const char* TrashUnavailableQuestion = "Корзина недоступна. Удалить безвозвратно?";
inline constexpr const char* TrashUnavailableCaption = "Внимание!";

// Moves projectDir/name into the trash, or with Permanently removes it with all its content.
// Symbolic links inside go as links: what they point to is never touched. Never throws.
TDeleteOutcome DeleteCalc(const std::string& projectDir, const std::string& name, bool running,
                          TDeleteMode mode = TDeleteMode::ToTrash);

} // namespace Project
