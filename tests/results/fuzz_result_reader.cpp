// Fuzz target: the result-table reader. The first byte chooses the piece size the stream is read
// in and the plotted column; the rest is the table. Any text must read without a crash, and the
// piece size must not change what is read.
#include "results/ResultFields.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Results;

namespace {

template <class Read> auto ReadWith(const std::uint8_t* data, std::size_t size, Read read) {
    static char none = 0; // fmemopen wants a buffer even for an empty table
    std::FILE* f = fmemopen(
        size ? const_cast<std::uint8_t*>(data) : reinterpret_cast<std::uint8_t*>(&none), size, "r");
    if (!f) __builtin_trap();
    auto result = read(f);
    std::fclose(f);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + (data[0] & 15);
    const int column = (data[0] >> 4) & 7;
    ++data;
    --size;

    const auto pieces =
        ReadWith(data, size, [&](std::FILE* f) { return ReadColumnPoints(f, 0, column, chunk); });
    const auto whole =
        ReadWith(data, size, [&](std::FILE* f) { return ReadColumnPoints(f, 0, column); });
    if (pieces.size() != whole.size() ||
        (!whole.empty() &&
         std::memcmp(pieces.data(), whole.data(), whole.size() * sizeof(TPoints)) != 0))
        __builtin_trap();

    for (int line = 1; line <= 2; ++line) {
        const auto a =
            ReadWith(data, size, [&](std::FILE* f) { return ReadHeaderFields(f, line, chunk); });
        const auto b =
            ReadWith(data, size, [&](std::FILE* f) { return ReadHeaderFields(f, line, 4096); });
        if (a != b) __builtin_trap();
    }

    float value = 0;
    ParseResultNumber(std::string_view(reinterpret_cast<const char*>(data), size < 64 ? size : 64),
                      value);
    return 0;
}
