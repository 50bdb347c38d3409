/*
 * Wraps a std::vector of raw pointers and ties reference counts to its slots: an object listed
 * twice is held twice. Adding code stores the pointer and retains it, while the erasing calls take
 * the pointer out before they release it, since a release may destroy the object. Moves, swaps and
 * reordering leave the counts alone because the set of slots stays the same. The rest forwards to
 * the std::vector, with signed sizes and indices.
 */
#pragma once
// gx::Vector: an ordered list of Ref-derived pointers that holds one reference
// on each element. Inserting retains, erasing/clearing/destroying releases,
// copying retains every element again.

#include <algorithm>
#include <cstdlib>
#include <sys/types.h>
#include <type_traits>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {

template <class T>
class Vector {
    // The methods call retain and release on the elements, so a T that is no pointer to a Ref type
    // is rejected at compile time.
    static_assert(std::is_convertible<T, Ref*>::value, "gx::Vector holds pointers to Ref-derived objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    // Gives an empty list with room for that many elements, not a list of that length.
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(const Vector& other) : _data(other._data) { addRefForAll(); }
    // The references travel with the pointers, so nothing is retained. The source must end up
    // empty, or its destructor would release objects it no longer holds.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other) {
            // Retain the new elements before releasing the old ones: they may overlap.
            for (T obj : other._data) {
                obj->retain();
            }
            clear();
            // Copies bare pointers; the loop above has already counted these slots, so retaining
            // here would leak.
            _data = other._data;
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other) {
            // This clear is the class's own and releases our old elements. The one on other._data
            // below is the std::vector's and releases nothing, as those references are now ours.
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // A negative count is taken as 0; cast directly, it would become a huge size and make the
    // std::vector throw.
    void reserve(ssize_t n) { _data.reserve(n > 0 ? static_cast<size_t>(n) : 0); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }

    // Hands out the pointer without retaining it. A caller that keeps it beyond the element's stay
    // in the list needs a reference of its own.
    T at(ssize_t index) const
    {
        GX_ASSERT(index >= 0 && index < size(), "gx::Vector index out of range");
        return _data[static_cast<size_t>(index)];
    }
    // Neither front nor back checks for an empty list, where the call is undefined, so test
    // empty() first.
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    T getRandomObject() const
    {
        if (_data.empty()) {
            return nullptr;
        }
        // The quotient runs from 0 to 1 inclusive. With four elements 0.5 picks index 2, but 1
        // gives 4, one past the end, which the clamp below turns into 3.
        float r = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
        size_t index = static_cast<size_t>(r * static_cast<float>(_data.size()));
        return _data[std::min(index, _data.size() - 1)];
    }
    bool contains(T object) const { return find(object) != _data.end(); }
    // Same elements, in the same order.
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object)
    {
        GX_ASSERT(object != nullptr, "gx::Vector holds no null pointers: check the object first");
        // Stored before it is retained, so if growing the list throws, no stray reference is left
        // behind.
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        // By index over a fixed count: appending a vector to itself grows the list being read.
        const size_t count = other._data.size();
        // Appending [a, b] to itself reads just the first two slots and gives [a, b, a, b], with
        // one more reference on each.
        _data.reserve(_data.size() + count);
        for (size_t i = 0; i < count; ++i) {
            T obj = other._data[i];
            _data.push_back(obj);
            obj->retain();
        }
    }
    void insert(ssize_t index, T object)
    {
        // An index equal to size() is allowed and appends.
        GX_ASSERT(index >= 0 && index <= size(), "gx::Vector insert index out of range");
        GX_ASSERT(object != nullptr, "gx::Vector holds no null pointers: check the object first");
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    void popBack()
    {
        GX_ASSERT(!_data.empty(), "popBack on an empty gx::Vector");
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence (or every occurrence) of the object.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    // erase returns the slot that moved into the gap, so the iterator must not
                    // advance as well. Each removed slot gives back its own reference: removing a
                    // from [a, b, a] releases it twice.
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            // An object that is not listed is left alone; releasing it would drop a reference this
            // list never took.
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }
    iterator erase(iterator position)
    {
        // The pointer is saved first because the erase shifts later elements over its slot.
        T obj = *position;
        iterator next = _data.erase(position);
        obj->release();
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        // The range is copied out because its slots are overwritten or gone after the erase, yet
        // each object still needs its release.
        std::vector<T> dropped(first, last);
        iterator next = _data.erase(first, last);
        for (T obj : dropped) {
            obj->release();
        }
        return next;
    }
    iterator erase(ssize_t index)
    {
        GX_ASSERT(index >= 0 && index < size(), "gx::Vector erase index out of range");
        return erase(_data.begin() + index);
    }
    void clear()
    {
        // Detach first: releasing may destroy objects that look at this list.
        std::vector<T> dropped;
        // The buffer leaves with the elements, so unlike std::vector::clear this gives up reserved
        // capacity; call reserve again before refilling if it matters.
        dropped.swap(_data);
        for (T obj : dropped) {
            obj->release();
        }
    }
    void swap(T a, T b)
    {
        // Looks up the first occurrence of each object, so with duplicates only those slots trade
        // places.
        ssize_t ia = getIndex(a);
        ssize_t ib = getIndex(b);
        GX_ASSERT(ia >= 0 && ib >= 0, "gx::Vector::swap of objects that are not in the list");
        std::swap(_data[ia], _data[ib]);
    }
    void swap(ssize_t i, ssize_t j)
    {
        GX_ASSERT(i >= 0 && i < size() && j >= 0 && j < size(), "gx::Vector swap index out of range");
        std::swap(_data[i], _data[j]);
    }
    void replace(ssize_t index, T object)
    {
        GX_ASSERT(index >= 0 && index < size(), "gx::Vector replace index out of range");
        GX_ASSERT(object != nullptr, "gx::Vector holds no null pointers: check the object first");
        // Retaining first covers replacing an object by itself: a count of 1 goes to 2 and back to
        // 1 instead of reaching 0 and destroying it.
        object->retain();
        _data[index]->release();
        _data[index] = object;
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // The underlying list, for sorting in place (the references do not change).
    std::vector<T>& getData() { return _data; }

private:
    // Meant for slots just copied from another list, which carry no references yet; running it on
    // a list already counted would leak every element.
    void addRefForAll()
    {
        for (T obj : _data) {
            obj->retain();
        }
    }

    // Each slot holds a non-null pointer and accounts for one reference. Code that edits the list
    // through getData must keep this true, because clear releases every slot unchecked.
    std::vector<T> _data;
};

}  // namespace gx
