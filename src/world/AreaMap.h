#pragma once
// The world's areas, keyed by V3i::hash of their coordinate and walked in
// the order they were added. Worlds must not depend on a hash table's
// bucket order: every "first area that..." walk and every random pick by
// position in the walk follows insertion order, the same on every machine.
//
// Areas are stored by value and never move once added, so a reference to
// one stays good until the map is cleared. Lookups never insert and
// allocate nothing.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

#include "area/Area.h"

class AreaMap {
public:
    using Entry = std::pair<const uint64_t, Area>;
    using iterator = std::deque<Entry>::iterator;
    using const_iterator = std::deque<Entry>::const_iterator;

    Area* find(uint64_t key)
    {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : it->second;
    }
    const Area* find(uint64_t key) const
    {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : it->second;
    }
    bool contains(uint64_t key) const { return _index.count(key) != 0; }

    // Adds the area under key unless the key is taken; the area under the
    // key, and whether it was added.
    std::pair<Area&, bool> emplace(uint64_t key, Area&& area);

    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    // The i-th entry added (i < size()).
    Entry& at(size_t i) { return _entries[i]; }
    const Entry& at(size_t i) const { return _entries[i]; }
    void clear();

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

private:
    std::deque<Entry> _entries;
    std::unordered_map<uint64_t, Area*> _index;
};
