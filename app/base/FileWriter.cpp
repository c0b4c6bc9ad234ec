#include "base/FileWriter.h"

#include "base/ProcessIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace Base {

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a write to path lands in: path itself, or the end of its chain of symbolic links
// (which need not exist yet: a dangling link is created through, as a plain open would).
TFileWriteResult ResolveLinks(std::string& path) {
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? TFileWriteResult() : TFileWriteResult::SystemError(errno);
        if (!S_ISLNK(st.st_mode)) return {};
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return TFileWriteResult::SystemError(errno);
        if (static_cast<std::size_t>(n) >= target.size())
            return TFileWriteResult::SystemError(ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
    }
    return TFileWriteResult::SystemError(ELOOP);
}

// The mode a plain create gives a new file: 0666 less the umask. The umask is read from the
// process status, which leaves it untouched for other threads; only where that is missing is it
// set and put back.
mode_t NewFileMode() {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The host as a file name carries it: letters, digits, '.', '_' and '-' (the others become
// '_'), at most the 64 bytes a host name has on this system.
constexpr std::size_t MaxTempHostBytes = 64;
constexpr std::size_t TempRandomChars = 6; // mkstemp's "XXXXXX"

bool HostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string TempHost(std::string host) {
    for (char& c : host)
        if (!HostChar(c)) c = '_';
    if (host.size() > MaxTempHostBytes) host.resize(MaxTempHostBytes);
    return host;
}

// The decimal number that text is in full: digits only, no leading zero, at most maxDigits.
template <class T> bool Decimal(std::string_view text, std::size_t maxDigits, T& value) {
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0'))
        return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

struct TTempOwner {
    std::string Host;
    std::int64_t Pid = 0;
    std::uint64_t Start = 0;
};

// The writer a temporary file's name gives, read from the right (a host may hold '-'); nothing
// for a name not of exactly the form WriteTempTemplate makes.
std::optional<TTempOwner> TempOwner(std::string_view name) {
    const std::string_view prefix(WriteTempPrefix);
    if (name.substr(0, prefix.size()) != prefix) return {};
    name.remove_prefix(prefix.size());
    if (name.size() < TempRandomChars + 1) return {};
    for (const char c : name.substr(name.size() - TempRandomChars))
        if (!HostChar(c) || c == '-' || c == '.' || c == '_') return {};
    name.remove_suffix(TempRandomChars);
    if (name.back() != '-') return {};
    name.remove_suffix(1);
    TTempOwner owner;
    const std::size_t startDash = name.rfind('-');
    if (startDash == std::string_view::npos ||
        !Decimal(name.substr(startDash + 1), 20, owner.Start))
        return {};
    name = name.substr(0, startDash);
    const std::size_t pidDash = name.rfind('-');
    if (pidDash == std::string_view::npos || !Decimal(name.substr(pidDash + 1), 10, owner.Pid) ||
        owner.Pid <= 0 || owner.Pid > 0x7fffffff)
        return {};
    name = name.substr(0, pidDash);
    if (name.empty() || name.size() > MaxTempHostBytes) return {};
    for (const char c : name)
        if (!HostChar(c)) return {};
    owner.Host = std::string(name);
    return owner;
}

bool OwnerGone(const TTempOwner& owner, const std::string& thisHost) {
    // A writer that could not read its start time wrote 0: only a process id that no process
    // has any more tells that it is gone.
    if (owner.Start == 0)
        return owner.Host == thisHost && ::kill(static_cast<pid_t>(owner.Pid), 0) != 0 &&
               errno == ESRCH;
    return WriterGone(owner.Host, owner.Pid, owner.Start, thisHost);
}

// The temporary file while it is open: closed and removed unless Commit took it.
class TTempFile {
public:
    explicit TTempFile(const std::string& dir) : Name(WriteTempTemplate(dir)) {
        Fd = ::mkstemp(Name.data());
        if (Fd < 0) Name.clear();
    }
    ~TTempFile() {
        if (Fd >= 0) ::close(Fd);
        if (!Name.empty()) ::unlink(Name.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Descriptor() const { return Fd; }

    // Closes the file (its error counts: a delayed write can fail only here) and renames it
    // over target; errno tells why when false.
    bool Commit(const std::string& target) {
        const int fd = Fd;
        Fd = -1;
        if (::close(fd) != 0) return false;
        if (::rename(Name.c_str(), target.c_str()) != 0) return false;
        Name.clear();
        return true;
    }

private:
    std::string Name;
    int Fd = -1;
};

// The owner matters to whoever shares the file; only the superuser may change it, and a file
// system without owners refuses: neither stops the save.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

// After the rename the directory entry itself is made durable where the system allows it; the
// new file is already in place, so a failure here changes nothing for the caller.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::string WriteTempTemplate(const std::string& dir) {
    return dir + (dir == "/" ? "" : "/") + WriteTempPrefix + TempHost(HostName()) + "-" +
           std::to_string(::getpid()) + "-" +
           std::to_string(ProcessStartTime(::getpid()).value_or(0)) + "-XXXXXX";
}

int RemoveOrphanedTemps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const std::string thisHost = TempHost(HostName());
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::optional<TTempOwner> owner = TempOwner(e->d_name);
        if (!owner || !OwnerGone(*owner, thisHost)) continue;
        // A regular file only: a directory or a link of that name is not ours.
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

TFileWriteResult TFileWriteResult::SystemError(int errorNumber) {
    TFileWriteResult r;
    r.Success = false;
    r.SystemErrorNumber = errorNumber;
    r.SystemText = std::generic_category().message(errorNumber);
    return r;
}

TFileWriteResult TFileWriteResult::Failure(std::string reason) {
    TFileWriteResult r;
    r.Success = false;
    r.SystemText = std::move(reason);
    return r;
}

TFileWriteResult WriteWholeFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) return TFileWriteResult::SystemError(ENOENT);
    std::string target = path;
    if (TFileWriteResult r = ResolveLinks(target); !r) return r;
    const std::string dir = DirectoryOf(target);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return TFileWriteResult::SystemError(EISDIR);
    // A file the user may not write stays as it is, as it would for a plain open; the rename
    // alone would replace it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return TFileWriteResult::SystemError(errno);

    // What a writer killed here before left goes first: on a full disk it may be the room
    // this save needs.
    RemoveOrphanedTemps(dir);
    TTempFile temp(dir);
    const int fd = temp.Descriptor();
    if (fd < 0) return TFileWriteResult::SystemError(errno);
    if (exists) KeepOwner(fd, old);
    // A file system without mode bits (a memory stick's) refuses; the save goes on without them.
    ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());

    if (!WriteAll(fd, bytes)) return TFileWriteResult::SystemError(errno);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return TFileWriteResult::SystemError(errno);
    if (!temp.Commit(target)) return TFileWriteResult::SystemError(errno);
    SyncDirectory(dir);
    return {};
}

std::string WriteFailureText(std::string_view message, std::string_view path,
                             const TFileWriteResult& result) {
    std::string text(message);
    text += '\n';
    text += path;
    text += '\n';
    text += result.Reason();
    return text;
}

} // namespace Base
