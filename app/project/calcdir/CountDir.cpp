#include "project/calcdir/CountDir.h"

#include "model/CfgFile.h"
#include "model/report/ModelReport.h"

#include <filesystem>
#include <system_error>
#include <utility>

using namespace Model;
using namespace Base;

namespace Project {

namespace fs = std::filesystem;

namespace {

// Far more starts than fit in one minute; only a directory full of foreign entries of these
// names could use them all up.
constexpr int MaxCounter = 100000;

TCountDirResult& Failed(TCountDirResult& r, ECountDirFailure failure, const std::string& path,
                        const std::string& reason) {
    r.Failure = failure;
    r.FailedPath = path;
    r.Reason = reason;
    return r;
}

// A directory this start made and could not fill (a full disk): taken away again, as it would
// stay an empty entry in the project with nothing calculated into it.
TCountDirResult& Unmade(TCountDirResult& r, ECountDirFailure failure, const std::string& path,
                        const std::string& reason) {
    std::error_code ec;
    fs::remove_all(r.CalcDir, ec);
    return Failed(r, failure, path, reason);
}

} // namespace

std::string CfgCopyName(const std::string& modelFileName) {
    const fs::path name = fs::path(modelFileName).filename();
    if (name.empty() || name == "." || name == "..") return "Model.cfg";
    return name.string();
}

TCountDirMaker::TCountDirMaker(TLocalClock clock) : Clock(std::move(clock)) {}

TCountDirResult TCountDirMaker::CreateCountDir(const std::string& projectDir,
                                               const std::string& modelFileName,
                                               const TModelParams& params) {
    TCountDirResult r;
    const std::string baseName = CalcBaseName(Clock());
    const std::string basePath = (fs::path(projectDir) / baseName).string();

    // A second start in the same project within the same minute continues the counter.
    int counter = basePath == LastBasePath ? Counter + 1 : 0;
    LastBasePath = basePath;

    std::error_code ec;
    bool created = false;
    for (; counter <= MaxCounter; ++counter) {
        r.CalcName = CalcNameWithCounter(baseName, counter);
        r.CalcDir = (fs::path(projectDir) / r.CalcName).string();
        created = fs::create_directory(r.CalcDir, ec);
        // false without an error: a directory of that name exists; file_exists: a file does.
        if (created || (ec && ec != std::errc::file_exists)) break;
    }
    if (counter > MaxCounter) counter = MaxCounter;
    Counter = counter;
    Name = r.CalcName;
    r.CountDir = (fs::path(r.CalcDir) / Results::ResultDirName).string();
    Dir = r.CountDir;

    if (!created) {
        // Every name of the minute taken without an error: say so rather than nothing.
        const std::error_code why = ec ? ec : std::make_error_code(std::errc::file_exists);
        return Failed(r, ECountDirFailure::DirNotCreated, r.CalcDir, why.message());
    }
    const std::string cfgPath = (fs::path(r.CalcDir) / CfgCopyName(modelFileName)).string();
    if (const TFileWriteResult w = WriteCfg(cfgPath, params); !w)
        return Unmade(r, ECountDirFailure::FileNotWritten, cfgPath, w.Reason());
    const std::string reportPath = (fs::path(r.CalcDir) / ModelReportFileName).string();
    if (const TFileWriteResult w = WriteReport(reportPath, params); !w)
        return Unmade(r, ECountDirFailure::FileNotWritten, reportPath, w.Reason());
    fs::create_directory(r.CountDir, ec);
    if (ec || !fs::is_directory(r.CountDir)) {
        const std::error_code why = ec ? ec : std::make_error_code(std::errc::not_a_directory);
        return Unmade(r, ECountDirFailure::DirNotCreated, r.CountDir, why.message());
    }
    r.Ok = true;
    return r;
}

} // namespace Project
