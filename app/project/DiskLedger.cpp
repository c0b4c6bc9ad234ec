/*
 * Keeps, per normalized path, the size and FNV-1a hash of a file's bytes and compares them with
 * the file on disk when asked. StampOfFile reads in 64 KiB pieces and passes each piece's hash on
 * as the next seed, so a file gets the stamp StampOf gives its whole content. RememberFile and
 * State both read through it.
 */
#include "project/DiskLedger.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Project {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t FnvPrime = 0x100000001b3ull;

// When fs::absolute fails the path is normalized as given; lexically_normal folds "./" and "x/.."
// without touching the disk, so links are not resolved.
std::string Key(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

} // namespace

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= FnvPrime;
    }
    return h;
}

TFileStamp StampOf(std::string_view bytes) {
    return {bytes.size(), Fnv1a64(bytes)};
}

std::optional<TFileStamp> StampOfFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return {};
    // An empty file gets {0, seed}, the stamp StampOf gives an empty string.
    TFileStamp stamp{0, Fnv1a64({})};
    char buffer[65536];
    // The last read stops short with eof set, but gcount still counts its bytes, so the partial
    // block is hashed before the loop ends.
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        stamp.Hash = Fnv1a64(std::string_view(buffer, got), stamp.Hash);
        stamp.Size += got;
    }
    // Only bad() is a failure: eof and fail mark the normal end of reading.
    if (in.bad()) return {};
    return stamp;
}

bool TDiskLedger::RememberFile(const std::string& path) {
    const std::optional<TFileStamp> stamp = StampOfFile(path);
    // Forgetting drops the old stamp, so State reports Unknown for an unreadable file.
    if (!stamp) {
        Forget(path);
        return false;
    }
    Remember(path, *stamp);
    return true;
}

void TDiskLedger::Remember(const std::string& path, const TFileStamp& stamp) {
    Stamps[Key(path)] = stamp;
}

void TDiskLedger::Forget(const std::string& path) {
    Stamps.erase(Key(path));
}

void TDiskLedger::Clear() {
    Stamps.clear();
}

TDiskState TDiskLedger::State(const std::string& path) const {
    const auto it = Stamps.find(Key(path));
    if (it == Stamps.end()) return TDiskState::Unknown;
    const std::optional<TFileStamp> now = StampOfFile(path);
    if (!now) return TDiskState::Missing;
    return *now == it->second ? TDiskState::Unchanged : TDiskState::Changed;
}

bool TDiskLedger::MayOverwrite(const std::string& path) const {
    const TDiskState state = State(path);
    return state == TDiskState::Unchanged || state == TDiskState::Missing;
}

} // namespace Project
