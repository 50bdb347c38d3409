/*
 * Wraps one _gxArray of Ref pointers in a reference-counted object. The static creators allocate,
 * run one of the init functions and autorelease the result, so a caller who wants to keep it must
 * retain it. The element methods pass straight to the gxArray functions on data, which stays null
 * until an init has run; count() and the accessors read through it, so an init has to come first.
 * Copying takes two forms: initWithArray takes over the other array's own elements, while clone
 * builds new ones.
 */
#include "runtime/GXArray.h"

#include <cstdarg>
#include <cstdlib>

#include "platform/GXFileUtils.h"
#include "runtime/GXString.h"
#include "runtime/GXValue.h"

namespace gx {

__Array* __Array::create()
{
    auto* array = new __Array();
    array->init();
    array->autorelease();
    return array;
}

__Array* __Array::createWithObject(Ref* object)
{
    auto* array = new __Array();
    array->initWithObject(object);
    array->autorelease();
    return array;
}

__Array* __Array::create(Ref* object, ...)
{
    va_list args;
    va_start(args, object);
    auto* array = new __Array();
    // The list is read until a null pointer turns up, so callers must end it with one.
    bool ok = array->initWithObjectList(7, object, args);
    va_end(args);
    if (!ok) {
        // The array has not been autoreleased yet, so no pool holds it and it can be deleted
        // directly.
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

__Array* __Array::createWithCapacity(int64_t capacity)
{
    auto* array = new __Array();
    array->initWithCapacity(capacity);
    array->autorelease();
    return array;
}

__Array* __Array::createWithArray(__Array* otherArray)
{
    // This goes through clone(), so the result holds clones of the elements, and elements that are
    // not Clonable are left out.
    return otherArray->clone();
}

__Array* __Array::createWithContentsOfFile(const std::string& fileName)
{
    return createWithContentsOfFileThreadSafe(fileName);
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    // Without file utilities the value list is empty, and so is the returned array.
    const ValueVector values = files != nullptr ? files->getValueVectorFromFile(fileName) : ValueVector();
    __Array* array = createWithCapacity(static_cast<int64_t>(values.size()));
    for (const Value& value : values) {
        array->addObject(__String::create(value.asString()));
    }
    return array;
}

__Array::~__Array()
{
    gxArrayFree(data);
}

bool __Array::init()
{
    return initWithCapacity(7);
}

bool __Array::initWithObject(Ref* object)
{
    bool ok = initWithCapacity(7);
    if (ok) {
        addObject(object);
    }
    return ok;
}

bool __Array::initWithObjects(Ref* object, ...)
{
    va_list args;
    va_start(args, object);
    bool ok = initWithObjectList(1, object, args);
    va_end(args);
    return ok;
}

// Shared by the variadic create and initWithObjects; the caller owns args and must call va_start
// before and va_end after. A null first object returns false before data is touched, so earlier
// contents survive a failed call. The capacity is only a starting size, since addObject appends
// with resizing.
bool __Array::initWithObjectList(int64_t capacity, Ref* object, va_list args)
{
    if (object == nullptr) {
        return false;
    }
    gxArrayFree(data);
    data = gxArrayNew(capacity);
    for (Ref* item = object; item != nullptr; item = va_arg(args, Ref*)) {
        addObject(item);
    }
    return true;
}

bool __Array::initWithCapacity(int64_t capacity)
{
    // Earlier storage is freed first, so a second init replaces the contents instead of leaking
    // them.
    gxArrayFree(data);
    data = gxArrayNew(capacity);
    return true;
}

bool __Array::initWithArray(__Array* otherArray)
{
    gxArrayFree(data);
    data = gxArrayNew(otherArray->count());
    gxArrayAppendArrayWithResize(data, otherArray->data);
    return true;
}

int64_t __Array::getIndexOfObject(Ref* object) const
{
    return gxArrayGetIndexOfObject(data, object);
}

Ref* __Array::getObjectAtIndex(int64_t index) const
{
    GX_ASSERT(index >= 0 && index < count(), "__Array index out of range");
    return data->arr[index];
}

Ref* __Array::getLastObject() const
{
    // The count is checked first because an empty array would otherwise be read at index -1.
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

Ref* __Array::getRandomObject() const
{
    if (data->num == 0) {
        return nullptr;
    }
    // The factor is about 1 / 2^31, which scales a 31-bit rand() into 0 to 1. With 5 elements and
    // r = 0.5 the product 2.5 is cut to index 2.
    float r = static_cast<float>(std::rand()) * 4.656613e-10f;
    // An r of 1 would give an index equal to the count, one past the last element.
    if (r == 1.0f) {
        r = 0.0f;  // rand() may return RAND_MAX
    }
    return data->arr[static_cast<int64_t>(static_cast<float>(data->num) * r)];
}

bool __Array::containsObject(Ref* object) const
{
    return gxArrayContainsObject(data, object);
}

bool __Array::isEqualToArray(__Array* otherArray) const
{
    for (int64_t i = 0; i < count(); ++i) {
        // Elements are compared by address, so two distinct objects with equal contents count as
        // different.
        if (getObjectAtIndex(i) != otherArray->getObjectAtIndex(i)) {
            return false;
        }
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    gxArrayAppendObjectWithResize(data, object);
}

void __Array::addObjectsFromArray(__Array* otherArray)
{
    gxArrayAppendArrayWithResize(data, otherArray->data);
}

void __Array::insertObject(Ref* object, int64_t index)
{
    gxArrayInsertObjectAtIndex(data, object, index);
}

void __Array::setObject(Ref* object, int64_t index)
{
    GX_ASSERT(index >= 0 && index < count(), "__Array::setObject index out of range");
    // Setting the same object again must do nothing: the release below could destroy it, if this
    // array held its last reference, before the retain.
    if (object != data->arr[index]) {
        data->arr[index]->release();
        data->arr[index] = object;
        object->retain();
    }
}

void __Array::removeLastObject(bool releaseObj)
{
    // On an empty array the index passed below would be -1.
    GX_ASSERT(data->num > 0, "removeLastObject on an empty array");
    gxArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
}

void __Array::removeObject(Ref* object, bool releaseObj)
{
    gxArrayRemoveObject(data, object, releaseObj);
}

void __Array::removeObjectAtIndex(int64_t index, bool releaseObj)
{
    gxArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void __Array::removeObjectsInArray(__Array* otherArray)
{
    gxArrayRemoveArray(data, otherArray->data);
}

void __Array::removeAllObjects()
{
    gxArrayRemoveAllObjects(data);
}

void __Array::fastRemoveObject(Ref* object)
{
    gxArrayFastRemoveObject(data, object);
}

void __Array::fastRemoveObjectAtIndex(int64_t index)
{
    gxArrayFastRemoveObjectAtIndex(data, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    int64_t index1 = gxArrayGetIndexOfObject(data, object1);
    // Both objects are looked up before anything moves, so the array stays unchanged if either is
    // absent.
    if (index1 == -1) {
        return;
    }
    int64_t index2 = gxArrayGetIndexOfObject(data, object2);
    if (index2 == -1) {
        return;
    }
    gxArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(int64_t index1, int64_t index2)
{
    gxArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::replaceObjectAtIndex(int64_t index, Ref* object, bool releaseObject)
{
    // Inserting first pushes the old element to index + 1, where the next call removes it.
    // Replacing index 1 of [a, b, c] with x gives [a, x, b, c], then [a, x, c]. The array briefly
    // holds one element more than before.
    gxArrayInsertObjectAtIndex(data, object, index);
    gxArrayRemoveObjectAtIndex(data, index + 1, releaseObject);
}

void __Array::reverseObjects()
{
    if (data->num < 2) {
        return;
    }
    // The half is cut to a whole number, so the middle element of an odd count stays put: with 5
    // elements half is 2, and the swaps are 0 with 4 and 1 with 3.
    int64_t half = static_cast<int64_t>(static_cast<double>(data->num) * 0.5);
    int64_t last = data->num - 1;
    for (int64_t i = 0; i < half; ++i) {
        gxArraySwapObjectsAtIndexes(data, i, last - i);
    }
}

void __Array::reduceMemoryFootprint()
{
    gxArrayShrink(data);
}

void __Array::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Array* __Array::clone() const
{
    auto* copy = new __Array();
    copy->autorelease();
    // An empty array still asks for room for one element.
    copy->initWithCapacity(data->num > 0 ? data->num : 1);
    for (int64_t i = 0; i < data->num; ++i) {
        Ref* element = data->arr[i];
        if (element == nullptr) {
            break;
        }
        auto* clonable = dynamic_cast<Clonable*>(element);
        if (clonable == nullptr) {
            // Elements that cannot be cloned are skipped without leaving a gap, so the copy may be
            // shorter and later elements may sit at lower indexes than in the source.
            continue;
        }
        Clonable* cloned = clonable->clone();
        // clone() returns a Clonable pointer, while the array stores Ref pointers, so a cross-cast
        // finds the Ref part of the same object; a clone without one is not added.
        if (auto* clonedRef = dynamic_cast<Ref*>(cloned)) {
            copy->addObject(clonedRef);
        }
    }
    return copy;
}

}  // namespace gx
