/*
 * Writes, reads and interprets a calculation's run-state record, a versioned text file of
 * key=value lines. WriteRunState formats the record with FormatRunState; for a running record it
 * first makes a spare file of MaxRunStateBytes real bytes, and a later end record is written into
 * the spare's blocks and renamed over the record, with a plain whole-file write only when no
 * usable spare exists. ReadRunState reads at most one byte beyond the limit and hands the text to
 * ParseRunState, which refuses anything malformed. RunOutcome and RunStateText turn a parsed
 * record into a verdict and a message.
 */
#include "project/calcdir/RunStateFile.h"

#include "base/DecimalMark.h"
#include "project/ProjectLock.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Project {

namespace {

namespace fs = std::filesystem;

// The first line of every record; ParseRunState refuses a file whose first line differs.
constexpr std::string_view VersionLine = "kelvaro run state 1";
// Longest host or detail value: OneLine cuts to it, and Printable refuses anything longer.
constexpr std::size_t MaxFieldBytes = 1024;
constexpr double MaxModelTimeUs = 1e12;

struct TKindName {
    TRunStateKind Kind;
    std::string_view Name;
};
// One table serves both directions: KindName when writing, ParseRunState when reading.
constexpr std::array<TKindName, 6> KindNames{{
    {TRunStateKind::Running, "running"},
    {TRunStateKind::Finished, "finished"},
    {TRunStateKind::Stopped, "stopped"},
    {TRunStateKind::NotFinite, "not-finite"},
    {TRunStateKind::WriteFailed, "write-failed"},
    {TRunStateKind::Refused, "refused"},
}};

std::string_view KindName(TRunStateKind kind) {
    for (const TKindName& k : KindNames)
        if (k.Kind == kind) return k.Name;
    // A kind missing from the table is written as running.
    return "running";
}

// Running and refused records carry no model time: the writer leaves the key out and the parser
// does not ask for it.
bool HasModelTime(TRunStateKind kind) {
    return kind != TRunStateKind::Running && kind != TRunStateKind::Refused;
}

// One line of printable text: a reason may carry line ends, the file may not.
std::string OneLine(std::string text) {
    // Control bytes, line ends included, become spaces, so "a\nb" is written as "a b" and cannot
    // start a key line of its own.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // Cut to MaxFieldBytes so that Printable accepts the value when it is read back.
    if (text.size() > MaxFieldBytes) text.resize(MaxFieldBytes);
    return text;
}

// The reading side of OneLine: a value OneLine could not have written is refused, not mended.
bool Printable(std::string_view s) {
    if (s.size() > MaxFieldBytes) return false;
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

template <class T> bool ParseNumber(std::string_view s, T& value) {
    // Empty or over-long text is refused, and from_chars must consume every character, so "12x" or
    // " 12" fail.
    if (s.empty() || s.size() > 32) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// The C library's "%.*f" would follow the locale: a file read back needs its point always.
std::string Fixed(double value, int decimals, char separator) {
    // Every '.' in FixedText's text becomes separator; the file itself passes '.'.
    std::string text = Base::FixedText(value, decimals);
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// Fails with the system's reason after closing fd (the close may not change errno).
Base::TFileWriteResult Failed(int fd) {
    // errno is saved first because close may change it.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return Base::TFileWriteResult::SystemError(error);
}

// The spare as a full-size file whose blocks are really allocated (written and synced, not a
// sparse file): what it holds stays available to the end record whatever else fills the disk.
Base::TFileWriteResult MakeSpare(const std::string& spare) {
    struct stat st {};
    // A regular spare already at full size is kept; lstat sees a link as a link, not a spare, and
    // O_NOFOLLOW below then refuses to open through it.
    if (::lstat(spare.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) >= MaxRunStateBytes)
        return {};
    const int fd =
        ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return Failed(fd);
    // A spare that could not be fully written or synced is removed rather than left behind short.
    if (!Base::WriteAll(fd, std::string(MaxRunStateBytes, '\n')) || ::fsync(fd) != 0) {
        Base::TFileWriteResult r = Failed(fd);
        ::unlink(spare.c_str());
        return r;
    }
    // A failed close can report a write that did not reach the disk, so it counts as failure too.
    if (::close(fd) != 0) {
        const Base::TFileWriteResult r = Base::TFileWriteResult::SystemError(errno);
        ::unlink(spare.c_str());
        return r;
    }
    return {};
}

// The end record in the spare's own blocks: overwritten from its start, cut to the record's
// length, synced and renamed over the record. Nothing when there is no spare to use.
std::optional<Base::TFileWriteResult>
WriteInSpare(const std::string& spare, const std::string& path, const std::string& text) {
    const int fd = ::open(spare.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    // No spare (never made, or already used by an earlier end record) gives nullopt, and the
    // caller writes the usual way.
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // The spare must be a regular file at least as long as the text, so overwriting it from the
    // start needs no new blocks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) < text.size()) {
        ::close(fd);
        return std::nullopt;
    }
    // Writing from offset 0 and then truncating leaves exactly the text; the newline filler beyond
    // it is cut away.
    if (!Base::WriteAll(fd, text) || ::ftruncate(fd, static_cast<off_t>(text.size())) != 0 ||
        ::fsync(fd) != 0)
        return Failed(fd);
    // rename replaces the record in one step, so a reader sees the old record or the whole new
    // one, and the spare is used up by it.
    if (::close(fd) != 0 || ::rename(spare.c_str(), path.c_str()) != 0)
        return Base::TFileWriteResult::SystemError(errno);
    return Base::TFileWriteResult();
}

} // namespace

// Host, pid and the process's start time together let a later reader tell whether this same
// process still holds the id; ProcessStart is 0 when the start time cannot be read.
TRunStateRecord RunningRecord() {
    TRunStateRecord r;
    r.Host = TProjectLock::HostName();
    r.Pid = static_cast<std::int64_t>(::getpid());
    r.ProcessStart = ProcessStartTime(r.Pid).value_or(0);
    r.Started = static_cast<std::int64_t>(std::time(nullptr));
    return r;
}

std::string FormatRunState(const TRunStateRecord& r) {
    // A stopped record at 12.5 gives the version line, then state, host, pid, process_start,
    // started and model_time_us=12.500, one per line, ending with a line end.
    std::string text(VersionLine);
    text += "\nstate=" + std::string(KindName(r.State));
    text += "\nhost=" + OneLine(r.Host);
    text += "\npid=" + std::to_string(r.Pid);
    text += "\nprocess_start=" + std::to_string(r.ProcessStart);
    text += "\nstarted=" + std::to_string(r.Started);
    if (HasModelTime(r.State)) text += "\nmodel_time_us=" + Fixed(r.ModelTimeUs, 3, '.');
    if (!r.Detail.empty()) text += "\ndetail=" + OneLine(r.Detail);
    return text + "\n";
}

std::optional<TRunStateRecord> ParseRunState(const std::string& text) {
    // Text over the limit or containing a NUL byte is refused before any splitting.
    if (text.size() > MaxRunStateBytes || text.find('\0') != std::string::npos) return {};
    std::string_view rest(text);
    std::map<std::string_view, std::string_view> fields;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its line end; rest then becomes empty and the loop ends after it.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A trailing carriage return is dropped, so CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // Another version is another format: not guessed at.
            if (line != VersionLine) return {};
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return {};
        // A key given twice invalidates the whole record; unknown keys are kept but never looked
        // at.
        if (!fields.emplace(line.substr(0, eq), line.substr(eq + 1)).second) return {};
    }
    // An empty text has no version line and is refused.
    if (first) return {};
    const auto field = [&](std::string_view key) -> std::optional<std::string_view> {
        const auto it = fields.find(key);
        if (it == fields.end()) return std::nullopt;
        return it->second;
    };
    const auto state = field("state"), host = field("host"), pid = field("pid"),
               start = field("process_start"), started = field("started");
    if (!state || !host || !pid || !start || !started) return {};
    TRunStateRecord r;
    bool known = false;
    for (const TKindName& k : KindNames)
        if (k.Name == *state) {
            r.State = k.Kind;
            known = true;
        }
    // The state must name a kind from the table, and the host must be non-empty and printable.
    if (!known || host->empty() || !Printable(*host)) return {};
    r.Host = std::string(*host);
    // The pid must be positive and fit a signed 32-bit value; the two times only need to parse.
    if (!ParseNumber(*pid, r.Pid) || r.Pid <= 0 || r.Pid > 0x7fffffff) return {};
    if (!ParseNumber(*start, r.ProcessStart) || !ParseNumber(*started, r.Started)) return {};
    if (HasModelTime(r.State)) {
        const auto time = field("model_time_us");
        const std::optional<double> us = time ? Base::FileNumber(*time) : std::nullopt;
        // The model time must be present, finite and within 0 to MaxModelTimeUs.
        if (!us || !std::isfinite(*us) || *us < 0 || *us > MaxModelTimeUs) return {};
        r.ModelTimeUs = *us;
    }
    // detail is optional, but when present it must be printable.
    if (const auto detail = field("detail")) {
        if (!Printable(*detail)) return {};
        r.Detail = std::string(*detail);
    }
    return r;
}

Base::TFileWriteResult WriteRunState(const std::string& calcDir, const TRunStateRecord& record) {
    const std::string path = (fs::path(calcDir) / RunStateFileName).string();
    const std::string spare = (fs::path(calcDir) / RunStateSpareName).string();
    const std::string text = FormatRunState(record);
    // If the spare cannot be made, the running record is not written at all and the spare's error
    // is returned.
    if (record.State == TRunStateKind::Running) {
        // The room for the end first: a run that cannot keep it could not tell how it ended.
        if (const Base::TFileWriteResult r = MakeSpare(spare); !r) return r;
        return Base::WriteWholeFile(path, text);
    }
    // Any other state is an end record: when the spare opens and is big enough its result, success
    // or failure, is final; only a missing or too small spare falls back to a plain write.
    if (const std::optional<Base::TFileWriteResult> r = WriteInSpare(spare, path, text)) return *r;
    return Base::WriteWholeFile(path, text);
}

std::optional<TRunStateRecord> ReadRunState(const std::string& calcDir) {
    const fs::path path = fs::path(calcDir) / RunStateFileName;
    std::error_code ec;
    // A missing, unreadable or non-regular path yields no record rather than an error.
    if (!fs::is_regular_file(path, ec) || ec) return {};
    const auto size = fs::file_size(path, ec);
    if (ec || size > MaxRunStateBytes) return {};
    std::ifstream in(path, std::ios::binary);
    // Reading one byte past the limit lets ParseRunState refuse a file that grew beyond
    // MaxRunStateBytes after file_size was taken.
    std::string text(MaxRunStateBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseRunState(text);
}

TRunOutcome RunOutcome(const TRunStateRecord& record, const std::string& thisHost) {
    switch (record.State) {
    // Only the project lock's staleness rule decides between Lost and Running.
    case TRunStateKind::Running: {
        // The project lock's rule for a process that is gone: this host, and no process of
        // that id or one with another start time.
        TLockInfo writer;
        writer.Host = record.Host;
        writer.Pid = record.Pid;
        writer.StartTime = record.ProcessStart;
        return IsStale(writer, thisHost) ? TRunOutcome::Lost : TRunOutcome::Running;
    }
    case TRunStateKind::Finished:
        return TRunOutcome::Finished;
    // Every other end state (stopped, not-finite, write-failed, refused) is Incomplete.
    default:
        return TRunOutcome::Incomplete;
    }
}

std::string RunStateText(const TRunStateRecord& record, TRunOutcome outcome,
                         char decimalSeparator) {
    // Only Lost and Incomplete produce text; Running and Finished give an empty string.
    if (outcome == TRunOutcome::Lost)
        return "Расчет оборвался без записи о конце: программа, которая его вела, закрыта "
               "аварийно или снята.";
    if (outcome != TRunOutcome::Incomplete) return {};
    // 12.5 with separator ',' prints as 12,5 before the unit.
    const std::string at = Fixed(record.ModelTimeUs, 1, decimalSeparator) + " мкс";
    switch (record.State) {
    case TRunStateKind::Stopped:
        return "Расчет остановлен на " + at + ".";
    case TRunStateKind::NotFinite:
        return "Расчет прерван на " + at + ": решение перестало быть конечным.";
    case TRunStateKind::WriteFailed:
        return "Расчет прерван на " + at + ": не удалось записать файл результатов " +
               record.Detail;
    case TRunStateKind::Refused:
        // A refused record carries no model time, so its message uses only Detail.
        return "Расчет не выполнен: " + record.Detail;
    default:
        return {};
    }
}

} // namespace Project
