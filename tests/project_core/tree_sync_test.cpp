/*
 * Checks PlanTreeSync and ListCalcDirs. PlanTreeSync turns an existing level of names and a fresh
 * listing into flags for which existing entries stay, plus the names to append after them.
 * ListCalcDirs lists a project's calculation directories. Apply replays a plan, so each case also
 * proves that the kept entries followed by the added ones give the listing back exactly.
 */
#include "project/TreeSync.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Project;
using TNames = std::vector<std::string>;

namespace {

// The level after the plan: kept entries in order, then the added ones.
TNames Apply(const TNames& existing, const TSyncPlan& plan) {
    TNames level;
    // Kept holds one flag per existing entry, in the same order, so it is indexed together with
    // existing.
    for (std::size_t i = 0; i < existing.size(); ++i)
        if (plan.Kept[i]) level.push_back(existing[i]);
    level.insert(level.end(), plan.Added.begin(), plan.Added.end());
    return level;
}

struct TSyncCase {
    const char* What;
    TNames Existing;
    TNames Listing;
    std::vector<bool> Kept;
    TNames Added;
};

} // namespace

// Kept entries keep their order and come before every added one. An existing entry that would need
// a new name placed before it therefore cannot stay: it is dropped and re-added at the end, as in
// the inserted, moved and run-off cases. Names are compared case-sensitively.
TEST(TreeSync, KeepsWhatItCanAndAddsAtTheEnd) {
    const std::vector<TSyncCase> cases = {
        {"empty level fills", {}, {"a", "b"}, {}, {"a", "b"}},
        {"same listing keeps all", {"a", "b"}, {"a", "b"}, {true, true}, {}},
        {"empty listing deletes all", {"a", "b"}, {}, {false, false}, {}},
        {"new name at the end", {"a", "b"}, {"a", "b", "c"}, {true, true}, {"c"}},
        {"name gone in the middle", {"a", "b", "c"}, {"a", "c"}, {true, false, true}, {}},
        // B made between A and C: C is passed over looking for B, so it goes and comes again.
        {"name inserted before others", {"A", "C"}, {"A", "B", "C"}, {true, false}, {"B", "C"}},
        {"moved name re-added", {"a", "b", "c"}, {"c", "a"}, {false, false, true}, {"a"}},
        {"case matters", {"Calc"}, {"calc"}, {false}, {"calc"}},
        {"columns shrink",
         {"a", "b", "c", "d", "e"},
         {"a", "b", "c"},
         {true, true, true, false, false},
         {}},
        {"tail deleted after run-off", {"a", "b"}, {"x", "a"}, {false, false}, {"x", "a"}},
    };
    for (const TSyncCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TSyncPlan plan = PlanTreeSync(c.Existing, c.Listing);
        EXPECT_EQ(plan.Kept, c.Kept);
        EXPECT_EQ(plan.Added, c.Added);
        EXPECT_EQ(Apply(c.Existing, plan), c.Listing); // the level always ends as the listing
    }
}

// Only real subdirectories are listed, sorted by name. The .kvpr file, the hidden directory and
// the symlink to a directory are left out, and a missing project yields an empty list.
TEST(TreeSync, ListsRealCalcDirectoriesSortedWithoutLinksOrHidden) {
    TTempDir project;
    for (const char* name : {"b_calc", "a_calc", ".hidden", "c calc"})
        project.MakeDir(name);
    std::ofstream(project / "Project.kvpr") << "x";
    std::filesystem::create_directory_symlink(project / "a_calc", project / "link_calc");
    EXPECT_EQ(ListCalcDirs(project.Path()), (TNames{"a_calc", "b_calc", "c calc"}));
    EXPECT_TRUE(ListCalcDirs(project / "missing").empty());
}
