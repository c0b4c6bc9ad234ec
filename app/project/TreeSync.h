// Keeping a level of the calculations list or the results tree in step with the disk.
//
// A level (the top-level entries, or the children of one entry) is brought in step with a
// listing with as little change as possible, so that entries which stay keep their state
// (children, expansion, check box):
//   - a cursor walks the existing entries from the first;
//   - for each listed name, in listing order, the cursor walks forward to the entry with exactly
//     that text (case-sensitive), which is kept; every entry passed on the way is deleted; when
//     the walk runs off the end, a new entry is added at the end of the level;
//   - after the last name, every entry from the cursor on is deleted.
// A name that moved in the listing is therefore deleted and added again.
//
//     const auto names = Project::ListCalcDirs(projectDir);           // sorted
//     const Project::TSyncPlan plan = Project::PlanTreeSync(currentTexts, names);
//     for (i : existing) if (!plan.Kept[i]) delete entry i;
//     for (const std::string& name : plan.Added) append a new entry named name;
// (the widget side of this is Project::SyncTreeLevel in project/ui/Trees.h).
#pragma once

#include <string>
#include <vector>

namespace Project {

struct TSyncPlan {
    // One flag per existing entry, in order: kept (true) or deleted.
    std::vector<bool> Kept;
    // The names of the new entries, appended at the end of the level in this order, after the
    // kept entries. The level then reads exactly as the listing.
    std::vector<std::string> Added;
};

TSyncPlan PlanTreeSync(const std::vector<std::string>& existing,
                       const std::vector<std::string>& listing);

// The calculations of a project: the real sub-directories of projectDir (not symbolic links)
// whose names do not begin with ".", sorted by name (byte order). Empty when projectDir cannot
// be listed.
std::vector<std::string> ListCalcDirs(const std::string& projectDir);

} // namespace Project
