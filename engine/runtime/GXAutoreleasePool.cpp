/*
 * Keeps a stack of pools that owe their objects one release per entry. A pool pushes itself on
 * PoolManager when constructed, and clears and then pops itself when destroyed, so pools must end
 * in reverse order of creation.
 */
#include "runtime/GXAutoreleasePool.h"

#include <algorithm>

namespace gx {

AutoreleasePool::AutoreleasePool() : AutoreleasePool(std::string()) {}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    // No reference is taken and duplicates are kept: an object added twice is released twice by
    // clear().
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear()
{
    // Swap first: a destructor may autorelease into this pool while we release.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjectArray);
    for (Ref* object : releasing) {
        object->release();
    }
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) != _managedObjectArray.end();
}

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance()
{
    if (s_singleInstance == nullptr) {
        // The pointer must be set before the first pool is made, because that pool's constructor
        // calls getInstance() again to push itself.
        s_singleInstance = new PoolManager();
        // The first pool lives for the whole run; it pushes itself.
        new AutoreleasePool("gx autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance()
{
    // The pointer is cleared only after the delete, since the dying pools still reach this manager
    // through getInstance() to pop themselves.
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager()
{
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager()
{
    while (!_releasePoolStack.empty()) {
        // Each pool clears itself and pops itself from the stack.
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const
{
    // The stack must not be empty here; getInstance() provides the first pool.
    return _releasePoolStack.back();
}

bool PoolManager::isObjectInPools(Ref* object) const
{
    for (const AutoreleasePool* pool : _releasePoolStack) {
        if (pool->contains(object)) {
            return true;
        }
    }
    return false;
}

void PoolManager::push(AutoreleasePool* pool)
{
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop()
{
    GX_ASSERT(!_releasePoolStack.empty(), "pop of an empty pool stack");
    _releasePoolStack.pop_back();
}

}  // namespace gx
