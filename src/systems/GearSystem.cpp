// The inventory's work each step.
#include "systems/GearSystem.h"

void GearSystem::tick(double step) {}
