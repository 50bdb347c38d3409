// The adaptive music: its clock, parameters and faders follow the
#include "systems/MusicSystem.h"

void MusicSystem::animate(double frameTime, double alpha) {}
