#pragma once
// The tail of every action's create function: an action whose initialisation
// succeeded is autoreleased and returned; otherwise it is released and the
// result is null (as it is when the allocation itself failed).

namespace gx {

template <class T, class Init>
T* madeAction(T* action, Init init)
{
    if (action == nullptr) {
        return nullptr;
    }
    if (!init(action)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace gx
