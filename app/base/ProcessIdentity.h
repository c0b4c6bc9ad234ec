// Who wrote a file that names its writer: this host's name, a process's id and its start time.
// A process id alone is reused; the start time tells a new process under an old id. The project
// lock, run-state.txt and the file writer's temporary files carry these three, and the same rule
// decides whether their writer is gone.
//
//     const std::string host = Base::HostName();
//     const auto start = Base::ProcessStartTime(::getpid()); // nothing without /proc
//     if (Base::WriterGone(record.Host, record.Pid, record.Start, host)) ... // clean up after it
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Base {

// Host and user names in these files: printable bytes, at most this many.
inline constexpr std::size_t MaxHostNameBytes = 255;

// This host's name as the files carry it: printable bytes only (others become '?'), at most
// MaxHostNameBytes, "localhost" when the system has none to give.
std::string HostName();

// The start time of a process (clock ticks after boot, field 22 of /proc/<pid>/stat); nothing
// when the process does not exist or its stat cannot be read.
std::optional<std::uint64_t> ProcessStartTime(std::int64_t pid);

// Whether the writer named by host, pid and start is gone: it names this host, and no process
// has that id, or the one that has it started at another time. Another host's processes cannot
// be looked at: its writer counts as alive.
bool WriterGone(const std::string& host, std::int64_t pid, std::uint64_t start,
                const std::string& thisHost);

} // namespace Base
