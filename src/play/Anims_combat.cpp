// What fighting and moving fast look like: the red corners of a hurt
// player, blood drops and their stains, spark streaks, knock-back dust
// and the after-images of a dash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "renderer/GXMathBase.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr TileType kWallTile = 16;
constexpr TileType kFallTile = 20;
constexpr ColorType kCombatDirt = 0;
// A landing drop brings forth a Wyrm only while there is room for it.
constexpr uint32_t kMostLiveEntities = 2047;
constexpr uint32_t kMostWyrms = 255;

// A landed drop: its sound, under the entities, maybe a Wyrm, then it
// slowly dries to the stain's opacity.
void bloodLanded(gx::Node* drop, const gx::Vec2& land)
{
    Profile::get(kCommon)->playSound("splat", land);
    // The same order as the saved stain gets in Anims::blood, so the live drop and its stain lie
    // at one depth.
    drop->setGlobalZOrder(-996);
    const long roll = drand(100);
    // The cheap roll is tested first, so the entities are counted only for drops that could bring
    // forth a Wyrm.
    if (roll < 42 && Entity::count() <= kMostLiveEntities && NameComponent::count("Wyrm", 0, 0) <= kMostWyrms) {
        Area::area().autoEntity("Wyrm", V3f(land.x, land.y, 0));
    }
    // The ease keeps the drop near its first opacity for most of the 30 seconds and does the
    // drying towards the end. 97 is the opacity the saved stain is given.
    drop->runAction(gx::EaseExponentialIn::create(gx::FadeTo::create(30, 97)));
}

// One puff at the entity's feet. Runs from the timer that knockbackDust sets, so position, facing
// and layer are looked up anew each time and the puffs follow an entity that is still sliding.
void knockbackPuff(unsigned eid)
{
    gx::Layer* layer = GameScene::getMainLayer();
    gx::Animation* animation = Profile::get(kCommon)->getAnimation("knockbackDust");
    if (layer == nullptr) {
        return;
    }
    const Area& area = Area::area();
    const V3f& at = System::Ent::getPosition(eid).pos;
    // The order falls as y rises, so things lower on the screen cover those above: at y 300 the
    // puff gets 1000 - 300 - 1 = 699.
    Sprite* puff = Kit::sprite(nullptr, "KnockbackDust0.png", true, gx::Vec2(at.x, at.y), gx::Vec2(0.5f, 0), layer,
                               1000 - at.y - 1, gx::Color3B::WHITE);
    puff->setUserData(Anims::areaKey());
    const RenderComponent& render = System::Ent::getRender(eid);
    puff->setFlippedX(render.full() && render.sprite != nullptr && render.sprite->isFlippedX());
    // Areas whose z is not 0 colour the dust from their own dirt, toned by 0.808; at z 0 it is a
    // fixed sandy brown.
    puff->setColor(area.pos.z != 0 ? applyTone(area.getColor(kCombatDirt, gx::Color3B::WHITE), 0.808f)
                                   : gx::Color3B(192, 150, 100));
    // Without frames there is no animation whose end could remove the puff, so it is taken off
    // here instead of staying on the layer.
    if (animation == nullptr || animation->getFrames().empty()) {
        puff->removeFromParentAndCleanup(true);
        return;
    }
    puff->runAction(gx::Sequence::createWithTwoActions(gx::Animate::create(animation), gx::RemoveSelf::create()));
}

}  // namespace

// Flashes a red mark in each corner of the window: up to the given opacity during fadeIn, back to
// nothing during fadeOut, then hidden. The four sprites outlive the call, and a new call restarts
// them even in the middle of a flash.
void Anims::hurt(float fadeIn, float fadeOut, int opacity)
{
    // Made once, kept for the run; put back on the scene if it was rebuilt.
    static Sprite* hudHurt[4] = {nullptr, nullptr, nullptr, nullptr};
    gx::Node* parent = Game::parent();
    if (parent == nullptr) {
        return;
    }
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    for (int j = 0; j < 4; ++j) {
        if (hudHurt[j] != nullptr && hudHurt[j]->getParent() == parent) {
            continue;
        }
        // Bit 0 of j picks the side and bit 1 the height: 0 is bottom left, 1 bottom right, 2 top
        // left, 3 top right. The corner serves both as the share of the window size and as the
        // anchor, so j = 3 puts the sprite's own top right corner at (width, height).
        const bool right = (j & 1) != 0;
        const bool top = (j & 2) != 0;
        const gx::Vec2 corner(right ? 1.0f : 0.0f, top ? 1.0f : 0.0f);
        if (hudHurt[j] != nullptr) {
            hudHurt[j]->removeFromParent();
            hudHurt[j]->release();
        }
        Sprite* sprite = Kit::sprite(nullptr, "HurtIndicator0.png", true,
                                     gx::Vec2(corner.x * win.width, corner.y * win.height), corner, parent, 0,
                                     gx::Color3B::WHITE);
        // The static array needs its own reference: without it the getParent test of a later call
        // could read a sprite that went away with its scene.
        sprite->retain();
        sprite->setGlobalZOrder(RenderComponent::getZOrder(kZOrderHigh, 1));
        sprite->setCameraMask(GameScene::getLastCameraFlag(), true);
        sprite->setColor(gx::Color3B(32, 0, 0));
        // The picture is used unflipped at the top left and mirrored for the other corners.
        sprite->setFlippedX(right);
        sprite->setFlippedY(!top);
        sprite->setVisible(false);
        hudHurt[j] = sprite;
    }
    const int peak = clampi(opacity, 0, 255);
    // With no fade-in the flash begins at its peak instead of rising from 0.
    const int start = fadeIn > 0 ? 0 : peak;
    for (Sprite* sprite : hudHurt) {
        Kit::setSpriteFrame(sprite, Kit::format("HurtIndicator%ld.png", drand(4)));
        sprite->setScale(0.5f + 0.5f * drandf01());
        sprite->setOpacity(static_cast<uint8_t>(start));
        sprite->setVisible(true);
        // The fade and the final Hide of an earlier flash must go before the new sequence starts,
        // or they would dim and hide this one too early.
        sprite->stopAllActions();
        sprite->runAction(gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(fadeIn, static_cast<uint8_t>(peak))),
                                               gx::FadeTo::create(fadeOut, 0), gx::Hide::create(), nullptr));
    }
}

// Throws count drops from pos. Everything about a drop's path is settled before it flies: the
// landing point is computed first, the tile there decides what becomes of the drop, and the
// actions then play it out. The effect is passed to request before the layer is tested, so that
// happens even when nothing can be drawn.
void Anims::blood(gx::Node& parent, const gx::Vec2& pos, const gx::Vec2& velocity, int count,
                  const gx::Color3B& /*color*/, float spread, float height)
{
    request(Effect{"blood", 0, V3f(pos.x, pos.y, 0), count, 0});
    if (GameScene::getMainLayer() == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const V3i area = World::getPos();
    gx::Vec2 v = velocity;
    if (drandf01() < 0.5f) {  // a bigger splash
        spread *= 1.618f;
        v.y *= 3.618f;
    }
    for (int i = 0; i < count; ++i) {
        const std::string image = drawnFrame("Blood#.png");
        // r1 steers the drop sideways at the start and again at the landing, and further down it
        // also sets height and flight time, so one number keeps the whole arc consistent.
        const float r1 = drandf();
        const gx::Vec2 start(pos.x + r1 * v.x * 0.2f, pos.y + v.y * 0.25f);
        const float r2 = drandf01();
        // With v.y = 40 the drop starts 10 above pos.y; r2 = 1 lets it fall 7.5 to land 2.5 above
        // pos.y, while r2 = 0 lands it at its starting height.
        const gx::Vec2 land(start.x + px * spread * r1, start.y - 0.75f * r2 * v.y * 0.25f);
        // Taking off half a block before rounding gives the column that contains the point: with
        // blocks 32 wide, x = 70 gives 2.19 - 0.5 = 1.69, rounded to column 2, which spans 64 to
        // 96.
        const TileType tile =
            Blocks::get(area, static_cast<int>(std::lround(land.x / Blocks::blockSizeX - 0.5f)),
                        static_cast<int>(std::lround((land.y - 0.4f * Area::blockSize.y) / Blocks::blockSizeY)));
        const bool sinks = std::find(kTilesSink->begin(), kTilesSink->end(), tile) != kTilesSink->end();
        const bool outside = tile == kWallTile || !Area::area().isWithinArea(V3f(land.x, land.y, 0), 0);

        // The order comes from pos.y and not from the drop's own start, so all drops of one splash
        // share a depth while they fly.
        Sprite* drop = Kit::sprite(nullptr, image, false, start, gx::Vec2(0.5f, 0), &parent,
                                   1000 - std::trunc(pos.y), gx::Color3B::WHITE);
        // The blank sprite is shared by every caller the pool could not serve, so no drop's state
        // or actions may be put on it.
        if (drop->isBlank()) {
            continue;
        }
        drop->setOpacity(157);
        drop->setUserData(Anims::areaKey());
        // Drops thrown far to the side fly lower and shorter. For r1 = 0.5, w is 0.5 and t is 0.4
        // + 0.309 = 0.709 seconds; for r1 = 0, t is 1.109. The six scale steps of q = 0.1666 * t
        // add up to nearly t, so the wobble ends as the drop lands.
        const float w = 1 - std::fabs(r1);
        const float t = 0.8f * w + 0.309f;
        const float q = 0.1666f * t;
        drop->runAction(gx::Sequence::create(gx::ScaleTo::create(q, 1, 1), gx::ScaleTo::create(q, 1, 2),
                                             gx::ScaleTo::create(q, 1, 1), gx::ScaleTo::create(q, 1, 2),
                                             gx::ScaleTo::create(q, 1, 1), gx::ScaleTo::create(q, 1, 1), nullptr));
        // land is captured by value because the callback runs long after this loop has ended.
        drop->runAction(gx::Sequence::createWithTwoActions(
            gx::JumpTo::create(t, land, (w * height + 6) * px, 1),
            gx::CallFuncN::create([land](gx::Node* self) { bloodLanded(self, land); })));
        if (!sinks) {
            if (outside) {
                // A drop that lands in a wall or beyond the area leaves no saved stain; it is
                // removed 2 seconds after its flight.
                drop->runAction(gx::Sequence::create(gx::DelayTime::create(t), gx::FadeTo::create(2, 0),
                                                     gx::RemoveSelf::create(), nullptr));
            } else {
                // Saved while the drop is still in the air, so the values it will only have after
                // landing and drying are filled in by hand. They must match those in bloodLanded.
                SavedSprite stain(*drop);
                stain.position = land;
                stain.opacity = 97;
                stain.globalZOrder = -996;
                Area::area().pushSavedSprite(stain);
            }
        } else if (tile == kFallTile) {
            // The drop must not start to sink before it has landed, so both calls are given the
            // flight time t.
            sink(drop, 0.618f, 80, t, true);
        } else {
            sink(drop, 0.8f, 12, t, true);
        }
    }
}

// Sends count streaks out from pos in random directions. Only the length of velocity matters, not
// its direction. Move, fade and stretch run side by side and are all cut to the same time t, so
// each spark is removed just as it has faded out.
void Anims::sparks(gx::Node& parent, const gx::Vec2& pos, const gx::Vec2& velocity, int count, float size,
                   const gx::Color3B& color)
{
    request(Effect{"sparks", 0, V3f(pos.x, pos.y, 0), count, size});
    if (GameScene::getMainLayer() == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    for (int i = 0; i < count; ++i) {
        const float r = drandf();
        const float angle = r * gx::kPi;
        // r = 0.5 points straight up and lasts 0.2 * 0.5 + 0.3 = 0.4 seconds; r near 0 points
        // right and lasts up to 0.5.
        float t = 0.2f * (1 - std::fabs(r)) + 0.3f;
        float len = velocity.length() * 0.618f;
        const float s = drandf01();
        const float sx = size > 1 ? clampf((0.5f + 0.5f * s) * size, 1, 8) : 1.0f;
        // Going 1.618 times as far in 0.618 of the time makes such a spark about 2.6 times as
        // fast.
        if (drand(2) == 0) {  // a faster, longer spark
            t *= 0.618f;
            len *= 1.618f;
        }
        const gx::Vec2 move(len * std::cos(angle) * px, len * std::sin(angle) * px);
        // Up to size 2 a spark is a square; above that it is one unit thick and only its length
        // varies. Size 4 with s = 0.5 gives a streak 3 long and 1 thick.
        const float sy = size > 2 ? 1.0f : sx;
        // Rising sparks get a lower offset than falling ones, so they pass behind what the falling
        // ones cross in front of.
        const float z = RenderComponent::getZOrder(kZOrderMid, move.y >= 0 ? -1.0f : 40.0f, V3f(pos.x, pos.y, 0));
        Sprite* spark = Kit::sprite(nullptr, "Pixel.png", false, pos, gx::Vec2(1, 0), &parent, z, gx::Color3B::WHITE);
        if (spark->isBlank()) {
            continue;
        }
        spark->setUserData(Anims::areaKey());
        spark->setColor(color);
        spark->setScale(sx, sy);
        // The sprite is anchored at its right end and turned along the path, so the streak trails
        // behind the moving point. The sign changes because the angle runs counter-clockwise and
        // the node's rotation clockwise.
        spark->setRotation(-angle * 180.0f / gx::kPi);
        spark->setOpacity(1);
        spark->runAction(gx::MoveBy::create(t, move));
        spark->runAction(gx::Sequence::create(gx::FadeTo::create(0.25f * t, 255), gx::FadeTo::create(0.75f * t, 0),
                                              gx::RemoveSelf::create(), nullptr));
        // Long streaks stretch to the full size for three quarters of t and shrink back in the
        // last quarter: with t = 0.4 that is 0.3 and 0.1 seconds.
        if (size > 2) {
            spark->runAction(gx::Sequence::createWithTwoActions(
                gx::EaseSineIn::create(gx::ScaleTo::create(0.75f * t, size, sy)),
                gx::EaseExponentialIn::create(gx::ScaleTo::create(0.25f * t, sx, sy))));
        }
    }
}

void Anims::knockbackDust(unsigned eid, int repeat, float interval, float delay)
{
    request(Effect{"knockbackDust", eid, V3f(), repeat, delay});
    const RenderComponent& render = System::Ent::getRender(eid);
    // A negative repeat has to stop here, since the cast to unsigned below would turn it into a
    // huge count.
    if (render.empty() || render.sprite == nullptr || repeat < 0) {
        return;  // no node in the scene: its puffs could never come
    }
    // The timer belongs to the entity's sprite, and the callback captures only the id, so no
    // component reference is held between puffs.
    render.sprite->schedule([eid](float) { knockbackPuff(eid); }, interval, static_cast<unsigned>(repeat), delay,
                            "knockbackDust");
}

// Lays one after-image per frame of the entity's dash animation along the coming path. All are
// created at once and stay invisible until their own delay has passed, so the trail seems to
// follow the dash.
void Anims::dashTrail(unsigned eid, float duration, float distance, const gx::Color3B& color, float opacity)
{
    Effect record{"dashTrail", eid, V3f(), 0, duration};
    record.value = distance;
    record.value2 = opacity;
    record.color = hex(color);
    request(record);

    System::Ent ent(eid);
    gx::Layer* layer = GameScene::getMainLayer();
    if (ent.render->empty() || ent.profile->empty() || ent.render->sprite == nullptr || layer == nullptr) {
        return;
    }
    // The empty test also guards the division by n below.
    gx::Animation* anim = ent.profile->profile->getAnimation("dash", ent.render->skin);
    if (anim == nullptr || anim->getFrames().empty()) {
        return;
    }
    const auto n = static_cast<int>(anim->getFrames().size());
    // With a duration of 0.4 and 4 frames, images appear 0.05 seconds apart and each lasts about
    // 0.6 seconds, so the trail outlives the dash.
    const float life = 1.5f * duration;
    const float step = 0.5f * duration / static_cast<float>(n);
    const float scale = ent.render->sprite->getScale();
    gx::Vec2 dir;
    if ((ent.ai->flags & AIComponent::kVectorMovement) != 0) {
        dir = gx::Vec2(ent.ai->vector.x, ent.ai->vector.y);
    } else {
        dir = vectorFromCompassDirection(ent.move->dir);
        // Flattens diagonals for the tilted view. Since the vector is normalized afterwards, only
        // the angle changes: (1, 1) becomes (0.82, 0.58), while straight up still covers the full
        // distance.
        dir.y *= 0.707f;
    }
    dir.normalize();
    const V3f& at = ent.position->pos;
    // One below the entity's own order, which keeps the trail behind it.
    const float z = RenderSystem::getAutoZ(ent) - 1;
    const auto peak = static_cast<uint8_t>(clampi(static_cast<int>(255 * opacity), 0, 255));
    for (int i = 0; i < n; ++i) {
        // f is the share of the distance covered, starting at the entity itself. With 4 frames it
        // takes 0, 0.25, 0.5 and 0.75, so the last image stops short of the end.
        const float f = static_cast<float>(i) / static_cast<float>(n);
        const int frame = clampi(static_cast<int>(static_cast<float>(n) * f), 0, n - 1);
        Sprite* image = Kit::sprite(anim->getFrames().at(frame)->getSpriteFrame(), "", true,
                                    gx::Vec2(at.x + f * dir.x * distance, at.y + f * dir.y * distance),
                                    gx::Vec2(0.5f, 0), layer, z, gx::Color3B::WHITE);
        image->setUserData(Anims::areaKey());
        image->setBlendFunc(gx::BlendFunc::ADDITIVE);
        image->setColor(color);
        image->setFlippedX(ent.render->sprite->isFlippedX());
        image->setOpacity(0);
        image->setScale(scale);
        image->runAction(gx::Sequence::create(gx::DelayTime::create(static_cast<float>(i) * step),
                                              gx::EaseExponentialIn::create(gx::FadeTo::create(0.01f, peak)),
                                              gx::EaseSineOut::create(gx::FadeOut::create(life - 0.01f)),
                                              gx::RemoveSelf::create(), nullptr));
    }
}
