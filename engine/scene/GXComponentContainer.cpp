/*
 * Keeps a node's components in a map keyed by the name each had when added, and forwards the
 * node's events to them. Adding retains the component and sets its owner before its hook runs;
 * removing runs the hook first, then clears the owner and releases. Update, enter and exit share
 * one walk over a retained snapshot, so the map may change under it.
 */
#include "scene/GXComponentContainer.h"

#include <vector>

#include "scene/GXComponent.h"
#include "scene/GXNode.h"

namespace gx {

ComponentContainer::ComponentContainer(Node* node) : _owner(node)
{
}

Component* ComponentContainer::get(const std::string& name) const
{
    auto it = _componentMap.find(name);
    return it != _componentMap.end() ? it->second : nullptr;
}

bool ComponentContainer::add(Component* com)
{
    if (com == nullptr) {
        return false;
    }
    const std::string name = com->getName();
    if (_componentMap.count(name) != 0) {
        return false;
    }
    _componentMap.emplace(name, com);
    com->retain();
    com->setOwner(_owner);
    com->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    auto it = _componentMap.find(name);
    if (it == _componentMap.end()) {
        return false;
    }
    Component* com = it->second;
    // Erased before the hook, so onRemove can add another component under this name. The
    // container's reference keeps com alive until the release below.
    _componentMap.erase(it);
    com->onRemove();
    com->setOwner(nullptr);
    com->release();
    return true;
}

bool ComponentContainer::remove(Component* com)
{
    return com != nullptr && remove(com->getName());
}

void ComponentContainer::removeAll()
{
    if (_componentMap.empty()) {
        return;
    }
    // Taken out first, so a hook that adds or removes finds a table it may change.
    std::unordered_map<std::string, Component*> held;
    held.swap(_componentMap);
    for (auto& entry : held) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _owner->unscheduleUpdate();
}

template <typename Call>
void ComponentContainer::forEachHeld(Call&& call)
{
    std::vector<Component*> snapshot;
    snapshot.reserve(_componentMap.size());
    for (auto& entry : _componentMap) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    for (Component* com : snapshot) {
        // The pointer is compared as well as the name: a component that took a removed one's name
        // during the walk is not called.
        if (get(com->getName()) == com) {
            call(com);
        }
    }
    for (Component* com : snapshot) {
        com->release();
    }
}

void ComponentContainer::visit(float delta)
{
    if (_componentMap.empty()) {
        return;
    }
    // A component may drop the owner's last other reference: keep it until the walk ends.
    GX_SAFE_RETAIN(_owner);
    forEachHeld([delta](Component* com) { com->update(delta); });
    GX_SAFE_RELEASE(_owner);
}

void ComponentContainer::onEnter()
{
    forEachHeld([](Component* com) { com->onEnter(); });
}

void ComponentContainer::onExit()
{
    forEachHeld([](Component* com) { com->onExit(); });
}

}  // namespace gx
