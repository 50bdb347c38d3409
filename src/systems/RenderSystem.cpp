// Entity presentation.
#include "systems/RenderSystem.h"

namespace {

float _fluxAlpha = 1.0f;
int _verbosity = 0;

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

void RenderSystem::setVerbosity(int level)
{
    _verbosity = level;
}

int RenderSystem::getVerbosity()
{
    return _verbosity;
}
