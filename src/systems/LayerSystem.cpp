#include "systems/LayerSystem.h"

#include <vector>

#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"

void LayerSystem::tick(double dt)
{
    tick(dt, gx::Director::getInstance()->getRunningScene());
}

void LayerSystem::tick(double dt, gx::Node* parent)
{
    if (parent == nullptr) {
        return;
    }
    // A copy of the child list, each child held: an update may remove or
    // add children. The copy's storage is kept from step to step; a pass
    // started from inside another (a layer ticking its own) uses its own.
    static std::vector<gx::Node*> kept;
    static bool walking = false;
    std::vector<gx::Node*> nested;
    const bool outer = !walking;
    std::vector<gx::Node*>& held = outer ? kept : nested;
    walking = true;

    const auto& children = parent->getChildren();
    held.assign(children.begin(), children.end());
    for (gx::Node* child : held) {
        child->retain();
    }
    for (gx::Node* child : held) {
        if (dynamic_cast<gx::Layer*>(child) != nullptr) {
            child->update(static_cast<float>(dt));
        }
    }
    for (gx::Node* child : held) {
        child->release();
    }
    held.clear();
    walking = !outer;
}
