#include "project/TreeSync.h"

#include "project/ResultReader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Project {

TSyncPlan PlanTreeSync(const std::vector<std::string>& existing,
                       const std::vector<std::string>& listing) {
    TSyncPlan plan;
    plan.Kept.assign(existing.size(), false);
    std::size_t cursor = 0;
    for (const std::string& name : listing) {
        std::size_t walk = cursor;
        while (walk < existing.size() && existing[walk] != name)
            ++walk;
        if (walk < existing.size()) {
            // Entries passed on the way stay deleted (their flags are false already).
            plan.Kept[walk] = true;
            cursor = walk + 1;
        } else {
            // The walk ran off the end: everything from the cursor on is gone, and from now on
            // every name is appended.
            plan.Added.push_back(name);
            cursor = existing.size();
        }
    }
    return plan;
}

namespace {

// Names of the entries of dir that take(entry status without following links) accepts, sorted:
// the file system lists in no particular order.
template <typename TTake> std::vector<std::string> ListDir(const std::string& dir, TTake take) {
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

} // namespace

std::vector<std::string> ListCalcDirs(const std::string& projectDir) {
    return ListDir(projectDir, [](const fs::file_status& status, const std::string& name) {
        return fs::is_directory(status) && name.front() != '.';
    });
}

std::vector<std::string> ListResultEntries(const std::string& resDir) {
    return ListDir(resDir, [](const fs::file_status& status, const std::string&) {
        return fs::is_regular_file(status) || fs::is_directory(status);
    });
}

std::vector<std::string> ResultColumnNames(const std::string& fileName) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(fs::path(fileName), ec))) return {};
    std::vector<std::string> fields = ReadHeaderFields(fileName, 1);
    if (fields.size() < 2) return {};
    fields.erase(fields.begin()); // the abscissa ("t" or "R") gets no node
    return fields;
}

} // namespace Project
