#pragma once
// What the render system's files share: the hour the shadows follow. The
// shadow pass that the frame pass calls is in RenderSystem_testing.h,
// included here. Main thread only.

#include "systems/RenderSystem_testing.h"

namespace rendersystem {

// The hour of day (0..1) the game clock gives.
double currentHour();

}  // namespace rendersystem
