#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Introsort.h"

// The game's sort must leave equal keys exactly where the compiler's sort
// leaves them, so worlds made before and after the switch stay the same. Each
// element carries its starting index; only the key is compared.

namespace {

struct Keyed {
    int key;
    int origin;
    bool operator<(const Keyed& other) const { return key < other.key; }
    bool operator==(const Keyed& other) const { return key == other.key && origin == other.origin; }
};

std::vector<Keyed> keyed(const std::vector<int>& keys)
{
    std::vector<Keyed> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        out.push_back({keys[i], static_cast<int>(i)});
    }
    return out;
}

// A small deterministic generator, independent of the game's random table.
uint32_t nextValue(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void expectSameOrder(const std::vector<int>& keys, const char* what)
{
    std::vector<Keyed> ours = keyed(keys);
    std::vector<Keyed> library = ours;
    introsort(ours.begin(), ours.end());
    std::sort(library.begin(), library.end());
    ASSERT_EQ(ours.size(), library.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_TRUE(ours[i] == library[i])
            << what << ", size " << keys.size() << ", position " << i << ": key " << ours[i].key
            << " from " << ours[i].origin << " where the library has key " << library[i].key
            << " from " << library[i].origin;
    }
}

TEST(Introsort, MatchesTheLibraryOnTieHeavyInputs)
{
    uint32_t state = 12345;
    for (int distinct : {1, 2, 3, 7, 50}) {
        for (int size = 0; size <= 200; ++size) {
            std::vector<int> keys;
            for (int i = 0; i < size; ++i) {
                keys.push_back(static_cast<int>(nextValue(state) % distinct));
            }
            expectSameOrder(keys, "random");
        }
        for (int size : {1000, 4097, 20000}) {
            std::vector<int> keys;
            for (int i = 0; i < size; ++i) {
                keys.push_back(static_cast<int>(nextValue(state) % distinct));
            }
            expectSameOrder(keys, "random large");
        }
    }
}

TEST(Introsort, MatchesTheLibraryOnOrderedShapes)
{
    for (int size : {17, 33, 100, 1000}) {
        std::vector<int> ascending, descending, sawtooth, organPipe;
        for (int i = 0; i < size; ++i) {
            ascending.push_back(i / 3);
            descending.push_back((size - i) / 3);
            sawtooth.push_back(i % 5);
            organPipe.push_back(std::min(i, size - i) / 2);
        }
        expectSameOrder(ascending, "ascending");
        expectSameOrder(descending, "descending");
        expectSameOrder(sawtooth, "sawtooth");
        expectSameOrder(organPipe, "organ pipe");
    }
}

// McIlroy's adversary: keys are fixed only when a comparison needs them,
// always against the pivot candidate, which drives a median-of-three
// quicksort into its worst case and so into the heap-sort fallback. Both
// sorts make the same comparisons, so the keys it fixes for the library's
// sort are as bad for ours.
std::vector<int> adversaryKeys(int size)
{
    struct State {
        std::vector<int> value;
        int gas;
        int solid = 0;
        int candidate = 0;
    };
    auto state = std::make_shared<State>();
    state->gas = size;
    state->value.assign(size, size);
    auto less = [state](int x, int y) {
        State& s = *state;
        if (s.value[x] == s.gas && s.value[y] == s.gas) {
            s.value[x == s.candidate ? x : y] = s.solid++;
        }
        if (s.value[x] == s.gas) {
            s.candidate = x;
        } else if (s.value[y] == s.gas) {
            s.candidate = y;
        }
        return s.value[x] < s.value[y];
    };
    std::vector<int> items(size);
    for (int i = 0; i < size; ++i) {
        items[i] = i;
    }
    std::sort(items.begin(), items.end(), less);
    return state->value;  // the keys never fixed stay equal: more ties
}

TEST(Introsort, MatchesTheLibraryWhenSplittingFails)
{
    for (int size : {64, 500, 3000}) {
        expectSameOrder(adversaryKeys(size), "adversary");
    }
}

TEST(Introsort, HeapSortMatchesTheLibrarysPartialSort)
{
    // The fallback alone, against the library's heap sort of a whole range.
    uint32_t state = 99;
    for (int size = 0; size <= 70; ++size) {
        std::vector<Keyed> ours = keyed([&] {
            std::vector<int> keys;
            for (int i = 0; i < size; ++i) {
                keys.push_back(static_cast<int>(nextValue(state) % 4));
            }
            return keys;
        }());
        std::vector<Keyed> library = ours;
        auto less = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
        introsort_detail::heapSort(ours.begin(), ours.end(), less);
        std::partial_sort(library.begin(), library.end(), library.end(), less);
        for (size_t i = 0; i < ours.size(); ++i) {
            ASSERT_TRUE(ours[i] == library[i]) << "size " << size << ", position " << i;
        }
    }
}

TEST(Introsort, SortsWithACustomOrder)
{
    std::vector<int> values = {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};
    introsort(values.begin(), values.end(), [](int a, int b) { return a > b; });
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), [](int a, int b) { return a > b; }));
    EXPECT_EQ(values.front(), 9);
    EXPECT_EQ(values.back(), 1);
}

}  // namespace
