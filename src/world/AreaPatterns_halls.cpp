// The first room of a dungeon level, where the player arrives, framed by
// statues and lights around the way back up; and the sword cave.
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/AreaPatterns_local.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

using namespace patterntools;

namespace {

// Furnishes the room where the player arrives, or the sword cave, by writing single tiles and
// small rectangles at offsets from the area's centre. drawArrivalLayout selects the function by
// pattern, and patterns it does not list get the general hall, which still adjusts itself to one
// of them. Later writes replace earlier ones, so statues, lights and clearings depend on their
// order.
void arrivalHall(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const Offsets lights = (a.flags & kFlagSwordless) ? Offsets{{3, -3}} : Offsets{{-2, -3}, {2, -3}};
    // The second statue is not the mirror of the fourth.
    Offsets statues = {{-5, -3}, {-7, -5}, {5, -3}, {7, -3}, {-5, 1}, {-7, 1}, {5, 1}, {7, 1}};
    if (a.pattern == kPatternEntrance9) {
        for (auto& s : statues) {
            // Moves each statue three columns towards the centre, so -5 becomes -2 and 7 becomes
            // 4. Two of them then share a tile with the usual lights, which are set later and win.
            s.first += s.first > 0 ? -3 : 3;
        }
    }
    for (const auto& s : statues) {
        const int x = cx + s.first;
        const int y = cy + s.second;
        // Only free tiles take a statue, and style '8' gets none north of the centre.
        if (!Blocks::is(a.pos, x, y, kTileEmpty) || (a.styleChar == '8' && s.second > 0)) {
            continue;
        }
        // Opens any wall touching the statue, leaving other tiles around it as they are.
        Blocks::rect(a.pos, x - 1, x + 1, y - 1, y + 1, kTileWall, kTileEmpty);
        Blocks::set(a.pos, x, y, kTileStatue);
    }
    for (const auto& l : lights) {
        Blocks::set(a.pos, cx + l.first, cy + l.second, kTileLightPillar);
    }
    if (World::getDungeon(a.pos.z).getFlags() & kDungeonEntranceStairs) {
        addSouthStairs(a);
    } else {
        Blocks::set(a.pos, cx, cy, kTileEntrance);
    }
    const int r = Blocks::getRand1(a.pos, cx, cy);
    // The size test keeps lights[1] from being read when the swordless hall has a single light.
    const auto& under = r >= 196 || lights.size() == 1 ? lights[0] : lights[1];
    Blocks::set(a.pos, cx + under.first, cy + under.second - 1, kTileSkeleton);
    // Together with the next call this clears a plus of five tiles centred on (cx + 2, cy + 2).
    Blocks::rect(a.pos, cx + 1, cx + 3, cy + 2, cy + 2, kTileEmpty);
    Blocks::rect(a.pos, cx + 2, cx + 2, cy + 1, cy + 3, kTileEmpty);
    addAmbience(a, "Entrance");
}

void cactusCorner(Area& a)
{
    const int x = a.centerX - 4;
    const int y = a.centerY - 3;
    // The cactus replaces the middle tile of this block's south row, so the block must come first.
    Blocks::rect(a.pos, x - 1, x + 1, y, y + 3, kTileStaticInvincible);
    Blocks::set(a.pos, x, y, kTileCactusBig);
    Blocks::set(a.pos, a.centerX + 3, a.centerY - 2, kTileLightPillar);
    addAmbience(a, "Entrance");
}

void togglePillars(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    Blocks::set(a.pos, cx, cy - 3, kTileToggleSwitch);
    // The two pillar kinds stand on opposite sides, both one row north of the centre.
    Blocks::set(a.pos, cx - 2, cy + 1, kTileTogglePillar0);
    Blocks::set(a.pos, cx - 3, cy + 1, kTileTogglePillar0);
    Blocks::set(a.pos, cx + 2, cy + 1, kTileTogglePillar1);
    Blocks::set(a.pos, cx + 3, cy + 1, kTileTogglePillar1);
    addAmbience(a, "Entrance");
}

void skyPitHall(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    Blocks::rect(a.pos, cx - 6, cx - 4, cy - 7, cy - 5, kTileSky);
    Blocks::rect(a.pos, cx + 4, cx + 6, cy - 7, cy - 5, kTileSky);
    Blocks::set(a.pos, cx - 2, cy - 4, kTileSkeleton);  // below the first light
    for (const auto& s : Offsets{{-5, -3}, {5, -3}, {-5, 1}, {5, 1}}) {
        Blocks::set(a.pos, cx + s.first, cy + s.second, kTileStatue);
    }
    Blocks::set(a.pos, cx - 2, cy - 3, kTileLightPillar);
    Blocks::set(a.pos, cx + 2, cy - 3, kTileLightPillar);
    Blocks::set(a.pos, cx, cy, kTileEntrance);
    // Extra levels get the same tiles but no ambience.
    if (!Constants::isExtraLevel(a.pos.z)) {
        addAmbience(a, "Entrance");
    }
}

void swordCave(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int qx = a.quarterX;
    const int qy = a.quarterY;
    Blocks::rect(a.pos, cx - 2, cx + 2, cy + 1, cy + 3, kTileStaticInvincible);
    Blocks::set(a.pos, cx, cy - 1, kTileVovuveradCave);
    Blocks::set(a.pos, qx, cy + qy - 3, kTileLightPillar);
    // Adding cx to the left light's column gives its counterpart in the right half.
    Blocks::set(a.pos, cx + qx, cy + qy - 3, kTileLightPillar);
    Blocks::set(a.pos, qx - 1, qy + 1, kTileLightPillar);
    Blocks::set(a.pos, cx + qx + 1, qy + 1, kTileLightPillar);
}

}  // namespace

void drawArrivalLayout(Area& area)
{
    switch (area.pattern) {
    case kPatternEntrance3:
        cactusCorner(area);
        break;
    case kPatternEntrance4:
        togglePillars(area);
        break;
    case kPatternEntranceA:
        skyPitHall(area);
        break;
    case kPatternSword:
        swordCave(area);
        break;
    default:
        arrivalHall(area);
        break;
    }
}
