#pragma once
// __Array: a reference-counted object around one _gxArray. Kept for the legacy
// string API; new code uses gx::Vector.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "runtime/GXRef.h"
#include "runtime/gxCArray.h"

namespace gx {

class __Array;
class __String;

// Visits engine data objects; no visitor is needed by the game yet.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __Array* array) = 0;
    virtual void visit(const __String* text) = 0;
};

class __Array : public Ref, public Clonable {
public:
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    // A null-terminated list; a null first object gives null.
    static __Array* create(Ref* object, ...);
    static __Array* createWithCapacity(int64_t capacity);
    static __Array* createWithArray(__Array* otherArray);
    // A property-list array file, read through the file utilities: one
    // __String per value, in order, each the value's text. Empty when the
    // file cannot be read.
    static __Array* createWithContentsOfFile(const std::string& fileName);
    // The same; kept for loader threads, which it equally suits.
    static __Array* createWithContentsOfFileThreadSafe(const std::string& fileName);

    ~__Array() override;

    bool init();
    bool initWithObject(Ref* object);
    bool initWithObjects(Ref* object, ...);
    bool initWithCapacity(int64_t capacity);
    bool initWithArray(__Array* otherArray);

    int64_t count() const { return data->num; }
    int64_t capacity() const { return data->max; }
    int64_t getIndexOfObject(Ref* object) const;
    Ref* getObjectAtIndex(int64_t index) const;
    Ref* getLastObject() const;
    Ref* getRandomObject() const;
    bool containsObject(Ref* object) const;
    // Compares this array's elements with the other's at the same indexes
    // (the other must hold at least as many).
    bool isEqualToArray(__Array* otherArray) const;

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    void insertObject(Ref* object, int64_t index);
    void setObject(Ref* object, int64_t index);
    void removeLastObject(bool releaseObj = true);
    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(int64_t index, bool releaseObj = true);
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(int64_t index);
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(int64_t index1, int64_t index2);
    void replaceObjectAtIndex(int64_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    virtual void acceptVisitor(DataVisitor& visitor);
    // An autoreleased deep copy: clonable elements are cloned, up to the first null.
    __Array* clone() const override;

    _gxArray* data = nullptr;

private:
    __Array() = default;
    bool initWithObjectList(int64_t capacity, Ref* object, va_list args);
};

}  // namespace gx
