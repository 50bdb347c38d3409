#pragma once
// How an action is run over and over without end, for actions that repeat
// one inside themselves rather than through a RepeatForever of its own.

namespace gx {

class ActionInterval;
class Node;

// Steps inner by dt as RepeatForever steps its inner action: when a run
// ends, the overshoot past its end is carried into the next run, which
// starts on target and shows its start first; whole runs beyond that are
// dropped.
void stepRepeating(ActionInterval& inner, Node* target, float dt);

}  // namespace gx
