#pragma once
// Autorelease pools: a pool releases every object handed to it once, when it is
// cleared. The director clears the current pool at the end of every frame.

#include <string>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {

class AutoreleasePool {
public:
    // Both constructors push the new pool, which becomes the current one.
    AutoreleasePool();
    explicit AutoreleasePool(const std::string& name);
    // Clears the pool and pops it; it must be the top pool.
    ~AutoreleasePool();

    void addObject(Ref* object);
    // Releases every pending object once, in the order of addition. Objects
    // autoreleased while this runs wait for the next clear.
    void clear();
    bool contains(Ref* object) const;
    void dump() {}
    const std::string& getName() const { return _name; }
    size_t size() const { return _managedObjectArray.size(); }

    GX_DISALLOW_COPY_AND_ASSIGN(AutoreleasePool)

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    // Destroys every pool (each clears itself) and the manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* object) const;

    GX_DISALLOW_COPY_AND_ASSIGN(PoolManager)

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    static PoolManager* s_singleInstance;
    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace gx
