// Entity presentation.
#include "systems/RenderSystem.h"

namespace {

float _fluxAlpha = 1.0f;
double _countdown = 0.0;

}  // namespace

void RenderSystem::animate(double frameTime, double alpha)
{
    if (_countdown > 0.0) {
        _countdown = frameTime < _countdown ? _countdown - frameTime : 0.0;
    }
}

void RenderSystem::setFluxAlpha(float alpha)
{
    _fluxAlpha = alpha;
}

float RenderSystem::getFluxAlpha()
{
    return _fluxAlpha;
}

void RenderSystem::setCountdown(double seconds)
{
    _countdown = seconds > 0.0 ? seconds : 0.0;
}

bool RenderSystem::hasCountdown()
{
    return _countdown > 0.0;
}
