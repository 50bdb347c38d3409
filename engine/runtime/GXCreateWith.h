#pragma once
// The body of the engine's create functions: a new object, its initialisation,
// and the object autoreleased; null when the allocation or the initialisation
// failed (a failed object is released, which deletes it).

#include <new>

namespace gx {

template <class T, class Init>
T* createWith(Init init)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!init(object)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace gx
