#include "main/core/KeptGraphFiles.h"

#include <utility>

namespace Main {

void TKeptGraphFiles::Renumber(const std::map<std::int32_t, std::int32_t>& moves) {
    // All ids are mapped from the old set at once: a graph may move onto an id another kept
    // graph is leaving.
    std::set<std::int32_t> kept;
    for (const std::int32_t id : Ids) {
        const auto move = moves.find(id);
        kept.insert(move == moves.end() ? id : move->second);
    }
    Ids = std::move(kept);
}

} // namespace Main
