// The pieces of the result-table reader: how a line falls into fields, how a field becomes a
// number, and the readers over an open stream (which the file readers of ResultReader.h wrap).
#pragma once

#include "results/Points.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Results {

// The text of a table up to and including its last line end. The engine ends every line it
// writes with a LF, so a last line without one is where writing stopped (a run killed, crashed or
// out of disk space): a half row, whose last field would read as a false value, or a half header
// line. Every reader takes lines only up to the last LF.
inline std::string_view WholeLines(std::string_view text) {
    const std::size_t lf = text.rfind('\n');
    return lf == std::string_view::npos ? std::string_view() : text.substr(0, lf + 1);
}

// Whether a character separates the fields of a result line: a blank, a tab or a CR (a table
// written on Windows, or by hand in an editor, has them where the engine writes blanks).
inline bool IsFieldSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Calls onField(column, field) for each field of one line (given without its line end), columns
// counted from 0, until onField returns false. Blanks, tabs and CRs separate fields, any run of
// them as one; every other character belongs to its field. A field may begin at the line's first
// character. A separator at the very end of the line gives one empty field at the end, as a text
// cut after its last blank has always been read. The line ends at a NUL byte, if it holds one.
// Every reader of result lines (the curves, the headers, the runner's last row) splits with this.
template <class OnField> void SplitResultLine(std::string_view line, OnField&& onField) {
    if (const void* nul = std::memchr(line.data(), '\0', line.size()))
        line =
            line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
    const std::size_t n = line.size();
    if (n == 0) return;
    std::size_t column = 0;
    std::size_t p = 0;
    if (!IsFieldSeparator(line[0])) {
        while (p < n && !IsFieldSeparator(line[p]))
            ++p;
        if (!onField(column++, line.substr(0, p))) return;
    }
    // Here p is on a separator (or at the end): step over it; a further separator is skipped the
    // same way, anything else (the end of the line included) begins a field.
    while (p < n) {
        ++p;
        if (p < n && IsFieldSeparator(line[p])) continue;
        const std::size_t start = p;
        while (p < n && !IsFieldSeparator(line[p]))
            ++p;
        if (!onField(column++, line.substr(start, p - start))) return;
    }
}

// The fields of one line, as SplitResultLine gives them; the views point into line.
inline std::vector<std::string_view> SplitResultFields(std::string_view line) {
    std::vector<std::string_view> fields;
    SplitResultLine(line, [&](std::size_t, std::string_view field) {
        fields.push_back(field);
        return true;
    });
    return fields;
}

// Reads the number at the start of a field as the C conversion "%E" does in the classic locale:
// leading white space, an optional sign, digits with an optional decimal point, an optional
// exponent; reading stops at the first character that cannot continue the number. A value beyond
// the float range becomes an infinity (or zero, below it), as the C library gives. Returns false
// and leaves value untouched when the field does not begin with a number. Never depends on the
// program's locale.
bool ParseResultNumber(std::string_view field, float& value);

// The readers over an open stream, read in pieces of `chunk` bytes (any size from 1 on; the file
// readers use 64 KiB). They read to the end of the stream and do not close it.
TPointsVector ReadColumnPoints(std::FILE* file, int xColumn, int yColumn,
                               std::size_t chunk = 65536);
std::vector<std::string> ReadHeaderFields(std::FILE* file, int line, std::size_t chunk = 65536);

// A header text as UTF-8: kept when it is valid UTF-8 (ASCII included), else read as
// Windows-1251.
std::string HeaderTextToUtf8(std::string_view bytes);

} // namespace Results
