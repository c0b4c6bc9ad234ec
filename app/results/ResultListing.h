// What a calculation's result directory holds: its name inside a calculation directory, its
// entries, and the column names of one result file.
//
//     const std::string resDir = calcDir + "/" + Results::ResultDirName;
//     for (const std::string& entry : Results::ListResultEntries(resDir))
//         for (const std::string& column : Results::ResultColumnNames(resDir + "/" + entry))
//             ...one tree node per column...
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Results {

// The sub-directory of a calculation directory into which the engine writes its tables.
inline constexpr const char* ResultDirName = "dat-files";

// The names of the entries of dir that take(status, name) accepts, sorted by name (byte order):
// the file system lists in no particular order. status is the entry's own (a symbolic link is
// not followed); "." and ".." never come. Empty when dir cannot be listed.
template <typename TTake>
std::vector<std::string> ListDirSorted(const std::string& dir, TTake take);

// The entries of a result directory: regular files and directories (not symbolic links, not
// "." or ".."), sorted by name (byte order). Empty when resDir cannot be listed.
std::vector<std::string> ListResultEntries(const std::string& resDir);

// The column names of a result file: the fields of its line 1 without the first (the
// abscissa, "t" or "R"). Empty for anything that is not a readable regular file with at least
// two fields.
std::vector<std::string> ResultColumnNames(const std::string& fileName);

template <typename TTake>
std::vector<std::string> ListDirSorted(const std::string& dir, TTake take) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError) continue;
        std::string name = it->path().filename().string();
        if (name.empty() || name == "." || name == "..") continue;
        if (take(status, name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Results
