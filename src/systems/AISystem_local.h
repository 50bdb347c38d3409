#pragma once
// The AI system's machinery, shared by its source files and by nothing else;
// the part that tests reach (one node, one action family or one mood run
// directly) is AISystem_testing.h, included here:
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

#include "systems/AISystem_testing.h"

namespace AIBehave {

using Val = AIComponent::Val;

// The operand conventions every node shares. The parser pads args to four
// blank operands, so operand(n, 0..3) always exists.
inline const Val& operand(const Node& node, int i) { return node.args[static_cast<size_t>(i)]; }
// The last operand the data gave; a blank one when it gave none.
inline const Val& lastOperand(const Node& node)
{
    static const Val blankVal;
    return node.count > 0 ? node.args[static_cast<size_t>(node.count - 1)] : blankVal;
}

// The position and vector tests of the "if" node: with which "x", "y" or
// "z", that coordinate of v against limit (op "<" or ">") or equal to value;
// otherwise whether v lies within 1 of the point text ("x,y,z") on every
// axis.
bool compare(int which, int op, const V3f& v, float limit, float value, const std::string& text);
// Resolves a flag text for one of the components "move", "collision" or
// "health" (which): negate when the text starts with "~" or "!" (stripped
// from text), mask the text's flag words, field the component's flags (null
// for another which or a blank component, which must not be written).
void parseFlagsWord(std::string& text, int which, System::Ent& ent, bool& negate, uint64_t& mask,
                    uint64_t*& field);

// The hard-coded minds, run by the step for a creature in mood mode, each
// for its mood number (MoodType).
void moodAlert(System::Ent& ent);        // 1
void moodOffscreen(System::Ent& ent);    // 2
// 3, the companion: moodVoz (AISystem_testing.h)
void moodExplode(System::Ent& ent);      // 4, bombs
void moodBoomerang(System::Ent& ent);    // 5
void moodBoomerangIn(System::Ent& ent);  // 6
void moodCrow(System::Ent& ent);         // 7
void moodBirds(System::Ent& ent);        // 8
// 9, the companion's scan beam: moodScan (AISystem_testing.h)

}  // namespace AIBehave
