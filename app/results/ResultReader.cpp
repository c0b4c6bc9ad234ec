#include "results/ResultReader.h"
#include "results/ResultFields.h"

#include "base/Cp1251.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <system_error>

using namespace Base;

namespace Results {

namespace {

// Hands out the whole lines of a stream one by one, without their LF and a trailing CR; text
// after the last LF is dropped (see WholeLines). The stream is read in pieces into one buffer
// that grows only for a line longer than the buffer, so a line of any length is read whole and
// a table of any length takes little memory.
class TLineReader {
public:
    TLineReader(std::FILE* file, std::size_t chunk)
        : File(file), Chunk(std::max<std::size_t>(chunk, 1)) {}

    // The next line; false at the end of the stream. The view stays valid until the next call.
    bool Next(std::string_view& line) {
        for (;;) {
            if (End > Scanned) {
                if (const void* lf = std::memchr(Buf.get() + Scanned, '\n', End - Scanned)) {
                    const auto at =
                        static_cast<std::size_t>(static_cast<const char*>(lf) - Buf.get());
                    line = Cut(Pos, at);
                    Pos = Scanned = at + 1;
                    return true;
                }
                Scanned = End;
            }
            // What is left has no LF: not a line (see WholeLines).
            if (Eof) return false;
            Fill();
        }
    }

private:
    std::string_view Cut(std::size_t from, std::size_t to) const {
        if (to > from && Buf[to - 1] == '\r') --to;
        return std::string_view(Buf.get() + from, to - from);
    }

    void Fill() {
        if (Pos > 0) { // the unfinished line moves to the front
            std::memmove(Buf.get(), Buf.get() + Pos, End - Pos);
            End -= Pos;
            Scanned -= Pos;
            Pos = 0;
        }
        if (End == Capacity) { // full of one unfinished line: grow
            const std::size_t capacity = std::max(Capacity * 2, Chunk);
            std::unique_ptr<char[]> grown(new char[capacity]); // left uninitialised: read over
            if (End > 0) std::memcpy(grown.get(), Buf.get(), End);
            Buf = std::move(grown);
            Capacity = capacity;
        }
        const std::size_t got =
            std::fread(Buf.get() + End, 1, std::min(Chunk, Capacity - End), File);
        End += got;
        if (got == 0) Eof = true; // the end, or a read error: what was read is kept
    }

    std::FILE* File;
    std::size_t Chunk;
    std::unique_ptr<char[]> Buf;
    std::size_t Capacity = 0;
    std::size_t Pos = 0;     // start of the current line
    std::size_t Scanned = 0; // bytes from Pos up to here hold no LF
    std::size_t End = 0;     // bytes in Buf
    bool Eof = false;
};

// The column a caller asks for, as a field index; a negative column matches no field.
std::size_t ColumnIndex(int column) {
    return column < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(column);
}

bool IsClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A value beyond the float range: what the C library's strtof gives (an infinity, a zero or a
// subnormal), read in the "C" locale so the program's locale cannot change it.
float OutOfRangeValue(const char* first, const char* last) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string text(first, last);
    return strtof_l(text.c_str(), nullptr, classic);
}

bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (b < 0x80)
            extra = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            extra = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3;
        else
            return false;
        if (extra > s.size() - i - 1) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

TFilePtr OpenForReading(const std::string& fileName) {
    return TFilePtr(std::fopen(fileName.c_str(), "rb"));
}

} // namespace

bool ParseResultNumber(std::string_view field, float& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && IsClassicSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || *p == '+' || *p == '-') return false; // from_chars would take a second sign
    float v = 0;
    const auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        v = OutOfRangeValue(p, stop);
    else if (ec != std::errc())
        return false;
    value = negative ? -v : v;
    return true;
}

std::string HeaderTextToUtf8(std::string_view bytes) {
    if (IsUtf8(bytes)) return std::string(bytes);
    return Cp1251ToUtf8(bytes);
}

TPointsVector ReadColumnPoints(std::FILE* file, int xColumn, int yColumn, std::size_t chunk) {
    TPointsVector points;
    TLineReader lines(file, chunk);
    std::string_view line;
    if (!lines.Next(line) || !lines.Next(line)) return points; // the two header lines
    const std::size_t xc = ColumnIndex(xColumn);
    const std::size_t yc = ColumnIndex(yColumn);
    float x = 0;
    float y = 0;
    while (lines.Next(line)) {
        bool haveX = false;
        bool haveY = false;
        SplitResultLine(line, [&](std::size_t column, std::string_view field) {
            if (column == xc) {
                ParseResultNumber(field, x);
                haveX = true;
            }
            if (column == yc) {
                ParseResultNumber(field, y);
                haveY = true;
            }
            return !(haveX && haveY);
        });
        points.push_back({x, y});
    }
    return points;
}

std::vector<std::string> ReadHeaderFields(std::FILE* file, int line, std::size_t chunk) {
    std::vector<std::string> fields;
    if (line < 1) return fields;
    TLineReader lines(file, chunk);
    std::string_view text;
    for (int i = 0; i < line; ++i)
        if (!lines.Next(text)) return fields;
    SplitResultLine(text, [&](std::size_t, std::string_view field) {
        fields.push_back(HeaderTextToUtf8(field));
        return true;
    });
    return fields;
}

TPointsVector ReadColumnPoints(const std::string& fileName, int xColumn, int yColumn) {
    const TFilePtr file = OpenForReading(fileName);
    if (!file) return {};
    return ReadColumnPoints(file.get(), xColumn, yColumn);
}

int ColumnIndex(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ReadHeaderFields(const std::string& fileName, int line) {
    const TFilePtr file = OpenForReading(fileName);
    if (!file) return {};
    // The header lines are short: small pieces spare reading a long table for its first line.
    return ReadHeaderFields(file.get(), line, 4096);
}

std::string ReadColumnUnits(const std::string& fileName, int column) {
    if (column < 0) return {};
    const std::vector<std::string> units = ReadHeaderFields(fileName, 2);
    const auto c = static_cast<std::size_t>(column);
    return c < units.size() ? units[c] : std::string();
}

TAxisKind ReadAxisKind(const std::string& fileName) {
    const std::vector<std::string> names = ReadHeaderFields(fileName, 1);
    return !names.empty() && names.front() == "R" ? TAxisKind::Distance : TAxisKind::Time;
}

TColumn ReadColumn(const std::string& fileName, int column) {
    TColumn c;
    c.Axis = ReadAxisKind(fileName);
    c.Units = ReadColumnUnits(fileName, column);
    c.Points = ReadColumnPoints(fileName, 0, column);
    return c;
}

} // namespace Results
