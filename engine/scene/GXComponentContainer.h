#pragma once
// The components of one node, by name: the node makes it on its first
// addComponent and deletes it when it is destroyed. It retains each
// component it holds, sets the component's owner, and passes on the node's
// frame update, enter and exit.
//
// A hook or update that adds or removes components while the container walks
// them is safe: the walk goes over the components held when it began, and
// skips one removed meanwhile.
//
// Main thread only.

#include <string>
#include <unordered_map>

namespace gx {

class Component;
class Node;

class ComponentContainer {
public:
    explicit ComponentContainer(Node* node);
    // Frees the table only: the owner empties it with removeAll first.
    ~ComponentContainer() = default;
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // No reference is added.
    Component* get(const std::string& name) const;
    // False (the component untouched) when one of that name is held.
    bool add(Component* com);
    // False when nothing of that name is held.
    bool remove(const std::string& name);
    // Removes whatever is held under the component's name.
    bool remove(Component* com);
    // Also stops the owner's frame update, when there was anything to remove.
    void removeAll();
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _componentMap.empty(); }

private:
    // Calls `call` on each component held now, skipping any removed by an
    // earlier call of the same walk.
    template <typename Call>
    void forEachHeld(Call&& call);

    std::unordered_map<std::string, Component*> _componentMap;  // each retained
    Node* _owner;  // not retained
};

}  // namespace gx
