#include "project/GraphMerge.h"

#include "base/Cp1251.h"

#include <algorithm>
#include <set>

namespace Project {

namespace {

constexpr std::size_t MaxFileNameBytes = 250; // the field holds 254 characters, the disk 255 bytes

// The first of name, "<stem>-2.gdt", "<stem>-3.gdt", ... that neither a kept record nor a file
// on disk has.
std::string FreeFileName(const std::string& name, const std::set<std::string>& used,
                         const TGraphNaming& naming) {
    const auto free = [&](const std::string& n) {
        return used.count(n) == 0 && !(naming.FileExists && naming.FileExists(n));
    };
    if (free(name)) return name;
    static const std::string suffix = ".gdt";
    const bool hasSuffix = name.size() >= suffix.size() &&
                           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = hasSuffix ? name.substr(0, name.size() - suffix.size()) : name;
    for (int n = 2;; ++n) {
        const std::string tail = "-" + std::to_string(n) + suffix;
        const std::string candidate = Base::CutUtf8(stem, MaxFileNameBytes - tail.size()) + tail;
        if (free(candidate)) return candidate;
    }
}

} // namespace

std::string RenumberedCaption(const std::string& caption, std::int32_t from, std::int32_t to) {
    const std::string tail = " Graph " + std::to_string(from);
    if (caption.size() < tail.size() ||
        caption.compare(caption.size() - tail.size(), tail.size(), tail) != 0)
        return caption;
    return caption.substr(0, caption.size() - tail.size()) + " Graph " + std::to_string(to);
}

TGraphMerge MergeGraphs(const TGraphMap& base, const TGraphMap& ours, const TGraphMap& theirs,
                        const TGraphNaming& naming) {
    TGraphMerge m;
    std::set<std::string> used;
    for (const auto& [id, t] : theirs) {
        const auto b = base.find(id);
        if (b != base.end() && b->second == t) continue; // as this copy saw it last
        // One graph, not two: a graph both copies had at this copy's last load or save, still
        // on the same file (changed by both), or one this copy holds already (taken in by an
        // earlier "save both" whose save did not get through; its geometry may differ).
        const auto o = ours.find(id);
        if (o != ours.end() && o->second.FileName == t.FileName) {
            const bool bothHadIt = b != base.end() && b->second.FileName == t.FileName;
            const bool heldHere = o->second.Caption == t.Caption && o->second.Curves == t.Curves;
            if (bothHadIt || heldHere) continue;
        }
        m.Graphs[id] = t;
        m.TheirIds.push_back(id);
        m.TheirCaptions.push_back(t.Caption);
        used.insert(t.FileName);
    }

    // This copy's graphs: those in the way of the other's move to free ids and file names.
    std::set<std::int32_t> taken;
    for (const auto& entry : m.Graphs)
        taken.insert(entry.first);
    for (const auto& [id, o] : ours)
        if (!m.Graphs.count(id)) taken.insert(id);
    // Those that keep their ids first, so a renumbered graph never takes their file names.
    for (const auto& [id, o] : ours) {
        if (m.Graphs.count(id)) continue;
        TGraphParams record = o;
        if (used.count(record.FileName)) record.FileName = FreeFileName(o.FileName, used, naming);
        used.insert(record.FileName);
        m.Graphs[id] = std::move(record);
    }
    std::int32_t next = 0;
    for (const auto& [id, o] : ours) {
        if (!std::count(m.TheirIds.begin(), m.TheirIds.end(), id)) continue;
        while (taken.count(next))
            ++next;
        const std::int32_t newId = next;
        taken.insert(newId);
        m.Renumbered[id] = newId;
        TGraphParams record = o;
        record.Caption = RenumberedCaption(o.Caption, id, newId);
        if (naming.FileNameFor) record.FileName = naming.FileNameFor(record.Caption);
        record.FileName = FreeFileName(record.FileName, used, naming);
        used.insert(record.FileName);
        m.Graphs[newId] = std::move(record);
    }
    return m;
}

} // namespace Project
