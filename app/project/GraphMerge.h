// Two copies of the program saved graphs into one project: what "save both" and "replace" do to
// the graph records. Three record sets meet: `base` (the records as this copy last loaded or
// saved the project file), `ours` (this copy's records now) and `theirs` (the records in the
// project file on disk, written by the other copy since).
//
// The other copy's graphs are the records of `theirs` that are new or changed against `base`,
// except one this copy holds under the same id and data file that is either in `base` there too
// (one graph changed by both: this copy's wins, and its data file's own overwrite check guards
// the other's data) or has the same caption and curves (this copy has it already).
// "Save both" keeps them under their ids and data files and gives every graph of this copy
// whose id or data file they take the next free id, a caption with that number and a free file
// name; "replace" drops them.
//
//     const TGraphMerge m = MergeGraphs(base, Config.Graphs, onDisk.Graphs, names);
//     ask, naming m.TheirCaptions ...
//     save both: renumber the windows by m.Renumbered, Config.Graphs = m.Graphs, open windows
//                for m.TheirIds, then save
#pragma once

#include "project/AppConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Project {

struct TGraphNaming {
    // The data file name for a caption (the program's rule).
    std::function<std::string(const std::string& caption)> FileNameFor;
    // A file of that name lies in the project directory already (a new graph must not take it).
    std::function<bool(const std::string& fileName)> FileExists;
};

struct TGraphMerge {
    TGraphMap Graphs;                                // after "save both"
    std::vector<std::int32_t> TheirIds;              // the other copy's graphs kept there
    std::vector<std::string> TheirCaptions;          // what "replace" drops, in id order
    std::map<std::int32_t, std::int32_t> Renumbered; // this copy's graph id: old -> new
};

TGraphMerge MergeGraphs(const TGraphMap& base, const TGraphMap& ours, const TGraphMap& theirs,
                        const TGraphNaming& naming);

// " Graph <from>" at the end of a caption becomes " Graph <to>"; another caption stays.
std::string RenumberedCaption(const std::string& caption, std::int32_t from, std::int32_t to);

} // namespace Project
