// What this copy of the program last saw of its project's files on disk: for the project file
// and every graph data file, the size and a 64-bit FNV-1a hash of the bytes as this copy loaded
// or last wrote them. Another copy of the program (or any other writer) that changes a file
// afterwards shows as a file whose bytes no longer match. This is change detection, not
// security: the hash is only compared with itself.
//
//     TDiskLedger ledger;
//     ledger.RememberFile(projectFile);                 // after a load or a successful save
//     ...
//     if (ledger.State(projectFile) == TDiskState::Changed) ...ask before saving over it...
//     if (!ledger.MayOverwrite(graphFile)) ...ask "already exists, overwrite?"...
//     ledger.Clear();                                    // the project is closed
//
// Paths are compared after making them absolute and lexically normal.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Project {

// The 64-bit FNV-1a hash; `seed` continues a hash over bytes given in pieces.
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t seed = 0xcbf29ce484222325ull);

struct TFileStamp {
    std::uint64_t Size = 0; // bytes
    std::uint64_t Hash = 0; // FNV-1a of all the bytes
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(std::string_view bytes);
// The stamp of a regular file as it is now; nothing when it is missing or cannot be read.
std::optional<TFileStamp> StampOfFile(const std::string& path);

enum class TDiskState {
    Unknown,   // this copy has neither loaded nor written the file
    Unchanged, // the file holds what this copy loaded or wrote last
    Changed,   // the file holds other bytes now
    Missing    // this copy knew the file; it is gone (or cannot be read) now
};

class TDiskLedger {
public:
    // Remembers the file as it is on disk now; false (and the file forgotten) when it cannot
    // be read.
    bool RememberFile(const std::string& path);
    // Remembers bytes this copy has just handed to a writer that reported success.
    void Remember(const std::string& path, const TFileStamp& stamp);
    void Forget(const std::string& path);
    void Clear();

    TDiskState State(const std::string& path) const;
    // Writing over the file loses nothing this copy has not seen: it knows the file and the
    // file is unchanged (or already gone).
    bool MayOverwrite(const std::string& path) const;

private:
    std::map<std::string, TFileStamp> Stamps;
};

} // namespace Project
