// The camera and its stack of screen effects.
#include "Lens.h"

void Lens::animate(double frameTime) {}
