#pragma once
// Plain growable arrays with free functions. _gxArray holds one reference on
// each Ref it stores (the scheduler keeps its timers in one, the action manager
// each target's actions); _gxCArray holds untyped pointers and owns nothing.
// Both grow only by doubling. Indexes are signed 64-bit; -1 means "not found".

#include <cstdint>

#include "runtime/GXRef.h"

namespace gx {

struct _gxArray {
    int64_t num;
    int64_t max;
    Ref** arr;
};

struct _gxCArray {
    int64_t num;
    int64_t max;
    void** arr;
};

// A capacity of 0 gives 7. The item block is zero-filled.
_gxArray* gxArrayNew(int64_t capacity);
// Releases the elements last to first, frees the array and nulls the pointer.
void gxArrayFree(_gxArray*& arr);
void gxArrayDoubleCapacity(_gxArray* arr);
void gxArrayEnsureExtraCapacity(_gxArray* arr, int64_t extra);
void gxArrayShrink(_gxArray* arr);
int64_t gxArrayGetIndexOfObject(_gxArray* arr, Ref* object);
bool gxArrayContainsObject(_gxArray* arr, Ref* object);
// Needs free room: the caller grows the array first.
void gxArrayAppendObject(_gxArray* arr, Ref* object);
void gxArrayAppendObjectWithResize(_gxArray* arr, Ref* object);
void gxArrayAppendArray(_gxArray* arr, _gxArray* plusArr);
void gxArrayAppendArrayWithResize(_gxArray* arr, _gxArray* plusArr);
void gxArrayInsertObjectAtIndex(_gxArray* arr, Ref* object, int64_t index);
void gxArraySwapObjectsAtIndexes(_gxArray* arr, int64_t index1, int64_t index2);
void gxArrayRemoveAllObjects(_gxArray* arr);
void gxArrayRemoveObjectAtIndex(_gxArray* arr, int64_t index, bool releaseObj = true);
// Moves the last element into the freed slot: the order is not kept.
void gxArrayFastRemoveObjectAtIndex(_gxArray* arr, int64_t index);
void gxArrayFastRemoveObject(_gxArray* arr, Ref* object);
void gxArrayRemoveObject(_gxArray* arr, Ref* object, bool releaseObj = true);
// Removes the first occurrence of each of minusArr's elements.
void gxArrayRemoveArray(_gxArray* arr, _gxArray* minusArr);
// Removes every occurrence of every element of minusArr, keeping the order of the rest.
void gxArrayFullRemoveArray(_gxArray* arr, _gxArray* minusArr);

_gxCArray* gxCArrayNew(int64_t capacity);
// Frees the array; the caller's pointer keeps its value.
void gxCArrayFree(_gxCArray* arr);
void gxCArrayDoubleCapacity(_gxCArray* arr);
void gxCArrayEnsureExtraCapacity(_gxCArray* arr, int64_t extra);
int64_t gxCArrayGetIndexOfValue(_gxCArray* arr, void* value);
bool gxCArrayContainsValue(_gxCArray* arr, void* value);
void gxCArrayInsertValueAtIndex(_gxCArray* arr, void* value, int64_t index);
void gxCArrayAppendValue(_gxCArray* arr, void* value);
void gxCArrayAppendValueWithResize(_gxCArray* arr, void* value);
void gxCArrayAppendArray(_gxCArray* arr, _gxCArray* plusArr);
void gxCArrayAppendArrayWithResize(_gxCArray* arr, _gxCArray* plusArr);
void gxCArrayRemoveAllValues(_gxCArray* arr);
void gxCArrayRemoveValueAtIndex(_gxCArray* arr, int64_t index);
void gxCArrayFastRemoveValueAtIndex(_gxCArray* arr, int64_t index);
void gxCArrayRemoveValue(_gxCArray* arr, void* value);
void gxCArrayRemoveArray(_gxCArray* arr, _gxCArray* minusArr);
void gxCArrayFullRemoveArray(_gxCArray* arr, _gxCArray* minusArr);

}  // namespace gx
