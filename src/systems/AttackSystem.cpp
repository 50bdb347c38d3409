// Attacks: swings, shots and the boxes that deal damage.
#include "systems/AttackSystem.h"

void AttackSystem::tick(double step) {}

void AttackSystem::animate(double frameTime, double alpha) {}
