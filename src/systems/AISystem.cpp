// Creature behaviour: each creature's behaviour tree, run every step.
#include "systems/AISystem.h"

void AISystem::tick(double step) {}
