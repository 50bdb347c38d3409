#pragma once
// What tests and benchmarks reach of the AI system's machinery: the word ids
// of the behaviour language, running one node of a tree, setting flags as
// the "flags" action does, the action families one by one, the companion's
// walking state, and the two moods that tests run directly (the companion's
// and its scan beam's). The AISystem files get it through AISystem_local.h.
// Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "base/KitTypes.h"
#include "entity/System.h"
#include "components/AIComponent.h"

class Sprite;

namespace AIBehave {

using Node = AIComponent::Behavior;

// Word ids of the behaviour language (Words::kBehaviors): node keys and
// operands. 0..7 are compass directions, 8 and 9 the senses of rotation.
enum Word : int {
    kClockwise = 8,
    kCounterClockwise = 9,
    kSequence = 100, kSelect, kSucceed, kIf, kNot, kMove, kCollision, kHealth, kAi,
    kAttack, kCategory, kContinue, kSpeed, kDir, kButton, kDelay, kRand, kSmart,
    kDumb, kTarget, kTargetInALine, kTargetIsLooking, kTargetNotLooking,
    kNamed, kNear, kFar, kHasNearer, kStuck, kNotStuck, kNone, kAny, kNearest,
    kOpposite, kReflect, kLess, kGreater, kHero, kHero2, kScreen, kShake, kSound, kMusic,
    kSpawn, kTimer, kTimers, kBegin, kEnd, kRemove, kVisible, kFace, kAnimate,
    kForever, kLaunch, kShield, kInput, kLock, kUnlock, kPosition, kEdge, kHp,
    kInvincible, kMask, kUnmask, kFlags, kJump, kLens, kTriangle, kSine, kSquare,
    kCount, kAlive, kActive, kTouching, kLastTouching, kSkin, kVector, kVelocity,
    kFrequency, kMode, kIntelligent, kLast, kCenter, kPath, kSpiral, kAccel,
    kQuantity, kRumble, kExplode, kArea, kSpecial, kScale, kOpacity, kPsychedelic,
    kOffscreen, kX, kY, kZ,
};
static_assert(kIf == 103 && kTarget == 119 && kHero == 136 && kSpawn == 142 && kHp == 159 &&
                  kFrequency == 177 && kOpacity == 191 && kZ == 196,
              "the word ids must follow the table of behaviour words");

// Runs one node of a creature's tree against the creature and answers true
// or false; control nodes run their children through it, so one call on the
// root ("root" as label) runs the whole tree. verbosity is the render
// system's; label is the one handed down from the enclosing node.
bool behave(double dt, System::Ent& ent, const Node& node, int verbosity,
            const std::string& label);

// Sets, or with "~"/"!" clears, the text's flags on the component that
// which names (kMove, kCollision or kHealth).
void setFlags(System::Ent& ent, int which, const std::string& text);

// The companion's walking state, kept across steps and areas; the play
// scene's clearing resets it (AISystem::clear).
struct VozState {
    std::vector<std::pair<int, int>> path;  // tiles to walk, next first
    V3i pathAreaPos;                        // the area the path was found in
    Sprite* debug = nullptr;                // the goal marker; the scene owns it
    double unscannedTimer = 0;
};
VozState& vozState();

// The action families. Each answers false, touching nothing, when the node's
// key is not one of its words; otherwise it runs the action, writes the
// node's answer into `answer` and returns true. The interpreter offers an
// action node to each family in turn.
bool moveAction(double dt, System::Ent& ent, const Node& node, int verbosity,
                const std::string& label, bool& answer);
bool spawnAction(double dt, System::Ent& ent, const Node& node, int verbosity,
                 const std::string& label, bool& answer);
bool stateAction(double dt, System::Ent& ent, const Node& node, int verbosity,
                 const std::string& label, bool& answer);

// The companion's mood (MoodType 3) and its scan beam's (9), run by the step
// for a creature in mood mode.
void moodVoz(System::Ent& ent);
void moodScan(System::Ent& ent);

}  // namespace AIBehave
