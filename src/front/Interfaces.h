#pragma once
// The menu screens: each is a builder that fills the menu widget (see
// Interface.h), identified by its function. Also the front end's colours
// and the menus' key repeat.
//
// Files: Interfaces.cpp (colours, key repeat), Interfaces_saves.cpp (the
// save slots), Interfaces_controller.cpp (the first binding screens),
// Interfaces_prompts.cpp (the in-game prompts), Interfaces_sound.cpp (the
// sound settings). Main thread only.

#include "runtime/gxTypes.h"
#include "renderer/GXVec2.h"

class InputComponent;

// Menu text in the game.
extern const gx::Color3B kFontColorInGame;
extern const gx::Color3B kDefaultCursorColor;

namespace Interfaces {

// Menu text outside the game.
extern const gx::Color3B kFontColor;
extern const gx::Color3B kSaturatedCursorColor;
extern const gx::Color3B kAlternateCursorColor;
// Half-way between the menu text and a deep red.
extern const gx::Color3B kPermadeathColor;
extern const gx::Vec2 kMappingButtonOffset;

// Which directions count as pressed this step: a tap moves once on its
// release; a held direction after 0.333 s and then every 0.2 s; the release
// that ends a hold moves nothing within 0.333 s of the last repeat.
void runButtonRepeat(const InputComponent& input, bool& up, bool& down, bool& left, bool& right);
// The two clocks of the key repeat back to 0 (tests).
void resetButtonRepeat();

// The three save slots; confirming one makes it current and starts its game
// through the title screen (a new game for an empty slot).
void saves();
// The controller screens shown before the slots when bindings are missing
// (controller1) or were never customised (controller1reset).
void controller1();
void controller1reset();
// The death menu: continue (0) or quit (1); back does nothing here.
void death();
// The sound settings: the music and sound volumes, stepped by a tenth left
// and right and applied at once. While it shows, the music's clock runs in
// the pause transition.
void sound();

}  // namespace Interfaces
