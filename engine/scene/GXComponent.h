#pragma once
// A named part that a node carries (Node::addComponent): it gets the node's
// per-frame update and hears when the node enters or leaves the running
// scene, and when it is added to or removed from a node. The base class does
// nothing in any of these; derived classes fill them in.

#include <string>

#include "runtime/GXRef.h"

namespace gx {

class Node;

class Component : public Ref {
public:
    // A component with an empty name, autoreleased.
    static Component* create();

    Component() = default;
    ~Component() override = default;
    virtual bool init() { return true; }

    // The name is read when the component is added: a node holds at most one
    // component of each name.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }

    // Set by the node's container when the component is added, null when removed.
    virtual void setOwner(Node* owner) { _owner = owner; }
    virtual void update(float delta) {}
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void onAdd() {}
    virtual void onRemove() {}

protected:
    std::string _name;
    Node* _owner = nullptr;  // not retained: the owner outlives its components' membership
};

}  // namespace gx
