// Making the directory of a new calculation inside a project directory: the directory named
// by the start's date and minute, the model's cfg copy, the model report and the result
// directory (Results::ResultDirName) for the engine's result files. A failure comes back as its
// kind, the path and the system's reason; nothing is shown here.
#pragma once

#include "model/ModelParams.h"
#include "project/calcdir/CalcName.h"
#include "results/ResultListing.h"

#include <string>

namespace Project {

// What could not be made.
enum class ECountDirFailure {
    None,
    DirNotCreated,  // the calculation directory or its result directory
    FileNotWritten, // the cfg copy or the model report
};

struct TCountDirResult {
    bool Ok = false;      // directory, cfg copy, report and result directory were all made
    std::string CalcName; // the calculation's name: its directory's name in the project
    std::string CalcDir;  // project directory / CalcName
    std::string CountDir; // CalcDir / Results::ResultDirName: the engine's output directory
    ECountDirFailure Failure = ECountDirFailure::None;
    std::string FailedPath; // the directory or file that could not be made, when not Ok
    std::string Reason;     // the system's reason for it ("No space left on device")
};

// The name of a calculation's cfg copy: the file-name part of modelFileName, "Model.cfg" when
// that has none.
std::string CfgCopyName(const std::string& modelFileName);

// Keeps, like the main window does for the program's life, the last start's base path and the
// counter of starts within its minute.
class TCountDirMaker {
public:
    explicit TCountDirMaker(TLocalClock clock = LocalNow);

    // Makes a new calculation directory in projectDir, which must exist. The copy of params is
    // named like the file-name part of modelFileName ("Model.cfg" when that has none).
    //
    // The directory is made with one atomic create: when the name is taken, by an earlier
    // calculation or by another process starting in the same minute, the next counter is
    // tried, so two calculations never share a directory and no earlier results are
    // overwritten. On failure the result still names the directory that was meant; a directory
    // made by this call whose files could not be written (a full disk) is removed again.
    TCountDirResult CreateCountDir(const std::string& projectDir, const std::string& modelFileName,
                                   const Model::TModelParams& params);

    const std::string& CalcName() const { return Name; }
    const std::string& CountDir() const { return Dir; }
    int CalcNameCounter() const { return Counter; }

private:
    TLocalClock Clock;
    std::string LastBasePath;
    std::string Name;
    std::string Dir;
    int Counter = 0;
};

// The program's message texts of the two failures (UTF-8), followed by the path concerned, a
// line break and the system's reason.
inline constexpr const char* CreateDirErrorText = "Ошибка создания каталога \n";
inline constexpr const char* WriteFileErrorText = "Ошибка записи файла \n";

} // namespace Project
