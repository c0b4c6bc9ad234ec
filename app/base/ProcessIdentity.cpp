/*
 * Tells processes apart across id reuse by pairing a process id with the start time read from
 * /proc/<pid>/stat. It also decides from host, id and start time whether a recorded writer is
 * gone. ReadStat supplies the raw stat line, ProcessStartTime picks field 22 out of it, and
 * WriterGone combines a kill probe with that start time.
 */
#include "base/ProcessIdentity.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace Base {

namespace {

// A stat line is a few hundred bytes; one that is longer is not read.
constexpr std::size_t MaxStatBytes = 4096;

bool ReadStat(std::int64_t pid, std::string& text) {
    char path[64];
    const auto r = std::to_chars(path, path + 32, pid);
    const std::string name = "/proc/" + std::string(path, r.ptr) + "/stat";
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One byte more than the limit, so a stat line longer than MaxStatBytes shows up as got
    // exceeding the limit and is refused instead of being cut short.
    char buffer[MaxStatBytes + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got == 0 || got > MaxStatBytes) return false;
    text.assign(buffer, got);
    return true;
}

} // namespace

std::string HostName() {
    char name[MaxHostNameBytes + 1] = {};
    if (::gethostname(name, MaxHostNameBytes) != 0) return "localhost";
    // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
    name[MaxHostNameBytes] = '\0';
    std::string host(name);
    for (char& c : host)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return host.empty() ? std::string("?") : host;
}

std::optional<std::uint64_t> ProcessStartTime(std::int64_t pid) {
    if (pid <= 0) return {};
    std::string text;
    if (!ReadStat(pid, text)) return {};
    // The command name in parentheses may hold blanks and parentheses: count after the last.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::string_view rest = std::string_view(text).substr(close + 1);
    constexpr int StartTimeField = 22;
    // Counting resumes after the last ')': the first token there is field 3, so the 20th token is
    // field 22, whatever the command name holds.
    int field = 2; // the command name
    while (!rest.empty()) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (++field == StartTimeField) {
            std::string_view digits = rest.substr(0, end);
            if (!digits.empty() && digits.back() == '\n') digits.remove_suffix(1);
            std::uint64_t value = 0;
            const auto [stop, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (digits.empty() || ec != std::errc() || stop != digits.data() + digits.size())
                return {};
            return value;
        }
        rest.remove_prefix(end);
    }
    return {};
}

bool WriterGone(const std::string& host, std::int64_t pid, std::uint64_t start,
                const std::string& thisHost) {
    if (host != thisHost || pid <= 0 || pid > 0x7fffffff) return false;
    // Signal 0 sends nothing; ESRCH means no process has the id, while a refusal such as EPERM
    // still means one exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    // The id may have been given to another process since: its start time tells.
    const std::optional<std::uint64_t> now = ProcessStartTime(pid);
    // A start time that cannot be read leaves the writer counted as alive.
    return now && *now != start;
}

} // namespace Base
