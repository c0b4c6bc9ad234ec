// The graphs whose data files a save leaves alone: a graph restored from a file that could not
// be read is shown empty, and writing it would put an empty plot over whatever the file still
// holds. The file stays as it is until the user changes that graph.
//
//     TKeptGraphFiles kept;
//     if (!form->ReadGraphFile(file)) kept.Keep(id);    // opened empty from a damaged file
//     if (kept.IsKept(id)) ...skip writing its file...  // at a save
//     kept.Release(id);                                 // a curve added, deleted, a legend...
//     kept.Renumber(moves);                             // graphs given other ids
//     kept.Clear();                                     // all graph windows closed
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace Main {

class TKeptGraphFiles {
public:
    void Keep(std::int32_t graphId) { Ids.insert(graphId); }
    // The graph was changed or closed: its file is the save's to write again.
    void Release(std::int32_t graphId) { Ids.erase(graphId); }
    bool IsKept(std::int32_t graphId) const { return Ids.count(graphId) > 0; }
    void Clear() { Ids.clear(); }
    // The graphs moved to other ids (old id -> new id) keep their files under the new ids;
    // the graphs not named keep theirs.
    void Renumber(const std::map<std::int32_t, std::int32_t>& moves);

private:
    std::set<std::int32_t> Ids;
};

} // namespace Main
