// Attacks: swings, shots, the hit boxes in front of their attackers,
// clashes, shields, damage sharing and the short-lived damage entities.
#include "systems/AttackSystem.h"

#include <algorithm>
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "play/Tick.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXVec2.h"
#include "look/Sprites.h"
#include "components/ShadowComponent.h"
#include "systems/RenderSystem.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"

namespace {

// Seconds of unpaused ticks since the last clash or clear(). It is one clock for every attacker,
// so a clash between any pair holds back all others until it has passed kClashInterval again.
double _clashAccumulator = 0;

constexpr uint32_t kInputCelebrate = 0x800;
constexpr uint32_t kRenderAnimOverridable = 0x4;
constexpr uint32_t kRenderAnimInputLocked = 0x8;

// The comparison is exact, with no tolerance: a box size of exactly zero on all axes is how an
// attack says it has no box for sideways or for up-and-down swings.
bool isZero(const V3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Each of the three shield items counts once however many are held, so the result runs from 0 to
// 3. Two of item 59 and one of item 61 give 2.
int countShields(const GearComponent& gear)
{
    return (gear.count(59) > 0 ? 1 : 0) + (gear.count(60) > 0 ? 1 : 0) + (gear.count(61) > 0 ? 1 : 0);
}

// Gives a component that may be written to, or null when the entity has none or the one it has is
// not full. Callers must test for null before they write.
template <class T>
T* writable(uint32_t eid)
{
    auto* c = static_cast<T*>(Entity::getComponent(T::cid, eid));
    return c != nullptr && c->full() ? c : nullptr;
}

// Raises or lowers a carried shield: raised, it absorbs half a heart per
// shield held.
void tickShield(System::Ent& ent, int shields, bool raised)
{
    HealthComponent& health = *ent.health;
    if (shields <= 0 || health.empty() || (health.flags & HealthComponent::kShieldDisabled) != 0) {
        return;
    }
    if (raised) {
        // Only a shield at zero is filled, so a partly used one is not topped up while it stays
        // raised. An animation whose name contains "shieldDown" holds back the refill of a spent
        // shield.
        if (health.shieldHp == 0 && ent.render->animName.find("shieldDown") == std::string::npos) {
            health.shieldHp = shields * Constants::hp(0.5f);
        }
    } else if (health.shieldHp > 0) {
        // Lowering drops whatever is left, so the next raise starts again from the full amount.
        health.shieldHp = 0;
    }
}

// The idle box: nowhere, meeting nothing, hurting nothing.
void parkBox(uint32_t boxEid)
{
    auto* position = writable<PositionComponent>(boxEid);
    auto* collision = writable<CollisionComponent>(boxEid);
    if (position == nullptr || collision == nullptr) {
        return;
    }
    // Both positions are set so that the box does not seem to have travelled here from its last
    // strike. Category, damage and flags are cleared below together with their base values,
    // undoing all that placeBox wrote.
    position->pos = V3f(-1.0f, -1.0f, -1.0f);
    position->lastPos = position->pos;
    collision->size = V3f(1.0f, 1.0f, 1.0f);
    collision->category = 0;
    collision->baseCategory = 0;
    collision->damage = 0;
    collision->baseDamage = 0;
    collision->flags = 0;
}

// The box of a striking attack: in front of the attacker, the attack's
// category and damage, the attacker's flags.
void placeBox(const System::Ent& attacker)
{
    const AttackComponent& attack = *attacker.attack;
    auto* position = writable<PositionComponent>(attack.boxEid);
    auto* collision = writable<CollisionComponent>(attack.boxEid);
    if (position == nullptr || collision == nullptr) {
        return;
    }
    // Only z matters in these two starting values: getAttackRect overwrites x and y, leaves the
    // position's z alone and can only raise the size's z.
    V3f at(0.0f, 0.0f, attacker.position->pos.z);
    V3f size(0.0f, 0.0f, attacker.collision->size.z);
    AttackSystem::getAttackRect(attacker, at, size);
    position->pos = at;
    position->lastPos = at;
    collision->size = size;
    collision->category = attack.category;
    collision->baseCategory = attack.category;
    collision->damage = attack.damage;
    collision->baseDamage = attack.damage;
    // The extra flag marks the box as an attack's hit box; parkBox takes it off again by zeroing
    // the flags.
    collision->flags = attacker.collision->flags | AttackSystem::kReportsHits;
}

// A position's x is the middle of its box, while y and z are its lower edges, hence the half
// widths on x alone. Edges that just touch do not meet: x 10 and width 4 covers 8 to 12, which
// misses a box covering 12 to 16.
bool boxesMeet(const V3f& p, const V3f& s, const V3f& q, const V3f& t)
{
    const auto overlaps = [](float a, float aLength, float b, float bLength) {
        return a < b + bLength && b < a + aLength;
    };
    return overlaps(p.x - s.x / 2, s.x, q.x - t.x / 2, t.x) && overlaps(p.y, s.y, q.y, t.y) &&
           overlaps(p.z, s.z, q.z, t.z);
}

// A category that carries both bits is not friend-only, so it counts as a foe in tryClash.
bool friendOnly(uint64_t category)
{
    return (category & CollisionComponent::kFriend) != 0 && (category & CollisionComponent::kFoe) == 0;
}

// Both attackers stop, face the clash and are pushed apart.
void clash(System::Ent& a, System::Ent& b)
{
    const V3f& pa = a.position->pos;
    const V3f& pb = b.position->pos;
    // The midpoint is a copy, so the delayed pushes below still work from where the clash
    // happened, even if the attackers have moved since.
    const V3f mid((pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f);
    Tick::forceSleep(150);
    for (System::Ent* ent : {&a, &b}) {
        ent->attack->timer = 0;
        // With no direction left, the lunge that tick may try right after tryClash does nothing
        // for this attacker.
        ent->attack->dir = kCompassNone;
        if (ent->health->full()) {
            // The time is added to any invincibility still running instead of replacing it.
            ent->health->invincibleTimer += 0.2;
        }
        gx::Vec2 away(ent->position->pos.x - mid.x, ent->position->pos.y - mid.y);
        away.normalize();
        const CompassDir awayDir = compassDirectionFromVector(away, kCompassAll);
        if (ent->move->full()) {
            // The push goes away from the midpoint, so the opposite direction turns each attacker
            // towards the other.
            const CompassDir facing = oppositeCompassDirection(awayDir);
            ent->move->dir = facing;
            ent->move->lastDir = facing;
        }
        if (ent->render->full()) {
            ent->render->flags = (ent->render->flags & ~kRenderAnimOverridable) | kRenderAnimInputLocked;
        }
        const uint32_t eid = ent->eid;
        const uint64_t stamp = Entity::getStamp(eid);
        // The push runs a tenth of a second later, when the entity may be gone and its eid in use
        // by another. So the callback keeps the eid and its stamp instead of the Ent, gives up if
        // the stamp has changed, and builds a fresh Ent.
        Tick::scheduleBeforeTick(
            [eid, stamp, away, awayDir, mid]() {
                if (Entity::getStamp(eid) != stamp) {
                    return;
                }
                System::Ent pushed(eid);
                if (pushed.position->empty()) {
                    return;
                }
                const V3f to(pushed.position->pos.x + 20.0f * away.x, pushed.position->pos.y + 20.0f * away.y,
                             pushed.position->pos.z);
                // The 20 unit jump happens only if nothing the attacker's mask reacts to is in the
                // new place. If it is blocked, the attacker stays where it is but still gets the
                // knock-back and momentum below.
                if (CollisionSystem::getCollision(eid, pushed.move->mask, to, pushed.collision->size) == 0) {
                    pushed.position->pos = to;
                    pushed.position->lastPos = to;
                }
                MoveSystem::knockBack(pushed, 0, mid, 300.0f, 0.0f);
                if (pushed.move->full()) {
                    pushed.move->applyMomentum(awayDir, 0.5);
                }
            },
            0.1f);
    }
    _clashAccumulator = 0;
}

// Looks for one hostile attacker whose swing meets this one's hit box and lets the two clash. It
// reads the box entity of a, so placeBox must already have run for a in this step.
void tryClash(System::Ent& a)
{
    if (_clashAccumulator <= AttackSystem::kClashInterval || !a.attack->isActive() ||
        (a.attack->flags & AttackComponent::kClash) == 0) {
        return;
    }
    const V3f& boxPos = System::Ent::getPosition(a.attack->boxEid).pos;
    const V3f& boxSize = System::Ent::getCollision(a.attack->boxEid).size;
    for (uint32_t other : Entity::getAll(AttackComponent::cid)) {
        if (other == a.eid) {
            continue;
        }
        System::Ent b(other);
        if (b.attack->empty() || b.position->empty() || !b.attack->isNowAttacking() ||
            (b.attack->flags & AttackComponent::kClash) == 0) {
            continue;
        }
        // These are the categories of the attackers' own bodies, not those of their attacks.
        const uint64_t ca = a.collision->category;
        const uint64_t cb = b.collision->category;
        // One side must be friend-only and the other must carry the foe bit, in either order. Two
        // foes never clash with each other, and neither do two friend-only attackers.
        const bool hostile = (friendOnly(ca) && (cb & CollisionComponent::kFoe) != 0) ||
                             (friendOnly(cb) && (ca & CollisionComponent::kFoe) != 0);
        if (!hostile) {
            continue;
        }
        // The other swing's rectangle is worked out afresh, because an attacker later in the list
        // has not had its box placed yet in this step.
        V3f at(0.0f, 0.0f, b.position->pos.z);
        V3f size(0.0f, 0.0f, b.collision->size.z);
        AttackSystem::getAttackRect(b, at, size);
        if (boxesMeet(at, size, boxPos, boxSize)) {
            clash(a, b);
            // The search ends at the first clash, which has also set the clock back to zero.
            return;
        }
    }
}

// A lunge on the first step of the strike.
void lunge(System::Ent& ent)
{
    MoveComponent& move = *ent.move;
    if (move.empty() || (move.flags & MoveComponent::kMoveDuringAttack) == 0 || ent.attack->dir == kCompassNone) {
        return;
    }
    // The base speed is 40, boots make it 80, and the chip doubles either one, so both together
    // give 160.
    float speed = ent.gear->count(kItemBoots) > 0 ? 80.0f : 40.0f;
    if (ent.gear->count(kItemChip) > 0) {
        speed *= 2.0f;
    }
    gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(ent.attack->dir));
    // Normalizing keeps a diagonal lunge as fast as a straight one.
    v.normalize();
    move.slide = V2f(v.x * speed, v.y * speed);
}

// Insertion sort by weight, heaviest first, equal weights kept in list
// order: the lists are a handful long and this allocates nothing.
void sortByWeight(std::vector<uint32_t>& eids, std::vector<float>& weights)
{
    // Both lists must have the same length and are moved in step, so weights[i] keeps belonging to
    // eids[i]. The strict comparison in the inner loop is what leaves equal weights in their
    // order.
    for (size_t i = 1; i < eids.size(); ++i) {
        const uint32_t eid = eids[i];
        const float w = weights[i];
        size_t j = i;
        while (j > 0 && weights[j - 1] < w) {
            eids[j] = eids[j - 1];
            weights[j] = weights[j - 1];
            --j;
        }
        eids[j] = eid;
        weights[j] = w;
    }
}

}  // namespace

// Starts from the attacker's position, with x as the middle and y as the lower edge, then
// stretches and shifts the attack's box so that it reaches out in the attack direction while still
// overlapping the attacker. The caller must fill size.z beforehand.
void AttackSystem::getAttackRect(const System::Ent& attacker, V3f& out, V3f& size)
{
    const AttackComponent& attack = *attacker.attack;
    const gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(attack.dir));
    // Any direction with a sideways part, diagonals included, uses sizeH; the rest use sizeV.
    const V3f& box = v.x != 0.0f ? attack.sizeH : attack.sizeV;
    float w = box.x;
    float h = box.y;
    float x = attacker.position->pos.x;
    float y = attacker.position->pos.y;
    const float d = attacker.collision->size.y;
    const bool vertical = !isZero(attack.sizeV);
    if (v.y > 0.0f && vertical) {
        if (v.x == 0.0f) {
            // Straight up, the box starts at the attacker's lower edge and grows by the attacker's
            // depth, so the full attack height reaches beyond its upper edge.
            h += d;
        } else {
            y += 0.5f * d;
        }
    }
    if (v.y < 0.0f && vertical) {
        // Downwards the box is a fifth shorter, and going straight down its upper edge lines up
        // with the attacker's. With y 100, h 20 and d 10, h becomes 16 and y 94, so the box covers
        // 94 to 110 and the attacker 100 to 110.
        h = 0.8f * h;
        if (v.x == 0.0f) {
            y = y - h + d;
        } else {
            y = y - 0.5f * h + 0.5f * d;
        }
    }
    if (v.x != 0.0f) {
        // The middle moves by half the attack's width before the width grows by the attacker's.
        // With x 50, w 30 and an attacker 10 wide, facing right, x becomes 65 and w 40: the box
        // covers 45 to 85, from the attacker's back edge to 30 beyond its front.
        x += static_cast<float>(std::lroundf(0.5f * w)) * (v.x > 0.0f ? 1.0f : -1.0f);
        if (v.y == 0.0f) {
            y -= 0.25f * h;
        }
        w += attacker.collision->size.x;
    }
    out.x = std::round(x);
    out.y = std::round(y);
    // Sizes are rounded up, so rounding never makes the box smaller than computed.
    size.x = std::ceil(w);
    size.y = std::ceil(h);
    size.z = std::max(size.z, Area::blockSize.z);
}

bool AttackSystem::startAttack(System::Ent& attacker)
{
    AttackComponent& attack = *attacker.attack;
    if (attack.empty() || attack.isActive() || (isZero(attack.sizeH) && isZero(attack.sizeV))) {
        return false;
    }
    CompassDir dir = attacker.getAttackDir();
    // An attack with only a sideways box cannot go straight up or down, nor without a direction.
    // It takes the last sideways direction moved in, or failing that the side the sprite faces.
    // Diagonals pass, since they use sizeH.
    if (isZero(attack.sizeV) && (dir == kCompassNone || dir == kCompassS || dir == kCompassN)) {
        dir = attacker.move->lastDirX;
        if (dir == kCompassNone) {
            dir = attacker.render->flipX ? kCompassW : kCompassE;
        }
    }
    // The mirror case for an attack with only an up-and-down box. With no earlier vertical
    // direction to fall back on, a random draw picks north or south.
    if (isZero(attack.sizeH) && (dir == kCompassNone || dir == kCompassW || dir == kCompassE)) {
        dir = attacker.move->lastDirY;
        if (dir == kCompassNone) {
            dir = drand(2) == 0 ? kCompassN : kCompassS;
        }
    }
    attack.startTimer();
    // The count's parity also chooses between the two shooting poses in shooterLetsFly.
    attack.attackCount += 1;
    attack.dir = dir;
    if (attacker.move->full()) {
        attacker.move->lastDir = dir;
        attacker.move->applyMomentum(dir, 0.5);
    }
    return true;
}

namespace {

// A new shot turns its sprite to the side it flies to at once.
void faceSideways(System::Ent& shot, CompassDir dir)
{
    if (shot.render->full()) {
        shot.render->flipCooldown = 0;
        shot.render->setFlipX(dir);
    }
}

// The shooter's side of a shot: it looks the way it shoots, plays its
// shooting pose once (the second one on odd attacks, when it has one)
// unless it is shooting already, and its shooting sound.
void shooterLetsFly(System::Ent& shooter, CompassDir dir)
{
    // A swing that is still running keeps its direction; changing it here would turn its hit box
    // in the middle of the strike.
    if (shooter.attack->full() && !shooter.attack->isActive()) {
        shooter.attack->dir = dir;
        if (shooter.move->full()) {
            shooter.move->lastDir = dir;
        }
    }
    const Profile* profile = shooter.profile->full() ? shooter.profile->profile : nullptr;
    if (profile == nullptr) {
        return;
    }
    if (shooter.render->full() && shooter.render->animName.find("shoot") == std::string::npos) {
        // The second pose needs an odd attackCount and an animation for the shooter's skin. A
        // count of 3 picks "shoot2" if the profile has it; a count of 4 picks "shoot".
        const bool second = shooter.attack->full() && shooter.attack->attackCount % 2 == 1 &&
                            profile->hasAnimation(RenderSystem::getAnimKey(shooter, "shoot2", false),
                                                  shooter.render->skin);
        const std::string key = RenderSystem::getAnimKey(shooter, second ? "shoot2" : "shoot", false);
        if (profile->hasAnimation(key, shooter.render->skin)) {
            shooter.render->setAnimation(key, 0, RenderSystem::getAnimKey(shooter, "idle", false), -1);
            if (shooter.move->full()) {
                shooter.render->setFlipX(shooter.move->lastDir);
            }
            shooter.render->flags &= ~kRenderAnimOverridable;
        }
    }
    // The sound plays on each call that gets this far, even when the pose was already running and
    // was not restarted.
    profile->playSound("shoot", false, shooter.eid, false);
}

// A shot with a "release" pose plays it so that it ends as the shot's
// time runs out. Its time is counted in game steps, so the pose is started
// on the same clock: the sprite's own clock falls behind in a frame that
// runs several steps, and the shot would be gone before its pose began.
void scheduleRelease(System::Ent& shot, float lifetime)
{
    const Profile* profile = shot.profile->profile;
    if (profile == nullptr || shot.render->sprite == nullptr || !profile->hasAnimation("release", shot.render->skin)) {
        return;
    }
    // A lifetime of 2 seconds with a pose of 0.5 starts the pose at 1.5. If the pose is longer
    // than the lifetime, it starts at once instead of at a negative time.
    const float at = std::max(0.0f, lifetime - profile->getAnimDuration("release", shot.render->skin));
    Tick::scheduleForEntity(shot.eid, at, [](uint32_t eid) {
        // The Ent is looked up again when the pose is due, and its render component checked again,
        // because the shot may have changed since it was scheduled.
        System::Ent released(eid);
        if (released.render->full()) {
            released.render->setAnimation("release", 0);
            released.render->flags &= ~kRenderAnimOverridable;
        }
    });
}

}  // namespace

uint32_t AttackSystem::startShot(uint32_t owner, uint32_t target, const std::string& name, const V3f& position,
                                 CompassDir dir, float lifetime, const gx::Color3B& tint)
{
    System::Ent shooter(owner);
    // Only an owner that has health can be refused as dead; one without a health component may
    // still shoot.
    if (shooter.health->full() && shooter.health->hp < 1) {
        return 0;
    }
    // This comes before the name check, so an empty name still gives the shooter its pose and
    // sound although no shot is made.
    shooterLetsFly(shooter, dir);
    if (name.empty()) {
        return 0;
    }
    // A shot is a creature of its profile, placed where it is let fly and
    // owned by its shooter: its hit box, and a thrown weapon's way home.
    const uint32_t shot = Area::area().createAI(name, position, true, owner, 0, -1, -1, 0);
    if (shot == 0) {
        return 0;
    }
    System::Ent ent(shot);
    if (ent.move->full()) {
        ent.move->lastDir = dir;
    }
    if (ent.render->full() && ent.render->sprite != nullptr) {
        ent.render->sprite->setColor(tint);
    }
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->playSound("launch", false, shot, false);
        if (ent.profile->profile->hasAnimation("launch")) {
            ent.setAnimation("launch", 0, "run", -1);
        }
    }
    if (ent.ai->full()) {
        AIComponent& ai = *ent.ai;
        // A shot with a behaviour flies on its own: its timer is its lifetime.
        if (ai.behavior->isValid()) {
            ai.mood = kMoodTree;
            ai.timer = lifetime;
        }
        // It sets off towards its target, or straight the way it was let fly.
        if ((ai.flags & AIComponent::kVectorMovement) != 0) {
            const System::Ent aim(target);
            // Without a target position the direction is random. Otherwise it runs from the launch
            // point to the target in all three axes, and is scaled to length 1 below; a target
            // exactly at the launch point gives a zero vector, which avoids a division by zero.
            V3f towards = aim.position->full() ? aim.position->pos - position : V3f(drandf(), drandf(), 0);
            const float length = std::sqrt(static_cast<float>(towards.x * towards.x + towards.y * towards.y +
                                                              towards.z * towards.z));
            ai.vector = length > 0 ? towards * (1.0f / length) : V3f();
            faceSideways(ent, ai.vector.x < 0 ? kCompassW : kCompassE);
        } else {
            ai.dir = dir;
            faceSideways(ent, dir);
            AISystem::applyInput(ent, true);
            // The position is written again after applyInput, so the shot starts exactly where the
            // caller asked whatever the input step did to it.
            ent.position->pos = position;
            ent.position->lastPos = position;
        }
    }
    if (ent.shadow().full() && ent.render->sprite != nullptr) {
        ent.shadow().allocSprites(1, *ent.render->sprite);
    }
    // The mood is read only now because a valid behaviour has replaced it with kMoodTree above. A
    // shot still in the exploding mood is thrown upwards and gets no release pose.
    if (ent.ai->full() && ent.ai->mood == kMoodExplode) {
        if (ent.move->full()) {
            ent.move->zVelocity = ent.move->speed.z;
        }
    } else {
        if (ent.move->full()) {
            ent.move->lastDir = dir;
        }
        scheduleRelease(ent, lifetime);
    }
    return shot;
}

void AttackSystem::tick(double dt)
{
    // Nothing advances during a pause, the clash clock included.
    if (Game::isPaused()) {
        return;
    }
    _clashAccumulator += dt;
    // Clashes and shields may touch other attackers' state, never the list.
    const std::vector<uint32_t>& eids = Entity::getAll(AttackComponent::cid);
    for (size_t i = 0; i < eids.size(); ++i) {
        System::Ent ent(eids[i]);
        AttackComponent& attack = *ent.attack;
        if (attack.empty() || ent.position->empty()) {
            continue;
        }
        // Taken before the timer is lowered, so that the step in which the strike begins can be
        // told from those that follow.
        const bool wasStriking = attack.isNowAttacking();
        attack.timer = std::max(0.0, attack.timer - dt);
        // When the combo's time runs out its count is lost; any time left keeps the count.
        if (attack.comboTimer > 0) {
            attack.comboTimer -= dt;
            if (attack.comboTimer <= 0) {
                attack.comboTimer = 0;
                attack.comboCount = 0;
            }
        }
        // Dead attackers and those not striking at the moment have their box parked on every step,
        // so a finished swing cannot go on hitting. Shields are handled only here, so a strike
        // leaves the shield as it is.
        if ((ent.health->full() && ent.health->hp < 1) || !attack.isNowAttacking()) {
            parkBox(attack.boxEid);
            // A shield goes up once its holder has been idle for more than 0.2 seconds, or while
            // the celebrate input is set.
            const bool raised =
                ent.move->idleTime > 0.2 || (ent.input->flags & kInputCelebrate) != 0;
            tickShield(ent, countShields(*ent.gear), raised);
            continue;
        }
        // The box must be placed before tryClash, which compares it with the other attackers'
        // swings.
        placeBox(ent);
        tryClash(ent);
        // The attack is checked again because a clash in this same step may have stopped it.
        if (!wasStriking && attack.isActive()) {
            lunge(ent);
        }
    }
}

void AttackSystem::animate(double dt, double alpha)
{
    (void)dt;
    (void)alpha;
}

// Weighs and sorts the targets, then hands each one a share of what is left through
// HealthSystem::changeHP. Only accepted changes reduce the remainder, so damage refused by one
// target stays available to those after it.
bool AttackSystem::distributeDamage(System::Ent& source, std::vector<uint32_t>& targets, int damage)
{
    if (targets.empty()) {
        return false;
    }
    const int total = std::abs(damage);
    int remaining = total;
    // Kept between calls to reuse its memory. It is not read after sortByWeight, so a nested call
    // made from changeHP could not disturb the sharing below.
    static std::vector<float> weights;
    weights.clear();
    const V3f& from = source.position->pos;
    for (uint32_t eid : targets) {
        const V3f& at = System::Ent::getPosition(eid).pos;
        const float distance = gx::Vec2(at.x - from.x, at.y - from.y).length();
        // The weight is maximum health as a part of hp(10), plus 1 for a foe, plus a hundredth of
        // the distance, so farther targets weigh more. A foe with half of hp(10) at distance 50
        // gets 0.5 + 1 + 0.5 = 2.
        float w = static_cast<float>(System::Ent::getHealth(eid).maxHp) / static_cast<float>(Constants::hp(10.0f));
        if ((System::Ent::getCollision(eid).baseCategory & CollisionComponent::kFoe) != 0) {
            w += 1.0f;
        }
        weights.push_back(w + distance / 100.0f);
    }
    sortByWeight(targets, weights);

    const int n = static_cast<int>(targets.size());
    const bool maximum = (source.collision->flags & CollisionComponent::kDamageMaximum) != 0;
    int i = 0;
    for (uint32_t eid : targets) {
        const HealthComponent& health = System::Ent::getHealth(eid);
        if (health.empty()) {
            continue;
        }
        int share;
        if (maximum || (health.flags & HealthComponent::kTakeMaxDamage) != 0) {
            share = total;
        } else {
            // A lone target gets everything; otherwise the first gets half and the others the
            // remainder divided by n - 1, all rounded up. If every change is accepted, 10 over two
            // targets gives 5 and 5, and 10 over three gives 5, 3 and 1.
            if (n == 1) {
                share = remaining;
            } else if (i == 0) {
                share = static_cast<int>(std::ceil(0.5f * static_cast<float>(remaining)));
            } else {
                share = static_cast<int>(std::ceil(static_cast<float>(remaining) / static_cast<float>(n - 1)));
            }
            share = std::min(share, remaining);
        }
        // Each target with health is charged at least 1, even when nothing remains. Damage of 1
        // over three targets asks 1 of each, which can take remaining down to -2.
        share = std::max(share, 1);
        ++i;
        if (HealthSystem::changeHP(eid, -share, source.eid)) {
            remaining -= share;
        }
    }
    if (source.collision->full()) {
        // The clamp keeps the credit within the total when minimum or full shares have pushed
        // remaining below zero. Full damage of 4 to three targets leaves -8, yet 4 is credited.
        source.collision->damageDealt += total - clampi(remaining, 0, total);
    }
    return remaining != total;
}

uint32_t AttackSystem::aoeDamage(const V3f& position, const V3f& size, int damage, uint64_t category,
                                 uint64_t flags)
{
    Area& area = Area::area();
    const uint32_t eid = area.autoEntity("aoe", position);
    System::Ent ent(eid);
    if (eid == 0 || ent.attack->empty() || ent.collision->empty()) {
        return eid;
    }
    // The flags go on the entity itself; placeBox copies them to the hit box when the attack
    // strikes.
    ent.collision->flags = flags;
    AttackComponent& attack = *ent.attack;
    attack.damage = damage;
    attack.dir = kCompassNone;
    attack.category = category;
    attack.createCollision(eid);
    // At this point startAttack sees the entity's own box sizes, which must not both be zero or no
    // attack starts. The caller's size replaces them just below, before a tick places the box.
    startAttack(ent);
    // The entity outlives its attack by a sixtieth of a second. A delay of 0.1 and a duration of
    // 0.2 remove it after about 0.317 seconds.
    area.deleteEntity(eid, static_cast<float>(attack.delay + attack.duration + 1.0 / 60.0));
    // Both sizes are set so that the box is the same whichever one getAttackRect picks.
    attack.sizeH = size;
    attack.sizeV = size;
    ent.collision->size = size;
    return eid;
}

uint32_t AttackSystem::explosiveDamage(uint32_t source, const V3f& centre, const V3f& size, int damage)
{
    const Area& area = Area::area();
    // The blast's own span cut to the area: the box always holds the
    // centre of a blast inside the area.
    const auto clip = [](float c, float s, float extent, float& lo, float& length) {
        // With c 10, s 40 and an extent of 100, the span -10 to 30 becomes lo 0 and length 30. A
        // span wholly outside ends with length 0, not a negative one.
        lo = std::max(c - 0.5f * s, 0.0f);
        const float hi = std::min(c + 0.5f * s, extent);
        length = std::max(hi - lo, 0.0f);
    };
    float left, width, bottom, depth;
    clip(centre.x, size.x, area.size.x, left, width);
    clip(centre.y, size.y, area.size.y, bottom, depth);
    // x is the middle of the clipped span and y its lower edge, as boxes are placed elsewhere
    // here. After clipping, the middle may differ from centre.x.
    const V3f box(left + 0.5f * width, bottom, 0.0f);
    const V3f boxSize(width, depth, 10.0f * Area::blockSize.z);
    const CollisionComponent& collision = System::Ent::getCollision(source);
    return aoeDamage(box, boxSize, -damage, collision.category, collision.flags);
}

uint32_t AttackSystem::createLighter(const V3f& position, CompassDir dir, bool burst)
{
    Area& area = Area::area();
    const uint32_t eid = area.autoEntity("lighter", position);
    System::Ent ent(eid);
    if (eid == 0 || ent.attack->empty()) {
        return eid;
    }
    AttackComponent& attack = *ent.attack;
    // Without a sword on the first hero, the flame's damage is raised by hp(0.5).
    if (GameScene::hero(0)->gear->count(kItemSword) <= 0) {
        attack.damage += Constants::hp(0.5f);
    }
    attack.createCollision(eid);
    attack.dir = burst ? kCompassNone : dir;
    startAttack(ent);
    // The flame is removed after one second, whatever the length of its attack.
    area.deleteEntity(eid, 1.0f);
    if (burst) {
        const V3f& bs = Area::blockSize;
        const bool vertical = dir == kCompassS || dir == kCompassN;
        // The burst box is long in the direction of dir. With blocks of 16 by 16, north or south
        // gives 12 by 24 moved down by 4.5, and other directions give 24 by 12 moved up by 2.25.
        const V3f box = vertical ? V3f(0.75f * bs.x, 1.5f * bs.y, bs.z) : V3f(1.5f * bs.x, 0.75f * bs.y, bs.z);
        const float sign = vertical ? -1.0f : 1.0f;
        attack.sizeH = box;
        attack.sizeV = box;
        if (ent.position->full()) {
            ent.position->pos.y += sign * 0.1875f * box.y;
            ent.position->lastPos = ent.position->pos;
        }
    }
    return eid;
}

uint32_t AttackSystem::find(uint64_t mask)
{
    for (uint32_t eid : Entity::getAll(AttackComponent::cid)) {
        // One shared bit is enough, and the attack need not be running. A mask of 0 matches
        // nothing.
        if ((System::Ent::getAttack(eid).category & mask) != 0) {
            return eid;
        }
    }
    return 0;
}

uint32_t AttackSystem::findCollisionEidParent(uint32_t boxEid)
{
    // Without this check, eid 0 would match any attack whose boxEid is 0.
    if (boxEid == 0) {
        return 0;
    }
    for (uint32_t eid : Entity::getAll(AttackComponent::cid)) {
        if (System::Ent::getAttack(eid).boxEid == boxEid) {
            return eid;
        }
    }
    return 0;
}

void AttackSystem::setState(System::Ent& hero)
{
    if (hero.attack->empty() || hero.profile->profile == nullptr || hero.profile->profile->getTitle() != "Vod") {
        return;
    }
    // The damage is worked out from the profile on each call, with 1 as the default, so repeated
    // calls do not pile up the chip's doubling.
    int damage = Constants::hp(hero.profile->getFloat("attack.damage", 1.0f));
    if (hero.gear->count(kItemChip) > 0) {
        damage *= 2;
    }
    hero.attack->damage = damage;
}

void AttackSystem::clear()
{
    _clashAccumulator = 0;
}
