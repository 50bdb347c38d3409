// The players' input each step: buttons read into each player's
#include "systems/InputSystem.h"

void InputSystem::preTick(double step) {}

void InputSystem::tick(double step) {}

void InputSystem::postTick(double step) {}
