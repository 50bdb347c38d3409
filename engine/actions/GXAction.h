#pragma once
// The roots of every action: Action (changes its target node over time) and
// FiniteTimeAction (an action with a duration).

#include <string>

#include "runtime/GXRef.h"

namespace gx {

class Node;

class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    ~Action() override = default;

    virtual std::string description() const;
    Action* clone() const override { return nullptr; }
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    // Starts (or restarts) the action on the node.
    virtual void startWithTarget(Node* target);
    // The action is done with its target; the original target is kept.
    virtual void stop() { _target = nullptr; }
    // Called once per frame with the frame's delta time.
    virtual void step(float dt) {}
    // Called by compositions with a time normalised to 0..1.
    virtual void update(float time) {}

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Action() = default;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace gx
