// The display settings of one curve of a plot. The record is kept in the fixed 64-byte layout
// in which graph data files store it; the texts are Windows-1251, NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Graph {

struct TcurveSettings {
    std::int32_t YStep = 0;    // value of one Y division in display units (data units * YMult)
    std::uint8_t Visible = 1;  // 0: hidden, legend drawn in grey
    std::uint8_t Pad1[3] = {}; // written as 0
    double YMult = 1.0;        // Y display multiplier, a power of 1000
    std::uint8_t Active = 0;   // highlighted: thick line, bold legend
    std::uint8_t Pad2[7] = {}; // written as 0
    double YScale = 0.0;       // pixels per Y data unit, derived at each drawing
    char Legend[20] = {};      // at most 19 characters
    char Units[12] = {};       // at most 11 characters
};

static_assert(sizeof(TcurveSettings) == 64);
static_assert(offsetof(TcurveSettings, YMult) == 8);
static_assert(offsetof(TcurveSettings, Active) == 16);
static_assert(offsetof(TcurveSettings, YScale) == 24);
static_assert(offsetof(TcurveSettings, Legend) == 32);
static_assert(offsetof(TcurveSettings, Units) == 52);

constexpr std::size_t CurveSettingsFileSize = 64;
// The record of the oldest graph data files: no YMult, Active beside Visible.
constexpr std::size_t OldCurveSettingsFileSize = 48;
constexpr std::size_t LegendMaxChars = 19;
constexpr std::size_t UnitsMaxChars = 11;

// Texts in and out of the fixed fields, as UTF-8; a longer text is cut to the field.
void SetLegendText(TcurveSettings& s, std::string_view utf8);
void SetUnitsText(TcurveSettings& s, std::string_view utf8);
std::string LegendText(const TcurveSettings& s);
std::string UnitsText(const TcurveSettings& s);

// The record field by field, little-endian, padding written as 0.
void EncodeCurveSettings(const TcurveSettings& s, unsigned char (&bytes)[CurveSettingsFileSize]);
// Padding is ignored; both texts end in a NUL whatever the bytes hold.
TcurveSettings DecodeCurveSettings(const unsigned char (&bytes)[CurveSettingsFileSize]);
// The 48-byte record: YMult becomes 1.0.
TcurveSettings DecodeOldCurveSettings(const unsigned char (&bytes)[OldCurveSettingsFileSize]);

} // namespace Graph
