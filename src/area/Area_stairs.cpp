// Stairs tiles: the way between levels.
#include "area/Area.h"

#include "base/KitTypes.h"
#include "world/Blocks.h"

// The stairs stand on their tile as the "stairs" template of the area's
// style, lit from above by a thin shaft.
void Area::createStairsTile(int x, int y)
{
    if (autoEntity("stairs", x, y) == 0) {
        return;
    }
    const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width > 0 ? width : 1);
    const float fy = static_cast<float>(y) / static_cast<float>(height > 0 ? height : 1);
    createLightBeam(fx, fy, 0, 0.207f, 0.4f, gx::Color3B(223, 205, 229));
}
