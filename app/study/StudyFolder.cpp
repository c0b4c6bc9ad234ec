/*
 * Lays out a study's folder under the project and guards it. CreateStudy checks the name and the
 * varied parameters, makes the folder with one mkdir so that an existing folder is refused, writes
 * base.cfg and then the study file, and removes the folder if either write fails. ReadStudyBase
 * accepts base.cfg back only at the cfg size and with the study's hash. TStudyLock words the
 * project lock's results for the user, StudyOwner reads a lock without taking it, and
 * OpenStudyLocked takes the lock before it reads the study file.
 */
#include "study/StudyFolder.h"

#include "model/CfgFile.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

using namespace Project;

namespace Study {

namespace fs = std::filesystem;

namespace {

// The same bytes are both written as base.cfg and hashed, so the study's hash matches the file
// exactly.
std::string CfgBytes(const Model::TModelParams& params) {
    unsigned char bytes[Model::CfgFileSize];
    Model::EncodeModelParams(params, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string SystemText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

std::string StudyDir(const std::string& projectDir, const std::string& name) {
    return (fs::path(projectDir) / StudiesDirName / name).string();
}

// Normalized first, so a trailing slash or ".." parts do not matter; a trailing slash leaves an
// empty filename, hence the step up. Example: "/p/.studies/v/" becomes "/p/.studies/v", whose
// parent is named ".studies", giving "/p".
std::optional<std::string> ProjectOfStudy(const std::string& studyDir) {
    fs::path dir = fs::absolute(studyDir).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    if (dir.parent_path().filename() != StudiesDirName) return std::nullopt;
    return dir.parent_path().parent_path().string();
}

// The leading-dot check also refuses "." and ".."; bytes of 0x80 and above pass, so UTF-8 names
// are accepted.
std::string StudyNameProblem(std::string_view name) {
    const std::string quoted = "'" + std::string(name) + "'";
    if (name.empty()) return "a study needs a name";
    if (name.size() > MaxStudyNameBytes)
        return "the study name is longer than " + std::to_string(MaxStudyNameBytes) + " bytes";
    if (name.front() == '.') return "the study name " + quoted + " may not begin with a dot";
    for (const char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "the study name " + quoted +
                   " is not a plain directory name (no slashes or control characters)";
    return {};
}

TStudyMade CreateStudy(const std::string& projectDir, const std::string& name,
                       const std::string& baseFile, const Model::TModelParams& base,
                       std::vector<TVariedParam> varied) {
    TStudyMade made;
    if (std::string why = StudyNameProblem(name); !why.empty()) {
        made.Error = why;
        return made;
    }
    if (std::string why = CheckVaried(varied); !why.empty()) {
        made.Error = why;
        return made;
    }
    const std::string dir = StudyDir(projectDir, name);
    std::error_code ec;
    // Only ".studies" is made here; its error is ignored because the mkdir below then fails and
    // reports it.
    fs::create_directories(fs::path(dir).parent_path(), ec);
    // Made here and now, or the study is another owner's: never two studies in one folder.
    if (::mkdir(dir.c_str(), 0777) != 0) {
        // EEXIST tells a taken name apart from every other failure.
        made.Error = errno == EEXIST
                         ? "a study named '" + name + "' exists already in " +
                               fs::path(dir).parent_path().string()
                         : "cannot create the directory " + dir + ": " + SystemText(errno);
        return made;
    }
    const std::string bytes = CfgBytes(base);
    made.Study = NewStudy(name, baseFile, CfgHash(bytes), std::move(varied));
    // base.cfg is written before the study file, and failed follows whichever write is tried last,
    // so the error names the file that failed; after either failure the new folder is removed
    // whole.
    Base::TFileWriteResult r = Base::WriteWholeFile(dir + "/" + StudyBaseName, bytes);
    std::string failed = dir + "/" + StudyBaseName;
    if (r) {
        r = WriteStudyFile(dir, made.Study);
        failed = dir + "/" + StudyFileName;
    }
    if (!r) {
        made.Error = "cannot write " + failed + ": " + r.Reason();
        fs::remove_all(dir, ec);
        return made;
    }
    made.Dir = dir;
    return made;
}

TBaseRead ReadStudyBase(const std::string& studyDir, const TStudy& study) {
    const std::string path = studyDir + "/" + StudyBaseName;
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
        // One byte more than a cfg file holds tells a longer file from a right one.
        bytes.resize(Model::CfgFileSize + 1);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        // Keeps only what was read: a 300-byte file gives 257 bytes and is refused below, while a
        // 256-byte file gives 256.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A short read sets failbit together with eofbit, so only a failure without end of file, such
    // as a file that cannot be opened, counts as unreadable.
    if (!in && !in.eof()) return {std::nullopt, path + ": cannot be read"};
    if (bytes.size() != Model::CfgFileSize)
        return {std::nullopt,
                path + ": not a model file of " + std::to_string(Model::CfgFileSize) + " bytes"};
    if (CfgHash(bytes) != study.BaseHash)
        return {std::nullopt, path + ": changed since the study was made; its points would not "
                                     "be the study's model"};
    // DecodeModelParams takes a raw byte array, so the checked bytes are copied into one.
    unsigned char raw[Model::CfgFileSize];
    std::copy(bytes.begin(), bytes.end(), raw);
    return {Model::DecodeModelParams(raw), {}};
}

std::string StudyLockHolderText(const TLockInfo& info) {
    const auto t = static_cast<std::time_t>(info.Time);
    std::tm local{};
    char when[32] = "?";
    // If localtime_r fails, the time shows as "?".
    if (::localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return info.User + "@" + info.Host + ", process " + std::to_string(info.Pid) + ", since " +
           when;
}

std::string TStudyLock::Acquire(const std::string& studyDir) {
    switch (Lock.Acquire(studyDir)) {
    case TLockResult::Taken:
        return {};
    case TLockResult::HeldByOther:
        return "the study " + studyDir + " is held by " +
               (Lock.Holder() ? StudyLockHolderText(*Lock.Holder()) : std::string("another copy"));
    case TLockResult::Unwritable:
        break;
    }
    // Without its lock a study could get a second owner, and its file could not be written.
    return "cannot take the study's lock in " + studyDir + ": the directory takes no new files";
}

std::optional<TLockInfo> StudyOwner(const std::string& studyDir) {
    std::ifstream in(fs::path(studyDir) / LockFileName, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than a lock file may hold is read, so an oversized file is told apart and
    // treated like no lock.
    std::string text(MaxLockFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (std::size_t(in.gcount()) > MaxLockFileBytes) return std::nullopt;
    text.resize(std::size_t(in.gcount()));
    std::optional<TLockInfo> owner = ParseLock(text);
    // A stale lock, judged against this host's name, gives nothing, so a gone process never shows
    // as the owner.
    if (owner && IsStale(*owner, TProjectLock::HostName())) return std::nullopt;
    return owner;
}

TStudyOpen OpenStudyLocked(const std::string& studyDir, TStudyLock& lock, bool mayWatch) {
    TStudyOpen open;
    // A folder without a study file is told as such, not as a lock not taken in it.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(studyDir) / StudyFileName, ec)) {
        // The file is missing, so ReadStudyFile's error supplies the wording with its path.
        open.Error = ReadStudyFile(studyDir).Error;
        return open;
    }
    // The lock first: the file read then is the last owner's final word.
    open.Held = lock.Acquire(studyDir);
    // With mayWatch, a lock held elsewhere only sets Held and the file is still read; the lock
    // object is then not held.
    if (!open.Held.empty() && !mayWatch) {
        open.Error = open.Held;
        return open;
    }
    TStudyRead read = ReadStudyFile(studyDir);
    if (!read.Study) {
        open.Error = read.Error;
        return open;
    }
    open.Study = std::move(read.Study);
    return open;
}

} // namespace Study
