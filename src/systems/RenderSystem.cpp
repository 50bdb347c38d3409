// Entity presentation.
#include "systems/RenderSystem.h"

namespace {

float _fluxAlpha = 1.0f;

}  // namespace

void RenderSystem::animate(double frameTime, double alpha) {}

void RenderSystem::setFluxAlpha(float alpha)
{
    _fluxAlpha = alpha;
}

float RenderSystem::getFluxAlpha()
{
    return _fluxAlpha;
}
