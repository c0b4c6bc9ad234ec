/*
 * Lists a result directory's regular files and subdirectories in byte order, and gives a result
 * file's line-1 fields without the abscissa.
 */
#include "results/ResultListing.h"

#include "results/ResultReader.h"

#include <system_error>

namespace fs = std::filesystem;

namespace Results {

std::vector<std::string> ListResultEntries(const std::string& resDir) {
    return ListDirSorted(resDir, [](const fs::file_status& status, const std::string&) {
        return fs::is_regular_file(status) || fs::is_directory(status);
    });
}

std::vector<std::string> ResultColumnNames(const std::string& fileName) {
    std::error_code ec;
    // On an error symlink_status gives a status that is not a regular file, so a missing file, a
    // symbolic link or a directory all give no columns.
    if (!fs::is_regular_file(fs::symlink_status(fs::path(fileName), ec))) return {};
    std::vector<std::string> fields = ReadHeaderFields(fileName, 1);
    if (fields.size() < 2) return {};
    fields.erase(fields.begin()); // the abscissa ("t" or "R") gets no node
    return fields;
}

} // namespace Results
