// Secrets: hidden passages and what reveals them.
#include "systems/SecretSystem.h"

void SecretSystem::tick(double step) {}
