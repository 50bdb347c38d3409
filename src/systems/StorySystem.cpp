// The story script: dialogue, statuses and the story nodes that run
#include "systems/StorySystem.h"

void StorySystem::tick(double step) {}
