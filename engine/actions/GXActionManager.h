#pragma once
// Runs every action: a table from target node to its running actions, walked
// once per frame. Actions may add or remove actions of any target (their own
// included) from inside their step; the walk stays consistent.

#include <cstddef>
#include <functional>

#include "runtime/GXRef.h"
#include "runtime/GXVector.h"

namespace gx {

class Action;
class Node;
struct _hashElement;

class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts the action on the target. `paused` applies only to a target that has no actions yet.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeActionsByFlags(unsigned int flags, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running target and returns them.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targetsToResume);

    // Steps every action of every target that is not paused.
    void update(float dt);

    GX_DISALLOW_COPY_AND_ASSIGN(ActionManager)

private:
    _hashElement* find(const Node* target) const;
    void removeActionAtIndex(ssize_t index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    void removeActionsWhere(Node* target, const std::function<bool(Action*)>& matches);

    _hashElement* _targets = nullptr;
    _hashElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    // Records of targets whose actions all ended, kept with their emptied
    // lists for the next targets: a burst of particles starts hundreds of
    // targets in one frame and ends them a few seconds later.
    _hashElement* _spare = nullptr;
    int _spareCount = 0;
};

}  // namespace gx
