#include "results/ResultTail.h"

#include "results/ResultFields.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace Results {

namespace {

// Enough for the header line of any table and for its last row, several times over.
constexpr long ChunkSize = 4096;

// A line with no field but the empty one a trailing separator gives: no row.
bool IsBlank(std::string_view line) {
    const std::vector<std::string_view> fields = Results::SplitResultFields(line);
    return fields.empty() || (fields.size() == 1 && fields[0].empty());
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool ReadAt(std::FILE* f, long offset, long count, std::string& out) {
    out.assign(static_cast<std::size_t>(count), '\0');
    if (std::fseek(f, offset, SEEK_SET) != 0) return false;
    out.resize(std::fread(out.data(), 1, out.size(), f));
    return true;
}

} // namespace

TTailResult ReadLastRowValue(const std::string& path, const std::string& column, double& value) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return TTailResult::Unreadable;
    const long size = std::ftell(f.get());
    if (size < 0) return TTailResult::Unreadable;

    std::string head;
    if (!ReadAt(f.get(), 0, std::min(size, ChunkSize), head)) return TTailResult::Unreadable;
    const std::vector<std::string_view> headLines = Lines(Results::WholeLines(head));
    if (headLines.empty()) return TTailResult::NoColumn;
    const std::vector<std::string_view> names = Results::SplitResultFields(headLines[0]);
    std::size_t index = names.size();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column) index = i;
    if (index == names.size()) return TTailResult::NoColumn;

    // The rows: after the two header lines of a short file, or the complete lines of the end
    // of a long one (its first line there may be cut). A last line without its line end is a row
    // cut off while it was written, never the last row.
    std::string tail;
    std::vector<std::string_view> rows;
    if (size <= ChunkSize) {
        rows = headLines;
        rows.erase(rows.begin(), rows.begin() + std::min<std::size_t>(2, rows.size()));
    } else {
        if (!ReadAt(f.get(), size - ChunkSize, ChunkSize, tail)) return TTailResult::Unreadable;
        rows = Lines(Results::WholeLines(tail));
        if (!rows.empty()) rows.erase(rows.begin());
    }
    while (!rows.empty() && IsBlank(rows.back()))
        rows.pop_back();
    if (rows.empty()) return TTailResult::NoRows;

    const std::vector<std::string_view> fields = Results::SplitResultFields(rows.back());
    if (index >= fields.size()) return TTailResult::BadValue;
    const std::string_view text = fields[index];
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return TTailResult::BadValue;
    return TTailResult::Ok;
}

} // namespace Results
