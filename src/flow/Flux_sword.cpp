// The sword's steps that other phases share.
#include "flow/Flux_phases.h"

// The sword and companions are fitted to swordless areas with the sword
// phases; until they come, every area keeps the hero as he arrives.
void prepSwordless() {}
