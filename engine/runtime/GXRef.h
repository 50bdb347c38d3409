#pragma once
// Base of every shared engine object: an intrusive reference count.
//
// Whoever keeps a pointer retains it, whoever drops it releases it; the last
// release deletes the object. `create` functions hand out autoreleased objects,
// which the current autorelease pool releases at the end of the frame.
//
// Threads: the count is a plain counter, not an atomic one. Call retain,
// release and autorelease on the main thread only; work from other threads
// reaches the main thread through Scheduler::performFunctionInMainThread.

#include "runtime/GXMacros.h"

namespace gx {

class Ref {
public:
    // The creator's reference: a new object has a count of 1.
    Ref() = default;
    virtual ~Ref() = default;

    void retain() { ++_referenceCount; }
    // Drops one reference; the last one deletes the object.
    void release();
    // Hands one existing reference to the current autorelease pool.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    GX_DISALLOW_COPY_AND_ASSIGN(Ref)

protected:
    unsigned int _referenceCount = 1;
};

// An object that can make a deep copy of itself (the legacy array clones its
// elements through it).
class Clonable {
public:
    virtual ~Clonable() = default;
    // A new object; one that is a Ref comes autoreleased.
    virtual Clonable* clone() const = 0;
};

// A method of a Ref that takes a time step; timers call such methods.
typedef void (Ref::*SEL_SCHEDULE)(float);
#define GX_SCHEDULE_SELECTOR(_SELECTOR) static_cast<gx::SEL_SCHEDULE>(&_SELECTOR)

}  // namespace gx
