/*
 * Exercises the reference-counted containers and the plain pointer array, mostly by comparing
 * reference counts and element order after each operation. Items made through the fixture start
 * with one reference, which the fixture keeps until TearDown. A test must therefore drop the extra
 * references its containers took before it ends, which is why containers sit in inner blocks or
 * are freed by hand. Clones and array objects are autoreleased and go when the current pool is
 * cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/GXArray.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXVector.h"
#include "runtime/gxCArray.h"

namespace {

struct Item : gx::Ref, gx::Clonable {
    explicit Item(int v = 0) : value(v) {}
    Item* clone() const override
    {
        auto* copy = new Item(value);
        // The pool takes over the creation reference, so a caller that wants to keep the clone
        // past the next clear must retain it.
        copy->autorelease();
        return copy;
    }
    int value;
};

// Items made here are released at the end of each test.
class Containers : public ::testing::Test {
protected:
    Item* make(int value = 0)
    {
        auto* item = new Item(value);
        _made.push_back(item);
        return item;
    }
    void TearDown() override
    {
        for (Item* item : _made) {
            // Checked before the release: 1 means that only the fixture's own reference is left,
            // while 2 means a container still holds the item.
            EXPECT_EQ(item->getReferenceCount(), 1u) << "item " << item->value << " leaked or over-released";
            item->release();
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::vector<Item*> _made;
};

TEST_F(Containers, VectorRetainsWhatItHoldsAndReleasesWhatItDrops)
{
    Item* a = make(1);
    Item* b = make(2);
    {
        gx::Vector<Item*> v(8);
        EXPECT_GE(v.capacity(), 8);
        v.pushBack(a);
        v.pushBack(b);
        v.insert(0, b);
        // One reference from the fixture and one for each of the two slots in [b, a, b]. The
        // insert at 0 also moved a to index 1.
        EXPECT_EQ(b->getReferenceCount(), 3u);
        EXPECT_EQ(v.getIndex(a), 1);

        gx::Vector<Item*> copy(v);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        gx::Vector<Item*>& same = copy;
        copy = same;  // self-assignment keeps everything
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // Assigning an empty vector releases what the copy held, so a drops from 3 to 2: the
        // fixture and v.
        copy = gx::Vector<Item*>();
        EXPECT_EQ(a->getReferenceCount(), 2u);

        // With true both occurrences go: [b, a, b] becomes [a], and b falls from 3 to 1.
        v.eraseObject(b, true);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        // The slot changes owner on both sides: a loses its last container reference and b gains
        // one.
        v.replace(0, b);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        // A move passes the slot on together with its reference, so b stays at 2 instead of rising
        // to 3.
        gx::Vector<Item*> moved(std::move(v));
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(b->getReferenceCount(), 2u);
    }
    // Destruction released the rest.
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(Containers, VectorAppendedToItselfHoldsEveryElementTwice)
{
    Item* a = make(1);
    Item* b = make(2);
    {
        gx::Vector<Item*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.shrinkToFit();  // full, so the append must grow the list it reads from
        v.pushBack(v);
        ASSERT_EQ(v.size(), 4);
        EXPECT_EQ(v.at(0), a);
        EXPECT_EQ(v.at(1), b);
        EXPECT_EQ(v.at(2), a);
        EXPECT_EQ(v.at(3), b);
        // The fixture's reference plus one for each of slots 0 and 2.
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
}

TEST_F(Containers, ArrayGrowsByDoublingAndRetains)
{
    gx::_gxArray* arr = gx::gxArrayNew(0);
    // A requested capacity of 0 still gives 7 slots, so the eight appends below need one doubling,
    // to 14.
    EXPECT_EQ(arr->max, 7);
    std::vector<Item*> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back(make(i));
        gx::gxArrayAppendObjectWithResize(arr, items.back());
    }
    EXPECT_EQ(arr->max, 14);
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);

    gx::gxArrayRemoveObjectAtIndex(arr, 0, false);  // no release
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);
    // The removal with false left the array's reference in place, so it is given back by hand;
    // otherwise TearDown would find 2.
    items[0]->release();
    gx::gxArrayFree(arr);
    // Freeing an object array also sets the caller's pointer to null, unlike the plain array
    // further down.
    EXPECT_EQ(arr, nullptr);
}

TEST_F(Containers, ArrayRemovalsKeepOrExchangeOrder)
{
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    auto values = [](gx::_gxArray* arr) {
        std::vector<int> out;
        for (int64_t i = 0; i < arr->num; ++i) {
            out.push_back(static_cast<Item*>(arr->arr[i])->value);
        }
        return out;
    };
    gx::_gxArray* arr = gx::gxArrayNew(4);
    for (Item* item : {a, b, c}) {
        gx::gxArrayAppendObject(arr, item);
    }
    // The last element fills the gap instead of the rest shifting down: [1, 2, 3] becomes [3, 2].
    gx::gxArrayFastRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ(values(arr), (std::vector<int>{3, 2}));
    gx::gxArrayInsertObjectAtIndex(arr, a, 0);
    gx::gxArrayRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ(values(arr), (std::vector<int>{3, 2}));

    // [A, B, A] minus [A]: the first A only, or every A.
    gx::gxArrayRemoveAllObjects(arr);
    for (Item* item : {a, b, a}) {
        gx::gxArrayAppendObject(arr, item);
    }
    gx::_gxArray* minus = gx::gxArrayNew(1);
    gx::gxArrayAppendObject(minus, a);
    gx::gxArrayRemoveArray(arr, minus);
    EXPECT_EQ(values(arr), (std::vector<int>{2, 1}));
    gx::gxArrayAppendObject(arr, a);
    // The array is [2, 1, 1] here, and both 1s go. The plain removal above took a single one from
    // [1, 2, 1].
    gx::gxArrayFullRemoveArray(arr, minus);
    EXPECT_EQ(values(arr), (std::vector<int>{2}));
    gx::gxArrayFree(minus);

    gx::gxArrayRemoveAllObjects(arr);
    EXPECT_EQ(arr->max, 4);
    gx::gxArrayShrink(arr);
    // Shrinking an empty array stops at one slot, never zero, and doing it again changes nothing.
    EXPECT_EQ(arr->max, 1);
    gx::gxArrayShrink(arr);
    EXPECT_EQ(arr->max, 1);
    gx::gxArrayFree(arr);
}

TEST_F(Containers, PlainArraysOwnNothingAndKeepASpareSlot)
{
    gx::_gxCArray* arr = gx::gxCArrayNew(0);
    EXPECT_EQ(arr->max, 7);
    // Just the addresses of these ints are stored and compared; their values are not read.
    int values[8];
    for (int i = 0; i < 7; ++i) {
        gx::gxCArrayAppendValue(arr, &values[i]);
    }
    EXPECT_EQ(arr->max, 14);  // doubled as soon as the count reached the capacity
    gx::gxCArrayFastRemoveValueAtIndex(arr, 0);
    EXPECT_EQ(arr->arr[0], &values[6]);
    gx::gxCArrayRemoveValue(arr, &values[3]);
    EXPECT_EQ(arr->num, 5);
    EXPECT_FALSE(gx::gxCArrayContainsValue(arr, &values[3]));
    gx::_gxCArray* kept = arr;
    gx::gxCArrayFree(arr);
    EXPECT_EQ(arr, kept);  // the caller's pointer keeps its value
}

TEST_F(Containers, ArrayObjectCreationReversalAndClone)
{
    EXPECT_EQ(gx::__Array::create(nullptr), nullptr);
    Item* items[5];
    for (int i = 0; i < 5; ++i) {
        items[i] = make(i);
    }
    gx::__Array* array = gx::__Array::create(items[0], items[1], items[2], items[3], items[4], nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity(), 7);
    // With five elements the middle one stays put while 0 and 4, and 1 and 3, change places.
    array->reverseObjects();
    EXPECT_EQ(array->getObjectAtIndex(0), items[4]);
    EXPECT_EQ(array->getObjectAtIndex(2), items[2]);
    EXPECT_EQ(array->getObjectAtIndex(4), items[0]);

    gx::__Array* copy = array->clone();
    ASSERT_EQ(copy->count(), 5);
    EXPECT_NE(copy->getObjectAtIndex(0), items[4]);  // a new object
    EXPECT_EQ(static_cast<Item*>(copy->getObjectAtIndex(0))->value, 4);

    // isEqualToArray compares only this array's length.
    gx::__Array* prefix = gx::__Array::createWithObject(items[4]);
    EXPECT_TRUE(prefix->isEqualToArray(array));
    // The clones carry equal values but are other objects, so the arrays differ.
    EXPECT_FALSE(array->isEqualToArray(copy));
    // array and prefix still refer to fixture items, so they have to go before TearDown counts
    // references.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
