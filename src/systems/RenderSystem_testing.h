#pragma once
// What tests and benchmarks reach of the render system: the shadow pass of
// one entity, and the lighting pass's results set by hand (it needs a
// window's programs to run).

#include <vector>

#include "systems/RenderSystem.h"

class Area;
class ShadowComponent;

namespace rendersystem {

// Places the entity's shadow sprites for the sorted lights, given the
// height of its sprite above its ground point (world units) and the hour
// (0..1); then colours them.
void moveShadow(Area& area, System::Ent& ent, ShadowComponent& shadow, float zz, double hour);
// Tints the visible shadow sprites with the ground (sprite 1: the water)
// colour, mixed towards the bright colours by the psychedelic strength;
// the blue channel carries a gradient along each shadow.
void colorShadows(ShadowComponent& shadow, float psychedelic);

void setSortedLights(const std::vector<SortedLight>& lights);
void setMaxShadowOpacity(int opacity);
void setShadowColors(const gx::Color3B& dirt, const gx::Color3B& water);
// The outdoor tone levels, writable (night duration, light north).
Levels& outdoorLevels();

}  // namespace rendersystem
