// The slide phase: the scroll to the neighbouring area when the hero walks
// off an open edge.
#include <algorithm>
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "systems/CollisionSystem.h"
#include "systems/ExitSystem.h"
#include "systems/GearSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

using namespace Flux;

namespace {

// Both are the duration of a slide without stairs; the per-tile seconds further down are added on
// top in seconds(), where they count for at most kStairsCounted tiles of each kind.
constexpr double kSlideSeconds = 1.0;
constexpr double kSlideBootsSeconds = 0.909;
constexpr double kStairsNorthSeconds = 0.1;
constexpr double kStairsSouthSeconds = 0.05;
constexpr double kStairsSideSeconds = 0.0618;
constexpr int kStairsCounted = 4;
// A follower's grid path shorter than this is not worth walking: the
// engine moves it straight instead.
constexpr size_t kShortestPath = 6;
constexpr AchievementType kAchievementSecret1 = 14;
constexpr AchievementType kAchievementSecret2 = 15;
constexpr int kVozFollowMode = 8;
// Render flag of entities that fade in with the new area.
constexpr uint32_t kRenderFadingIn = 0x80000;
// Light flag of lights being added with the new area.
constexpr uint32_t kLightBeingAdded = 4;

// The four-way side of the grid for a straight compass direction.
Dir slideSide(CompassDir d)
{
    // Halving folds eight directions into four sides, so an even value and the odd one after it
    // share a side: 6 and 7 both give 3. The mask keeps the result within 0 to 3.
    return static_cast<Dir>((static_cast<int>(d) / 2) & 3);
}

bool isLeader(const System::Ent& hero)
{
    return hero.eid == fluxEid;
}

bool isNamed(const System::Ent& e, const char* name)
{
    return e.name().full() && e.name().name == name;
}

float followerSize(const System::Ent& hero)
{
    // This is the spacing offsetHeroPos multiplies by the follower's number, not the collision
    // size, which is read from the component where a position is checked.
    return isNamed(hero, "Velle") ? 20.0f : 15.0f;
}

// The first hero: whose size and mask stand for the leading hero's room.
const System::Ent* firstHero()
{
    return GameScene::_heroes.empty() ? nullptr : &GameScene::_heroes.front();
}

gx::Color3B towards(const gx::Color3B& from, const gx::Color3B& to, float t)
{
    // Each channel is rounded to the nearest whole value, so 100 towards 200 at t = 0.25 gives
    // 125, while a step of less than half a unit leaves the channel as it was.
    const auto step = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
    };
    return gx::Color3B(step(from.r, to.r), step(from.g, to.g), step(from.b, to.b));
}

// The leading hero's end moved by dy (west or east slides over side
// stairs), taken when the spot is free as it stands.
void tryStairsEnd(uint32_t eid, float dy)
{
    const System::Ent* hero0 = firstHero();
    if (hero0 == nullptr) {
        return;
    }
    const V3f moved = newHeroPos[eid] + V3f(0, dy, 0);
    const V3f valid = MoveSystem::getAnyValidPosition(eid, moved, hero0->collision->size, hero0->move->mask, true);
    // getAnyValidPosition may answer with a corrected spot. Only an answer equal to the asked one
    // counts here; otherwise the end that begin() worked out stays.
    if (valid == moved) {
        newHeroPos[eid] = moved;
    }
}

}  // namespace

double PhaseSlide::seconds(bool boots, CompassDir dir, int stairsMiddle, int stairsLeft, int stairsRight)
{
    double s = boots ? kSlideBootsSeconds : kSlideSeconds;
    if (dir == kCompassN || dir == kCompassS) {
        s += std::min(stairsMiddle, kStairsCounted) * (dir == kCompassN ? kStairsNorthSeconds : kStairsSouthSeconds);
    } else {
        s += std::min(stairsLeft, kStairsCounted) * kStairsSideSeconds;
        s += std::min(stairsRight, kStairsCounted) * kStairsSideSeconds;
    }
    return s;
}

// Both conditions must hold for the second achievement: a secret path taken at night to a level
// other than 0 still gives the first.
AchievementType PhaseSlide::secretPathAchievement(bool night, int newZ)
{
    return night && newZ == 0 ? kAchievementSecret2 : kAchievementSecret1;
}

// Spreads followers along the axis across the slide. Odd numbers go towards the entry point and
// even ones away from it, each by its number times the size. With size 15, a coordinate of 100 and
// an entry at 80, follower 1 lands at 85 and follower 2 at 130. A coordinate equal to the entry
// counts as lying below it.
void PhaseSlide::offsetHeroPos(float size, V3f& position, int follower) const
{
    const bool across = slideDir == kCompassW || slideDir == kCompassE;
    auto& c = across ? position.y : position.x;
    const float entry = across ? entryPoint.y : entryPoint.x;
    const float sign = (follower % 2) != 0 ? 1.0f : -1.0f;
    const float toward = c > entry ? -1.0f : 1.0f;
    c += sign * size * static_cast<float>(follower) * toward;
}

// Prepares the walk in the old area: direction, leader's end point, follower paths and duration.
// The switch to the new area is left to createNewArea(), scheduled at the bottom, so the follower
// targets set here are provisional and that method replaces them.
void PhaseSlide::begin(System::Ent& ent)
{
    // Leftovers from an earlier slide would be taken for this one: setDurations() returns at once
    // when segmentDurations is filled, and animate() moves every follower that has an entry in
    // heroPaths.
    slideDir = kCompassNone;
    entryPoint = V2f(0, 0);
    heroPaths.clear();
    segmentDurations.clear();
    followSteps = 3;
    alphas.clear();
    startedSegments.clear();

    Area& oldArea = Area::area(oldAreaPos);
    Area& newArea = Area::area(newAreaPos);
    const gx::Rect& m = newArea.getMargin();
    const V3f& c = ent.collision->size;
    const V3f& b = Area::blockSize;
    V3f& end = newHeroPos[fluxEid];
    end = ent.position->pos;
    // The end is given in the new area's coordinates, just inside the edge the hero enters by:
    // walking west it lies at the right margin, less half the hero's width and a fifth of a block.
    // A change in x is tested first, so it wins over a change in y. With no change at all the
    // direction stays kCompassNone and the end is the hero's own position.
    if (newAreaPos.x < oldAreaPos.x) {
        slideDir = kCompassW;
        end.x = m.origin.x + m.size.width - 0.5f * c.x - b.x / 5;
    } else if (newAreaPos.x > oldAreaPos.x) {
        slideDir = kCompassE;
        end.x = m.origin.x + 0.5f * c.x + b.x / 5;
    } else if (newAreaPos.y < oldAreaPos.y) {
        slideDir = kCompassS;
        end.y = m.origin.y + m.size.height - c.y - b.y / 3;
    } else if (newAreaPos.y > oldAreaPos.y) {
        slideDir = kCompassN;
        end.y = m.origin.y + b.y / 3;
    }
    // animate() overwrites this parameter every frame, so the value to mix from has to be kept
    // before the first one.
    startMuffle = MusicSystem::getParameter("Muffle");

    // The exit point of the new area nearest to where the hero comes in.
    if (slideDir != kCompassNone) {
        // A hero walking west comes in through the east side, hence the opposite side. Distance is
        // the sum of the x and y gaps, and on a tie the earlier exit point stays. If no point
        // matches, entryPoint remains at the origin.
        const Dir side = opposite(slideSide(slideDir));
        float best = 0;
        bool found = false;
        for (const Area::ExitPoint& point : newArea.exitPoints) {
            if (point.side != side) {
                continue;
            }
            const gx::Vec2 at = Area::getTilePos(point.opening.x, point.opening.y);
            const float d = std::fabs(at.x - end.x) + std::fabs(at.y - end.y);
            if (!found || d < best) {
                best = d;
                found = true;
                entryPoint = V2f(at);
            }
        }
        if (oldArea.getDoor(slideDir).type == kDoorSecretPath) {
            Game::setAchievement(secretPathAchievement(RenderSystem::isNight(), newAreaPos.z));
        }
    }

    GameScene::pingHud(true);
    // end() turns this off again, so the two calls belong together.
    RenderSystem::setHeroLightExact(true);
    if (ent.render->full()) {
        ent.render->setFlipX(slideDir);
    }
    // This has to follow the choice of entryPoint, which offsetHeroPos reads, and precede
    // moveEntities: the search runs in the old area's coordinates and adds the shift to the new
    // ones itself.
    pathfindHeroes();

    const bool boots = ent.gear->full() && ent.gear->count(kItemBoots) > 0;
    // The stairs can't be counted yet, because the count starts from oldHeroPos, which is taken
    // after moveEntities. That call therefore gets the plain duration, and the full one is
    // computed further down.
    double duration = seconds(boots, slideDir, 0, 0, 0);
    oldArea.moveEntities(slideDir, static_cast<float>(duration));
    oldHeroPos[fluxEid] = ent.position->pos;

    // Stairs along the way lengthen the walk.
    int middle = 0;
    int left = 0;
    int right = 0;
    int steps = 0;
    if (slideDir == kCompassN || slideDir == kCompassS || slideDir == kCompassNone) {
        if (slideDir != kCompassNone) {
            newArea.countTiles(oldHeroPos[fluxEid], end, {kTileStairsC}, middle, steps);
        }
    }
    if (slideDir == kCompassW || slideDir == kCompassE || slideDir == kCompassNone) {
        newArea.countTiles(oldHeroPos[fluxEid], end, {kTileStairsLeft}, left, steps);
        // Left stairs take precedence: the right ones move the end only when no left ones were
        // counted, so the end is shifted at most once. Both kinds still add to the duration.
        if (left > 0) {
            tryStairsEnd(fluxEid, b.y * (slideDir == kCompassW ? 0.5f : -1.5f));
        }
        newArea.countTiles(oldHeroPos[fluxEid], end, {kTileStairsRight}, right, steps);
        if (left == 0 && right > 0) {
            tryStairsEnd(fluxEid, b.y * (slideDir == kCompassE ? 0.5f : -1.5f));
        }
    }
    duration = seconds(boots, slideDir, middle, left, right);
    fluxDuration = duration;

    for (System::Ent& hero : GameScene::_heroes) {
        if (isLeader(hero) || hero.eid == 0) {
            continue;
        }
        const V3f& newE = newHeroPos[fluxEid];
        const V3f& oldE = oldHeroPos[fluxEid];
        oldHeroPos[hero.eid] = hero.position->pos;
        // Puts the follower behind the leader's starting point by half the length of the walk:
        // with the leader going from x = 0 to 100, the result is 100 - 150 = -50.
        V3f at = newE - (newE - oldE) * 1.5f;
        at.z = static_cast<float>(newArea.getTileMaxZClamped(at));
        newHeroPos[hero.eid] = at;
        hero.setAnimation("run", -1);
        if (hero.profile->full() && hero.profile->profile != nullptr) {
            hero.profile->profile->fadeLoops(kFadeOut, 0);
        }
        // A companion at zero health enters the new area with full health. Its mode is set anew
        // too, depending on whether a human holds input 1.
        if (isNamed(hero, "Velle") && hero.health->full() && hero.health->hp <= 0) {
            HealthSystem::forceChangeHP(hero.eid, hero.health->maxHp, hero.eid);
            if (hero.ai->full()) {
                hero.ai->mode = Input::isHuman(1) ? AIComponent::kModeHuman : 0;
                hero.ai->timer = 0;
            }
        }
    }

    if ((newArea.flags & kFlagBoss) != 0 && !newArea.hasName("Kiel")) {
        MusicSystem::fade(duration);
    }
    fluxHasStyleDifference = oldArea.style != newArea.style;
    // Until this callback has run, World::getPos() still differs from newAreaPos, and animate()
    // uses that to hold back the followers' paths. The callback keeps a pointer to this phase,
    // which must still exist when it runs.
    Tick::scheduleAfterUpdate([this] { createNewArea(); });
}

// Finds each follower a way to a place beside the leader's current position, straightens it and
// stores it in the new area's coordinates. createNewArea() later adds the steps across the edge. A
// follower without an entry in heroPaths has no path to follow.
void PhaseSlide::pathfindHeroes()
{
    Area& oldArea = Area::area(oldAreaPos);
    int ox = 0;
    int oy = 0;
    if (slideDir != kCompassNone) {
        addCompassDir(oppositeCompassDirection(slideDir), ox, oy);
    }
    const float offsetX = static_cast<float>(ox) * static_cast<float>(oldArea.width) * Area::blockSize.x;
    const float offsetY = static_cast<float>(oy) * static_cast<float>(oldArea.height) * Area::blockSize.y;
    const V3f leader = System::Ent(fluxEid).position->pos;

    int t = 0;
    for (System::Ent& hero : GameScene::_heroes) {
        if (isLeader(hero) || hero.eid == 0) {
            continue;
        }
        // Counted before the checks that may skip a hero, as in createNewArea(), so a follower has
        // the same number, and with it the same side of the leader, in both.
        ++t;
        if (hero.position->empty() || hero.move->empty()) {
            continue;
        }
        V3f target = leader;
        offsetHeroPos(followerSize(hero), target, t);
        const uint64_t bits = CollisionComponent::kFriend | CollisionComponent::kExit;
        // Only the bits that were really set are remembered, so restoring the mask after the
        // search can't give a hero a collision bit it didn't have before.
        const uint64_t kept = hero.move->mask & bits;
        hero.move->mask &= ~bits;
        Area::resetPathfindTimer();
        CellList cells;
        oldArea.pathfind(hero, hero.position->pos, target, cells);
        hero.move->mask |= kept;

        const bool vozWaits = isNamed(hero, "Voz") && hero.ai->full() && hero.ai->mode == kVozFollowMode;
        if (cells.size() < kShortestPath || vozWaits) {
            continue;
        }
        std::vector<V3f>& path = heroPaths[hero.eid];
        for (const Cell& cell : cells) {
            const gx::Vec2 at = Area::getTilePos(cell);
            path.emplace_back(at.x, at.y, 0.0f);
        }
        // Straighten: a point the line skips over cleanly goes.
        size_t anchor = 0;
        // The anchor stays put after a removal and tries the next point further on; it advances
        // only when the line is blocked. With points 0 to 3 and a clear line from 0 to 2, point 1
        // goes and 0 to 3 is tried next. The first and last points always remain.
        while (anchor + 2 < path.size()) {
            if (CollisionSystem::isClearLine(hero, path[anchor], path[anchor + 2])) {
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(anchor) + 1);
            } else {
                ++anchor;
            }
        }
        // The height is looked up in the old area, so it must be read before x and y are shifted.
        // The half block taken off x turns a tile's centre into its column: 3.5 blocks gives 3.
        // Going east across an old area 960 units wide, a point at 900 becomes -60.
        for (V3f& p : path) {
            const int column = static_cast<int>(std::lround(p.x / Area::blockSize.x - 0.5f));
            const int row = static_cast<int>(std::lround(p.y / Area::blockSize.y));
            p.z = static_cast<float>(Blocks::getZ(oldAreaPos, column, row));
            p.x += offsetX;
            p.y += offsetY;
        }
    }
}

void PhaseSlide::createNewArea()
{
    // The rest of this method checks positions against the new area, so it must be made current
    // and built first.
    World::setPos(newAreaPos);
    World::restoreAdjacentTiles(oldAreaPos);
    World::createArea();

    V3f& end = newHeroPos[fluxEid];
    switch (slideDir) {
    // Moves the end further in from the edge, in the direction of the slide, before it is checked
    // for a free spot.
    case kCompassS:
        end.y -= 18;
        break;
    case kCompassW:
        end.x -= 24;
        break;
    case kCompassN:
        end.y += 6;
        break;
    case kCompassE:
        end.x += 24;
        break;
    default:
        break;
    }
    // Comes before the position checks below so that they don't rest on results cached before the
    // switch.
    CollisionSystem::clearCache();
    if (const System::Ent* hero0 = firstHero()) {
        end = MoveSystem::getAnyValidPosition(hero0->eid, end, hero0->collision->size,
                                              hero0->move->mask | CollisionComponent::kExit, true);
    }

    Kit::log("[%d] PhaseSlide: %s is current, the hero walks in to %.0f %.0f", Tick::getTick(),
             newAreaPos.desc().c_str(), static_cast<double>(end.x), static_cast<double>(end.y));

    const bool statueFalls = NameComponent::find("StatueFalls", 0, 0) != 0;
    int t = 0;
    for (System::Ent& hero : GameScene::_heroes) {
        if (isLeader(hero) || hero.eid == 0) {
            continue;
        }
        ++t;
        if (statueFalls) {
            // The target equals the start, and neither a place beside the leader nor the extra
            // path steps are worked out.
            newHeroPos[hero.eid] = oldHeroPos[hero.eid];
            continue;
        }
        V3f target = end;
        offsetHeroPos(followerSize(hero), target, t);
        const uint64_t mask = hero.move->mask & ~(CollisionComponent::kFriend | CollisionComponent::kExit);
        const V3f at = MoveSystem::getAnyValidPosition(hero.eid, target, hero.collision->size, mask, true);
        newHeroPos[hero.eid] = at;
        auto it = heroPaths.find(hero.eid);
        if (it == heroPaths.end() || it->second.empty()) {
            continue;
        }
        std::vector<V3f>& path = it->second;
        V3f& last = path.back();
        // Lines up the path's last point with the final spot across the slide, so that the
        // crossing itself runs straight in the slide direction.
        if (slideDir == kCompassW || slideDir == kCompassE) {
            last.y = at.y;
        } else {
            last.x = at.x;
        }
        // This has to be a copy: last refers into the vector, and push_back may move its storage.
        // With three steps, a crossing from -30 to 60 adds points at 0, 30 and finally 60.
        const V3f from = last;
        for (int k = 1; k < followSteps; ++k) {
            path.push_back(from + (at - from) * (static_cast<float>(k) / static_cast<float>(followSteps)));
        }
        path.push_back(at);
    }
}

void PhaseSlide::setDurations()
{
    if (heroPaths.empty() || !segmentDurations.empty()) {
        return;
    }
    const std::vector<V3f>& path = heroPaths.begin()->second;
    std::vector<double> lengths;
    double sum = 0;
    for (size_t k = 1; k < path.size(); ++k) {
        const double length = std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
        lengths.push_back(length);
        sum += length;
    }
    // The follower rests at its last point as long as its last step took.
    if (!lengths.empty()) {
        lengths.push_back(lengths.back());
        sum += lengths.back();
    }
    for (double length : lengths) {
        // A path whose points all coincide has a sum of zero; its segments get no time instead of
        // a division by zero.
        segmentDurations.push_back(sum > 0 ? length / sum * fluxDuration : 0);
    }
    setAlphas(segmentDurations);
}

void PhaseSlide::animate(double alpha)
{
    RenderSystem::setFluxAlpha(static_cast<float>(alpha));
    const Area& oldArea = Area::area(oldAreaPos);
    const Area& newArea = Area::area(newAreaPos);
    const float a = static_cast<float>(alpha);

    newArea.setMusicIndexParam(mixf(static_cast<float>(oldArea.ambienceIndex),
                                    static_cast<float>(newArea.ambienceIndex), a));
    MusicSystem::setParameter("Intensity", mixf(oldArea.getIntensity(), newArea.getIntensity(), a));
    // A slide that starts strongly muffled, at 0.75 or more, keeps its value instead of being
    // mixed towards the new area's.
    if (startMuffle < 0.75f) {
        MusicSystem::setParameter("Muffle", mixf(startMuffle, newArea.getMuffle(), a));
    }
    RenderSystem::setOutdoorness(mixf(oldArea.outdoorness, newArea.outdoorness, a));
    RenderSystem::setLightness(mixf(oldArea.lightness, newArea.lightness, a));
    // The colours are mixed from their current values, not from those at the start, so the steps
    // add up from frame to frame. Halfway through, t is 0.25 and each frame closes a quarter of
    // the remaining gap; at the end it closes half.
    const float t = clampf(0.5f * a, 0, 1);
    RenderSystem::setDirtColor(towards(RenderSystem::getDirtColor(), newArea.getColor(0, gx::Color3B::BLACK), t));
    RenderSystem::setWaterColor(towards(RenderSystem::getWaterColor(), newArea.getColor(4, gx::Color3B::BLACK), t));

    if (World::getPos() != newAreaPos || heroPaths.empty()) {
        return;
    }
    setDurations();
    double local = 0;
    int segment = 0;
    splitAlpha(alpha, local, segment);
    for (const System::Ent& hero : GameScene::_heroes) {
        if (isLeader(hero)) {
            continue;
        }
        const auto it = heroPaths.find(hero.eid);
        if (it != heroPaths.end() && !it->second.empty()) {
            manualMoveHero(hero, it->second, segment, local);
        }
    }
}

// Lets the leading hero pick up items while sliding, at most one per call.
void PhaseSlide::tick(double)
{
    System::Ent ent(fluxEid);
    if (ent.position->empty() || ent.collision->empty()) {
        return;
    }
    const uint32_t item =
        CollisionSystem::getCollision(fluxEid, CollisionComponent::kItem, ent.position->pos, ent.collision->size);
    if (item == 0) {
        return;
    }
    // The item lies in whichever area keeps a record of it there.
    System::Ent thing(item);
    Area& newArea = Area::area(newAreaPos);
    // An item without a position or item data, or without a dropped record in the new area, is
    // handled as the old area's.
    const bool inNew = thing.position->full() && thing.item().full() &&
                       newArea.getItemStatusIndex(thing.position->pos, thing.item().type, ItemStatus::dropped) >= 0;
    GearSystem::pickupItem(inNew ? newArea : Area::area(oldAreaPos), ent, item, fluxEid);
}

void PhaseSlide::end(System::Ent&)
{
    RenderSystem::setHeroLightExact(false);
    RenderSystem::clearLightFlags(kLightBeingAdded);
    Area& area = Area::area();
    RenderSystem::clearRenderFlags(area.entities, kRenderFadingIn);
    GameScene::setHeroStates();

    for (const System::Ent& hero : GameScene::_heroes) {
        if (isLeader(hero) || hero.eid == 0) {
            continue;
        }
        // Clears what is left of the follower's own motion, so it doesn't carry on from the spot
        // where the slide puts it.
        if (hero.move->full()) {
            hero.move->dir = kCompassNone;
            hero.move->slide = V2f(0, 0);
            hero.move->accel = 0;
        }
        const auto it = heroPaths.find(hero.eid);
        if (it != heroPaths.end() && !it->second.empty() && hero.position->full()) {
            // Ends exactly on the path's last point, whatever the final frame reached. lastPos is
            // set as well, so the jump doesn't look like movement.
            hero.position->pos = it->second.back();
            hero.position->lastPos = it->second.back();
        }
    }
    // The hero stands on the edge it came in by: it must not slide back.
    ExitSystem::enableExits(false, kFluxSlide);

    Area::area(oldAreaPos).deleteEntities();
    CollisionSystem::checkCompletion(area);
    MusicSystem::play();
}
