/*
 * Keeps one record per target node in a uthash table, each holding the actions running on that
 * target, and steps them from update. Adding an action finds or makes the record and retains the
 * target; when the list empties, the record is retired and the target released. A step may remove
 * its own action or empty its own target, so removal only marks the record being walked and keeps
 * a reference to the action being stepped, and update finishes the work afterwards. Retired
 * records go to a spare list, which addAction draws from before allocating.
 */
#include "actions/GXActionManager.h"

#include <uthash.h>

#include <cstring>

#include "actions/GXAction.h"
#include "runtime/gxCArray.h"
#include "scene/GXNode.h"

namespace gx {

// hh.next links a record to the next target while it is in the table and to the next spare once it
// is retired, never both at once. actionIndex and currentAction belong to the walk in update;
// currentActionSalvaged means an extra reference to currentAction is held and still has to be
// released.
struct _hashElement {
    _gxArray* actions;
    Node* target;
    int actionIndex;
    Action* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

// Limit on retired records kept; past it deleteHashElement frees the record together with its
// list.
constexpr int kMostSpare = 1024;

}  // namespace

ActionManager::~ActionManager()
{
    for (_hashElement* element = _targets; element != nullptr;) {
        // Removing the actions may wipe or free this record, so its successor is read first.
        auto* next = static_cast<_hashElement*>(element->hh.next);
        removeAllActionsFromTarget(element->target);
        element = next;
    }
    // The loop above may itself retire records into the spare list, so that list is freed only
    // after it.
    while (_spare != nullptr) {
        _hashElement* next = static_cast<_hashElement*>(_spare->hh.next);
        gxArrayFree(_spare->actions);
        free(_spare);
        _spare = next;
    }
}

_hashElement* ActionManager::find(const Node* target) const
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(_targets, &target, element);
    return element;
}

void ActionManager::deleteHashElement(_hashElement* element)
{
    // Unhooking needs the links in hh, and the release at the end needs the target, so both come
    // before the memset that clears them.
    HASH_DEL(_targets, element);
    Node* target = element->target;
    if (_spareCount < kMostSpare && (element->actions == nullptr || element->actions->num == 0)) {
        _gxArray* actions = element->actions;
        std::memset(static_cast<void*>(element), 0, sizeof(*element));
        element->actions = actions;
        element->hh.next = _spare;
        _spare = element;
        ++_spareCount;
    } else {
        gxArrayFree(element->actions);
        free(element);
    }
    // Pays back the retain in addAction. It comes last because it may destroy the node, and by
    // then the record is out of the table.
    target->release();
}

void ActionManager::removeActionAtIndex(ssize_t index, _hashElement* element)
{
    Action* action = static_cast<Action*>(element->actions->arr[index]);
    // The action may be in the middle of its step or stop while the list holds the last reference
    // to it, so one more is taken here and dropped by update. The flag prevents a second retain.
    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    gxArrayRemoveObjectAtIndex(element->actions, index, true);
    // Keep the walk in progress from skipping or repeating an entry.
    if (element->actionIndex >= index) {
        // With A, B and C listed and the walk at A, index 0, removing A gives -1; the loop's
        // increment then returns to 0, where B now stands.
        element->actionIndex--;
    }
    if (element->actions->num == 0) {
        // The walk still reads this record after the step returns, so its deletion is left to
        // update.
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            deleteHashElement(element);
        }
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    GX_ASSERT(action != nullptr && target != nullptr, "addAction needs an action and a target");
    _hashElement* element = find(target);
    if (element == nullptr) {
        // A spare record is zeroed except for its link and its emptied list; when that list
        // exists, no new one is made below.
        if (_spare != nullptr) {
            element = _spare;
            _spare = static_cast<_hashElement*>(element->hh.next);
            --_spareCount;
            element->hh.next = nullptr;
        } else {
            element = static_cast<_hashElement*>(calloc(1, sizeof(*element)));
        }
        element->paused = paused;
        target->retain();
        // uthash takes the key from this field, so it is set before the add and must not change
        // while the record is in the table.
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }
    if (element->actions == nullptr) {
        element->actions = gxArrayNew(4);
    } else if (element->actions->num == element->actions->max) {
        gxArrayDoubleCapacity(element->actions);
    }
    // When called from inside a step, the new action can get its first step in the same update,
    // since the walk re-reads the list's count and uthash appends new records at the end of the
    // table.
    gxArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    for (_hashElement* element = _targets; element != nullptr;) {
        auto* next = static_cast<_hashElement*>(element->hh.next);
        removeAllActionsFromTarget(element->target);
        element = next;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (target == nullptr) {
        return;
    }
    _hashElement* element = find(target);
    if (element == nullptr) {
        return;
    }
    // Clearing the list could destroy the action now being stepped, so it is kept alive as in
    // removeActionAtIndex.
    if (element->actions != nullptr && element->currentAction != nullptr && !element->currentActionSalvaged &&
        gxArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    if (element->actions != nullptr) {
        gxArrayRemoveAllObjects(element->actions);
    }
    if (_currentTarget == element) {
        _currentTargetSalvaged = true;
    } else {
        deleteHashElement(element);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (action == nullptr) {
        return;
    }
    _hashElement* element = find(action->getOriginalTarget());
    if (element == nullptr || element->actions == nullptr) {
        return;
    }
    int64_t index = gxArrayGetIndexOfObject(element->actions, action);
    if (index != -1) {
        removeActionAtIndex(index, element);
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    _hashElement* element = find(target);
    if (element == nullptr || element->actions == nullptr) {
        return;
    }
    // Only the first match goes. The loop must end there, because removing the last action may
    // delete the record that its condition reads.
    for (int64_t i = 0; i < element->actions->num; ++i) {
        auto* action = static_cast<Action*>(element->actions->arr[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            break;
        }
    }
}

void ActionManager::removeActionsWhere(Node* target, const std::function<bool(Action*)>& matches)
{
    _hashElement* element = find(target);
    if (element == nullptr || element->actions == nullptr) {
        return;
    }
    // When the last one goes the record may go too; limit reaches 0 then.
    int64_t limit = element->actions->num;
    // After a removal the next action slides into slot i, so i stays put: of three actions with
    // the second matching, limit drops to 2 and slot 1 is tested again, now holding the third.
    for (int64_t i = 0; i < limit;) {
        auto* action = static_cast<Action*>(element->actions->arr[i]);
        if (matches(action) && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            --limit;
        } else {
            ++i;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    removeActionsWhere(target, [tag](Action* action) { return action->getTag() == tag; });
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags == 0) {
        return;
    }
    // One shared bit is enough: flags 6 matches an action whose flags are 2.
    removeActionsWhere(target, [flags](Action* action) { return (action->getFlags() & flags) != 0; });
}

// Returns the first match in list order, or null, without retaining it for the caller.
Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    _hashElement* element = find(target);
    if (element == nullptr || element->actions == nullptr) {
        return nullptr;
    }
    for (int64_t i = 0; i < element->actions->num; ++i) {
        auto* action = static_cast<Action*>(element->actions->arr[i]);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    _hashElement* element = find(target);
    if (element == nullptr || element->actions == nullptr) {
        return 0;
    }
    return static_cast<ssize_t>(element->actions->num);
}

void ActionManager::pauseTarget(Node* target)
{
    // A target with no record is ignored and the request is not remembered; a later addAction goes
    // by its own paused argument.
    if (_hashElement* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target)
{
    if (_hashElement* element = find(target)) {
        element->paused = false;
    }
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (_hashElement* element = _targets; element != nullptr;
         element = static_cast<_hashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume)
{
    for (Node* node : targetsToResume) {
        resumeTarget(node);
    }
}

void ActionManager::update(float dt)
{
    for (_hashElement* element = _targets; element != nullptr;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        // The pause flag is read once per target, so a target paused by one of its own steps still
        // finishes this round.
        if (!element->paused && element->actions != nullptr) {
            // Count and index are re-read every round: steps may change the list.
            for (element->actionIndex = 0; element->actionIndex < element->actions->num; ++element->actionIndex) {
                element->currentAction = static_cast<Action*>(element->actions->arr[element->actionIndex]);
                if (element->currentAction == nullptr) {
                    continue;
                }
                element->currentActionSalvaged = false;
                element->currentAction->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step: drop the reference we kept for it.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    Action* action = element->currentAction;
                    // Cleared before removeAction, or removeActionAtIndex would take this for an
                    // action in mid-step and retain it with nothing left to release it.
                    element->currentAction = nullptr;
                    if (element->currentActionSalvaged) {
                        // Its stop removed it already: only the reference kept for it is left to drop.
                        action->release();
                    } else {
                        removeAction(action);
                    }
                }
                element->currentAction = nullptr;
            }
        }

        // The successor is taken from the table as it is now.
        auto* next = static_cast<_hashElement*>(element->hh.next);
        // The flag alone is not enough: a step may empty the list and then add a new action, and
        // in that case the record has to stay.
        if (_currentTargetSalvaged && (element->actions == nullptr || element->actions->num == 0)) {
            deleteHashElement(element);
        }
        element = next;
    }
    _currentTarget = nullptr;
}

}  // namespace gx
