/*
 * Moves a curve's settings between the in-memory record and its file layouts. Texts pass between
 * UTF-8 and Windows-1251 in fixed NUL-padded fields. The encode and decode functions put each
 * field at its fixed offset, little-endian, and the old 48-byte layout has Active at byte 5 and no
 * YMult.
 */
#include "graph/CurveSettings.h"

#include "base/Cp1251.h"
#include "graph/ByteOrder.h"

#include <cstring>

using namespace Base;

namespace Graph {

namespace {

// The text is converted to at most N-1 bytes into a zeroed field, so the last byte stays NUL and
// nothing of a longer earlier text remains.
template <std::size_t N> void PutField(char (&field)[N], std::string_view utf8) {
    const std::string bytes = Utf8ToCp1251Field(utf8, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), bytes.size());
}

// The last byte is forced to NUL after the copy, so a file whose text fills the whole field still
// reads as a terminated string.
template <std::size_t N> void TakeField(char (&field)[N], const unsigned char* from) {
    std::memcpy(field, from, N);
    field[N - 1] = '\0';
}

} // namespace

void SetLegendText(TcurveSettings& s, std::string_view utf8) {
    PutField(s.Legend, utf8);
}
void SetUnitsText(TcurveSettings& s, std::string_view utf8) {
    PutField(s.Units, utf8);
}
std::string LegendText(const TcurveSettings& s) {
    return Cp1251FieldToUtf8(s.Legend, sizeof s.Legend);
}
std::string UnitsText(const TcurveSettings& s) {
    return Cp1251FieldToUtf8(s.Units, sizeof s.Units);
}

void EncodeCurveSettings(const TcurveSettings& s, unsigned char (&bytes)[CurveSettingsFileSize]) {
    using namespace LittleEndian;
    // Zeroing first writes the padding bytes 5 to 7 and 17 to 23 as 0.
    std::memset(bytes, 0, sizeof bytes);
    PutI32(bytes + 0, s.YStep);
    bytes[4] = s.Visible;
    PutF64(bytes + 8, s.YMult);
    bytes[16] = s.Active;
    PutF64(bytes + 24, s.YScale);
    std::memcpy(bytes + 32, s.Legend, sizeof s.Legend);
    std::memcpy(bytes + 52, s.Units, sizeof s.Units);
}

TcurveSettings DecodeCurveSettings(const unsigned char (&bytes)[CurveSettingsFileSize]) {
    using namespace LittleEndian;
    TcurveSettings s;
    s.YStep = GetI32(bytes + 0);
    s.Visible = bytes[4];
    s.YMult = GetF64(bytes + 8);
    s.Active = bytes[16];
    s.YScale = GetF64(bytes + 24);
    TakeField(s.Legend, bytes + 32);
    TakeField(s.Units, bytes + 52);
    return s;
}

TcurveSettings DecodeOldCurveSettings(const unsigned char (&bytes)[OldCurveSettingsFileSize]) {
    using namespace LittleEndian;
    TcurveSettings s;
    s.YStep = GetI32(bytes + 0);
    s.Visible = bytes[4];
    s.Active = bytes[5];
    s.YMult = 1.0;
    s.YScale = GetF64(bytes + 8);
    TakeField(s.Legend, bytes + 16);
    TakeField(s.Units, bytes + 36);
    return s;
}

} // namespace Graph
