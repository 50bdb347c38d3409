#pragma once
// The window layer's joysticks as a pad source: the game's fallback when the
// input library cannot start, and its only source on Windows. Main thread only.

#include <memory>

#include "play/Controllers.h"

std::unique_ptr<JoystickSource> createWindowJoysticks();
