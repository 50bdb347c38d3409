// Creatures made from their profiles: fitted to the level, placed by a rule of
// their name and the area, put to sleep, tinted and given what they drop.
// The placement asks the movement and collision systems for free spots and
// the effects for explosions, so it lives with the scene build.
//
// Sections: free spots; corners; the creature; its placement.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

// What a creature without a move component is kept from walking into.
constexpr uint64_t kDefaultFoeMoveMask = 3550;
// Stands in when a creature's own move mask is zero, in the last step of placeFoe that looks for a
// free place. A creature with a mask of its own is fitted by that instead.
constexpr uint64_t kDefaultFitMask = 3422;
// The flag of an entrance area whose creatures wait off screen.
constexpr uint64_t kFlagEntranceB = 0x1;
// One unit of a rock's starting height; placeFoe multiplies it by a factor that grows with chance
// and with the rock's index.
constexpr float kRockFallStep = 315.0f;
// After this many creatures of one name an area gives no more drops.
constexpr int kMaxDroppingCreatures = 24;

// Without a first hero the result is the origin, which callers can't tell from a hero standing
// there.
V3f firstHeroPos()
{
    System::Ent* hero = GameScene::hero(0);
    return hero != nullptr ? hero->position->pos : V3f();
}

// Compares on the floor only, ignoring z, and leaves the root out, so limits must be squares too:
// 900 stands for 30 units.
float distSq2(const V3f& a, const V3f& b)
{
    return squared(a.x - b.x) + squared(a.y - b.y);
}

bool isFlat(TileType t)
{
    const std::vector<TileType>& flat = *kTilesFlat;
    return std::find(flat.begin(), flat.end(), t) != flat.end();
}

// In a dark style the creature's colour sinks toward black.
void darken(const Area& area, System::Ent& ent, float amount)
{
    // The mix starts from the sprite's present colour, so this must run after the profile's colour
    // is set. baseColor is written along with it because later effects, such as the boomerang
    // glow, read baseColor and not the sprite.
    if (!isStyleDark(area.style) || ent.render->sprite == nullptr) {
        return;
    }
    const gx::Color3B c = mix(ent.render->sprite->getColor(), gx::Color3B(0, 0, 0), amount);
    ent.render->sprite->setColor(c);
    ent.render->baseColor = c;
}

void setColor(System::Ent& ent, const gx::Color3B& color)
{
    // A creature without a render component is skipped, so callers need not test for one.
    if (ent.render->empty()) {
        return;
    }
    ent.render->sprite->setColor(color);
    ent.render->baseColor = color;
}

// The drop a defeated foe leaves, from the weight drop and what the first
// player holds.
ItemType chooseDrop(float drop, ItemType current)
{
    // A drop of 0.511 or less leaves the creature's own item alone, so callers passing 0 change
    // nothing. Above that the rest is stretched over 0 to 1: a drop of 0.8 gives a = 0.2 and s =
    // 0.41, which lands on a diamond.
    const float a = clampf01(1.0f - drop);
    if (a >= 0.489f) {
        return current;
    }
    const float s = clampf01(a / 0.489f);
    const GearComponent& gear = firstHeroGear();
    // A maximum of zero means the hero can't hold the item at all, so it is never offered. Half is
    // a whole-number division: with a maximum of 5 the half test passes only below 2.
    const auto room = [&gear](ItemType t, bool half) {
        const int max = gear.getMax(t);
        return max > 0 && gear.count(t) < (half ? max / 2 : max);
    };
    // A failed room test does not end the draw but falls through to the next limit. With s = 0.1
    // and half the bombs held the result is a life; with s = 0.76 and no room for a cactus it can
    // become a bomb.
    if (s < 0.18f && room(kItemBomb, true)) {
        return kItemBomb;
    }
    if (s < 0.35f) {
        return kItemLife;
    }
    if (s < 0.65f) {
        return kItemDiamond;
    }
    if (s < 0.74f) {
        return kItemDiamond5;
    }
    if (s < 0.78f && room(kItemCactus, false)) {
        return kItemCactus;
    }
    if (s < 0.86f && room(kItemBomb, false)) {
        return kItemBomb;
    }
    if (s < 0.9f && room(kItemSuperBomb, false)) {
        return kItemSuperBomb;
    }
    return current;
}


// ---- its placement ---------------------------------------------------------------------------

// The best of six places around the middle for a friendly creature: far
// enough from the hero and the open stairs, and of those the nearest to the
// hero. False when none qualifies.
bool sixCandidates(const Area& area, System::Ent& ent, V3f& out)
{
    static const float kFractions[6][2] = {{0.5f, 0.4f}, {0.3f, 0.4f}, {0.7f, 0.4f},
                                           {0.5f, 0.6f}, {0.3f, 0.6f}, {0.7f, 0.6f}};
    const V3f hero = firstHeroPos();
    // A reference far outside the area makes the stairs test pass by itself when the stairs are
    // hidden or not set.
    V3f reference(-9999, 0, 0);
    if (!area.exitHidden && area.hiddenStairs.x >= 1 && area.hiddenStairs.y >= 1) {
        const gx::Vec2 s = Area::getTilePos(area.hiddenStairs.x, area.hiddenStairs.y);
        reference = V3f(s.x, s.y, 0);
    }
    float best = 9.998e7f;
    bool found = false;
    for (const auto& f : kFractions) {
        // The search may return another spot than the one asked for, so the distances below are
        // measured from what came back, not from the fraction.
        const V3f p = MoveSystem::getAnyValidPosition(ent.eid, V3f(f[0] * area.size.x, f[1] * area.size.y, 0),
                                                      ent.collision->size, ent.move->mask, false);
        const float d = distSq2(p, hero);
        // Both distances must be at least 30 units: a spot 40 away gives 1600 and passes, one 25
        // away gives 625 and fails. The output is written only on success, so a false result
        // leaves the caller's value untouched.
        if (d >= 900.0f && distSq2(p, reference) >= 900.0f && d < best) {
            best = d;
            out = p;
            found = true;
        }
    }
    return found;
}

V3f evenlySpaced(Area& area, System::Ent& ent)
{
    // Two masks are prepared: the first also keeps clear of friends, the second drops the foe bit
    // so a crowded area can still find room beside other foes.
    uint64_t m = (ent.move->empty() ? kDefaultFoeMoveMask : ent.move->mask) | CollisionComponent::kFriend;
    const uint64_t m2 = (m & ~uint64_t(CollisionComponent::kFoe)) | CollisionComponent::kFriend;
    const V3f box = ent.collision->size;
    const V3f unit(1, 1, 1);
    std::vector<gx::Vec2>& list = area.foePositions;
    std::vector<gx::Vec2> fresh;
    gx::Vec2 chosen;
    // The tries run from strict to loose and stop at the first success: own mask, then foes
    // ignored, then a one-unit box as well. Each success appends its place to the area's list,
    // which is why back() is the new one.
    if (area.getEvenlySpacedPosition(list, m, box, 0.15f) || area.getEvenlySpacedPosition(list, m2, box, 0.15f) ||
        area.getEvenlySpacedPosition(list, m2, unit, 0.15f)) {
        chosen = list.back();
    } else if (area.getEvenlySpacedPosition(fresh, m2, unit, 0.15f)) {
        // The empty list drops the spacing rule, leaving only the collision test. This place is
        // not added to the area's list, so it does not push later creatures away.
        chosen = fresh.back();
    } else if (list.empty()) {
        chosen = Area::getTilePos(area.width / 2, area.height / 2);
    } else {
        // Nothing is free any more, so a place already handed out is used again. The branch before
        // it has ruled out an empty list.
        chosen = list[static_cast<size_t>(drand(static_cast<unsigned long>(list.size())))];
    }
    int tx = 0;
    int ty = 0;
    Area::getTilePos(V2f(chosen.x, chosen.y), tx, ty);
    // The shift is keyed to the area and tile and reaches half a block either way: a random value
    // of 0.75 moves by a quarter block. The list keeps the tile's own position, so spacing is
    // measured without the shift.
    const V3f jittered(chosen.x + (Blocks::getRand1f(area.pos, tx, ty) - 0.5f) * Area::blockSize.x,
                       chosen.y + (Blocks::getRand2f(area.pos, tx, ty) - 0.5f) * Area::blockSize.y, 0);
    m = m2;
    // The full box is tested here even if the tile was found with the one-unit box. If the shifted
    // place is blocked, the plain tile position is used.
    if (CollisionSystem::getCollision(0, m, jittered, box) == 0) {
        return jittered;
    }
    return V3f(chosen.x, chosen.y, 0);
}

// Steps 8 to 10 of a placed creature: where it stands. False only for a
// creature that needs a corner and finds none.
bool placeFoe(Area& area, System::Ent& ent, const std::string& name, const V3f& at, int index)
{
    const float W = area.size.x;
    const float H = area.size.y;
    const V3f& bs = Area::blockSize;
    const int w = area.width;
    const int h = area.height;
    const bool bossArea = (area.flags & kFlagBoss) != 0;
    const uint64_t category = ent.collision->baseCategory;
    // These two flags steer the end of the method. chose means p was picked by a rule and must be
    // written to the creature; fit means the place may be occupied and the creature has to be
    // moved to a free one.
    bool chose = false;
    bool fit = false;
    bool skipRock = false;
    V3f p(0, 0, at.z);
    const auto tile = [](int x, int y) {
        const gx::Vec2 t = Area::getTilePos(x, y);
        return V3f(t.x, t.y, 0);
    };
    // The zero vector means that no place was given, and only then do the rules below decide. With
    // a given place chose stays false, so the position the creature was made with is read back
    // further down.
    if (at != V3f()) {
        // Put in place during the build, it still has to stand somewhere free.
        fit = !area.active;
    } else {
        chose = true;
        // The first matching branch wins, so the named rules come before those for friends,
        // entrances and boss areas. This one matches any name that contains the word, not just the
        // word itself.
        if (name.find("Virlocke") != std::string::npos) {
            p = tile(area.hiddenStairs.x, area.hiddenStairs.y);
            p.y -= 2;
        } else if (name == "Pulverizer") {
            // The index picks the nth best corner, so several of these take different ones. A
            // result of (0, 0) means no corner is left, and the false return makes createAI
            // destroy the creature.
            const V2f corner = area.findCorner(index);
            if (corner.x == 0 && corner.y == 0) {
                return false;
            }
            p = tile(static_cast<int>(corner.x), static_cast<int>(corner.y));
            p.y += 1;
        } else if (name == "Cratue") {
            const V3f hero = firstHeroPos();
            const gx::Vec2 e = area.getEdgePosition(ent.collision->size, ent.move->mask, gx::Vec2(hero.x, hero.y),
                                                    50, index);
            p = V3f(e.x, e.y, 0);
            fit = true;
        } else if (name == "ZchivekSpawner") {
            p = V3f(W / 2, H / 2, 0);
        } else if (name == "IceBoss") {
            p = V3f(W / 2, H / 2 + 3 * bs.y, -84);
        } else if (name.find("AcidBoss") != std::string::npos) {
            // Each further index starts 20 lower in z: index 0 at -240, index 2 at -280.
            p = V3f(W / 2, H / 2 - 30, -20.0f * static_cast<float>(index) - 240);
        } else if (name == "FearBoss") {
            p = V3f(W / 2, H / 2 + 50, 0);
            // If the first hero holds the chip the maximum grows by 1.9, so 100 becomes 190. The
            // current health is raised with it, or the fight would start with a partly empty bar.
            if (ent.health->full() && firstHeroGear().count(kItemChip) > 0) {
                ent.health->maxHp = static_cast<int32_t>(std::lround(static_cast<float>(ent.health->maxHp) * 1.9f));
                ent.health->hp = ent.health->maxHp;
            }
        } else if (name == "ThiefBoss") {
            p = V3f(W / 2, H / 2, 0);
        } else if (name == "Thief") {
            chose = false;
        } else if (name == "Metatron") {
            p = V3f(W / 2, H / 2, 240);
            skipRock = true;
        } else if (name == "LightningBossBomber") {
            p = V3f(W / 2, 0.65f * H, 0);
        } else if (name == "LightningBossStealer") {
            p = V3f(0.49f * W, 0.45f * H, 0);
        } else if (name == "CearH") {
            // Both flanks on the same rows, each a row the hall's floor
            // reaches, open to a hat thrown along it (the east's a row up
            // put one head beyond the floor's last row and one behind the
            // block by the south wall, out of every throw).
            p = tile(index <= 5 ? w / 2 - 6 : w / 2 + 6, 2 * (index % 6) + 2);
            // The east group, index 6 and up, is mirrored to look back toward the middle.
            // finishFoe chooses the flip again unless the creature carries kNoFlipX.
            if (ent.render->full()) {
                ent.render->setFlipX(p.x > W / 2);
            }
        } else if (name == "Shade" && area.styleChar == 'T' && bossArea) {
            // Adding 4 before the remainder keeps an index down to -4 from giving a negative
            // quadrant; index -1 becomes 3 and index 5 becomes 1.
            const Quadrant q = static_cast<Quadrant>((index + 4) % 4);
            p = tile(w / 2 + offsetQuadrantX(q, 0) * (w / 2 - 2), h / 2 + offsetQuadrantY(q, 0) * (h / 2 - 4) - 1);
        } else if (name == "Kiel") {
            p = V3f(W / 2, H / 2 - 20, 0);
        } else if (name == "BlobBoss" && area.styleChar == 'T') {
            p = index == 0 ? V3f(W / 2 - 20, H / 2 - 3, 0) : V3f(W / 2 + 20, H / 2 + 3, 0);
            fit = true;
        } else if (name == "ShyDrobth") {
            p = V3f(W / 2, H / 2, 0);
            fit = true;
        } else if (name == "Fearwhorl") {
            const V3f hero = firstHeroPos();
            // Index 2 is in line with the hero and indexes 0 to 4 spread from two blocks on one
            // side to two on the other. Nothing here checks for walls; the walled-in test further
            // down catches that.
            p = V3f(hero.x + static_cast<float>(index - 2) * bs.x, hero.y - 1.5f * bs.y, hero.z);
        } else if ((category & (CollisionComponent::kFriend | CollisionComponent::kNeutral)) != 0 &&
                   sixCandidates(area, ent, p)) {
            // sixCandidates has already written p while the condition was being tested.
            fit = true;
        } else if ((category & (CollisionComponent::kFriend | CollisionComponent::kNeutral)) != 0) {
            // No candidate qualified: it keeps the place it was made at.
            chose = false;
        } else if ((area.flags & kFlagEntranceB) != 0) {
            // The creature waits here until its timer runs; finishFoe gives it the offscreen mood
            // under the same area flag.
            p = V3f(kAIOffscreenPos.x, kAIOffscreenPos.y, 0);
        } else if (bossArea) {
            p = V3f(W / 2, H / 2 - 30, 0);
            // Only index 1 gets a place of its own, three blocks to the side. The others share one
            // spot, and the fit step has to part them.
            if (index == 1) {
                p.x -= 3 * bs.x;
            }
            fit = true;
        } else if (area.pos.z == 0 && (area.flags & kFlagRewardItem) != 0 &&
                   World::getMaze(0).isOpenInterior(area.pos.x, area.pos.y)) {
            // Places lie on a ring in groups of four opposite points, each group turned 30 degrees
            // further. Index 6 is group 1 with r = 2, so 30 + 90 = 120 degrees, which gives about
            // 0.66 W and 0.36 H. From index 12 on the places repeat and fit must separate them.
            double angle = std::floor(index / 4) * M_PI / 6;
            const int r = index % 4;
            angle += r == 2 ? M_PI / 2 : r == 3 ? -M_PI / 2 : r == 1 ? M_PI : 0;
            p = V3f(static_cast<float>((0.5 + 0.19 * std::sin(angle)) * W),
                    static_cast<float>((0.45 + 0.19 * std::cos(angle)) * H), 0);
            fit = true;
        } else {
            p = evenlySpaced(area, ent);
        }
    }
    if (!chose) {
        // Reading the position back lets the rock rule below work on the real place and height.
        p = ent.position->pos;
    }
    if (name == "Rock" && !skipRock && p.z <= 0) {
        int tx = 0;
        int ty = 0;
        Area::getTilePos(p, tx, ty);
        // The factor starts at 1 and the index adds up to 2, reached at index 20, so later rocks
        // tend to land later. With index 10 and a random value of 0.5 it is 1 + 1 + 1, a height of
        // 945. Setting chose afterwards makes the new height stick even for a place given by the
        // caller.
        p.z = (2 * Blocks::getRand1f(area.pos, tx, ty) + 2 * clampf01(static_cast<float>(index) / 20.0f) + 1) *
              kRockFallStep;
        fit = true;
        chose = true;
    }
    if (chose && ent.position->full()) {
        // lastPos moves along, so the jump from the place of creation does not remain as a
        // difference between the two. moveChain follows every change of position in this method.
        ent.position->pos = p;
        ent.position->lastPos = p;
        MoveSystem::moveChain(ent);
    }
    // A place chosen by rule may lie wholly in the walls (a guard of stairs
    // the room does not have, in the room's corner; whorls woken below a
    // hero at the door, in the wall under it). What a creature stands in
    // lets it out only where it is free, never through the walls, so there
    // it would stay for good: it goes to the nearest free place instead. A
    // place given by the caller stays as given.
    if (chose && !fit && ent.position->full() && ent.collision->full()) {
        CollisionSystem::clearCache();  // the query sees the creature where it was just set
        fit = CollisionSystem::isWalledIn(ent.eid, ent.move->mask, ent.position->pos, ent.collision->size);
    }
    if (fit && ent.position->full()) {
        const uint64_t mask = ent.move->mask != 0 ? ent.move->mask : kDefaultFitMask;
        if (MoveSystem::setAnyValidPosition(ent.eid, mask, false, V3f())) {
            MoveSystem::moveChain(ent);
        }
    }
    return true;
}

// Steps 11 to 24: ground, facing, idle, attack box, sleep, colours, drop and
// effects.
void finishFoe(Area& area, System::Ent& ent, const std::string& name, const V3f& at, uint32_t spawner, int index,
               float intelligence, float difficulty, float drop)
{
    const int w = area.width;
    const int h = area.height;
    const bool isFoe = (ent.collision->baseCategory & CollisionComponent::kFoe) != 0;
    // Only a height of exactly zero counts as not chosen. A raised rock or a boss set below zero
    // keeps its z, as does anything without gravity.
    if (ent.position->full() && (ent.move->flags & MoveComponent::kNoGravity) == 0 && ent.position->pos.z == 0.0f) {
        ent.position->pos.z = static_cast<float>(area.getTileMaxZ(ent.position->pos));
        ent.position->lastPos = ent.position->pos;
    }
    // This is a reference into the component, so it follows later changes of position.
    const V3f& p = ent.position->pos;
    if (ent.render->full() && (ent.render->flags & RenderComponent::kNoFlipX) == 0) {
        bool flip = false;
        if (isFoe) {
            int rx = w / 2;
            int ry = h / 2;
            if (name == "Rock") {
                Area::getTilePos(p, rx, ry);
            }
            // Foes other than rocks use the middle tile, so all of them in one area face the same
            // way. Rocks use the tile they stand on and therefore differ.
            flip = Blocks::getRand1f(area.pos, rx, ry) < 0.5f;
        } else {
            flip = p.x > firstHeroPos().x;
        }
        ent.render->setFlipX(flip);
    }
    if (ent.render->full()) {
        ent.setAnimation(kIdle, -1);
        // The idle animation starts at an offset taken from the position, mostly x, so creatures
        // side by side don't move in step. The 0.6 replaces a missing duration, and the lower
        // limit of 1 avoids dividing by an area size of zero.
        const double d = ent.getAnimDuration() > 0 ? ent.getAnimDuration() : 0.6;
        const float phase = mixf(p.x / std::max(static_cast<float>(area.size.x), 1.0f), 0.1f * p.y / std::max(static_cast<float>(area.size.y), 1.0f), 0.1f);
        ent.render->animTime += std::sin(d * phase * M_PI / 2);
    }
    if (ent.attack->full()) {
        ent.attack->createCollision(spawner);
    }
    const bool boomerang = ent.profile->getBool("ai.boomerang", false);
    // Only foes still in the tree mood are put to sleep. Away from level z = 0, one with a valid
    // behaviour tree is left to that tree.
    if (ent.ai->full() && ent.ai->mood == kMoodTree && ent.render->full() && isFoe &&
        (area.pos.z == 0 || !ent.ai->behavior->isValid())) {
        const double t = clampd(1.0 - index / 49.0, 0.1, 1.0);
        if ((area.flags & kFlagEntranceB) != 0 && at == V3f()) {
            ent.ai->setMood(kMoodOffscreen);
            // Entrances are staggered by 1.1 for each index: 0.5 for the first, 3.8 for index 3.
            ent.ai->timer = index * 1.1 + 0.5;
        } else if (ent.profile->getInt("ai.dormant", 0) != 0) {
            setColor(ent, area.getColor(2, gx::Color3B(255, 255, 255)));
            ent.ai->flags |= AIComponent::kDormant;
            const V3f& box = ent.collision->size;
            const uint32_t blocker = Entity::create();
            // If no entity can be made, the creature is still dormant but has no blocker.
            // Otherwise the blocker joins the area's entities and the creature's target holds its
            // id.
            if (blocker != 0) {
                Entity::addComponent(CollisionComponent::cid, blocker, new CollisionComponent(CollisionComponent::kStatic, 0,
                                                                     V3f(box.x - 2, box.y - 2, box.z + 1), 0, 0));
                Entity::addComponent(PositionComponent::cid, blocker, new PositionComponent(p + V3f(0, 1, 0)));
                area.entities.push_back(blocker);
                ent.ai->target = blocker;
            }
        } else {
            ent.ai->setMood(kMoodAlert);
            const bool awake = (ent.ai->flags & AIComponent::kNoSleep) != 0 || ent.collision->mask == 0;
            // The wait grows with the index while t shrinks: index 0 waits 0.309, index 9 about
            // 2.5, index 24 about 3.9 and index 44 only 1.4. Creatures that never sleep, or whose
            // collision mask is zero, start at once.
            ent.ai->timer = awake ? 0.0 : 0.309 * t * (index + 1);
            ent.setAnimation(kIdle, -1);
        }
    }
    // This comes after the sleep choices because it replaces the mood and target they may have
    // set.
    if (boomerang && ent.ai->full()) {
        ent.ai->target = spawner;
        ent.ai->setMood(kMoodBoomerang);
    }
    // Such a creature is moved again, whatever placeFoe decided: to one side of the room, picked
    // by a random value keyed to the area. Its height is kept.
    if (ent.input->full() && (ent.input->flags & 0xff) == 0x11) {
        const bool east = Blocks::getRand1f(area.pos, 0, 1) < 0.5f;
        const gx::Vec2 t = Area::getTilePos(east ? w - 6 : 5, h / 2 - 1);
        ent.position->pos.x = t.x;
        ent.position->pos.y = t.y;
        ent.position->lastPos = ent.position->pos;
        if (ent.render->full()) {
            ent.render->setFlipX(east);
        }
    }
    int cx = 0;
    int cy = 0;
    Area::getTilePos(ent.position->pos, cx, cy);
    // A creature waiting off screen stands on no tile of the area, so the middle tile serves for
    // the colour lookups.
    if (!area.isValidPos(cx, cy)) {
        cx = w / 2;
        cy = h / 2;
    }
    const std::string colorType = ent.profile->getString("render.colorType", "");
    if (!colorType.empty()) {
        setColor(ent, area.getColorMix(static_cast<ColorType>(Kit::parseFlags(colorType, Words::kColorTypes)), cx, cy));
    }
    if (name == "Cratue") {
        // Has to follow the profile's colour above, which would otherwise overwrite the darkening.
        darken(area, ent, 0.38f);
    }
    if (ent.profile->profile != nullptr && ent.profile->profile->getTitle() == "Hopper") {
        ColorHSV hsv(area.getColorMix(4, ent.position->pos));
        // The hue is moved well away from the area's own so the creature stands out: 0.2 becomes
        // 0.53 and 0.6 becomes 0.34, before the variation by tile.
        hsv.h += hsv.h < 0.5f ? 0.33333f : -0.25555f;
        hsv.h += static_cast<float>(Blocks::getRand2(area.pos, cx, cy) % 11 - 5) * 0.0416667f;
        hsv.h = std::fmod(hsv.h, 1.0f);
        // fmod keeps the sign, so a negative hue is lifted by a full turn: -0.2 becomes 0.8.
        if (hsv.h < 0) {
            hsv.h += 1.0f;
        }
        setColor(ent, ColorHSV::toRGB(hsv.h, hsv.s, 0.75f));
    }
    if ((ent.health->flags & HealthComponent::kScannedItem) != 0 && (name == "Spide" || name == "Blob0")) {
        System::Ent* second = GameScene::hero(1);
        if (second != nullptr && second->name().name == "Voz") {
            ent.health->flags &= ~uint64_t(HealthComponent::kScannedItem);
        }
    }
    const auto made = area.createdNames.find(name);
    // createAI raises the count only after this method returns, so the number excludes the present
    // creature. Counts 0 to 23 draw a drop; the 25th keeps the item it came with.
    const int madeBefore = made != area.createdNames.end() ? made->second : 0;
    if ((area.flags & kFlagBoss) == 0 && isFoe && ent.health->full() && madeBefore < kMaxDroppingCreatures) {
        ent.health->spawnItem = chooseDrop(drop, ent.health->spawnItem);
    }
    // Effects come last because the glow takes the final baseColor.
    if (ent.render->sprite != nullptr) {
        Sprite* sprite = ent.render->sprite;
        if (boomerang) {
            const bool hostile =
                (ent.collision->baseCategory & (CollisionComponent::kFoe | CollisionComponent::kShotFoe)) != 0;
            Anims::pulsingGlow(sprite, 0.618f, hostile ? gx::Color3B(0, 0, 0) : ent.render->baseColor,
                               hostile ? 32 : 132);
        } else if (name == "FreezingGas") {
            Anims::freezingGas(ent.eid);
        } else if (name.find("SmallExplosion") != std::string::npos || name == "FireExplosion" ||
                   name == "IceExplosion") {
            // The creature's own picture is made invisible and the explosion effect is shown in
            // its place.
            sprite->setOpacity(0);
            const gx::Color3B color = name == "FireExplosion"  ? gx::Color3B(0xF0, 0xCD, 0x3A)
                                      : name == "IceExplosion" ? gx::Color3B(0xA0, 0xF0, 0xFF)
                                                               : gx::Color3B(255, 255, 255);
            Anims::smallExplosion(*sprite, gx::Vec2(0, ent.collision->size.y / 2), spawner, 0.5f, color);
            if (name == "FireExplosion") {
                Anims::fireExplosion(ent.eid, 0.15f, 0.4f, 20);
            } else if (name == "IceExplosion") {
                Anims::iceExplosion(ent.eid, 0.15f, 20);
            }
        }
    }
    if (isFoe && RenderSystem::getVerbosity() == 1) {
        char label[64];
        std::snprintf(label, sizeof label, "int %d, diff %d, hp %d", static_cast<int>(std::lround(10 * intelligence)),
                      static_cast<int>(std::lround(10 * difficulty)), ent.health->maxHp);
        RenderComponent::setLabel(ent.eid, label);
    }
}

}  // namespace

// ---- free spots ----------------------------------------------------------------------------

bool Area::getEvenlySpacedPosition(std::vector<gx::Vec2>& list, uint64_t mask, const V3f& box, float spacing) const
{
    // Tiles inside the walls in a fixed order; the first whose box meets
    // nothing of the mask and keeps spacing x the area's width from every
    // place handed out wins.
    const float minDist = spacing * size.x;
    // The far side stops one row earlier than it does columns. With walls 2 thick in a 16 by 11
    // area, x runs from 3 to 12 and y from 3 to 6.
    for (int y = wallThickness + 1; y < height - wallThickness - 2; ++y) {
        for (int x = wallThickness + 1; x < width - wallThickness - 1; ++x) {
            const gx::Vec2 p = getTilePos(x, y);
            bool spaced = true;
            for (const gx::Vec2& q : list) {
                if (squared(p.x - q.x) + squared(p.y - q.y) < minDist * minDist) {
                    spaced = false;
                    break;
                }
            }
            if (spaced && CollisionSystem::getCollision(0, mask, V3f(p.x, p.y, 0), box) == 0) {
                // The place is recorded at once so the next call keeps its distance from it, and
                // callers read it with back(). On failure the list is unchanged.
                list.push_back(p);
                return true;
            }
        }
    }
    return false;
}

// ---- corners -------------------------------------------------------------------------------

V2f Area::findCorner(int index) const
{
    struct Candidate {
        float score;
        int x;
        int y;
    };
    std::vector<Candidate> candidates;
    // Up to z = 3 only the rows from half the height upward are searched; beyond that, all rows
    // down to 1.
    const int yEnd = pos.z <= 3 ? height / 2 : 1;
    const int exits[4][2] = {{width / 2, 1}, {1, height / 2}, {width / 2, height - 3}, {width - 2, height / 2}};
    // The validity test must come first, since neighbours and runs below step outside the area.
    // Such tiles count as not flat.
    const auto flatAt = [this](int x, int y) { return isValidPos(x, y) && isFlat(Blocks::get(pos, x, y)); };
    for (int y = height - 1; y >= yEnd; --y) {
        for (int x = 1; x <= width - 2; ++x) {
            if (manhattanDist(x, y, hiddenStairs.x, hiddenStairs.y) <= 1) {
                continue;
            }
            bool nearExit = false;
            for (const auto& e : exits) {
                nearExit = nearExit || getTileDist(x, y, e[0], e[1]) < 3.0f;
            }
            const TileType t = Blocks::get(pos, x, y);
            if (nearExit || t == kTileSky || !isFlat(t)) {
                continue;
            }
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    n += (dx != 0 || dy != 0) && flatAt(x + dx, y + dy) ? 1 : 0;
                }
            }
            // Of eight neighbours, a square corner has 3 flat ones and open floor has 8. Fewer
            // than 3 is a dead end or passage, more than 6 is too open.
            if (n < 3 || n > 6) {
                continue;
            }
            int run = 0;
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                int r = 0;
                // Counting starts on the tile itself, which is flat, so the longest run is at
                // least 1; the width caps it in each direction.
                while (r < width && flatAt(x + s[0] * r, y + s[1] * r)) {
                    ++r;
                }
                run = std::max(run, r);
            }
            // Low scores are best: few flat neighbours and a long straight run. With 3 neighbours,
            // a run of 9 and a width of 16, the parts are 0 and 0.5, giving 0.25.
            const float score = clampf01(mixf(clampf01(static_cast<float>(n - 3) / 3.0f),
                                              1.0f - clampf01(static_cast<float>(run - 1) / static_cast<float>(width)),
                                              0.5f));
            candidates.push_back({score, x, y});
        }
    }
    // Stable, so equal scores keep the scan order and every visit agrees.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    // The search starts at x = 1, so (0, 0) can't be a real corner and serves as the sign for
    // none.
    if (index < 0 || static_cast<size_t>(index) >= candidates.size()) {
        return V2f(0, 0);
    }
    return V2f(static_cast<float>(candidates[index].x), static_cast<float>(candidates[index].y));
}

// ---- the creature --------------------------------------------------------------------------

uint32_t Area::createAI(const std::string& name, int x, int y)
{
    V3f at;
    // A negative y turns x into a serial number that only seeds the random place. With width 16,
    // number 37 uses tile (5, 2) as its seed. The margins keep the point 2 units off the sides and
    // 3 off the top and bottom.
    if (y < 0 && width > 0) {
        const int n = x;
        const int tx = ((n % width) + width) % width;
        const int ty = n / width;
        at = V3f((size.x - 4) * Blocks::getRand2f(pos, tx, ty) + 2, (size.y - 6) * Blocks::getRand3f(pos, tx, ty) + 3,
                 0);
    } else if (isValidPos(x, y)) {
        const gx::Vec2 p = getTilePos(x, y);
        at = V3f(p.x, p.y, 0);
    }
    // If neither branch set a place, at is still zero and placeFoe's rules choose. The zeros for
    // intelligence and difficulty are real lowest values; only negative ones would be worked out
    // from the area.
    return createAI(name, at, true, 0, 0, 0, 0, 0);
}

// Returns 0 when the name is empty, the profile is missing, the entity can't be made or no place
// is found. The order matters: the creature is made and registered, then placed, then finished
// where it stands, and counted last.
uint32_t Area::createAI(const std::string& name, const V3f& at, bool place, uint32_t spawner, int index,
                        float intelligence, float difficulty, float drop)
{
    if (name.empty()) {
        return 0;
    }
    Profile* profile = Profile::get(name);
    if (profile == nullptr || profile->empty()) {
        return 0;
    }
    const int level = Constants::getLevelZ(pos.z);
    // A negative value asks for one fitted to the area. Away from z = 0, level 5 gives an
    // intelligence of 0.5 and a difficulty of 4/9, about 0.44.
    if (intelligence < 0) {
        intelligence = pos.z == 0 ? World::getMaze(0).getDifficulty(pos.x, pos.y) : static_cast<float>(level) / 10.0f;
    }
    if (difficulty < 0) {
        difficulty = pos.z == 0 ? intelligence : static_cast<float>(level - 1) / 9.0f;
    }
    intelligence = clampf01(intelligence);
    difficulty = clampf01(difficulty);

    // The skin differs from one creature of a kind to the next.
    const float skinRandom =
        width > 0 ? Blocks::getRand1f(pos, ((index % width) + width) % width, index / width + 1) : 0.0f;
    // place doubles as createBeing's alive: the one caller passing false
    // rebuilds a named creature the area remembers as slain, whose
    // lifeless body stays where it fell (createNames); every other caller
    // passes true.
    const uint32_t eid = createBeing(name, at, place, intelligence, difficulty, skinRandom);
    if (eid == 0) {
        return 0;
    }
    System::Ent being(eid);
    // A free creature is registered with the scene and not in the area's entity list, so exactly
    // one of the two holds it.
    const bool free = being.profile->getInt("eid.free", 0) == 1;
    if (free) {
        GameScene::addFreeEid(eid);
    } else {
        entities.push_back(eid);
    }
    // What a spawner that runs during a pause creates must run then too, or it would freeze beside
    // its maker.
    if (being.ai->full() && (System::Ent::getAI(spawner).flags & AIComponent::kRunWhilePaused) != 0) {
        being.ai->flags |= AIComponent::kRunWhilePaused;
    }
    if (active) {
        RenderSystem::createShadows();
    }
    // A body left where it fell is neither moved nor woken, and it does not count toward the limit
    // on drops.
    if (!place) {
        return eid;
    }
    if (!placeFoe(*this, being, name, at, index)) {
        // A creature with nowhere to stand is taken back whole, so a caller
        // that counts a failure finds nothing left behind.
        GameScene::destroyAnyEid(eid);
        return 0;
    }
    finishFoe(*this, being, name, at, spawner, index, intelligence, difficulty, drop);
    // Counted only on success and after finishFoe, which needs the number made before this one.
    ++createdNames[name];
    return eid;
}
