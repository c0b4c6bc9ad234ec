#include "project/TreeSync.h"

#include "results/ResultListing.h"

#include <filesystem>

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

std::vector<std::string> ListCalcDirs(const std::string& projectDir) {
    return Results::ListDirSorted(projectDir,
                                  [](const fs::file_status& status, const std::string& name) {
                                      return fs::is_directory(status) && name.front() != '.';
                                  });
}

} // namespace Project
