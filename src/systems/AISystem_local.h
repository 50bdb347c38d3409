#pragma once
// The AI system's machinery, shared by its source files and by nothing else
// (tests may include it to drive one node or one mood directly):
//
//   AISystem.cpp          the step: timers, targets, paths, mood or tree,
//                         buttons; waking, counting and killing creatures
//   AISystem_behave.cpp   the tree interpreter: control nodes, "if" conditions
//   AISystem_move.cpp     actions that steer: direction, vector, speed, jumps,
//                         placement, paths, targets, buttons, attacks
//   AISystem_spawn.cpp    actions that spawn, launch, remove, change hit points
//   AISystem_state.cpp    actions on state, looks, sound, lens and the world
//   AISystem_moods.cpp    alert, offscreen, boomerang, crow, birds, scan moods
//   AISystem_bomb.cpp     the bomb's fuse and blast
//   AISystem_voz.cpp      the companion, its shield and its scan
//
// A tree keeps no memory of its own between steps: every call walks it from
// the root, and what must last lives in the creature's components or in
// callbacks on the fixed-step clock. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "base/KitTypes.h"
#include "entity/System.h"
#include "components/AIComponent.h"

class Sprite;

namespace AIBehave {

using Node = AIComponent::Behavior;
using Val = AIComponent::Val;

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

// The operand conventions every node shares. The parser pads args to four
// blank operands, so operand(n, 0..3) always exists.
inline const Val& operand(const Node& node, int i) { return node.args[static_cast<size_t>(i)]; }
// The last operand the data gave; a blank one when it gave none.
inline const Val& lastOperand(const Node& node)
{
    static const Val blankVal;
    return node.count > 0 ? node.args[static_cast<size_t>(node.count - 1)] : blankVal;
}

// Runs one node of a creature's tree against the creature and answers true
// or false; control nodes run their children through it, so one call on the
// root ("root" as label) runs the whole tree. verbosity is the render
// system's; label is the one handed down from the enclosing node.
bool behave(double dt, System::Ent& ent, const Node& node, int verbosity,
            const std::string& label);

// The position and vector tests of the "if" node: with which "x", "y" or
// "z", that coordinate of v against limit (op "<" or ">") or equal to value;
// otherwise whether v lies within 1 of the point text ("x,y,z") on every
// axis.
bool compare(int which, int op, const V3f& v, float limit, float value, const std::string& text);
// Resolves a flag text for one of the components "move", "collision" or
// "health" (which): negate when the text starts with "~" or "!" (stripped
// from text), mask the text's flag words, field the component's flags (null
// for another which or a blank component, which must not be written).
void parseFlagsWord(std::string& text, int which, System::Ent& ent, bool& negate, unsigned long& mask,
                    unsigned long*& field);
// Sets, or with "~"/"!" clears, the text's flags on that component.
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

// The hard-coded minds, run by the step for a creature in mood mode, each
// for its mood number (MoodType).
void moodAlert(System::Ent& ent);        // 1
void moodOffscreen(System::Ent& ent);    // 2
void moodVoz(System::Ent& ent);          // 3, the companion
void moodExplode(System::Ent& ent);      // 4, bombs
void moodBoomerang(System::Ent& ent);    // 5
void moodBoomerangIn(System::Ent& ent);  // 6
void moodCrow(System::Ent& ent);         // 7
void moodBirds(System::Ent& ent);        // 8
void moodScan(System::Ent& ent);         // 9, the companion's scan beam

}  // namespace AIBehave
