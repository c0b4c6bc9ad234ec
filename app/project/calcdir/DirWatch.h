// Noticing that a running calculation's directory was deleted (or moved away) by another
// program. On Linux the engine would go on writing into its unlinked files and the run would
// "succeed" into nothing; the program's once-a-second tick and the runner's progress loop ask
// this watch instead and stop the run.
//
//     Project::TDirWatch watch({calcDir, resultDir});   // at the start: device and inode of each
//     ...
//     if (const std::string gone = watch.Gone(); !gone.empty()) {   // once a second
//         model.RequestStop();
//         say(Project::DirGoneText(gone));               // "Каталог расчета удален: <path>"
//     }
//
// A path counts as gone when it no longer names a directory with the device and inode it had at
// the start (deleted, renamed, or replaced by another directory of the same name). Standard
// library and POSIX only.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Project {

class TDirWatch {
public:
    TDirWatch() = default;
    // Captures the identity of every path that names a directory now; others are not watched.
    explicit TDirWatch(const std::vector<std::string>& dirs);

    // The first watched path that is no longer the directory it was; empty while all are.
    std::string Gone() const;
    bool Empty() const { return Watched.empty(); }

private:
    struct TDir {
        std::string Path;
        dev_t Device = 0;
        ino_t Inode = 0;
    };
    std::vector<TDir> Watched;
};

// The message of a run stopped because its directory is gone.
std::string DirGoneText(const std::string& path); // "Каталог расчета удален: <path>"

} // namespace Project
