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
//         const Project::TDeleteOutcome d = Project::DeleteCalc(path, name, running && ...);
//         if (!d.Message.empty()) dialogs.Inform(this, d.Message, d.Caption, TMsgIcon::Warning);
//         Log(d.LogLine); FillCalcsTree(); FillTree();
//     }
//
// Names and paths are UTF-8. The name of a calculation is one path component: it never
// contains "/" and is never empty, "." or "..". Names are compared exactly: the file system is
// case-sensitive, so "Calc" may be renamed to "calc" when no "calc" exists.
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
    NameExists,     // the new name is taken (or is empty, "." or ".."): nothing renamed
    Failed,         // the file system refused (old directory gone, no permission, ...)
};

struct TRenameOutcome {
    TRenameResult Result = TRenameResult::Failed;
    std::string Message;   // message box text, empty when nothing is shown
    std::string Caption;   // its caption ("Предупреждение!"); the icon is Information
    std::string LogLine;   // memo line, empty when nothing is logged
    std::string NewResDir; // Renamed: projectDir/newName/dat-files
    std::string SystemError; // Failed: the operating system's reason (not shown by default)
};

// Renames projectDir/oldName to projectDir/newName. An existing entry of the new name is never
// replaced, not even when it appears between the check and the rename.
TRenameOutcome RenameCalc(const std::string& projectDir, const std::string& oldName,
                          const std::string& newName, bool running);

enum class TDeleteResult {
    Deleted,     // the directory and everything in it are gone
    Running,     // the calculation is computing: nothing deleted
    InvalidName, // not a single name of a real directory (a link, "", ".", "..", "a/b")
    Missing,     // no such directory (already gone): nothing to delete
    Failed,      // deleting stopped part way; what was deleted stays deleted
};

struct TDeleteOutcome {
    TDeleteResult Result = TDeleteResult::Failed;
    std::string Message; // message box text when something went wrong, else empty
    std::string Caption;
    std::string LogLine; // memo line: "Расчет: <name> удален" on success
};

// The confirmation asked before DeleteCalc: OK and Cancel, question icon.
std::string DeleteCalcQuestion(const std::string& name); // "Удалить расчет <name>?"
inline constexpr const char* DeleteCalcCaption = "Подтверждение";

// Removes projectDir/name with all its content. Symbolic links inside are removed as links:
// what they point to is never touched. Never throws.
TDeleteOutcome DeleteCalc(const std::string& projectDir, const std::string& name, bool running);

} // namespace Project
