// The lock that tells a second copy of the program that a project is open: the file
// ".kelvaro-lock" in the project directory, made when a copy opens or creates the project and
// removed when it closes it. It names the copy that holds it: host, process id, the process's
// start time, user, the time it was taken, and a random token (two main windows of one process
// share the process id; the token tells them apart).
//
// A lock is stale when it names this host and its process is gone or is another process under a
// reused id (another start time); a stale lock, or one that cannot be read, is taken over
// without a word. A lock of another live copy, or of another host (whose processes cannot be
// looked at), is held: the caller asks the user, and on "open anyway" opens without the lock.
//
//     TProjectLock lock;
//     switch (lock.Acquire(projectDir)) {
//     case TLockResult::Taken: break;                  // ours until Release or destruction
//     case TLockResult::Unwritable: break;             // read-only directory: open all the same
//     case TLockResult::HeldByOther:                   // ask, with LockHolderText(*lock.Holder())
//         ...
//     }
//     lock.Release();                                  // removes the file if it is still ours
//
// The file is a few "key=value" lines of text. It is read as untrusted input: at most
// MaxLockFileBytes, every field checked, anything else makes it damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Project {

inline constexpr const char* LockFileName = ".kelvaro-lock";
inline constexpr std::size_t MaxLockFileBytes = 4096;

struct TLockInfo {
    std::string Host;
    std::int64_t Pid = 0;
    std::uint64_t StartTime = 0; // clock ticks after boot, /proc/<pid>/stat field 22
    std::string User;
    std::int64_t Time = 0; // seconds since the epoch, when the lock was taken
    std::string Token;     // 32 hexadecimal digits
    bool operator==(const TLockInfo&) const = default;
};

// The lock of this process, with a fresh token and the present time.
TLockInfo ThisProcessLock();

// The lock file's text, and its reading (nothing for a damaged file).
std::string FormatLock(const TLockInfo& info);
std::optional<TLockInfo> ParseLock(const std::string& text);

// The start time of a process (field 22 of /proc/<pid>/stat); nothing when the process does
// not exist or its stat cannot be read.
std::optional<std::uint64_t> ProcessStartTime(std::int64_t pid);

// Whether the lock names this host and a process that is gone or has another start time.
bool IsStale(const TLockInfo& info, const std::string& thisHost);

// "<user>@<host>, с <dd.mm.yyyy hh:mm>" in local time: who holds the lock, for the question.
std::string LockHolderText(const TLockInfo& info);

enum class TLockResult {
    Taken,       // the lock is ours (made fresh, or taken over from a stale one)
    HeldByOther, // another live copy (or another host) holds it: see Holder()
    Unwritable   // the directory takes no lock file: the project opens without one
};

class TProjectLock {
public:
    TProjectLock() = default;
    ~TProjectLock() { Release(); }
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;

    // Releases any lock held, then tries to take the lock of projectDir.
    TLockResult Acquire(const std::string& projectDir);
    // Removes the lock file when it still carries our token; forgets it in any case.
    void Release();

    bool Held() const { return !LockPath.empty(); }
    // The other copy's lock after HeldByOther.
    const std::optional<TLockInfo>& Holder() const { return Other; }
    const TLockInfo& Mine() const { return Info; }
    // This host's name as locks carry it (tests write foreign and stale locks with it).
    static std::string HostName();

private:
    TLockInfo Info;
    std::string LockPath; // not empty while the lock is ours
    std::optional<TLockInfo> Other;
};

} // namespace Project
