// Hit points, damage, dying and the hit flashes.
#include "systems/HealthSystem.h"

void HealthSystem::tick(double step) {}

void HealthSystem::animate(double frameTime, double alpha) {}
