/*
 * Takes and releases a project's lock file. ThisProcessLock gathers this process's identity,
 * FormatLock turns it into "key=value" text, CreateExclusive publishes that text under the lock's
 * name, and ReadLockFile with ParseLock read back a lock that is already there. Acquire repeats
 * create, read and judge up to three times: a live holder is reported, while a stale or damaged
 * file is unlinked and the creation retried. Release unlinks only a file that still carries this
 * object's token, so a lock that another copy took over is left alone. Info, LockPath and Other
 * hold the object's state between these calls.
 */
#include "project/ProjectLock.h"

#include "base/FileWriter.h"
#include "base/ProcessIdentity.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Project {

namespace {

constexpr std::size_t MaxNameBytes = 255; // host and user names

// Four 32-bit values, each printed as eight lowercase hex digits, make 32 characters, which
// ValidToken (8 to 64 lowercase hex digits) accepts.
std::string RandomToken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        token += part;
    }
    return token;
}

// Falls back from the password entry to USER, then LOGNAME, then the numeric effective uid (e.g.
// "1000"), so the result is never empty.
std::string UserName() {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(variable); v && *v) return v;
    return std::to_string(geteuid());
}

// A name fit for the file: printable bytes only, at most MaxNameBytes.
std::string CleanName(std::string name) {
    // Control bytes are replaced rather than dropped, and an empty name becomes "?", so the result
    // passes ValidName when this lock is read back.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (name.size() > MaxNameBytes) name.resize(MaxNameBytes);
    return name.empty() ? std::string("?") : name;
}

bool ValidName(std::string_view s) {
    if (s.empty() || s.size() > MaxNameBytes) return false;
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

template <class T> bool ParseNumber(std::string_view s, T& value) {
    // Twenty characters are enough for any 64-bit value. The whole string must be consumed, so
    // "12x" or " 12" is refused.
    if (s.empty() || s.size() > 20) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Only lowercase digits are accepted, as RandomToken writes them; "ABCD1234" is refused.
bool ValidToken(std::string_view s) {
    if (s.size() < 8 || s.size() > 64) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

enum class TCreate { Created, Exists, Failed };

// Makes the lock file with its whole text, or reports that one exists. The text is written
// into a private file first and linked to the lock's name, so no other copy ever reads a lock
// half written; where the file system has no hard links the lock is created in place.
TCreate CreateExclusive(const std::string& dir, const std::string& lockPath,
                        const std::string& text) {
    std::string temporary = Base::WriteTempTemplate(dir);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno == EEXIST ? TCreate::Exists : TCreate::Failed;
    // Other users' copies must be able to read who holds the project.
    const bool written = ::fchmod(fd, 0644) == 0 && Base::WriteAll(fd, text);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return TCreate::Failed;
    }
    // link fails with EEXIST when the name is taken, so the lock appears all at once, already
    // carrying its full text.
    if (::link(temporary.c_str(), lockPath.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return TCreate::Created;
    }
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linkError == EEXIST) return TCreate::Exists;
    // Only errors meaning that the file system has no hard links lead to the in-place creation;
    // any other error is a failure.
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP &&
        linkError != EMLINK)
        return TCreate::Failed;

    // O_EXCL keeps the creation exclusive, and O_NOFOLLOW refuses a symbolic link placed at the
    // lock's name.
    const int lockFd =
        ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd < 0) return errno == EEXIST ? TCreate::Exists : TCreate::Failed;
    const bool lockWritten = Base::WriteAll(lockFd, text);
    if (::close(lockFd) != 0 || !lockWritten) {
        ::unlink(lockPath.c_str());
        return TCreate::Failed;
    }
    return TCreate::Created;
}

enum class TRead { Ok, Missing, Unreadable };

// The lock file's bytes: a regular file (never through a link) of at most MaxLockFileBytes.
TRead ReadLockFile(const std::string& path, std::string& text) {
    text.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO at that name; the S_ISREG check below then
    // refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? TRead::Missing : TRead::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > static_cast<off_t>(MaxLockFileBytes)) {
        ::close(fd);
        return TRead::Unreadable;
    }
    // One byte beyond the limit is read, so a file that grew after fstat is caught by the check
    // after the loop instead of being cut short.
    char buffer[MaxLockFileBytes + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return TRead::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > MaxLockFileBytes) return TRead::Unreadable;
    text.assign(buffer, got);
    return TRead::Ok;
}

} // namespace

TLockInfo ThisProcessLock() {
    TLockInfo info;
    info.Host = TProjectLock::HostName();
    info.Pid = static_cast<std::int64_t>(::getpid());
    // A start time that cannot be read is written as 0.
    info.StartTime = ProcessStartTime(info.Pid).value_or(0);
    info.User = CleanName(UserName());
    info.Time = static_cast<std::int64_t>(std::time(nullptr));
    info.Token = RandomToken();
    return info;
}

std::string FormatLock(const TLockInfo& info) {
    return "host=" + info.Host + "\npid=" + std::to_string(info.Pid) +
           "\nstart=" + std::to_string(info.StartTime) + "\nuser=" + info.User +
           "\ntime=" + std::to_string(info.Time) + "\ntoken=" + info.Token + "\n";
}

std::optional<TLockInfo> ParseLock(const std::string& text) {
    // A NUL byte or an oversized text means the file is damaged.
    if (text.size() > MaxLockFileBytes || text.find('\0') != std::string::npos) return {};
    std::map<std::string_view, std::string_view> fields;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Lines ending in "\r\n" are accepted as well as "\n"; blank lines are skipped.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return {};
        // A key twice is not a lock this program wrote.
        if (!fields.emplace(line.substr(0, eq), line.substr(eq + 1)).second) return {};
    }
    const auto field = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto it = fields.find(key);
        if (it == fields.end()) return std::nullopt;
        return it->second;
    };
    const auto host = field("host"), pid = field("pid"), start = field("start"),
               user = field("user"), time = field("time"), token = field("token");
    if (!host || !pid || !start || !user || !time || !token) return {};
    TLockInfo info;
    if (!ValidName(*host) || !ValidName(*user) || !ValidToken(*token)) return {};
    info.Host = std::string(*host);
    info.User = std::string(*user);
    info.Token = std::string(*token);
    // The pid must lie between 1 and 0x7fffffff. StartTime is unsigned, so a negative start such
    // as "-1" is refused.
    if (!ParseNumber(*pid, info.Pid) || info.Pid <= 0 || info.Pid > 0x7fffffff) return {};
    if (!ParseNumber(*start, info.StartTime) || !ParseNumber(*time, info.Time)) return {};
    return info;
}

std::optional<std::uint64_t> ProcessStartTime(std::int64_t pid) {
    return Base::ProcessStartTime(pid);
}

bool IsStale(const TLockInfo& info, const std::string& thisHost) {
    return Base::WriterGone(info.Host, info.Pid, info.StartTime, thisHost);
}

std::string LockHolderText(const TLockInfo& info) {
    const auto t = static_cast<std::time_t>(info.Time);
    std::tm local{};
    char when[32] = "?";
    // If the time cannot be converted, "?" stands in its place.
    if (::localtime_r(&t, &local)) std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
    return info.User + "@" + info.Host + ", с " + when;
}

std::string TProjectLock::HostName() {
    return Base::HostName();
}

TLockResult TProjectLock::Acquire(const std::string& projectDir) {
    Release();
    Other.reset();
    // An empty directory means the working directory: the lock is "./.kelvaro-lock".
    const std::string dir = projectDir.empty() ? std::string(".") : projectDir;
    const std::string path = dir + "/" + LockFileName;
    // Each call makes a fresh token, so an earlier lock of this object is never mistaken for the
    // new one.
    Info = ThisProcessLock();
    const std::string text = FormatLock(Info);
    // A stale lock is removed and the creation tried again; a copy that takes it over at the
    // same moment wins the race or loses it cleanly, never both.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const TCreate created = CreateExclusive(dir, path, text);
        if (created == TCreate::Created) {
            LockPath = path;
            return TLockResult::Taken;
        }
        std::string found;
        const TRead read = ReadLockFile(path, found);
        // Missing after Exists means the holder released it in between, so the creation is tried
        // again. Missing after Failed means the directory takes no file.
        if (read == TRead::Missing) {
            if (created == TCreate::Failed) return TLockResult::Unwritable;
            continue; // released meanwhile
        }
        const std::optional<TLockInfo> holder =
            read == TRead::Ok ? ParseLock(found) : std::optional<TLockInfo>();
        // A live holder is reported even when this copy could not write, so the user is still
        // asked.
        if (holder && !IsStale(*holder, Info.Host)) {
            Other = holder;
            return TLockResult::HeldByOther;
        }
        // This copy cannot write its own lock here, so a stale lock is left in place.
        if (created == TCreate::Failed) return TLockResult::Unwritable;
        // Stale or damaged: removed only if it is still the one just read.
        std::string again;
        // The file is read again and removed only if it is unchanged, so a lock that another copy
        // has just written during a takeover is not deleted.
        if (ReadLockFile(path, again) == TRead::Ok && again == found)
            ::unlink(path.c_str());
        else if (read != TRead::Ok)
            ::unlink(path.c_str()); // not a file this program could have written
    }
    // After three rounds of stale locks reappearing, the project is treated as taking no lock.
    return TLockResult::Unwritable;
}

void TProjectLock::Release() {
    if (LockPath.empty()) return;
    std::string text;
    if (ReadLockFile(LockPath, text) == TRead::Ok) {
        const std::optional<TLockInfo> found = ParseLock(text);
        // A lock whose text cannot be parsed, or that carries another token, belongs to someone
        // else and stays on disk.
        if (found && found->Token == Info.Token) ::unlink(LockPath.c_str());
    }
    // The path is forgotten even when the file was kept, so Held() turns false and a second
    // Release does nothing.
    LockPath.clear();
}

} // namespace Project
