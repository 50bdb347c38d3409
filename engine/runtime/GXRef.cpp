/*
 * Deletes the object once its count reaches zero; autorelease passes itself to the current pool.
 */
#include "runtime/GXRef.h"

#include "runtime/GXAutoreleasePool.h"

namespace gx {

void Ref::release()
{
    GX_ASSERT(_referenceCount > 0, "release of an object whose count is already 0: balance retain and release");
    --_referenceCount;
    if (_referenceCount == 0) {
        // No member may be touched after this.
        delete this;
    }
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace gx
