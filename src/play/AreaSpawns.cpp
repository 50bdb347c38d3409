// What the story, the teleport and the ground builders add to a running
// scene: story arrivals and departures, Zero, the teleport cube, plants and
// grass tufts. They read the transition, the story and the clock, and ask
// for effects, so they live with the play scene.
//
// Sections: story spawns; Zero; teleport cube; plants and grass.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/AISystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"
#include "systems/SecretSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// Values for the type argument of Area::spawn. A value outside these four is handled like the
// plain kind, except that its placement search gets no two-block box.
constexpr int kSpawnPlain = 0;
constexpr int kSpawnTeleportIn = 1;
constexpr int kSpawnHologram = 2;
constexpr int kSpawnDropIn = 3;
// A story arrival waits this long before it acts.
constexpr double kArrivalPause = 0.618;

// May be null. Code that needs the hero himself checks for that, while code that only needs a
// place uses heroZeroPos.
System::Ent* heroZero()
{
    return GameScene::hero(0);
}

// With no hero this gives a default position, so the distance tests below still run, only measured
// from there.
V3f heroZeroPos()
{
    System::Ent* hero = heroZero();
    return hero != nullptr ? hero->position->pos : V3f();
}

// Height is ignored and the result stays squared, so limits compared with it must be squared too,
// as in 50.0f * 50.0f.
float flatDistSq(const V3f& a, const V3f& b)
{
    return squared(a.x - b.x) + squared(a.y - b.y);
}

// Where a story arrival comes in: one of four points of the area, chosen by
// its kind and where the hero stands; false leaves the choice to the
// creature's own placement.
bool chooseSpawnPoint(const Area& area, bool foe, bool npcLike, const V3f& hero, V3f& out)
{
    const float W = area.size.x;
    const float H = area.size.y;
    // In an area of 420 by 240 these are (210, 96), (210, 36), (147, 96) and (273, 96). Their
    // order matters, because the strict comparisons below let the earlier point win a tie.
    const V3f c[4] = {V3f(W / 2, 0.4f * H, 0), V3f(W / 2, 0.15f * H, 0), V3f(0.35f * W, 0.4f * H, 0),
                      V3f(0.65f * W, 0.4f * H, 0)};
    // More than 40 units to the left or right of the hero, which rules out points straight above
    // or below him.
    const auto sideways = [&hero](const V3f& p) { return std::fabs(p.x - hero.x) > 40.0f; };
    int chosen = -1;
    if (foe && !npcLike) {
        // Plain foes take the farthest point. With the hero at (210, 36) in that area the squared
        // distances are 3600, 0, 7569 and 7569, so index 2 wins and the equal index 3 does not
        // replace it.
        float far = 0;
        for (int i = 0; i < 4; ++i) {
            const float d = flatDistSq(c[i], hero);
            if (d > far) {
                far = d;
                chosen = i;
            }
        }
    } else if (!foe && npcLike) {
        // The starting 0 is never compared: while chosen is negative the first point that
        // qualifies is taken, and only then does near hold a real distance.
        float near = 0;
        for (int i = 0; i < 4; ++i) {
            const float d = flatDistSq(c[i], hero);
            if (d > 50.0f * 50.0f && d < 999.0f * 999.0f && sideways(c[i]) && (chosen < 0 || d < near)) {
                near = d;
                chosen = i;
            }
        }
    } else if (foe && npcLike) {
        // Both records write the same chosen, so the last point to set either one wins. With the
        // hero at (210, 36), index 2 becomes the farthest, then index 3, no farther but sideways
        // and over 50 away, replaces it.
        float far = 0;
        float near = 999.0f * 999.0f;
        for (int i = 0; i < 4; ++i) {
            const float d = flatDistSq(c[i], hero);
            if (d > far) {
                far = d;
                chosen = i;
            } else if (d < near && d > 50.0f * 50.0f && sideways(c[i])) {
                near = d;
                chosen = i;
            }
        }
    }
    // Reached when the arrival is neither foe nor NPC-like, or when no point passed the tests. out
    // is left untouched then.
    if (chosen < 0) {
        return false;
    }
    out = c[chosen];
    return true;
}

// The teleport-in's end: the arrival appears, collides and takes its pose.
void arrive(uint32_t eid, uint64_t mask)
{
    System::Ent e(eid);
    if (e.collision->full()) {
        // The mask has to come in as an argument because spawn zeroed the component's copy; the
        // category needs no such copy, since baseCategory was left alone.
        e.collision->mask = mask;
        e.collision->category = e.collision->baseCategory;
    }
    if (e.render->sprite != nullptr) {
        e.render->sprite->setVisible(true);
    }
    e.setAnimation("teleportIn", 0, kIdle, -1);
    if (e.render->full()) {
        e.render->flags &= ~RenderComponent::kAnimOverridable;
        e.render->flags |= RenderComponent::kAnimInputLocked;
    }
    if (e.profile->profile != nullptr) {
        e.profile->profile->playSound("teleportIn", false, eid, true);
    }
    // Added to the timer rather than assigned, so time already on it is kept: 0.5 left plus a pose
    // of 0.8 gives 1.3.
    if (e.ai->full() && e.getAnimDuration("teleportIn") > 0) {
        e.ai->timer += e.getAnimDuration("teleportIn");
    }
}

}  // namespace

// ---- story spawns --------------------------------------------------------------------------------

uint32_t Area::spawn(const std::string& name, int count, int type, ItemType item)
{
    if (count <= 0) {
        return 0;
    }
    // The category is read from the profile because the entry point must be chosen before there is
    // an entity to ask.
    const Profile* profile = Profile::get(name);
    const std::string category =
        profile != nullptr ? profile->getAttribute("collision.category").getStr() : std::string();
    const bool foe = (Kit::parseFlags(category, Words::kFilters) & CollisionComponent::kFoe) != 0;
    const bool npcLike = type == kSpawnHologram || name == "ItemNPC";
    const V3f hero = heroZeroPos();
    const float W = size.x;
    const float H = size.y;
    uint32_t last = 0;
    for (int i = 0; i < count; ++i) {
        V3f p;
        V3f box = type == kSpawnPlain ? V3f(2 * blockSize.x, 2 * blockSize.y, 0) : V3f();
        // The result is ignored on purpose of the fallback: on false, p keeps its default value
        // and goes to createAI and the search as it is. The hero's position was read once before
        // the loop, so each copy starts from the same choice.
        chooseSpawnPoint(*this, foe, npcLike, hero, p);
        bool search = true;
        double timer = kArrivalPause;
        // The cases by name come after the general choice and overwrite it.
        if (name == "ThiefBoss") {
            p = V3f(W / 2, H / 2, size.z / 2);
        } else if (name == "AcidBossTeaser") {
            // This place must be kept exactly, so the search that could move the creature is
            // switched off. The timer set here reaches the AI only through the last branch below,
            // not for teleport, hologram or drop-in arrivals.
            p = V3f(W / 2, H / 2 - 30, -240);
            search = false;
            timer = AIComponent::kTimerNotStarted;
        } else if (name == "ItemNPC") {
            // Halfway between the hero's spot on the ground and the middle of the area: a hero at
            // (100, 60) in an area of 420 by 240 gives (155, 90). The search then uses the hero's
            // own size as its box.
            p = (V3f(hero.x, hero.y, 0) + V3f(W / 2, H / 2, size.z / 2)) * 0.5f;
            if (System::Ent* h = heroZero()) {
                box = h->collision->size;
            }
        }
        last = createAI(name, p, true, 0, 0, 1, 1, 0);
        // A failed copy is skipped before any name is counted, and the loop goes on with the next.
        if (last == 0) {
            continue;
        }
        addName(name, 1);
        System::Ent e(last);
        if (search) {
            // kFriend is added for this search only; the creature's own move mask is not changed.
            MoveSystem::setAnyValidPosition(last, e.move->mask | CollisionComponent::kFriend, false, box);
        }
        RenderSystem::createShadows();
        // Only the first copy can carry the item, so a count of three still yields one reward.
        if (i == 0 && item != 0 && e.health->full()) {
            e.health->flags |= HealthComponent::kImportantItem;
            e.health->spawnItem = item;
        }
        if (type == kSpawnTeleportIn) {
            // Saved before it is zeroed below, and carried by the callback to arrive. Until that
            // runs the creature is hidden and has neither category nor mask.
            const uint64_t mask = e.collision->mask;
            e.collision->category = 0;
            e.collision->mask = 0;
            if (e.render->sprite != nullptr) {
                e.render->sprite->setVisible(false);
            }
            const uint32_t eid = last;
            // During a transition the arrival waits for the screen to settle.
            Tick::scheduleBeforeTick([eid, mask] { arrive(eid, mask); }, Flux::isFluxing() ? 1.0f : 0.0f);
        } else if (type == kSpawnHologram) {
            if (e.render->full()) {
                e.render->skin = "-holo";
            }
            e.setAnimation("holoStart", 0, kIdle, -1);
            const uint32_t eid = last;
            // Removal goes through the scheduler even with no delay, so the component is still
            // attached for the rest of this call.
            Tick::scheduleBeforeTick([eid] { Entity::removeComponent(CollisionComponent::cid, eid); }, 0.0f);
            // A light the creature already has is kept; only one without gets this pale cyan.
            if (e.light().empty()) {
                Entity::addComponent(LightComponent::cid, last,
                                     new LightComponent(V3f(0.125f, 0.125f, 0), V3f(0, 32, 0),
                                                        gx::Color4F(154.0f / 255.0f, 1, 1, 1), 7));
            }
            if (e.ai->full()) {
                // Uses the constant, not the local timer, so a value set by name above does not
                // apply to holograms.
                e.ai->timer = kArrivalPause;
            }
            Profile::get(kCommon)->playSound("holoStart", false, 0, false);
        } else if (type == kSpawnDropIn) {
            System::Ent* h = heroZero();
            // Without a hero the arrival stays where the search put it.
            if (h != nullptr) {
                if (h->profile->profile != nullptr) {
                    h->profile->profile->playSound("dropItem", false, h->eid, true);
                }
                const bool flipped = h->render->flipX;
                // Half of each width plus a gap of 4, so the two boxes don't overlap: widths of 16
                // and 20 give 8 + 10 + 4 = 22.
                const float side = h->collision->size.x / 2 + e.collision->size.x / 2 + 4;
                // Replaces the searched position with one beside the hero, left if he is flipped
                // and right if not. lastPos is set to match, so nothing is interpolated across the
                // jump.
                e.position->pos = h->position->pos + V3f(flipped ? -side : side, 0, 0);
                e.position->lastPos = e.position->pos;
                e.setAnimation("drop", 0, kIdle, -1);
                if (e.render->full()) {
                    // The opposite of the hero's flip, so the two face each other.
                    e.render->setFlipX(!flipped);
                }
                if (name == "VozDead") {
                    // The shift goes towards the hero on either side: right when the arrival
                    // stands left of him, left when it stands right.
                    shiftSprite(last, flipped ? 7.0f : -7.0f, 0);
                }
            }
        } else if (e.ai->full()) {
            e.ai->timer = timer;
        }
    }
    if (last != 0) {
        clearFlags(kFlagRewardItem);
    }
    // The eid from the last pass of the loop, so with a count above one the earlier copies are not
    // reported.
    return last;
}

// Takes back one count of the name, under the profile's title. The title is copied before the
// delete, so the count doesn't depend on the component afterwards, and it changes only if
// deleteEntity reports success.
void Area::unspawn(uint32_t eid)
{
    const ProfileComponent& profile = System::Ent::getProfile(eid);
    const std::string title = profile.profile != nullptr ? profile.profile->getTitle() : std::string();
    if (deleteEntity(eid)) {
        addName(title, -1);
    }
}

// Matches baseCategory and not the current category, so an arrival still waiting to teleport in,
// whose category is 0, is found as well.
void Area::unspawnAll(uint64_t mask)
{
    // Deletion waits for the next step, so the list holds still meanwhile;
    // a copy keeps it so even if that changes.
    const std::vector<uint32_t> creatures = Entity::getAll(AIComponent::cid);
    for (uint32_t eid : creatures) {
        if ((System::Ent::getCollision(eid).baseCategory & mask) != 0) {
            unspawn(eid);
        }
    }
}

// ---- Zero ----------------------------------------------------------------------------------------

namespace {

// The psychedelic reveal: the world shows what it hid, and Zero reacts.
void psychedelicReveal()
{
    // Runs from a timer started in planZeroNPC, so it acts on whichever area is current when it
    // fires.
    Lens::pushEffect(new Lens::Psychedelic(3.0));
    Profile::get(kCommon)->playSound("psychedelic2", false, 0, false);
    SecretSystem::revealSecrets(Area::area());
    Area::triggerZeroNPC();
}

V3f tileAt(int x, int y)
{
    const gx::Vec2 t = Area::getTilePos(x, y);
    return V3f(t.x, t.y, 0);
}

}  // namespace

// Works in two stages: first it picks a target area, then a place, facing and mode in this one. It
// is more than a query, since it can store an engaged route, set a story status, create the sword,
// pause the game and schedule callbacks. Call it only when Zero is about to be created, and ignore
// the plan if it returns false.
bool Area::planZeroNPC(ZeroPlan& plan)
{
    System::Ent* hero = heroZero();
    const GearComponent& gear = firstHeroGear();
    const V3f h = hero != nullptr ? hero->position->pos : V3f();
    // Checked only on level 0, and only when neither the ship pattern nor the outro has settled
    // the target.
    const bool armed = gear.count(kItemSword) >= 1 || gear.count(kItemTophat) >= 1 ||
                       gear.countBombContainers() >= 1 || gear.countSuperBombContainers() >= 1;
    const bool velleRoute = gear.count(kItemVelle) <= 0 &&
                            (gear.countSuperBombContainers() > 0 ||
                             (gear.count(kItemShipFall) > 0 && gear.count(kItemMeditate) > 0));
    const bool switchRoute = (flags & kFlagBeforeBoss) != 0 && (flags & kFlagSwordless) != 0 &&
                             gear.count(kItemMeditate) <= 0 && gear.countSwitches(pos.z) > 2;
    const FluxType flux = Flux::getType();
    // Invalid means no Zero, equal to pos means he belongs in this area, and anything else makes
    // him stand at the edge that leads there.
    V3i target = V3i::INVALID;
    bool telekinesis = false;

    if (pos.z != 0) {
        // The first match wins, so the order of these cases is their priority.
        if (Constants::isUndergroundEntrance(pos.z) && exitDest.isValid() && World::isSwordless(exitDest.z)) {
            target = pos;
        } else if (StorySystem::canRunAction("zero2", *this, true)) {
            target = pos;
            telekinesis = true;
        } else if (switchRoute) {
            target = pos;
        } else if (pos.z == 10 && flux == kFluxOutro) {
            target = World::findPattern(10, kPatternBeforeBoss8);
        } else if (pos.z == -2 && flux == kFluxOutro && pattern == kPatternShipSmith) {
            target = pos;
        }
    } else if (flux != kFluxUpstairs && pattern == kPatternZeroShip1) {
        target = pos;
    } else if (flux == kFluxOutro) {
        target = World::getStartPos(0);
    } else {
        // An entrance area is acceptable only if the level it leads to is swordless.
        const bool entranceOk = (flags & kFlagEntrance) == 0 || World::isSwordless(getFlagNumber());
        if (!armed || (flags & kFlagHome) != 0 || !entranceOk || pattern == kPatternOverworldSecret1 ||
            pattern == kPatternBrutus || hasName("Brutus") || hasName("ShyDrobth") ||
            gear.count(kItemFlaskQuest) > 1) {
            return false;
        }
        const int s = World::getUnfinishedSwordlessZ();
        const int b = World::getFirstUndefeatedBossZ();
        // The Velle route skips the level comparison. Otherwise the unfinished swordless level
        // must not lie beyond the first undefeated boss: 3 against 5 gives a target, 6 against 5
        // gives none.
        if (velleRoute) {
            target = World::findPattern(0, kPatternVelleOverworld);
        } else if (s <= b) {
            target = World::getEntrancePos(0, s);
        } else {
            return false;
        }
        if (target.isValid()) {
            char key[32];
            // One key for each value of s, such as zeroEngaged3. The 11 letters, at most 11
            // characters of a 32-bit int and the terminator need 23 of the 32 bytes.
            std::snprintf(key, sizeof key, "zeroEngaged%d", s);
            // Distance is counted in area steps along both axes: from (2, 3) to (5, -1) is 3 + 4 =
            // 7.
            const bool engaged = std::abs(pos.x - target.x) + std::abs(pos.y - target.y) <= 99 &&
                                 World::getUptime() > 5.0 && GameScene::getMapPositions().size() > 6;
            // Once a route has been engaged Zero keeps to it whatever the
            // distance, the time or the map.
            if (World::getValue(key) != 1) {
                if (engaged) {
                    World::setValue(key, 1);
                } else {
                    target = V3i::INVALID;
                }
            }
        }
    }
    if (!target.isValid()) {
        return false;
    }

    std::string& animation = plan.animation;
    V3f& P = plan.pos;
    CompassDir& facing = plan.facing;
    int& mode = plan.mode;
    // Resets the members that the references above are bound to, so whatever a branch below leaves
    // alone holds its default. Returns before this point leave the caller's plan unchanged.
    plan = ZeroPlan();
    // About a third of the mean side: 420 by 240 gives 330 * 0.333, or roughly 110. A hero closer
    // than that keeps Zero away in the branches that test it.
    const float r = (size.x + size.y) / 2 * 0.333f;
    const bool here = target == pos;
    if (here && pos.z == 0) {
        const int L = Constants::getLevelZ(exitDest.z);
        if (flux == kFluxOutro) {
            P = tileAt(centerX, centerY - 1);
            mode = gear.count(kItemDroidsmith) > 4 ? 10 : 30;
        } else {
            if (L > 3) {
                P = tileAt(centerX + 2, centerY - 1);
            } else {
                P = tileAt(hiddenStairs.x, hiddenStairs.y - 4);
                facing = kCompassN;
            }
            if (pattern != kPatternZeroShip1 && flatDistSq(h, P) < r * r) {
                return false;
            }
            mode = 1;
        }
    } else if (here && Constants::isUndergroundEntrance(pos.z)) {
        P = tileAt(hiddenStairs.x, hiddenStairs.y - 1);
        facing = kCompassS;
        mode = 0;
        // The reveal is set up only if the hero already has this area's item but neither bomb nor
        // cactus.
        if (gear.count(getItem()) > 0 && gear.count(kItemBomb) <= 0 && gear.count(kItemCactus) <= 0) {
            Tick::scheduleBeforeTick(psychedelicReveal, 2.0f);
        }
    } else if (here && telekinesis) {
        // An underground entrance was handled by the branch before, so a telekinesis target there
        // never gets this scene.
        P = tileAt(width / 2, height - 1);
        animation = "run";
        float delay = 2.0f;
        if (Game::isPermadeath()) {
            facing = kCompassN;
            mode = 4;
        } else {
            facing = kCompassS;
            mode = 3;
            // The longer scene keeps the game paused for 12 seconds instead of 2, and only this
            // one creates the sword.
            delay = 12.0f;
            const V3f sword = tileAt(width / 2, height / 2 - 4);
            createAI("SwordTelekinesis", V3f(sword.x - 10, sword.y, 0), true, 0, 0, 1, 1, 0);
        }
        // The callback below ends the pause with the same reason text, so change both together.
        Game::setPaused(true, "Zero sword telekinesis");
        // Runs even when the area has changed meanwhile: the pause must end.
        Tick::scheduleBeforeTick([] { Game::setPaused(false, "Zero sword telekinesis"); }, delay);
    } else if (here && switchRoute) {
        // If the only side door is in the east he stands left of the middle, otherwise right of
        // it: a width of 14 gives column 5 or 9.
        const bool eastOnly = hasDoor(kCompassE) && !hasDoor(kCompassW);
        P = tileAt(eastOnly ? width / 2 - 2 : width / 2 + 2, height / 2 - 3);
        mode = 5;
    } else if (here && pos.z == 10 && flux == kFluxOutro) {
        P = tileAt(centerX, centerY - 2);
        mode = 30;
    } else if (here && pos.z == -2 && flux == kFluxOutro) {
        P = tileAt(centerX + 2, centerY + 1);
        animation = kIdle;
        mode = 20;
    } else {
        const Quadrant q = getQuadrant(h);
        Quadrant q2 = static_cast<Quadrant>(1);
        CompassDir d = kCompassNone;
        findEdgePositionFor(target, q, q2, d);
        // Two neighbouring compass values share one side. The float division and floor matter for
        // negatives: -1 becomes floor(-0.5) = -1 and then side 3, where integer division would
        // give 0.
        const int side = (static_cast<int>(std::floor(static_cast<float>(d) / 2.0f)) + 4) % 4;
        P = getEdgePosition(q2, static_cast<Dir>(side), 3 * blockSize.x, 3 * blockSize.x, 2 * blockSize.y,
                            4 * blockSize.y);
        P = MoveSystem::getAnyValidPosition(0, P, blockSize, 3198, true);
        // Tested after the search, because the search may have moved the point closer to the hero.
        if (flatDistSq(h, P) < r * r) {
            return false;
        }
        // Set only once the distance test has passed, and only when he points the way to another
        // area.
        StorySystem::setStatus("zeroVisible", true);
        facing = d;
        mode = 1;
    }

    return true;
}

void Area::createZeroNPC()
{
    ZeroPlan plan;
    if (!planZeroNPC(plan)) {
        return;
    }
    const V3f& P = plan.pos;
    const CompassDir facing = plan.facing;
    const std::string& animation = plan.animation;
    const FluxType flux = Flux::getType();
    const uint32_t eid = createAI("Zero", P, true, 0, 0, 1, 1, 1);
    if (eid == 0) {
        return;
    }
    // The cactus and the reveal find him by this name; his profile gives
    // him none.
    auto* name = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, eid));
    if (name == nullptr || name->empty()) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent("Zero"));
    }
    System::Ent zero(eid);
    // Without all three components he stays as createAI made him, and the plan's mode and pose are
    // not applied.
    if (zero.ai->empty() || zero.move->empty() || zero.render->empty()) {
        return;
    }
    zero.ai->mode = plan.mode;
    zero.move->lastDir = facing;
    int tx = 0;
    int ty = 0;
    getTilePos(P, tx, ty);
    if (!isValidPos(tx, ty)) {
        // A point off the tile grid is kept as given.
        zero.position->pos = P;
        zero.position->lastPos = P;
    }
    zero.render->flipCooldown = 0;
    zero.render->setFlipX(facing);
    zero.render->skin.clear();
    zero.setAnimation(animation, animation == kIdle ? -1 : 0);
    if (flux == kFluxOutro && zero.shadow().full()) {
        zero.shadow().offsetY = 6;
    }
}

// Does nothing unless a Zero is present and the current area has a hidden exit to a swordless
// level. With the cactus1 status his AI mode is switched directly; without it a status is left for
// the story.
void Area::triggerZeroNPC()
{
    const uint32_t eid = NameComponent::find("Zero", 0, 0);
    if (eid == 0) {
        return;
    }
    const Area& a = Area::area();
    if (!a.exitHidden || !a.exitDest.isValid() || !World::isSwordless(a.exitDest.z)) {
        return;
    }
    if (StorySystem::has("cactus1")) {
        auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, eid));
        if (ai != nullptr) {
            ai->mode = 2;
        }
    } else {
        StorySystem::setStatus("triggerZero", true);
    }
}

// ---- teleport cube -------------------------------------------------------------------------------

uint32_t Area::createTeleportCube(const V3f& at, bool closing)
{
    const uint32_t eid = autoEntity("teleportCube", at);
    System::Ent cube(eid);
    if (closing) {
        // When closing, the cube keeps its look for a second, and the sound follows 0.2 seconds
        // after the animation starts. Opening has no such wait.
        if (Sprite* sprite = cube.render->sprite) {
            // Looked up again when they fire: a cube gone by then shows nothing.
            sprite->scheduleOnce([eid](float) { System::Ent(eid).setAnimation("close", 0); }, 1.0f, "closeAnim");
            sprite->scheduleOnce(
                [eid](float) {
                    const ProfileComponent& profile = System::Ent::getProfile(eid);
                    if (profile.profile != nullptr) {
                        profile.profile->playSound("close", false, 0, false);
                    }
                },
                1.2f, "closeSound");
        }
    } else {
        cube.setAnimation("open", 0);
    }
    // The cube's light opens or closes with it.
    Anims::teleportLight(eid, closing);
    return eid;
}

// ---- plants and grass ----------------------------------------------------------------------------

void Area::createPlant(const V3f& at, int variant)
{
    int tx = 0;
    int ty = 0;
    getTilePos(at, tx, ty);
    const int r1 = Blocks::getRand1(pos, tx, ty);
    std::string frame = "MountainHexPlant*#.png";
    // In C++ the remainder keeps the sign, so the second step brings negatives into 0 to 5: -1
    // gives 5, and 8 gives 2.
    World::format(frame, 0, ((variant % 6) + 6) % 6, 0);
    auto* render = new RenderComponent(frame, 1, gx::Color3B(255, 255, 255), gx::Vec2::ZERO,
                                       r1 <= 127);
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        // The render component was built before the entity and nothing has taken it yet, so it
        // must be freed here.
        delete render;
        return;
    }
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
    // Listing the plant lets it move with the area in a slide, and createGrass relies on it being
    // the last entry.
    entities.push_back(eid);
    render->zOffset = 4;
    render->baseZOffset = 4;
    std::string family = "MountainHexPlant*#.png";
    World::formatRand(family, ((variant % 6) + 6) % 6);
    requestWind(*this, tx, ty, eid, family);
    const gx::Color3B color = getPlantColor(tx, ty);
    if (render->sprite != nullptr) {
        render->sprite->setColor(color);
    }
    // Stored as well as shown, because createGrass darkens from baseColor.
    render->baseColor = color;
}

// The result is 0 whether or not a tuft was planted.
int Area::createGrass(const V2f& at)
{
    int tx = 0;
    int ty = 0;
    getTilePos(at, tx, ty);
    // One number per point seeds four draws, key to key + 3, for chance, x, y and variant: (24,
    // 16) uses 384 to 387.
    const int key = static_cast<int>(at.x * at.y);
    if (Blocks::getRandf(pos, key) >= 0.03f) {
        return 0;
    }
    // Keeps the hidden stairs and the four tiles that share an edge with them free of grass.
    if ((flags & kFlagEntrance) != 0 && manhattanDist(tx, ty, hiddenStairs.x, hiddenStairs.y) <= 1) {
        return 0;
    }
    if (Blocks::get(pos, tx, ty) != kTileEmpty) {
        return 0;
    }
    // For draws from 0 to 1 this moves x by -3 to +4 and y by -8 to -1. Rounding gives whole
    // coordinates, which the exact comparison with saved sprites below needs.
    const V3f p(std::round(at.x + 7 * Blocks::getRandf(pos, key + 1) - 3),
                std::round(at.y + 7 * Blocks::getRandf(pos, key + 2) - 8), 0);
    for (const SavedSprite& saved : savedSprites) {
        if (saved.position.x == p.x && saved.position.y == p.y) {
            return 0;
        }
    }
    // createPlant returns nothing, so a longer list is the sign that it worked, and the new plant
    // is then the last entry.
    const size_t before = entities.size();
    createPlant(p, 3 + static_cast<int>(Blocks::getRand(pos, static_cast<unsigned>(key + 3), 2)));
    if (entities.size() == before) {
        return 0;
    }
    const uint32_t eid = entities.back();
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kGround, 0, V3f(3, 1, 3), 0, 0));
    System::Ent plant(eid);
    if (plant.render->sprite != nullptr) {
        // The share of black mixed in, smaller on higher ground: height 2 with a random byte of
        // 255 gives 0.3 - 0.06 - 0.04 = 0.2.
        const float amount = 0.3f - 0.03f * static_cast<float>(Blocks::getZ(pos, tx, ty)) -
                             0.04f * (static_cast<float>(Blocks::getRand1(pos, tx, ty)) / 255.0f);
        const gx::Color3B c = mix(plant.render->baseColor, gx::Color3B(0, 0, 0), amount);
        plant.render->sprite->setColor(c);
        plant.render->baseColor = c;
        shiftSprite(eid, 0, -6);
    }
    return 0;
}
