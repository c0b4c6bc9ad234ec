/*
 * Converts text between UTF-8 and Windows-1251 and cuts text to byte limits. Decoding takes each
 * byte through ByteToCodePoint and then AppendUtf8. Encoding takes each UTF-8 sequence through
 * NextCodePoint and then CodePointToByte, and writes '?' for any code point that has no byte.
 * Bytes below 0x80 stand for themselves and 0xC0..0xFF for one contiguous run of code points. Only
 * the 64 bytes between go through the High table, which the reverse lookup searches linearly.
 */
#include "base/Cp1251.h"

#include <cstdint>
#include <cstring>

namespace Base {

namespace {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char32_t High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

char32_t ByteToCodePoint(unsigned char b) {
    if (b < 0x80) return b;
    // A contiguous range: 0xC6 gives 0x0410 + 6 = 0x0416.
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return High[b - 0x80];
}

int CodePointToByte(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
    // The 0xFFFD entry is skipped, so a broken sequence decoded as U+FFFD yields -1 ('?') instead
    // of the unassigned byte.
    for (int i = 0; i < 64; ++i)
        if (High[i] == cp && cp != 0xFFFD) return 0x80 + i;
    return -1;
}

// Three bytes at most suffice because every value ByteToCodePoint returns, table entries included,
// is below 0x10000; for 0x0416 the bytes are 0xC0 | 0x10 = 0xD0 and 0x80 | 0x16 = 0x96.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for a broken sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // A truncated sequence stops before the offending byte, which the next call decodes as a
        // fresh sequence; a lone continuation byte already fails the lead-byte tests and consumes
        // only itself.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const int b = CodePointToByte(NextCodePoint(utf8, i));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251)
        AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1251Field(std::string_view utf8, std::size_t maxBytes) {
    std::string s = Utf8ToCp1251(utf8);
    if (s.size() > maxBytes) s.resize(maxBytes);
    return s;
}

std::string Cp1251FieldToUtf8(const char* field, std::size_t width) {
    // With no NUL within width, the field is full and all width bytes are text.
    const void* nul = std::memchr(field, 0, width);
    const std::size_t len =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
    return Cp1251ToUtf8(std::string_view(field, len));
}

std::string CutUtf8(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return std::string(utf8);
    std::size_t cut = maxBytes;
    // Walks back off continuation bytes: for "Привет" (two bytes per letter) with maxBytes 3,
    // utf8[3] continues 'и', so the cut moves to 2 and only "П" remains.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(utf8.substr(0, cut));
}

} // namespace Base
