/*
 * Writes and reads the study file: a version line, then name, base and hash lines, an optional
 * sbatch line, vary lines, a points count, a column header and one tab-separated line per point.
 * FormatStudy always writes the current version, which has a set column. TStudyParser reads that
 * version or version 1, where the points must be exactly the grid of the vary values, and on
 * failure names the line and the reason. Text fields go through Escape and Unescape, so that tabs
 * and line breaks cannot split a field or a line. The file also checks and filters the sbatch
 * options a study keeps, adds points in numbered sets, and reads the file with a size cap.
 */
#include "study/StudyFile.h"

#include "project/DiskLedger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Project;

namespace Study {

namespace {

// Indexed by EPointState's value, so the order here must follow the enum's order. "broken off" may
// hold a blank because fields are split at tabs only.
constexpr const char* StateWords[] = {"waiting", "running", "finished", "stopped", "broken off",
                                      "failed",  "refused", "lost",     "missing"};
// The hash is written after this prefix as 16 lowercase hex digits.
constexpr const char* HashPrefix = "fnv1a64:";
constexpr int FixedColumns = 6; // index, changes, calculation, state, reason, job (+ set in 2)

// Backslash is doubled first, so a literal backslash followed by 't' cannot be read back as a tab.
// Example: a tab in the middle of "a?b" becomes the backslash and the letter t. Other characters,
// other control characters included, pass unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// False for a backslash that starts no known escape, and for text longer than the limit.
bool Unescape(std::string_view text, std::string& out) {
    // Length is checked on the decoded text, so the limit is the same however much escaping the
    // file holds. A single backslash at the very end fails.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return out.size() <= MaxStudyTextBytes;
}

// A line always gives at least one field. Example: "a\t\tb" gives "a", "" and "b"; an empty line
// gives one empty field. The views point into line's text and are valid only while that text
// lives.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find('\t');
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return fields;
        line.remove_prefix(at + 1);
    }
}

// The default version 2 is what FormatStudy writes. Example: one varied parameter named x gives
// "index\tx\tchanges\tcalculation\tstate\treason\tjob\tset".
std::string HeaderLine(const std::vector<TVariedParam>& varied, int version = 2) {
    std::string line = "index";
    for (const TVariedParam& p : varied)
        line += "\t" + p.Name;
    return line + "\tchanges\tcalculation\tstate\treason\tjob" + (version == 1 ? "" : "\tset");
}

std::string HashText(std::uint64_t hash) {
    char digits[17];
    // Hex from to_chars has no leading zeros and is at most 16 digits for 64 bits; it is padded to
    // 16. Example: 0xabc gives "fnv1a64:0000000000000abc".
    const auto r = std::to_chars(digits, digits + 16, hash, 16);
    const std::string text(digits, r.ptr);
    return HashPrefix + std::string(16 - text.size(), '0') + text;
}

// A directory inside the project: relative, without "." or ".." or empty parts.
bool InsideProject(std::string_view path) {
    // Accepts "runs/a", and rejects "/a", "./a", "a/", "runs//a", "../a" and any path holding a
    // NUL.
    if (path.empty()) return true; // not made yet
    if (path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    for (;;) {
        const std::size_t at = path.find('/');
        const std::string_view part = path.substr(0, at);
        if (part.empty() || part == "." || part == "..") return false;
        if (at == std::string_view::npos) return true;
        path.remove_prefix(at + 1);
    }
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A Slurm job id, "4711" or an array task "4711_3", or none: it goes to the cluster's commands
// as an argument, where anything else could be read as an option ("-uroot").
bool ValidJobId(std::string_view id) {
    // Accepts "4711" and "4711_3"; rejects "_3", "4711_", "4711_3_1" and "-u", the last of which
    // could be read as an option.
    if (id.empty()) return true;
    if (id.size() > MaxJobIdBytes) return false;
    const std::size_t at = id.find('_');
    return AllDigits(id.substr(0, at)) &&
           (at == std::string_view::npos || AllDigits(id.substr(at + 1)));
}

template <class T> bool ParseWhole(std::string_view s, T& value) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be the number: "12x", "" and "+1" fail, and a value out of T's range
    // fails through from_chars' error.
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads the file line by line, each line ended by a line feed; knows its line number.
class TLineReader {
public:
    // Line() counts the lines handed out plus a cut last line, so an error can name the line it is
    // on.
    explicit TLineReader(std::string_view text) : Rest(text) {}

    // The next line; nothing at the end of the text or when the last line has no line end
    // (Cut() tells which).
    std::optional<std::string_view> Next() {
        if (Rest.empty()) return std::nullopt;
        // Counted even for a cut line, so Failed names its number; Rest then stays non-empty, and
        // AtEnd() stays false.
        ++Number;
        const std::size_t end = Rest.find('\n');
        if (end == std::string_view::npos) {
            CutOff = true;
            return std::nullopt;
        }
        const std::string_view line = Rest.substr(0, end);
        Rest.remove_prefix(end + 1);
        return line;
    }
    int Line() const { return Number; }
    bool Cut() const { return CutOff; }
    bool AtEnd() const { return Rest.empty(); }

private:
    std::string_view Rest;
    int Number = 0;
    bool CutOff = false;
};

// Builds the study from the text, or says on which line and why it cannot.
class TStudyParser {
public:
    // One pass, top to bottom, in the file's order; Pending holds at most one line read ahead,
    // which the optional sbatch line needs.
    explicit TStudyParser(std::string_view text) : Lines(text) {}

    TStudyRead Parse() {
        std::string_view line;
        // An empty file fails before any line is counted, so its message carries no line number.
        if (!Take(line)) return Failed("the file is empty");
        if (line == StudyFileVersion1)
            Version = 1;
        else if (line != StudyFileVersion)
            return Failed("not a study file of this version (expected '" +
                          std::string(StudyFileVersion) + "')");
        std::string_view value;
        // Name and base must both be non-empty after unescaping.
        if (!Keyed("name", value) || !Unescape(value, Study.Name) || Study.Name.empty())
            return Failed("expected the study's name: name<TAB>NAME");
        if (!Keyed("base", value) || !Unescape(value, Study.BaseFile) || Study.BaseFile.empty())
            return Failed("expected the base model: base<TAB>FILE");
        // The message shows the expected form, with an all-zero hash as its sample.
        if (!Keyed("hash", value) || !ParseHash(value))
            return Failed("expected hash<TAB>" + HashText(0));
        if (std::string why = ParseSbatch(); !why.empty()) return Failed(why);
        if (std::string why = ParseVaried(); !why.empty()) return Failed(why);
        return ParsePoints();
    }

private:
    TLineReader Lines;
    TStudy Study;
    int Version = 2;
    int Count = 0;            // the points the file says it has, checked
    std::string_view Pending; // a line read ahead of its turn
    bool HasPending = false;

    TStudyRead Failed(const std::string& why) const {
        // A cut last line outranks the actual reason: whatever was expected, the message says the
        // file ends inside a line.
        if (Lines.Cut())
            return {std::nullopt, "line " + std::to_string(Lines.Line()) +
                                      ": the file ends in the middle of a line"};
        if (Lines.Line() == 0) return {std::nullopt, why};
        return {std::nullopt, "line " + std::to_string(Lines.Line()) + ": " + why};
    }

    bool Take(std::string_view& line) {
        // The line put back by ParseSbatch is handed out before any new line is read.
        if (HasPending) {
            HasPending = false;
            line = Pending;
            return true;
        }
        const auto next = Lines.Next();
        if (next) line = *next;
        return next.has_value();
    }

    bool Keyed(std::string_view key, std::string_view& value) {
        std::string_view line;
        if (!Take(line)) return false;
        const std::size_t tab = line.find('\t');
        // The key must be exactly the text before the first tab; the value is everything after it,
        // further tabs included.
        if (tab == std::string_view::npos || line.substr(0, tab) != key) return false;
        value = line.substr(tab + 1);
        return true;
    }

    bool ParseHash(std::string_view text) {
        const std::string_view prefix(HashPrefix);
        if (text.size() != prefix.size() + 16 || text.substr(0, prefix.size()) != prefix)
            return false;
        text.remove_prefix(prefix.size());
        // Uppercase hex is refused, so only the form HashText writes is read. Sixteen hex digits
        // always fit the 64-bit hash, so from_chars cannot overflow here.
        if (!std::all_of(text.begin(), text.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            return false;
        return std::from_chars(text.data(), text.data() + text.size(), Study.BaseHash, 16).ec ==
               std::errc();
    }

    // The sbatch line, when there is one; empty or why its options cannot be used.
    std::string ParseSbatch() {
        std::string_view line;
        if (!Take(line)) return {};
        // A line without the sbatch key is put back for ParseVaried; a bare "sbatch" without a tab
        // is not the sbatch line and fails later as a missing vary line.
        if (line.substr(0, 7) != "sbatch\t") {
            Pending = line;
            HasPending = true;
            return {};
        }
        for (const std::string_view field : SplitTabs(line.substr(7))) {
            std::string word;
            // An empty field, as in "sbatch\t", fails, and so does a field that does not unescape.
            if (!Unescape(field, word) || word.empty())
                return "a damaged or empty sbatch option '" + std::string(field) + "'";
            Study.SbatchWords.push_back(std::move(word));
        }
        return SbatchWordsProblem(Study.SbatchWords);
    }

    // The vary lines, then the points line; empty or why they cannot be used.
    std::string ParseVaried() {
        std::string_view line;
        // The loop ends at the first line that is not a vary line, and that line must be the
        // points line. When the file ends, line keeps the last vary line, which then fails as no
        // points line.
        while (Take(line) && line.substr(0, 5) == "vary\t") {
            // Checked before the new parameter is added, so MaxVariedParams lines pass and one
            // more fails.
            if (Study.Varied.size() == MaxVariedParams)
                return "more than " + std::to_string(MaxVariedParams) + " varied parameters";
            const std::vector<std::string_view> f = SplitTabs(line);
            std::optional<TVariedParam> named;
            if (f.size() != 3 || !(named = ParseVariedName(f[1])))
                return "expected vary<TAB>NAME<TAB>V1,V2,... with a parameter's name";
            TVariedParam p = std::move(*named);
            // A name may not appear twice, and two parameters may not share a Linked name or name
            // each other in Linked.
            for (const TVariedParam& earlier : Study.Varied) {
                if (earlier.Name == p.Name) return p.Name + " is varied twice";
                if (earlier.Linked == p.Name || p.Linked == earlier.Name ||
                    (!p.Linked.empty() && p.Linked == earlier.Linked))
                    return VariedNameText(p) + " sets a field varied already";
            }
            // Commas are counted before parsing: n commas mean n+1 values, so at most
            // MaxStudyPoints values get through.
            if (std::count(f[2].begin(), f[2].end(), ',') >= MaxStudyPoints)
                return "more than " + std::to_string(MaxStudyPoints) + " values";
            std::string_view list = f[2];
            // Points chosen one by one (a search) need no grid: the list may be empty.
            for (; Version == 1 || !list.empty();) {
                const std::size_t comma = list.find(',');
                double v = 0;
                if (!ParseFiniteNumber(list.substr(0, comma), v))
                    return "'" + std::string(list.substr(0, comma)) + "' is not a finite number";
                p.Values.push_back(v);
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
            Study.Varied.push_back(std::move(p));
        }
        if (Study.Varied.empty()) return "expected vary<TAB>NAME<TAB>V1,V2,...";
        long long said = 0;
        if (line.substr(0, 7) != "points\t" || !ParseWhole(line.substr(7), said))
            return "expected points<TAB>COUNT";
        // Version 2 takes the stated count, from 0 to MaxStudyPoints; version 1 must state exactly
        // the count its values make.
        if (Version > 1) {
            if (said < 0 || said > MaxStudyPoints)
                return "the file says " + std::string(line.substr(7)) + " points; at most " +
                       std::to_string(MaxStudyPoints) + " are allowed";
            Count = int(said);
            return {};
        }
        const long long count = PointCount(Study.Varied);
        if (count > MaxStudyPoints)
            return "the values make " + std::to_string(count) + " points; at most " +
                   std::to_string(MaxStudyPoints) + " are allowed";
        if (said != count)
            return "the file says " + std::string(line.substr(7)) + " points, its values make " +
                   std::to_string(count);
        Count = int(count);
        return {};
    }

    TStudyRead ParsePoints() {
        std::string_view line;
        const std::string header = HeaderLine(Study.Varied, Version);
        // The header must match exactly, with the varied names in their vary order.
        if (!Take(line) || line != header) return Failed("expected the column names: " + header);
        // Count is at most MaxStudyPoints here, so the reserve is bounded.
        Study.Points.reserve(std::size_t(Count));
        for (int index = 0; index < Count; ++index) {
            if (!Take(line))
                return Failed("the file ends after " + std::to_string(index) + " of " +
                              std::to_string(Count) + " points");
            TStudyPoint point;
            if (std::string why = ParsePoint(line, index, point); !why.empty()) return Failed(why);
            Study.Points.push_back(std::move(point));
        }
        if (!Lines.AtEnd()) {
            // Moves the line number onto the surplus line, so Failed names it (or reports it as
            // cut).
            Lines.Next();
            return Failed("more lines than the " + std::to_string(Count) + " points");
        }
        return {std::move(Study), {}};
    }

    // A point's values: those of its index in the grid (version 1), else its own.
    std::string ParseValues(const std::vector<std::string_view>& f, int index,
                            TStudyPoint& point) const {
        const std::size_t nv = Study.Varied.size();
        // In version 1 the values come from the grid at index, and the file's text must parse to
        // exactly those doubles.
        if (Version == 1) point.Values = PointValues(Study.Varied, index);
        for (std::size_t k = 0; k < nv; ++k) {
            double v = 0;
            const bool number = ParseFiniteNumber(f[1 + k], v);
            if (Version == 1 && (!number || v != point.Values[k]))
                return "the value '" + std::string(f[1 + k]) + "' is not " + Study.Varied[k].Name +
                       " of point " + std::to_string(index) + " (" +
                       RoundTripText(point.Values[k]) + ")";
            if (!number)
                return "the value '" + std::string(f[1 + k]) + "' of " + Study.Varied[k].Name +
                       " is not a finite number";
            if (Version > 1) point.Values.push_back(v);
        }
        return {};
    }

    // The set column of version 2: the sets come in order, from 0, none left out.
    std::string ParseSet(std::string_view text, int index, TStudyPoint& point) const {
        // Sets start at 0 and each point keeps the set before or takes the next. Example: 0,0,1,1
        // passes; 0,2 fails; a first point in set 1 fails, because for index 0 the bounds are 0
        // and 0.
        const int last = index == 0 ? -1 : Study.Points.back().Set;
        if (!ParseWhole(text, point.Set) || point.Set < std::max(0, last) || point.Set > last + 1)
            return "the set '" + std::string(text) + "' of point " + std::to_string(index) +
                   " is not " + (index == 0 ? "0" : "that of the point before or the next one");
        return {};
    }

    std::string ParsePoint(std::string_view line, int index, TStudyPoint& point) const {
        const std::vector<std::string_view> f = SplitTabs(line);
        const std::size_t nv = Study.Varied.size();
        // Example: two varied parameters in version 2 make 6 + 2 + 1 = 9 fields.
        const std::size_t columns = FixedColumns + nv + (Version > 1 ? 1 : 0);
        if (f.size() != columns)
            return std::to_string(f.size()) + " fields where a point has " +
                   std::to_string(columns);
        // The index must equal the point's position, which other code relies on when it uses Index
        // to look up Points.
        if (!ParseWhole(f[0], point.Index) || point.Index != index)
            return "point '" + std::string(f[0]) + "' where point " + std::to_string(index) +
                   " was expected";
        if (std::string why = ParseValues(f, index, point); !why.empty()) return why;
        // Changes are derived from the values; the file's column only serves as a check against
        // them.
        point.Changes = PointChanges(Study.Varied, point.Values);
        const auto changes = ParseChanges(f[1 + nv]);
        if (!changes || *changes != point.Changes)
            return "the changes '" + std::string(f[1 + nv]) + "' are not those of the values (" +
                   ChangesText(point.Changes) + ")";
        // CalcDir is unescaped before InsideProject, so the check sees the path as it will be
        // used.
        if (!Unescape(f[2 + nv], point.CalcDir) || !InsideProject(point.CalcDir))
            return "the calculation '" + std::string(f[2 + nv]) +
                   "' is not a directory inside the project";
        const auto state = PointStateFromWord(f[3 + nv]);
        if (!state) return "unknown state '" + std::string(f[3 + nv]) + "'";
        point.State = *state;
        if (!Unescape(f[4 + nv], point.Reason)) return "a damaged or too long reason";
        // Checked on the raw field: a valid id holds no backslash, so Escape left it unchanged
        // when it was written.
        if (!ValidJobId(f[5 + nv]))
            return "the job id '" + std::string(f[5 + nv]) +
                   "' is not a Slurm job id (digits, or digits_task)";
        point.JobId = std::string(f[5 + nv]);
        // Version 1 points keep TStudyPoint's default Set.
        if (Version > 1) return ParseSet(f[6 + nv], index, point);
        return {};
    }
};

// The file's bytes: a regular file of at most MaxStudyFileBytes; an error text otherwise.
std::string ReadSmallFile(const std::string& path, std::string& text) {
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open; fstat then refuses
    // anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::error_code(errno, std::generic_category()).message();
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (st.st_size > static_cast<off_t>(MaxStudyFileBytes))
        why = "larger than a study file can be (" + std::to_string(st.st_size) +
              " bytes; at most " + std::to_string(MaxStudyFileBytes) + ")";
    // One byte beyond the cap is read for, so a file that grew after fstat is noticed.
    if (why.empty()) text.resize(MaxStudyFileBytes + 1);
    std::size_t got = 0;
    while (why.empty() && got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::error_code(errno, std::generic_category()).message();
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (why.empty() && got > MaxStudyFileBytes) why = "it grew beyond the size of a study file";
    // On any error text ends up empty, so no partial content reaches the caller.
    text.resize(why.empty() ? got : 0);
    return why;
}

bool KeptOption(std::string_view name) {
    return std::any_of(std::begin(KeptSbatchOptions), std::end(KeptSbatchOptions),
                       [name](const char* kept) { return name == kept; });
}

// A value as sbatch takes it: not empty, no control characters.
bool PlainValue(std::string_view value) {
    // The cast to unsigned char lets bytes of 0x80 and above, such as UTF-8, pass; bytes below
    // 0x20 and 0x7f fail.
    return !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

// The long option of a kept short one ("-p"), or nothing.
const char* LongOfShort(char letter) {
    // Only these six letters map to a long name; any other short option is dropped by
    // KeptSbatchWords.
    switch (letter) {
    case 'p':
        return "partition";
    case 'A':
        return "account";
    case 'q':
        return "qos";
    case 't':
        return "time";
    case 'c':
        return "cpus-per-task";
    case 'C':
        return "constraint";
    default:
        return nullptr;
    }
}

std::string KeptListText() {
    std::string text;
    for (const char* name : KeptSbatchOptions)
        text += (text.empty() ? "--" : ", --") + std::string(name);
    return text;
}

} // namespace

// Checks the stored form only: long kept options, as "--name=value" or as "--name" followed by a
// value word. Example, with partition kept: {"--partition","gpu"} passes, {"--partition","-x"}
// fails and {"-p","gpu"} fails as not kept.
std::string SbatchWordsProblem(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const std::size_t eq = word.find('=');
        const std::string_view name = word.substr(0, eq);
        if (name.substr(0, 2) != "--" || !KeptOption(name.substr(2)))
            return "the sbatch option '" + words[i] + "' is not one a study keeps (" +
                   KeptListText() + ")";
        if (eq != std::string_view::npos) {
            if (!PlainValue(word.substr(eq + 1)))
                return "the sbatch option '" + words[i] + "' has no plain value";
            continue;
        }
        // --nice takes its value only after "=": a word after it would be sbatch's script.
        if (name == "--nice") continue;
        if (i + 1 == words.size() || !PlainValue(words[i + 1]) || words[i + 1].front() == '-')
            return "the sbatch option '" + words[i] + "' is not followed by its value";
        // Skips the value word just checked.
        ++i;
    }
    return {};
}

// Turns the user's words into the stored form "--name=value", keeping only kept options. Example,
// with partition kept: {"-p","gpu"} and {"-pgpu"} both give "--partition=gpu". Other options are
// dropped, and so are their separate values, which are skipped as words that are not options.
std::vector<std::string> KeptSbatchWords(const std::vector<std::string>& words) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        std::string name, value;
        bool hasValue = false;
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            const std::size_t eq = word.find('=');
            name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            hasValue = eq != std::string::npos;
            if (hasValue) value = word.substr(eq + 1);
        } else if (word.size() >= 2 && word[0] == '-' && LongOfShort(word[1])) {
            name = LongOfShort(word[1]);
            hasValue = word.size() > 2;
            if (hasValue) value = word.substr(2);
        } else {
            continue; // another option, or a value of one
        }
        if (!KeptOption(name)) continue;
        // A separate value is taken only when the next word exists, is not empty and does not
        // start with '-'; otherwise the option is dropped.
        if (!hasValue && name != "nice") {
            if (i + 1 == words.size() || words[i + 1].empty() || words[i + 1].front() == '-')
                continue;
            value = words[++i];
            hasValue = true;
        }
        // Kept words come out in the order given; a value with control characters drops its
        // option.
        if (!hasValue)
            kept.push_back("--" + name);
        else if (PlainValue(value))
            kept.push_back("--" + name + "=" + value);
    }
    return kept;
}

const char* PointStateWord(EPointState state) {
    // Relies on the enum's values matching StateWords' positions.
    return StateWords[static_cast<int>(state)];
}

std::optional<EPointState> PointStateFromWord(std::string_view word) {
    // A word of another spelling, such as "broken-off", is unknown here.
    for (int i = 0; i < int(std::size(StateWords)); ++i)
        if (word == StateWords[i]) return static_cast<EPointState>(i);
    return std::nullopt;
}

std::string AddPoints(TStudy& study, const std::vector<std::vector<double>>& values) {
    // The first test keeps the sum below from wrapping. Everything is checked before a point is
    // added, so a failure leaves the study as it was.
    if (values.size() > std::size_t(MaxStudyPoints) ||
        study.Points.size() + values.size() > std::size_t(MaxStudyPoints))
        return "a study has at most " + std::to_string(MaxStudyPoints) + " points";
    for (const std::vector<double>& v : values) {
        if (v.size() != study.Varied.size())
            return "a point has " + std::to_string(v.size()) + " values where the study varies " +
                   std::to_string(study.Varied.size()) + " parameters";
        if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
            return "a point's value is not a finite number";
    }
    // The new points form one new set, numbered one past the last point's. Example: points in sets
    // 0,0,1,1 plus two values give indexes 4 and 5 in set 2.
    const int set = study.Points.empty() ? 0 : study.Points.back().Set + 1;
    for (const std::vector<double>& v : values) {
        TStudyPoint point;
        point.Index = int(study.Points.size());
        point.Values = v;
        point.Changes = PointChanges(study.Varied, point.Values);
        point.Set = set;
        study.Points.push_back(std::move(point));
    }
    return {};
}

std::vector<std::vector<double>> TGridChooser::Next(const TStudy& study) {
    std::vector<std::vector<double>> values;
    const long long count = PointCount(study.Varied);
    // The whole grid comes at once and only to a study without points; a grid over MaxStudyPoints
    // gives nothing, and every later call gives nothing.
    if (!study.Points.empty() || count > MaxStudyPoints) return values;
    for (int i = 0; i < int(count); ++i)
        values.push_back(PointValues(study.Varied, i));
    return values;
}

TStudy NewStudy(std::string name, std::string baseFile, std::uint64_t baseHash,
                std::vector<TVariedParam> varied) {
    TStudy study{std::move(name), std::move(baseFile), baseHash, std::move(varied), {}, {}};
    TGridChooser grid;
    // AddPoints' text is not looked at; Next stays within MaxStudyPoints, so the count check
    // cannot fail here.
    AddPoints(study, grid.Next(study));
    return study;
}

std::uint64_t CfgHash(std::string_view bytes) {
    // Fnv1a64 is the hash HashText writes behind the "fnv1a64:" prefix.
    return Fnv1a64(bytes);
}

std::string FormatStudy(const TStudy& study) {
    // Always the current version; a version 1 study read and formatted again gets a set column.
    std::string out = std::string(StudyFileVersion) + "\n";
    out += "name\t" + Escape(study.Name) + "\n";
    out += "base\t" + Escape(study.BaseFile) + "\n";
    out += "hash\t" + HashText(study.BaseHash) + "\n";
    // The sbatch line is written only when there are words, and the parser treats it as optional.
    if (!study.SbatchWords.empty()) {
        out += "sbatch";
        for (const std::string& word : study.SbatchWords)
            out += "\t" + Escape(word);
        out += "\n";
    }
    for (const TVariedParam& p : study.Varied) {
        out += "vary\t" + VariedNameText(p) + "\t";
        for (std::size_t i = 0; i < p.Values.size(); ++i)
            out += (i == 0 ? "" : ",") + RoundTripText(p.Values[i]);
        out += "\n";
    }
    // The stated count is Points.size(), which version 2 reading takes as the number of point
    // lines.
    out += "points\t" + std::to_string(study.Points.size()) + "\n";
    out += HeaderLine(study.Varied) + "\n";
    for (const TStudyPoint& p : study.Points) {
        out += std::to_string(p.Index);
        for (const double v : p.Values)
            out += "\t" + RoundTripText(v);
        out += "\t" + ChangesText(p.Changes) + "\t" + Escape(p.CalcDir) + "\t" +
               PointStateWord(p.State) + "\t" + Escape(p.Reason) + "\t" + Escape(p.JobId) + "\t" +
               std::to_string(p.Set) + "\n";
    }
    return out;
}

TStudyRead ParseStudy(std::string_view text) {
    // The cap is applied here as well, for text that did not come through ReadSmallFile.
    if (text.size() > MaxStudyFileBytes)
        return {std::nullopt,
                "larger than a study file can be (" + std::to_string(text.size()) + " bytes)"};
    return TStudyParser(text).Parse();
}

Base::TFileWriteResult WriteStudyFile(const std::string& studyDir, const TStudy& study) {
    return Base::WriteWholeFile(studyDir + "/" + StudyFileName, FormatStudy(study));
}

std::string SaveStudyFile(const std::string& studyDir, const TStudy& study) {
    if (const Base::TFileWriteResult r = WriteStudyFile(studyDir, study); !r)
        return "cannot write " + (std::filesystem::path(studyDir) / StudyFileName).string() + ": " +
               r.Reason();
    return {};
}

TStudyRead ReadStudyFile(const std::string& studyDir) {
    const std::string path = studyDir + "/" + StudyFileName;
    std::string text;
    if (const std::string why = ReadSmallFile(path, text); !why.empty())
        return {std::nullopt, path + ": " + why};
    TStudyRead read = ParseStudy(text);
    // Parser errors get the path in front of them, as "PATH, line N: reason".
    if (!read.Study) read.Error = path + ", " + read.Error;
    return read;
}

} // namespace Study
