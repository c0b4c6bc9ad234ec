// Byte layout of the project file. All integers are little-endian; items follow each other with
// no alignment. Records are written and read field by field at these offsets, never as memory
// images of structs, so the layout does not depend on the compiler.
//
//   magic (4) | project name (100) | graph count G (4) | G graph entries | calc count K (4) |
//   K calculation entries
//   graph entry: id (4) | graph header | curve count C (4, unsigned) | C curve records
#pragma once

#include <cstddef>

namespace Project {

namespace ProjectFileLayout {

constexpr std::size_t IntSize = 4;
constexpr std::size_t NameOffset = 4;
constexpr std::size_t NameWidth = 100;
constexpr std::size_t GraphCountOffset = NameOffset + NameWidth;

// Graph header of the current format.
constexpr std::size_t TopOffset = 0;
constexpr std::size_t LeftOffset = 4;
constexpr std::size_t HeightOffset = 8;
constexpr std::size_t WidthOffset = 12;
constexpr std::size_t CaptionOffset = 16;
constexpr std::size_t CaptionWidth = 100;
constexpr std::size_t GraphFileNameOffset = CaptionOffset + CaptionWidth;
constexpr std::size_t GraphFileNameWidth = 255;
constexpr std::size_t PaddingOffset = GraphFileNameOffset + GraphFileNameWidth;
constexpr std::size_t PaddingWidth = 5; // written as zeros, ignored on reading
constexpr std::size_t GraphHeaderSize = PaddingOffset + PaddingWidth;
// The earlier format's header stops 52 bytes into the file name.
constexpr std::size_t EarlierGraphHeaderSize = 168;

// Curve record.
constexpr std::size_t CurveKeyOffset = 0;
constexpr std::size_t CurveNameOffset = 4;
constexpr std::size_t CurveNameWidth = 100;
constexpr std::size_t CurveRecordSize = CurveNameOffset + CurveNameWidth;

// Calculation entry: id, then the record text.
constexpr std::size_t CalcTextWidth = 255;
constexpr std::size_t EarlierCalcTextWidth = 50;

// The smallest graph entry: id, header, curve count, no curves.
constexpr std::size_t MinGraphEntrySize(std::size_t headerSize) {
    return IntSize + headerSize + IntSize;
}

static_assert(GraphCountOffset == 104);
static_assert(GraphFileNameOffset == 116 && PaddingOffset == 371);
static_assert(GraphHeaderSize == 376);
static_assert(EarlierGraphHeaderSize > GraphFileNameOffset &&
              EarlierGraphHeaderSize - GraphFileNameOffset == 52);
static_assert(CurveRecordSize == 104);
static_assert(IntSize + CalcTextWidth == 259);
// An empty project: magic, name, zero graphs, zero calculations.
static_assert(GraphCountOffset + IntSize + IntSize == 112);

} // namespace ProjectFileLayout

} // namespace Project
