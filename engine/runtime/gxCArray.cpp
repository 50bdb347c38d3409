/*
 * Implements two families of growable pointer arrays over shared templates for growing and
 * searching. The gxArray functions retain an object when it goes in and normally release it when
 * it leaves, whereas the gxCArray functions only move pointers. In both, slots 0 to num - 1 are in
 * use and max is the allocated count. Plain gxArray appends need room made beforehand, which the
 * WithResize forms do; the gxCArray functions instead keep num below max, so that a free slot is
 * waiting for the next append.
 */
#include "runtime/gxCArray.h"

#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

// realloc keeps the existing items but leaves added slots uninitialised. It may also move the
// block, so pointers into arr->arr taken earlier are stale afterwards.
template <class A, class E>
void reallocItems(A* arr, int64_t capacity)
{
    void* block = std::realloc(arr->arr, static_cast<size_t>(capacity) * sizeof(E));
    GX_ASSERT(block != nullptr, "out of memory growing an array");
    arr->arr = static_cast<E*>(block);
    arr->max = capacity;
}

// Doubles until the extra items fit, then reallocates once: with max 7, num 6 and extra 10 the
// need is 16, so capacity goes 7, 14, 28. max has to be positive, as doubling 0 gets nowhere.
template <class A, class E>
void ensureExtra(A* arr, int64_t extra)
{
    int64_t capacity = arr->max;
    while (capacity < arr->num + extra) {
        capacity *= 2;
    }
    if (capacity != arr->max) {
        reallocItems<A, E>(arr, capacity);
    }
}

// Linear search by pointer identity that stops at the first match.
template <class A, class E>
int64_t indexOf(const A* arr, E value)
{
    for (int64_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            return i;
        }
    }
    return -1;
}

}  // namespace

_gxArray* gxArrayNew(int64_t capacity)
{
    if (capacity == 0) {
        capacity = 7;
    }
    auto* arr = static_cast<_gxArray*>(std::malloc(sizeof(_gxArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    return arr;
}

void gxArrayFree(_gxArray*& arr)
{
    if (arr == nullptr) {
        return;
    }
    while (arr->num > 0) {
        // num drops before the release, so code that the release runs no longer finds this element
        // in the array.
        --arr->num;
        arr->arr[arr->num]->release();
    }
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void gxArrayDoubleCapacity(_gxArray* arr)
{
    reallocItems<_gxArray, Ref*>(arr, arr->max * 2);
}

void gxArrayEnsureExtraCapacity(_gxArray* arr, int64_t extra)
{
    ensureExtra<_gxArray, Ref*>(arr, extra);
}

void gxArrayShrink(_gxArray* arr)
{
    // Stops at one slot so that doubling can still grow the array: num 0 shrinks max 7 to 1 and
    // leaves max 1 alone. A shrunk non-empty array is full, so a plain append needs room made
    // first.
    if (arr->num < arr->max && !(arr->num == 0 && arr->max == 1)) {
        reallocItems<_gxArray, Ref*>(arr, arr->num > 0 ? arr->num : 1);
    }
}

int64_t gxArrayGetIndexOfObject(_gxArray* arr, Ref* object)
{
    return indexOf(arr, object);
}

bool gxArrayContainsObject(_gxArray* arr, Ref* object)
{
    return indexOf(arr, object) != -1;
}

void gxArrayAppendObject(_gxArray* arr, Ref* object)
{
    GX_ASSERT(arr->num < arr->max, "gxArrayAppendObject without room: grow the array first or use the WithResize form");
    object->retain();
    arr->arr[arr->num] = object;
    ++arr->num;
}

void gxArrayAppendObjectWithResize(_gxArray* arr, Ref* object)
{
    gxArrayEnsureExtraCapacity(arr, 1);
    gxArrayAppendObject(arr, object);
}

void gxArrayAppendArray(_gxArray* arr, _gxArray* plusArr)
{
    for (int64_t i = 0; i < plusArr->num; ++i) {
        gxArrayAppendObject(arr, plusArr->arr[i]);
    }
}

void gxArrayAppendArrayWithResize(_gxArray* arr, _gxArray* plusArr)
{
    gxArrayEnsureExtraCapacity(arr, plusArr->num);
    gxArrayAppendArray(arr, plusArr);
}

void gxArrayInsertObjectAtIndex(_gxArray* arr, Ref* object, int64_t index)
{
    GX_ASSERT(index >= 0 && index <= arr->num, "insert index out of range");
    // Growth comes first because the shift writes to slot num and the block may move. With num 4
    // and index 1, slots 1 to 3 go to 2 to 4; an index equal to num shifts nothing and appends.
    gxArrayEnsureExtraCapacity(arr, 1);
    int64_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
    object->retain();
    arr->arr[index] = object;
    ++arr->num;
}

// Both references stay in the array, so no count changes. The indexes are not checked; the caller
// keeps them in range.
void gxArraySwapObjectsAtIndexes(_gxArray* arr, int64_t index1, int64_t index2)
{
    Ref* object = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object;
}

void gxArrayRemoveAllObjects(_gxArray* arr)
{
    while (arr->num > 0) {
        arr->arr[--arr->num]->release();
    }
}

// With releaseObj false the element leaves without a release, and the array's reference passes to
// the caller.
void gxArrayRemoveObjectAtIndex(_gxArray* arr, int64_t index, bool releaseObj)
{
    GX_ASSERT(index >= 0 && index < arr->num, "remove index out of range");
    Ref* object = arr->arr[index];
    --arr->num;
    int64_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
    // Release last: the element's destructor may look at this array.
    if (releaseObj && object != nullptr) {
        object->release();
    }
}

void gxArrayFastRemoveObjectAtIndex(_gxArray* arr, int64_t index)
{
    GX_ASSERT(index >= 0 && index < arr->num, "remove index out of range");
    Ref* object = arr->arr[index];
    // If index is the last slot, the element is copied onto itself and the lower num alone drops
    // it.
    int64_t last = --arr->num;
    arr->arr[index] = arr->arr[last];
    if (object != nullptr) {
        object->release();
    }
}

void gxArrayFastRemoveObject(_gxArray* arr, Ref* object)
{
    int64_t index = indexOf(arr, object);
    if (index != -1) {
        gxArrayFastRemoveObjectAtIndex(arr, index);
    }
}

void gxArrayRemoveObject(_gxArray* arr, Ref* object, bool releaseObj)
{
    int64_t index = indexOf(arr, object);
    if (index != -1) {
        gxArrayRemoveObjectAtIndex(arr, index, releaseObj);
    }
}

// A duplicate in minusArr takes out one more occurrence: [a, b, a, a] minus [a, a] leaves [b, a].
void gxArrayRemoveArray(_gxArray* arr, _gxArray* minusArr)
{
    for (int64_t i = 0; i < minusArr->num; ++i) {
        gxArrayRemoveObject(arr, minusArr->arr[i]);
    }
}

void gxArrayFullRemoveArray(_gxArray* arr, _gxArray* minusArr)
{
    // Compacts in one pass: kept never passes i, so no unread slot is overwritten. Removing [a]
    // from [a, b, a, c] puts b in slot 0 and c in slot 1. Kept elements take their reference
    // along, hence no retain.
    int64_t kept = 0;
    for (int64_t i = 0; i < arr->num; ++i) {
        Ref* object = arr->arr[i];
        if (gxArrayContainsObject(minusArr, object)) {
            object->release();
        } else {
            arr->arr[kept++] = object;
        }
    }
    arr->num = kept;
}

_gxCArray* gxCArrayNew(int64_t capacity)
{
    if (capacity == 0) {
        capacity = 7;
    }
    auto* arr = static_cast<_gxCArray*>(std::malloc(sizeof(_gxCArray)));
    arr->num = 0;
    arr->max = capacity;
    // Unlike in gxArrayNew, the slots start uninitialised; only those below num may be read.
    arr->arr = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    return arr;
}

void gxCArrayFree(_gxCArray* arr)
{
    if (arr == nullptr) {
        return;
    }
    std::free(arr->arr);
    std::free(arr);
}

void gxCArrayDoubleCapacity(_gxCArray* arr)
{
    reallocItems<_gxCArray, void*>(arr, arr->max * 2);
}

void gxCArrayEnsureExtraCapacity(_gxCArray* arr, int64_t extra)
{
    ensureExtra<_gxCArray, void*>(arr, extra);
}

int64_t gxCArrayGetIndexOfValue(_gxCArray* arr, void* value)
{
    return indexOf(arr, value);
}

bool gxCArrayContainsValue(_gxCArray* arr, void* value)
{
    return indexOf(arr, value) != -1;
}

void gxCArrayInsertValueAtIndex(_gxCArray* arr, void* value, int64_t index)
{
    GX_ASSERT(index >= 0 && index <= arr->num, "insert index out of range");
    // An equality test is enough because num is below max on entry. Growing at 6 of 7 keeps it so
    // after the insert.
    if (arr->num + 1 == arr->max) {
        gxCArrayDoubleCapacity(arr);
    }
    int64_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * static_cast<size_t>(remaining));
    }
    arr->arr[index] = value;
    ++arr->num;
}

// Writes without checking, relying on the slot that earlier calls left free. With max 7, the
// seventh append fills slot 6 and then doubles max to 14.
void gxCArrayAppendValue(_gxCArray* arr, void* value)
{
    arr->arr[arr->num] = value;
    ++arr->num;
    // Keep one free slot after every append.
    if (arr->num >= arr->max) {
        gxCArrayDoubleCapacity(arr);
    }
}

void gxCArrayAppendValueWithResize(_gxCArray* arr, void* value)
{
    gxCArrayEnsureExtraCapacity(arr, 1);
    gxCArrayAppendValue(arr, value);
}

void gxCArrayAppendArray(_gxCArray* arr, _gxCArray* plusArr)
{
    for (int64_t i = 0; i < plusArr->num; ++i) {
        gxCArrayAppendValue(arr, plusArr->arr[i]);
    }
}

void gxCArrayAppendArrayWithResize(_gxCArray* arr, _gxCArray* plusArr)
{
    // Makes the room in one step, though filling max exactly still brings a doubling: 3 values
    // plus 4 with max 7 end at max 14.
    gxCArrayEnsureExtraCapacity(arr, plusArr->num);
    gxCArrayAppendArray(arr, plusArr);
}

void gxCArrayRemoveAllValues(_gxCArray* arr)
{
    // Capacity is kept, and nothing is freed because the array does not own what it points to.
    arr->num = 0;
}

void gxCArrayRemoveValueAtIndex(_gxCArray* arr, int64_t index)
{
    GX_ASSERT(index >= 0 && index < arr->num, "remove index out of range");
    --arr->num;
    int64_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(void*) * static_cast<size_t>(remaining));
    }
}

void gxCArrayFastRemoveValueAtIndex(_gxCArray* arr, int64_t index)
{
    GX_ASSERT(index >= 0 && index < arr->num, "remove index out of range");
    int64_t last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void gxCArrayRemoveValue(_gxCArray* arr, void* value)
{
    int64_t index = indexOf(arr, value);
    if (index != -1) {
        gxCArrayRemoveValueAtIndex(arr, index);
    }
}

void gxCArrayRemoveArray(_gxCArray* arr, _gxCArray* minusArr)
{
    for (int64_t i = 0; i < minusArr->num; ++i) {
        gxCArrayRemoveValue(arr, minusArr->arr[i]);
    }
}

void gxCArrayFullRemoveArray(_gxCArray* arr, _gxCArray* minusArr)
{
    // The same in-place compaction as in gxArrayFullRemoveArray, with nothing to release.
    int64_t kept = 0;
    for (int64_t i = 0; i < arr->num; ++i) {
        if (!gxCArrayContainsValue(minusArr, arr->arr[i])) {
            arr->arr[kept++] = arr->arr[i];
        }
    }
    arr->num = kept;
}

}  // namespace gx
