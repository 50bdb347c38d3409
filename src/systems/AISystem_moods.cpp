// The hard-coded creature minds: a creature coming to life, one walking in
// from outside the area, the thrown weapon out and back, the guide crow, a
// flock of birds and the companion's scanning beam.
//
// Each keys its phases on the AI timer: kTimerNotStarted on the first step
// after setMood, kTimerRanOut on the step after the step's countdown ran
// out.
#include <cmath>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/AISystem_local.h"
#include "systems/AttackSystem.h"
#include "systems/GearSystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"

namespace {

// How close player 1 comes before a flock takes off (squared), and before
// a crow does.
constexpr float kBirdsNoticeSq = 40.8f * 40.8f;
constexpr float kCrowNoticeSq = 80.0f * 80.0f;
// Units a flying crow or bird covers in a step.
constexpr float kFlightStep = 5.0f;

using Ent = System::Ent;

bool hasAnimation(const Ent& ent, const std::string& name)
{
    return ent.profile->profile != nullptr && ent.profile->profile->hasAnimation(name);
}

void playSound(const Ent& ent, const std::string& key, bool loop)
{
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(key, loop, ent.eid, false);
    }
}

// One idle variant played once now and then, back to the idle loop after.
void maybeIdle2(Ent& ent, bool onlyOverridable)
{
    if (drandf01() < 0.2f && (!onlyOverridable || (ent.render->flags & RenderComponent::kAnimOverridable) != 0) &&
        hasAnimation(ent, "idle2")) {
        ent.render->setAnimation("idle2", 0, kIdle, -1);
    }
}

// A looping animation that is not restarted while it already plays.
void keepLooping(Ent& ent, const std::string& name)
{
    if (ent.render->animName != name) {
        ent.render->setAnimation(name, -1);
    }
}

bool treeIsValid(const Ent& ent)
{
    return ent.ai->behavior != nullptr && ent.ai->behavior->isValid();
}

float distanceSq(const V3f& a, const V3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The (x, y) of v scaled to length 1 ((0, 0) stays).
V3f unitXY(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 0 ? V3f(x / length, y / length, 0.0f) : V3f();
}

// A perched crow or bird takes to the air: no shadow, drawn over the rest,
// flying.
void takeOff(Ent& ent)
{
    Entity::removeComponent(ShadowComponent::cid, ent.eid);
    ent.clear();
    RenderComponent::setZOrder(ent.eid, kZOrderHigh, 0.0f);
    ent.render->setAnimation("fly", -1);
    ent.render->flags &= ~RenderComponent::kAnimOverridable;
}

// A flying crow or bird goes on, or is gone once it has left the area and
// cannot be seen.
void flyOrVanish(Ent& ent)
{
    Area& area = Area::area();
    V3f& pos = ent.position->pos;
    if (!MoveSystem::isValidPosition(pos, V3f(1.0f, 1.0f, 0.0f), V3f(area.size.x, area.size.y, 0.0f)) &&
        MoveSystem::isCompletelyOffscreen(area, ent)) {
        area.deleteEntity(ent.eid);
        return;
    }
    pos += ent.ai->vector * kFlightStep;
}

// The guide's area flag moves on: off here, onto the next area of its way.
// The area at next; the blank area (nothing moved) when there is no flag
// here or no such area.
const Area& handFlagOn(uint64_t flag, V3i (*nextPos)(const V3i&))
{
    Area& here = Area::area();
    if ((here.flags & flag) == 0) {
        return Area::area(V3i::INVALID);
    }
    here.clearFlags(flag);
    Area& next = Area::area(nextPos(here.pos));
    if (next.width > 0) {
        next.addFlags(flag);
    }
    return next;
}

// The thrown weapon's flight from its profile, its thrower and (for the
// hero's top hat) the thrower's gear.
void setupBoomerang(Ent& ent)
{
    if (ent.move->empty() || ent.attack->empty()) {
        return;
    }
    MoveComponent& move = *ent.move;
    AttackComponent& attack = *ent.attack;
    const Profile* profile = ent.profile->profile;
    if (profile != nullptr) {
        move.speed.set(profile->getAttribute("move.speed").getStr(), ',');
        const ValTree& accel = profile->getAttribute("move.accelDuration");
        move.accelDuration = accel.isNull() ? 0.3 : accel.getFloat();
        const ValTree& damage = profile->getAttribute("attack.damage");
        attack.damage = Constants::hp(damage.isNull() ? 0.5f : static_cast<float>(damage.getFloat()));
    }
    const Ent owner(ent.ai->target);
    move.speed += owner.move->speed * 0.25f;
    if ((attack.category & CollisionComponent::kTophat) != 0) {
        if (owner.gear->count(kItemExtendTophat) > 0) {
            move.speed *= 1.6f;
            move.accelDuration /= 1.6;
            attack.damage *= 2;
        }
        if (owner.gear->count(kItemSword) == 0 && owner.gear->count(kItemChip) > 0) {
            attack.damage += 2;
        }
    }
}

// The thrower catches the weapon, with a gesture when its profile has one.
void catchWeapon(uint32_t ownerEid)
{
    Ent owner(ownerEid);
    if ((owner.render->flags & RenderComponent::kAnimOverridable) == 0) {
        return;
    }
    const std::string key = RenderSystem::getAnimKey(owner, "catch", false);
    if (!hasAnimation(owner, key + owner.render->skin)) {
        return;
    }
    owner.render->setAnimation(key, 0, RenderSystem::getAnimKey(owner, kIdle, false), -1);
    owner.render->flags &= ~RenderComponent::kAnimOverridable;
    playSound(owner, "catch", false);
}

// Once inside the margin, an entering creature can no longer leave.
void closeMargin(uint32_t eid, uint64_t stamp, const V3i& world)
{
    if (World::getPos() != world || Entity::getStamp(eid) != stamp) {
        return;
    }
    Ent ent(eid);
    if (ent.move->full() && ent.collision->full() &&
        Area::area().isWithinMargin(ent.position->pos, ent.collision->size)) {
        ent.move->mask |= CollisionComponent::kInvalidPos | CollisionComponent::kExit;
    }
}

}  // namespace

namespace AIBehave {

void moodAlert(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.timer = 1;
        maybeIdle2(ent, false);
    } else if (ai.timer == AIComponent::kTimerRanOut) {
        if (treeIsValid(ent)) {
            ai.setMood(kMoodTree);
        }
        if (ent.render->sprite != nullptr) {
            ent.render->sprite->setColor(gx::Color3B::WHITE);
        }
        if (ent.health->hp > 0) {
            // A creature without a tree stays here: its idle loop is not
            // restarted every step.
            keepLooping(ent, kIdle);
        }
        Anims::playAlert(ent);
    }
}

void moodOffscreen(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    if (ai.timer == AIComponent::kTimerRanOut) {
        if (treeIsValid(ent)) {
            ai.setMood(kMoodTree);
        }
        const uint32_t eid = ent.eid;
        const uint64_t stamp = Entity::getStamp(eid);
        const V3i world = World::getPos();
        Tick::scheduleBeforeTick([eid, stamp, world] { closeMargin(eid, stamp, world); }, 0.0f, 1.0f, 5);
        Anims::playAlert(ent);
    }
    V3f& pos = ent.position->pos;
    if (ai.timer >= 0.5 || pos.x != kAIOffscreenPos.x || pos.y != kAIOffscreenPos.y) {
        return;
    }
    const Area& area = Area::area();
    const PositionComponent& playerPosition = Ent::getPosition(Game::getMyPlayerEid(0));
    const V3f player = playerPosition.empty() ? V3f() : playerPosition.pos;
    const uint64_t mask = ~(CollisionComponent::kInvalidPos | CollisionComponent::kExit);
    const gx::Vec2 p = area.getEdgePosition(ent.collision->size, mask, gx::Vec2(player.x, player.y), 100.0f,
                                            static_cast<int>(ent.eid));
    pos.x = p.x;
    pos.y = p.y;
    ai.dir = oppositeCompassDirection(area.getMarginDir(p));
    if (ent.move->full()) {
        ent.move->mask &= ~(CollisionComponent::kInvalidPos | CollisionComponent::kExit);
    }
    if (ent.move->empty() || ent.move->mask == 0) {
        ai.timer = 0;
    }
}

void moodBoomerang(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.timer = 1;
        if (ent.move->full()) {
            ent.move->mask |= CollisionComponent::kStatic | CollisionComponent::kContainer;
            ent.move->flags &= ~MoveComponent::kNoAutoMask;
        }
        playSound(ent, kIdle, true);
        setupBoomerang(ent);
    } else if (ai.timer == AIComponent::kTimerRanOut) {
        ai.setMood(kMoodBoomerangIn);
    }

    AttackSystem::startAttack(ent);
    if (ent.move->full()) {
        ent.move->accel = clampf(static_cast<float>(ai.timer), 0.25f, 1.0f);
        if (ent.move->accel < 0.85f) {
            ent.move->flags |= MoveComponent::kNoAutoMask;
        }
    }
    GearSystem::pickupWithTophat(Area::area(), ent);

    // A friendly weapon may hit harder in total before it turns.
    int budget = ent.attack->damage;
    if ((ent.collision->baseCategory & (CollisionComponent::kFriend | CollisionComponent::kShotFriend)) != 0) {
        budget *= GameScene::hero(0)->gear->count(kItemExtendTophat) > 0 ? 4 : 2;
    }
    const CollisionComponent& box = Ent::getCollision(ent.attack->boxEid);
    PositionComponent& position = *ent.position;
    if (position.pos == position.lastPos || (box.full() && box.damageDealt >= budget)) {
        ai.dir = kCompassNone;
        if (ent.move->full()) {
            ent.move->speed = V3f();
        }
        ai.setMood(kMoodBoomerangIn);
        position.lastPos = position.pos;
        playSound(ent, "bounce", false);
        if (gx::Layer* layer = GameScene::getMainLayer()) {
            Anims::sparks(*layer, gx::Vec2(position.pos.x, position.pos.y + 20), gx::Vec2(16, 16), 8, 1.0f,
                          applyTone(rgb(0xffffff), 1.0f));
        }
    }
}

void moodBoomerangIn(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    const Ent owner(ai.target);
    if (owner.health->hp <= 0) {
        Anims::destroyTophat(ent.eid);
        return;
    }
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.dir = kCompassNone;
        ai.timer = 999;
        if (ent.move->full()) {
            ent.move->mask &= ~(CollisionComponent::kStatic | CollisionComponent::kContainer);
        }
        setupBoomerang(ent);
        if (ent.move->full()) {
            ent.move->accelDuration *= 0.5;
        }
        ent.render->setAnimation(kIdle, -1);
        ent.render->flags &= ~RenderComponent::kAnimOverridable;
    }

    AttackSystem::startAttack(ent);
    const V3f& pos = ent.position->pos;
    const float dx = owner.position->pos.x - pos.x;
    const float dy = owner.position->pos.y - pos.y;
    if (dx * dx + dy * dy < 25.0f) {
        Anims::destroyTophat(ent.eid);
        const uint32_t ownerEid = owner.eid;
        Tick::scheduleBeforeTick([ownerEid] { catchWeapon(ownerEid); }, 0.0f);
        return;
    }
    V3f d = unitXY(dx, dy);
    if (ent.move->full()) {
        d.x *= ent.move->speed.x;
        d.y *= ent.move->speed.y;
        ent.move->decel = clampf(static_cast<float>(999 - ai.timer), 0.25f, 1.0f);
        ent.move->slide = V2f(d.x, d.y);
    }
    ai.dir = compassDirectionFromVector(d.x, d.y, 255);
    GearSystem::pickupWithTophat(Area::area(), ent);
}

void moodCrow(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.timer = 1;
        maybeIdle2(ent, true);
    }
    if (!ai.vector.isZero()) {
        flyOrVanish(ent);
        return;
    }
    const uint32_t candidates[] = {Game::getMyPlayerEid(0), Game::getMyPlayerEid(1),
                                   AttackSystem::find(CollisionComponent::kTophat),
                                   AttackSystem::find(CollisionComponent::kGhostSword)};
    for (const uint32_t candidate : candidates) {
        if (candidate == 0 || Ent::getPosition(candidate).empty() ||
            distanceSq(Ent::getPosition(candidate).pos, ent.position->pos) >= kCrowNoticeSq) {
            continue;
        }
        float vx = drandf() * 0.4f;
        float vy = 1.0f;
        takeOff(ent);
        playSound(ent, "flee", false);
        const V3i here = Area::area().pos;
        const Area& next = handFlagOn(kFlagCrow, &World::getNextCrowPos);
        if (next.width > 0) {
            // Towards the next area of the guide's way.
            vx = next.pos.x > here.x ? 1.0f : next.pos.x < here.x ? -1.0f : drandf() * 0.3f;
            vy = next.pos.y > here.y ? 1.0f : next.pos.y < here.y ? -1.0f : drandf() * 0.3f;
        }
        const V3f v = unitXY(vx, vy);
        ai.vector.x = v.x;
        ai.vector.y = v.y;
        ent.render->flipX = vx < 0;
        return;
    }
}

void moodBirds(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.timer = 1;
        maybeIdle2(ent, false);
    }
    if (!ai.vector.isZero()) {
        flyOrVanish(ent);
        return;
    }
    const Area& area = Area::area();
    const PositionComponent& player = Ent::getPosition(Game::getMyPlayerEid(0));
    if (area.getUptime() > 0 && player.full() && distanceSq(player.pos, ent.position->pos) < kBirdsNoticeSq) {
        playSound(ent, "flight", false);
        // The whole flock goes at once, each bird on its own heading.
        const std::vector<uint32_t> flock = Entity::getAll(AIComponent::cid);
        for (const uint32_t eid : flock) {
            Ent bird(eid);
            if (bird.ai->empty() || bird.ai->mood != kMoodBirds) {
                continue;
            }
            const V3f v = unitXY(drandf() * 0.4f, 1.0f);
            bird.ai->vector.x = v.x;
            bird.ai->vector.y = v.y;
            takeOff(bird);
        }
        handFlagOn(kFlagBirds, &World::getNextBirdsPos);
        return;
    }
    // Perched: it keeps an eye on player 1.
    const float dx = player.pos.x - ent.position->pos.x;
    const char* look = std::fabs(dx) < 20 ? (player.pos.y > ent.position->pos.y ? "idleN" : "idleS")
                                          : (dx < 0 ? "idleW" : kIdle);
    keepLooping(ent, look);
}

void moodScan(Ent& ent)
{
    std::vector<uint32_t> rays;
    NameComponent::findAll(rays, "", ent.eid, 0);
    if (rays.empty()) {
        return;
    }
    AIComponent& ai = *ent.ai;
    const bool over = ai.timer == AIComponent::kTimerRanOut;
    // A beam given no time is at its end (and divides by nothing).
    const float t = ai.vector.x > 0 ? 1.0f - clampf01(static_cast<float>(ai.timer / ai.vector.x)) : 1.0f;
    const float tri = 1.0f - 2.0f * std::fabs(t - 0.5f);

    Ent target(ai.target);
    const Sprite* targetSprite = target.render->sprite;
    const gx::Size content = targetSprite != nullptr ? targetSprite->getContentSize() : gx::Size();
    const float h = target.dialogue().full() ? target.dialogue().height - 10.0f : 0.707f * content.height;
    const float yOff = h * tri - ent.position->pos.z;
    const float halfW = 0.47f * content.width;
    const size_t n = rays.size();
    const float a = tri > 0.75f ? (1.0f - tri) * 4.0f : 1.0f - drandf01();

    if (target.render->full() && target.render->sprite != nullptr) {
        const gx::Color3B beam = ent.render->sprite != nullptr ? ent.render->sprite->getColor() : gx::Color3B::WHITE;
        target.render->sprite->setColor(over ? gx::Color3B::WHITE : mix(gx::Color3B::WHITE, beam, 0.25 * a));
    }

    const V3f& beamPos = ent.position->pos;
    const V3f& targetPos = target.position->pos;
    int i = 0;
    for (const uint32_t eid : rays) {
        const Ent ray(eid);
        Sprite* sprite = ray.render->sprite;
        if (ray.render->empty() || sprite == nullptr) {
            continue;
        }
        if (over) {
            sprite->setVisible(false);
        } else {
            // A lone ray points straight at the target (the fan needs two
            // ends to spread between).
            float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f : 0.0f;
            if (tri > 0.75f) {
                f *= 1.0f - (tri - 0.75f) * 4.0f * 0.5f;
            }
            const float dx = f * halfW + targetPos.x - beamPos.x;
            const float dy = yOff + targetPos.y - beamPos.y;
            // The ray's picture stands on the eye; stretched so that its
            // tip lands on the target whatever the picture's own height.
            const float length = std::sqrt(dx * dx + dy * dy);
            const float tall = sprite->getContentSize().height;
            sprite->setScaleY(tall > 0 ? length / tall : length);
            sprite->setRotation(90.0f - std::atan2(dy, dx) * 180.0f / static_cast<float>(M_PI));
            int o = static_cast<int>(drand(16)) + (i % 2 == 1 ? 48 : 32);
            if (t > 0.75f) {
                o = static_cast<int>(static_cast<float>(o) * 4.0f * (1.0f - t));
            }
            sprite->setOpacity(static_cast<uint8_t>(clampi(o, 0, 255)));
        }
        ++i;
    }
    if (over) {
        ai.setMood(kMoodAlert);
    }
}

}  // namespace AIBehave
