/*
 * Adds areas to the deque that owns them and indexes pointers to them, clearing both together.
 */
#include "world/AreaMap.h"

std::pair<Area&, bool> AreaMap::emplace(uint64_t key, Area&& area)
{
    // A taken key leaves the caller's area unmoved.
    if (Area* existing = find(key)) {
        return {*existing, false};
    }
    _entries.emplace_back(key, std::move(area));
    Area& added = _entries.back().second;
    _index.emplace(key, &added);
    return {added, true};
}

void AreaMap::clear()
{
    _index.clear();
    _entries.clear();
}
