// The bomb: its fuse, an early blast when a thrown bomb lands, and the
// blast itself: damage at the centre, then rings of damage boxes growing
// outwards, the bomb's removal, a burn mark, and the shake, sounds and
// effects around it. The hero's plain bombs take the element of a crafted
// bomb the hero holds.
//
// The blast's later moments are callbacks on the fixed-step clock; each one
// keeps the area it belongs to and does nothing once the game is elsewhere.
#include <algorithm>
#include <string>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/AISystem_local.h"
#include "systems/AttackSystem.h"
#include "systems/StorySystem.h"

namespace {

using Ent = System::Ent;
constexpr PatternType kPatternBeforeBoss8 = 42;
constexpr FluxType kFluxVozDeath = 27;

// Seconds of the fuse, and of the companion's last moments after a super
// bomb.
constexpr double kFuse = 3.0;
constexpr float kVozDeathDelay = 2.4f;
constexpr float kBurnMarkDelay = 0.6f;

// The live category bit a crafted bomb (fire .. fear bomb) adds: the
// element bits fire .. fear are consecutive, like the bombs.
uint64_t elementBit(ItemType craftedBomb)
{
    return craftedBomb >= 24 && craftedBomb <= 28 ? CollisionComponent::kFire << (craftedBomb - 24) : 0;
}

// A crafted bomb's element: its motes and its burst of particles, 3 s each.
void elementBlast(uint32_t eid, ItemType craftedBomb)
{
    switch (craftedBomb) {
        case kItemFireBomb:
            Anims::fireParticles(eid, 3);
            Anims::fireExplosion(eid, 3, 0.618f, 70);
            break;
        case kItemIceBomb:
            Anims::iceParticles(eid, 3);
            Anims::iceExplosion(eid, 3, 70);
            break;
        case kItemLightningBomb:
            Anims::lightningParticles(eid, 3);
            Anims::lightningExplosion(eid, 3, 70);
            break;
        case kItemPoisonBomb:
            Anims::poisonParticles(eid, 3);
            Anims::poisonExplosion(eid, 3, 70);
            break;
        case kItemFearBomb:
            Anims::fearParticles(eid, 3);
            Anims::fearExplosion(eid, 3, 70);
            break;
        default:
            break;
    }
}

// The four boxes of ring i around pos: west and east columns, north and
// south rows, each a little wider than the last ring's.
void ringDamage(uint32_t eid, const V3f& pos, int i, int damage)
{
    const V3f& bs = Area::blockSize;
    const float fi = static_cast<float>(i);
    const V3f column(0.5f * bs.x, (2 * fi + 4) * bs.y, bs.z);
    const V3f row((fi + 3.5f) * bs.x, bs.y, bs.z);
    const float side = (0.5f * fi + 2) * bs.x;
    const float reach = (fi + 1.5f) * bs.y;
    AttackSystem::explosiveDamage(eid, V3f(pos.x - side, pos.y, pos.z), column, damage);
    AttackSystem::explosiveDamage(eid, V3f(pos.x + side, pos.y, pos.z), column, damage);
    AttackSystem::explosiveDamage(eid, V3f(pos.x, pos.y + reach, pos.z), row, damage);
    AttackSystem::explosiveDamage(eid, V3f(pos.x, pos.y - reach, pos.z), row, damage);
}

// A thrown bomb touched the ground while its fuse burns: it blows in the
// next step.
bool landed(Ent& ent)
{
    const MoveComponent& move = *ent.move;
    return move.full() && move.speed.z > 0 && ent.ai->timer > 0 &&
           static_cast<float>(Area::area().getTileMaxZClamped(ent.position->pos)) >= ent.position->pos.z;
}

void blast(Ent& ent, bool explosion)
{
    const uint32_t eid = ent.eid;
    const uint64_t base = ent.collision->baseCategory;
    const bool super = (base & CollisionComponent::kSuperBomb) != 0;
    const bool hostile = (base & (CollisionComponent::kFoe | CollisionComponent::kShotFoe)) != 0;
    Area& area = Area::area();

    // The element: the hero's plain bombs take that of a crafted bomb the
    // hero holds; a foe's bomb in the fear region frightens. The smoke takes
    // the element's colour.
    gx::Color3B color = gx::Color3B::WHITE;
    if (!super && !hostile && !explosion) {
        const ItemType crafted = Ent::getGear(Game::getMyPlayerEid(0)).findCraftedBomb();
        if (crafted != 0) {
            color = Constants::getItemColor(crafted);
            if (ent.collision->full()) {
                ent.collision->category |= elementBit(crafted);
            }
            elementBlast(eid, crafted);
        }
    } else if (hostile && area.styleChar == '9') {
        color = Constants::getItemColor(kItemFearBomb);
        if (ent.collision->full()) {
            ent.collision->category |= elementBit(kItemFearBomb);
        }
    }

    // A scales the effects; the first damage comes first seconds after.
    const float scale = super && !explosion ? 2.4f : explosion ? 1.0f : 0.6f;
    const float first = explosion ? (super ? 0.6666667f : 0.1f) : (super ? 1.6f : 0.1f);
    const Profile* profile = ent.profile->profile;
    float hearts = 1.0f;
    if (profile != nullptr && !profile->getAttribute("ai.explosiveDamage").isNull()) {
        hearts = static_cast<float>(profile->getAttribute("ai.explosiveDamage").getFloat());
    }
    const int damage = Constants::hp(hearts);
    const bool wide = explosion || super;
    const int count = wide ? std::max(area.width, area.height) : 5;
    const float step = wide ? 0.055f : 0.04f;

    // It never runs a mood again; the timer stays run out.
    ent.ai->mood = kMoodTree;
    const double x = ent.position->pos.x;
    const double y = ent.position->pos.y;
    Kit::log("%s %u exploded at (%.0f, %.0f)", super ? "SuperBomb" : explosion ? "Explosion" : "Bomb", eid, x, y);
    if (profile != nullptr) {
        profile->playSound("release", false, eid, false);
    }

    const char* status = super ? "superBombExploding" : "bombExploding";
    if (!hostile && !explosion) {
        StorySystem::setStatus(status, true);
    }
    Lens::pushEffect(explosion ? new Lens::Shake(0.8, 10.0f) : new Lens::Shake(1.5 * scale, 2.5f));
    Anims::roofDebris(3.0f);

    // A bomb the top hat carries drops from it.
    const uint32_t hat = AttackSystem::find(CollisionComponent::kTophat);
    if (hat != 0) {
        std::vector<PositionComponent::Chain>& chain = Ent(hat).position->chain;
        const auto carried = std::remove(chain.begin(), chain.end(), eid);
        if (carried != chain.end()) {
            chain.erase(carried, chain.end());
            if (ent.render->sprite != nullptr) {
                ent.render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.0f));
            }
        }
    }

    const V3i world = World::getPos();
    const V3f pos = ent.position->pos;
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [world, eid, pos, damage] {
            if (World::getPos() == world) {
                const V3f& bs = Area::blockSize;
                AttackSystem::explosiveDamage(eid, pos, V3f(3 * bs.x, 3 * bs.y, 3 * bs.z), damage);
            }
        },
        first);
    for (int i = 0; i < count; ++i) {
        Tick::scheduleBeforeTick(
            [world, eid, pos, damage, i] {
                if (World::getPos() == world) {
                    ringDamage(eid, pos, i, damage);
                }
            },
            first + static_cast<float>(i + 1) * step);
    }
    Tick::scheduleBeforeTick(
        [world, eid] {
            if (World::getPos() == world) {
                Area::area().deleteEntity(eid);
            }
        },
        first + static_cast<float>(count + 1) * step);
    Tick::scheduleBeforeTick(
        [world, eid, stamp, pos, status, hostile, explosion] {
            if (World::getPos() != world) {
                return;
            }
            if (Entity::getStamp(eid) == stamp) {
                Sprite* sprite = Ent(eid).render->sprite;
                if (sprite != nullptr) {
                    sprite->setVisible(false);
                }
            }
            Anims::burnMark(gx::Vec2(pos.x, pos.y + 2), "FireBurn#.png", 1.0f);
            if (!hostile && !explosion) {
                StorySystem::setStatus(status, true);
            }
        },
        kBurnMarkDelay);

    gx::Layer* layer = GameScene::getMainLayer();
    if (layer != nullptr) {
        // The release flash, then the blast itself.
        if (profile != nullptr) {
            Sprite* flash = Anims::separateAnim(layer, RenderComponent::getZOrder(kZOrderMid, 0, pos),
                                                profile->getAnimation("release"), gx::Vec2(pos.x, pos.y - 6), 0);
            flash->setOpacity(120);
            flash->setBlendFunc(gx::BlendFunc::ADDITIVE);
        }
        if (super) {
            Anims::explosionTriangle(*layer, 3000, gx::Vec2(pos.x, pos.y + 6), scale);
        } else if (explosion) {
            Anims::explosionGram(*layer, RenderComponent::getZOrder(kZOrderMid, -125), gx::Vec2(pos.x, pos.y + 5),
                                 4 * scale);
        } else {
            Anims::explosionOval(*layer, 3000, gx::Vec2(pos.x, pos.y + 5), scale, 128);
            Anims::dust(gx::Vec2(pos.x, pos.y), 8, scale);
            Anims::smoke(gx::Vec2(pos.x, pos.y + 12), gx::Vec2(64, 48), 8, 7.0f, 1.0f, 62, color, 0);
            Anims::smoke(gx::Vec2(pos.x, pos.y + 12), gx::Vec2(64, 48), 8, 7.0f, 1.0f, 62, gx::Color3B::BLACK, 0);
            Anims::energyWave(gx::Vec2(pos.x, pos.y + 3), 1.618f, 3.0f, 128, gx::Color3B::WHITE);
        }
    } else {
        // No play scene to draw on (a run without a window): the request
        // stays on the list all the same.
        Anims::request(Anims::Effect{super ? "explosionTriangle" : explosion ? "explosionGram" : "explosionOval", eid,
                                     pos, 1, explosion && !super ? 4 * scale : scale});
    }

    // A super bomb set off where no foe is left (or before the last boss)
    // ends the companion when the hero carries more than one.
    if (!super) {
        return;
    }
    if (area.pattern != kPatternBeforeBoss8 && AISystem::countLive(CollisionComponent::kFoe) > 0) {
        return;
    }
    if (GameScene::hero(0)->gear->count(kItemVoz) > 1) {
        Tick::scheduleBeforeTick(
            [] { Flux::transition(World::getPos(), Game::getMyPlayerEid(0), kFluxVozDeath); }, kVozDeathDelay);
    }
}

}  // namespace

namespace AIBehave {

void moodExplode(Ent& ent)
{
    AIComponent& ai = *ent.ai;
    const Profile* profile = ent.profile->profile;
    const bool explosion = profile != nullptr && profile->getTitle() == "SuperExplosion";
    if (ai.timer == AIComponent::kTimerNotStarted) {
        if (explosion) {
            ai.timer = 0;
            return;
        }
        ai.timer = kFuse;
        for (int i = 0; i < 3; ++i) {
            Anims::playSound(ent.eid, "tick", static_cast<float>(i * kFuse / 3), false);
        }
        return;
    }
    if (ai.timer != AIComponent::kTimerRanOut) {
        if (landed(ent)) {
            ai.timer = 0;
            ent.move->dir = kCompassNone;
            ai.dir = kCompassNone;
            ai.vector = V3f();
            ent.move->slide = V2f();
            ent.move->accel = 0;
        }
        return;
    }
    blast(ent, explosion);
}

}  // namespace AIBehave
