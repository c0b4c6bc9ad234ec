// Little-endian fields of the binary files, written and read byte by byte so that the files
// are the same on every host.
#pragma once

#include <bit>
#include <cstdint>

namespace Graph {

namespace LittleEndian {

// Byte i holds bits 8i to 8i+7 of v, lowest first, so 0x11223344 is stored as 44 33 22 11 whatever
// the host's own byte order.
inline void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint32_t GetU32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
inline std::uint64_t GetU64(const unsigned char* p) {
    std::uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift, because shifting a promoted int by 32 or
    // more bits would be undefined.
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// The signed value is stored as its two's-complement bit pattern, so -1 becomes FF FF FF FF and
// GetI32 turns it back into -1.
inline void PutI32(unsigned char* p, std::int32_t v) {
    PutU32(p, static_cast<std::uint32_t>(v));
}
// bit_cast keeps the float's exact bits, so a value read back with GetF32 is identical, infinities
// and NaNs included.
inline void PutF32(unsigned char* p, float v) {
    PutU32(p, std::bit_cast<std::uint32_t>(v));
}
inline void PutF64(unsigned char* p, double v) {
    PutU64(p, std::bit_cast<std::uint64_t>(v));
}
inline std::int32_t GetI32(const unsigned char* p) {
    return static_cast<std::int32_t>(GetU32(p));
}
inline float GetF32(const unsigned char* p) {
    return std::bit_cast<float>(GetU32(p));
}
inline double GetF64(const unsigned char* p) {
    return std::bit_cast<double>(GetU64(p));
}

} // namespace LittleEndian

} // namespace Graph
