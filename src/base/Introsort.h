#pragma once
// The unstable sort that world generation uses for every list of candidates.
//
// Worlds depend on where a sort leaves elements with equal keys. The
// standard library does not promise that order, so the game carries its own
// sort instead of borrowing the compiler's: an introsort whose every
// comparison and move is fixed here. A median-of-three quicksort splits the
// range until the pieces hold at most 16 elements; a piece that needs more
// than 2 * floor(log2 n) levels of splitting is heap-sorted instead; one
// insertion sort over the whole range finishes the pieces. This is the same
// sequence of steps as GCC's std::sort, so lists sorted by either agree
// element for element (the tests hold the two side by side).
//
// Header only and small on purpose: it is instantiated for a handful of
// record types (candidate cells, edges, rooms).

#include <algorithm>
#include <iterator>
#include <utility>

namespace introsort_detail {

constexpr long kRunLength = 16;

template <class It, class Less>
void moveMedianToFirst(It result, It a, It b, It c, Less& less)
{
    using std::iter_swap;
    if (less(*a, *b)) {
        if (less(*b, *c)) {
            iter_swap(result, b);
        } else if (less(*a, *c)) {
            iter_swap(result, c);
        } else {
            iter_swap(result, a);
        }
    } else if (less(*a, *c)) {
        iter_swap(result, a);
    } else if (less(*b, *c)) {
        iter_swap(result, c);
    } else {
        iter_swap(result, b);
    }
}

// Both scans stop at an element equal to the pivot, so runs of equal keys
// split evenly instead of degrading.
template <class It, class Less>
It partitionAround(It first, It last, It pivot, Less& less)
{
    while (true) {
        while (less(*first, *pivot)) {
            ++first;
        }
        --last;
        while (less(*pivot, *last)) {
            --last;
        }
        if (!(first < last)) {
            return first;
        }
        std::iter_swap(first, last);
        ++first;
    }
}

// ---- heap sort, for pieces that split badly -----------------------------------
// The heap is a max-heap on less; a hole walks down to a leaf along the
// larger children and the value then climbs back up from there.
template <class It, class Distance, class T, class Less>
void pushUp(It first, Distance hole, Distance top, T value, Less& less)
{
    Distance parent = (hole - 1) / 2;
    while (hole > top && less(*(first + parent), value)) {
        *(first + hole) = std::move(*(first + parent));
        hole = parent;
        parent = (hole - 1) / 2;
    }
    *(first + hole) = std::move(value);
}

template <class It, class Distance, class T, class Less>
void siftDown(It first, Distance hole, Distance length, T value, Less& less)
{
    const Distance top = hole;
    Distance child = hole;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (less(*(first + child), *(first + (child - 1)))) {
            --child;
        }
        *(first + hole) = std::move(*(first + child));
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        *(first + hole) = std::move(*(first + (child - 1)));
        hole = child - 1;
    }
    pushUp(first, hole, top, std::move(value), less);
}

template <class It, class Less>
void heapSort(It first, It last, Less& less)
{
    using Distance = typename std::iterator_traits<It>::difference_type;
    const Distance length = last - first;
    if (length < 2) {
        return;
    }
    for (Distance parent = (length - 2) / 2;; --parent) {
        auto value = std::move(*(first + parent));
        siftDown(first, parent, length, std::move(value), less);
        if (parent == 0) {
            break;
        }
    }
    while (last - first > 1) {
        --last;
        auto value = std::move(*last);
        *last = std::move(*first);
        siftDown(first, Distance(0), Distance(last - first), std::move(value), less);
    }
}

// ---- insertion sort ---------------------------------------------------------------
// Moves *last down while it is less than its left neighbour; something not
// greater must stand somewhere to its left.
template <class It, class Less>
void insertUnguarded(It last, Less& less)
{
    auto value = std::move(*last);
    It next = last;
    --next;
    while (less(value, *next)) {
        *last = std::move(*next);
        last = next;
        --next;
    }
    *last = std::move(value);
}

template <class It, class Less>
void insertionSort(It first, It last, Less& less)
{
    if (first == last) {
        return;
    }
    for (It i = first + 1; i != last; ++i) {
        if (less(*i, *first)) {
            auto value = std::move(*i);
            std::move_backward(first, i, i + 1);
            *first = std::move(value);
        } else {
            insertUnguarded(i, less);
        }
    }
}

template <class It, class Less>
void splitLoop(It first, It last, long depthLimit, Less& less)
{
    while (last - first > kRunLength) {
        if (depthLimit == 0) {
            heapSort(first, last, less);
            return;
        }
        --depthLimit;
        It mid = first + (last - first) / 2;
        moveMedianToFirst(first, first + 1, mid, last - 1, less);
        It cut = partitionAround(first + 1, last, first, less);
        splitLoop(cut, last, depthLimit, less);
        last = cut;
    }
}

inline long floorLog2(long n)
{
    long result = 0;
    while (n > 1) {
        n >>= 1;
        ++result;
    }
    return result;
}

}  // namespace introsort_detail

// Sorts [first, last) ascending by less (a strict weak order). Elements
// that compare equal end in an order fixed by this algorithm alone.
template <class It, class Less>
void introsort(It first, It last, Less less)
{
    namespace d = introsort_detail;
    if (first == last) {
        return;
    }
    d::splitLoop(first, last, 2 * d::floorLog2(static_cast<long>(last - first)), less);
    if (last - first > d::kRunLength) {
        d::insertionSort(first, first + d::kRunLength, less);
        // The first run holds the smallest element, so every later insertion
        // finds its stop without a bounds test.
        for (It i = first + d::kRunLength; i != last; ++i) {
            d::insertUnguarded(i, less);
        }
    } else {
        d::insertionSort(first, last, less);
    }
}

template <class It>
void introsort(It first, It last)
{
    introsort(first, last, [](const auto& a, const auto& b) { return a < b; });
}
