// The run-state records of a project's calculations as the calculations list reads them on each
// refill: a record is read and parsed again only when its file changed since the last pass (its
// device, inode, size, modification and change times) or when it said running, since that
// record is only as true as its process is alive. A large project's refill then costs a stat per
// calculation instead of a read and a parse.
//
//     TRunStateCache cache;                                  // kept from one refill to the next
//     for (const std::string& calcDir : calcDirs)
//         if (const TRunStateRecord* r = cache.Read(calcDir)) mark(*r);
//     cache.EndPass();                                       // calculations gone are forgotten
#pragma once

#include "project/calcdir/RunStateFile.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace Project {

class TRunStateCache {
public:
    // calcDir's record as its file stands now; nullptr when it has none or it is damaged. The
    // record stays valid until calcDir is read again.
    const TRunStateRecord* Read(const std::string& calcDir);
    // Ends a pass over the calculations: those not read in it are forgotten.
    void EndPass();

private:
    struct TEntry {
        dev_t Device = 0;
        ino_t Inode = 0;
        timespec Modified{};
        timespec Changed{};
        off_t Size = 0;
        std::optional<TRunStateRecord> Record;
    };
    static bool SameFile(const TEntry& e, const struct stat& st);

    // By the file's path: the entries of the last pass and of this one.
    std::unordered_map<std::string, TEntry> Last, This;
};

} // namespace Project
