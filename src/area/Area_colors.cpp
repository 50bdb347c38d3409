// The colours an area tints its ground, grass, rock, plants and water with:
// its own colour list blended with its eight neighbours' across the area,
// so colours run on smoothly from one screen into the next.
#include "area/Area.h"

#include <cmath>

#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"

namespace {

// The four corners of the blend, each four of the nine gathered colours
// (0..7 the neighbour in that compass direction, 8 the area itself).
constexpr int kQuadrantColors[4][4] = {
    {8, 0, 7, 6},  // south-east
    {8, 0, 1, 2},  // south-west
    {8, 2, 3, 4},  // north-west
    {8, 4, 5, 6},  // north-east
};

const gx::Color3B kNoColor(255, 255, 255);

}  // namespace

gx::Color3B Area::getColor(ColorType t, const gx::Color3B& fallback) const
{
    return t >= 0 && static_cast<size_t>(t) < colors.size() ? colors[static_cast<size_t>(t)] : fallback;
}

gx::Color3B Area::getColorMix(ColorType t, int x, int y) const
{
    const gx::Color3B own = getColor(t, kNoColor);
    // Too narrow or too low to spread a blend over (the blank area among
    // them): the area's own colour.
    if (width < 2 || height < 2) {
        return own;
    }
    x = clampi(x, 0, width - 1);
    y = clampi(y, 0, height - 1);
    const float fx = static_cast<float>(x) / static_cast<float>(width - 1);
    const float fy = static_cast<float>(y) / static_cast<float>(height - 1);

    gx::Color3B gathered[9];
    Area* self = const_cast<Area*>(this);  // getArea only looks
    for (int j = 0; j < 8; ++j) {
        gathered[j] = self->getArea(static_cast<CompassDir>(j))->getColor(t, own);
    }
    gathered[8] = own;

    gx::Color3B corners[4];
    for (int q = 0; q < 4; ++q) {
        const int* i = kQuadrantColors[q];
        corners[q] = mix(mix(gathered[i[0]], gathered[i[1]], 0.5), mix(gathered[i[2]], gathered[i[3]], 0.5), 0.5);
    }
    const gx::Color3B left = mix(corners[kQuadrantSW], corners[kQuadrantNW], fy);
    const gx::Color3B right = mix(corners[kQuadrantSE], corners[kQuadrantNE], fy);
    return mix(left, right, fx);
}

gx::Color3B Area::getColorMix(ColorType t, const V3f& p) const
{
    const int x = static_cast<int>(lroundf(p.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(lroundf(p.y / Blocks::blockSizeY));
    return getColorMix(t, x, y);
}

gx::Color3B Area::getPlantColor(int x, int y) const
{
    constexpr ColorType kPlant = 3;
    const float r = Blocks::getRand3f(pos, x, y);
    ColorHSV c(getColorMix(kPlant, x, y));
    float shift = 0.0f;
    if (r < 0.05f) {
        shift = -0.2f;
    } else if (r < 0.333f) {
        shift = -0.1f;
    } else if (r >= 0.95f) {
        shift = 0.2f;
    } else if (r >= 0.667f) {
        shift = 0.1f;
    }
    c.h = std::fmod(c.h + shift, 1.0f);
    return c.toRGB();
}
