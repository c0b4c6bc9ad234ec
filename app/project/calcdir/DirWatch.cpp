/*
 * Remembers each directory's device and inode at construction; Gone stats each one again, in the
 * given order, and reports the first that differs.
 */
#include "project/calcdir/DirWatch.h"

#include <sys/stat.h>

namespace Project {

TDirWatch::TDirWatch(const std::vector<std::string>& dirs) {
    for (const std::string& path : dirs) {
        struct stat st {};
        // Empty or non-directory paths are left out, so they are never reported gone.
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Watched.push_back({path, st.st_dev, st.st_ino});
    }
}

std::string TDirWatch::Gone() const {
    for (const TDir& d : Watched) {
        struct stat st {};
        if (::stat(d.Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != d.Device ||
            st.st_ino != d.Inode)
            return d.Path;
    }
    return {};
}

std::string DirGoneText(const std::string& path) {
    return "Каталог расчета удален: " + path;
}

} // namespace Project
