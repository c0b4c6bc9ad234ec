/*
 * Caches parsed run-state records across passes in two maps: Read moves an entry from Last into
 * This when its file still matches the stored stat, otherwise reads and parses it again, and
 * EndPass makes This the new Last.
 */
#include "project/calcdir/RunStateCache.h"

namespace Project {

bool TRunStateCache::SameFile(const TEntry& e, const struct stat& st) {
    return e.Device == st.st_dev && e.Inode == st.st_ino && e.Size == st.st_size &&
           e.Modified.tv_sec == st.st_mtim.tv_sec && e.Modified.tv_nsec == st.st_mtim.tv_nsec &&
           e.Changed.tv_sec == st.st_ctim.tv_sec && e.Changed.tv_nsec == st.st_ctim.tv_nsec;
}

const TRunStateRecord* TRunStateCache::Read(const std::string& calcDir) {
    const std::string file = calcDir + "/" + RunStateFileName;
    struct stat st {};
    // No file: no record, as ReadRunState finds none.
    if (::stat(file.c_str(), &st) != 0) return nullptr;
    TEntry entry;
    const auto last = Last.find(file);
    // A record that says running is never reused, even from a matching file, so it is parsed again
    // on every pass.
    if (last != Last.end() && SameFile(last->second, st) &&
        (!last->second.Record || last->second.Record->State != TRunStateKind::Running)) {
        entry = std::move(last->second);
    } else {
        entry.Device = st.st_dev;
        entry.Inode = st.st_ino;
        entry.Modified = st.st_mtim;
        entry.Changed = st.st_ctim;
        entry.Size = st.st_size;
        entry.Record = ReadRunState(calcDir);
    }
    const auto [it, added] = This.insert_or_assign(file, std::move(entry));
    // A missing or damaged record is cached as an empty Record, so an unchanged damaged file is
    // not parsed again.
    return it->second.Record ? &*it->second.Record : nullptr;
}

void TRunStateCache::EndPass() {
    Last.swap(This);
    This.clear();
}

} // namespace Project
