/*
 * Makes a plain component that its caller retains to keep.
 */
#include "scene/GXComponent.h"

namespace gx {

Component* Component::create()
{
    auto* component = new Component();
    component->init();
    component->autorelease();
    return component;
}

}  // namespace gx
