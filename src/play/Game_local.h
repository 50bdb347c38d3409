#pragma once
// State of the game shell shared by the Game_*.cpp files and nobody else;
// the part that tests reach is Game_testing.h, included here. Main thread
// only.

#include <string>

#include "play/Game_testing.h"
#include "renderer/GXVec2.h"

class ValTree;

namespace GameLocal {

// The save root: the top-level entries of "Saves.txt", slots decoded.
ValTree& saves();
// "settings-" + the platform code.
const std::string& settingsKey();
extern bool capturingScreen;

void setPlayTime(double playTime);
// The saving indicator on the scene that holds everything (Game_savegame.cpp).
void showSaved();

// Runs the functions of Game::scheduleOnExit in order, then forgets them.
void runOnExit();
void setTouchPadPositions(const gx::Vec2& dpad, const gx::Vec2& abButtons, const gx::Vec2& ssButtons);

}  // namespace GameLocal
