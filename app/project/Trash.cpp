#include "project/Trash.h"

#include "base/Cp1251.h"
#include "base/FileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Project {

namespace {

constexpr const char* InfoSuffix = ".trashinfo";
constexpr std::size_t MaxNameBytes = 255;
constexpr int MaxCandidates = 10000;

std::string Reason(int error) {
    return std::strerror(error);
}

// Makes dir (and its missing parents) with mode 0700; true when it is a directory afterwards.
bool MakePrivateDirs(const fs::path& dir) {
    fs::path p;
    for (const fs::path& part : dir) {
        p /= part;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A trash directory fit for use: a real directory (not a link) of this user, and its "files"
// and "info" directories (made when missing).
bool UsableTrash(const fs::path& trash, std::string& error) {
    struct stat st {};
    if (::lstat(trash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = trash.string() + ": " + Reason(errno ? errno : EPERM);
        return false;
    }
    for (const char* sub : {"files", "info"}) {
        const fs::path p = trash / sub;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
            error = p.string() + ": " + Reason(errno);
            return false;
        }
        struct stat s {};
        if (::lstat(p.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) {
            error = p.string() + ": " + Reason(ENOTDIR);
            return false;
        }
    }
    return true;
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames item into trash/files under a free name, its record written first (so that a name is
// never taken twice, not even by another program trashing at the same moment). Returns 0 or
// the errno of the step that failed; nothing is left behind on failure.
int MoveInto(const fs::path& trash, const fs::path& item, const std::string& infoPath,
             std::string& trashedPath) {
    const std::string record = "[Trash Info]\nPath=" + TrashInfoPathValue(infoPath) +
                               "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string base = item.filename().string();
    for (int n = 1; n <= MaxCandidates; ++n) {
        const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
        const std::string name =
            Base::CutUtf8(base, MaxNameBytes - std::strlen(InfoSuffix) - suffix.size()) + suffix;
        const std::string info = (trash / "info" / (name + InfoSuffix)).string();
        const std::string target = (trash / "files" / name).string();
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) { // a stray item without its record
            ::close(fd);
            ::unlink(info.c_str());
            continue;
        }
        const bool written = Base::WriteAll(fd, record) && ::fsync(fd) == 0;
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(info.c_str());
            return written ? EIO : writeError;
        }
        const int error = RenameNoReplace(item.string(), target);
        if (error == EEXIST) {
            ::unlink(info.c_str());
            continue;
        }
        if (error != 0) {
            ::unlink(info.c_str());
            return error;
        }
        trashedPath = target;
        return 0;
    }
    return EEXIST;
}

// The top directory of the mount that holds dir: the last ancestor on the same device.
fs::path MountTop(const fs::path& dir, dev_t device) {
    fs::path top = dir;
    for (fs::path p = dir; p.has_relative_path(); p = p.parent_path()) {
        struct stat st {};
        const fs::path up = p.parent_path();
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// The device of path, or of its nearest existing ancestor: the file system a trash there is
// (or would be) on.
bool DeviceOfNearest(fs::path path, dev_t& device) {
    for (;; path = path.parent_path()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        if (!path.has_relative_path()) return false;
    }
}

} // namespace

std::string HomeTrashDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return (fs::path(data) / "Trash").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return (fs::path(home) / ".local" / "share" / "Trash").string();
}

std::string TrashInfoPathValue(const std::string& path) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
    return out;
}

TTrashOutcome MoveToTrash(const std::string& path) {
    TTrashOutcome out;
    std::error_code ec;
    fs::path item = fs::absolute(fs::path(path), ec);
    if (ec) {
        out.Error = path + ": " + ec.message();
        return out;
    }
    item = item.lexically_normal();
    if (!item.has_filename()) item = item.parent_path();
    struct stat own {};
    if (!item.has_relative_path() || ::lstat(item.c_str(), &own) != 0) {
        out.Error = item.string() + ": " + Reason(item.has_relative_path() ? errno : EINVAL);
        return out;
    }

    // The user's own trash, when the item lies on its file system.
    std::string why;
    bool otherMount = false; // the same device, but a rename cannot cross the mounts
    const std::string homeTrash = HomeTrashDir();
    if (homeTrash.empty()) {
        why = "no home directory";
    } else if (!MakePrivateDirs(homeTrash)) {
        why = homeTrash + ": " + Reason(errno);
    } else if (UsableTrash(homeTrash, why)) {
        struct stat st {};
        const fs::path files = fs::path(homeTrash) / "files";
        if (::stat(files.c_str(), &st) == 0 && st.st_dev == own.st_dev) {
            const int error = MoveInto(homeTrash, item, item.string(), out.TrashedPath);
            if (error == 0) {
                out.Moved = true;
                return out;
            }
            why = item.string() + ": " + Reason(error);
            if (error != EXDEV) {
                out.Error = why;
                return out;
            }
            otherMount = true;
        }
    }

    // The volume's own trash at the top of the item's mount, for items on other file systems
    // than the user's trash only (an unusable home trash is not replaced by one at the top of
    // the home's own file system); its records name the item relative to that top.
    dev_t homeDevice = 0;
    if (!otherMount && (homeTrash.empty() || !DeviceOfNearest(homeTrash, homeDevice) ||
                        homeDevice == own.st_dev)) {
        out.Error = why;
        return out;
    }
    const fs::path top = MountTop(item.parent_path(), own.st_dev);
    const fs::path volumeTrash = top / (".Trash-" + std::to_string(::geteuid()));
    if (::mkdir(volumeTrash.c_str(), 0700) != 0 && errno != EEXIST) {
        out.Error = (why.empty() ? std::string() : why + "; ") + volumeTrash.string() + ": " +
                    Reason(errno);
        return out;
    }
    std::string volumeWhy;
    if (!UsableTrash(volumeTrash, volumeWhy)) {
        out.Error = volumeWhy;
        return out;
    }
    const int error =
        MoveInto(volumeTrash, item, item.lexically_relative(top).string(), out.TrashedPath);
    if (error != 0) {
        out.Error = item.string() + ": " + Reason(error);
        return out;
    }
    out.Moved = true;
    return out;
}

} // namespace Project
