// The render flags a scene build sets across its entities, and the shadow
// sprites of the entities that cast shadows: one per light that casts
// them, plus the sun's (or moon's) outdoors, each turned away from its
// light, stretched by its distance and faded by distance, height, time of
// day and transitions.
//
//   flags     the bulk setters of render and light flags
//   shadows   moveShadow and its colour pass, createShadows
#include "systems/RenderSystem.h"
#include "systems/RenderSystem_local.h"

#include <array>
#include <cmath>
#include <vector>

#include "area/Area.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "renderer/GXMathBase.h"
#include "world/Blocks.h"

// ---- flags ---------------------------------------------------------------------------------

void RenderSystem::clearRenderMasks()
{
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        Entity::getWritable<RenderComponent>(eid).flags &= ~(RenderComponent::kShadowMask | RenderComponent::kReflectionMask);
    }
}

void RenderSystem::addRenderFlags(const std::vector<unsigned>& eids, uint32_t flags)
{
    // The ids come from the caller, so each lookup is checked for null; the light setters below
    // walk the ids of existing light components and need no such check.
    for (unsigned eid : eids) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        if (render != nullptr) {
            render->flags |= flags;
        }
    }
}

void RenderSystem::addLightFlags(uint32_t flags)
{
    for (uint32_t eid : Entity::getAll(LightComponent::cid)) {
        Entity::getWritable<LightComponent>(eid).flags |= flags;
    }
}

void RenderSystem::clearRenderFlags(const std::vector<unsigned>& eids, uint32_t flags)
{
    for (unsigned eid : eids) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        if (render != nullptr) {
            render->flags &= ~flags;
        }
    }
}

void RenderSystem::clearLightFlags(uint32_t flags)
{
    for (uint32_t eid : Entity::getAll(LightComponent::cid)) {
        Entity::getWritable<LightComponent>(eid).flags &= ~flags;
    }
}

// ---- shadows -------------------------------------------------------------------------------

namespace {

// Shadows under the psychedelic swirl take these, one per sprite.
const gx::Color3B kPsychedelicColors[] = {rgb(0xfc6262), rgb(0x62fcfc), rgb(0xfcfc62), rgb(0xaf62fc), rgb(0xfcaf62),
                                          rgb(0x62fc62), rgb(0x62affc), rgb(0xfc62af), rgb(0xaffc62)};

// Degrees two shadows must point apart before neither dims the other.
constexpr float kCrowdingAngle = 45.0f;

// Writes visibility and opacity only when they differ, so a sprite that stays hidden is not
// touched again every frame.
void hideShadowSprite(Sprite& sprite)
{
    if (sprite.isVisible()) {
        sprite.setVisible(false);
    }
    if (sprite.getOpacity() != 0) {
        sprite.setOpacity(0);
    }
}

// What one sorted light gives the sprites it drives.
struct ShadowCaster {
    bool shown = true;
    float baseAlpha = 0;  // 0..255, before the cap
    float cap = 0;        // the most the sprite may cover, 0..255
    float sx = 0;         // the light's point, world units
    float sy = 0;
    // Degrees of skew for a sideways offset of w3. The offset is clamped to half of w3 either way,
    // so the sun's 174 leans a shadow at most 87 degrees and a light's 145 at most 72.5, both
    // short of the 90 where a skew degenerates.
    float directionScale = 0;
    float scaleX = 1;
    float scaleY = 1;
};

// The sun (or, at night, the moon): where it stands for the entity at
// (ex, ey) at hour h0, and how strongly its shadow shows.
ShadowCaster sunCaster(const Area& area, const Sprite& sprite, float ex, float ey, float zz, double h0, float tf,
                       float w3, float h8)
{
    const Levels& levels = RenderSystem::getOutdoorLevels();
    const float n = levels.nightDuration;
    // Shifts the clock a quarter day so the middle of the day sits at h = 0.5: h0 = 0.25 gives d =
    // 0, h0 = 0.75 gives d = 0.5, the middle of the night.
    auto h = static_cast<float>(std::fmod(h0 + 0.25, 1.0));
    const float d = std::fabs(h - 0.5f);
    // Four distances from midday, all moving inward as the night gets longer. With n = 0.5: a =
    // 0.1875, b = 0.3125, c = 0, dd = 0.25. Night (g2 above 0) starts past a.
    const float a = clampf01(0.5f - 0.625f * n);
    const float b = clampf01(0.5f - 0.375f * n);
    const float c = clampf01(0.5f - n);
    const float dd = clampf01(0.5f - 0.5f * n);
    // c and dd meet when n is 0, and again at 0 once n reaches 1; the test keeps the division off
    // zero.
    const float g1 = c == dd ? 1.0f : clampf01((dd - d) / (dd - c));
    // g2 is 0 through the day and climbs to 1 at d = 0.5. With n = 0.5 and d = 0.4 it is 1 - 0.1 /
    // 0.3125 = 0.68. Without a night a is 0.5, and g2 stays 0.
    const float g2 = a == 0.5f ? 0.0f : 1.0f - clampf01((0.5f - d) / (0.5f - a));
    // Shadow length as a share of h8: 0.125 at midday, growing evenly to 0.25 at d = 0.5. Past c
    // it is stretched further, up to double from dd on.
    float q = h > 0.5f ? 0.25f * h : 0.25f * (1.0f - h);
    if (d > c) {
        q *= 2.0f - g1;
    }
    if (n == 0) {
        q = 0.25f;
    }
    if (g2 > 0) {
        // Night: the moon's shadow falls the other way.
        q = -q * (1.0f - 0.65f * std::sin(g2 * gx::kPi * 0.5f));
        const float s = h < 0.5f ? 1.0f : -1.0f;
        // Moves the moon's h toward a point on the opposite side of 0.5 that itself closes in on
        // 0.5, so at g2 = 1 the light has no sideways offset.
        h = mixf(h, 0.5f + s * 0.25f * (1.0f - g2), g2);
    }
    const float len = q * h8;
    ShadowCaster caster;
    // lightNorth picks the side the light stands on: 2 puts it straight above in y with no lean, 1
    // above with the sideways path mirrored, other values below. A negative len at night swaps
    // above and below.
    if (levels.lightNorth == 2) {
        caster.sx = ex;
        caster.sy = ey + 1.5f * len;
    } else if (levels.lightNorth == 1) {
        caster.sx = ex - w3 * (1.0f - 2.0f * h);
        caster.sy = ey + len;
    } else {
        caster.sx = ex + w3 * (1.0f - 2.0f * h);
        caster.sy = ey - len;
        if (levels.lightNorth == 0) {
            // The sun's shadow fades out around the turns of day and night.
            const float w = (b - a) / 2.0f;
            // mid + w equals a while n is at most 0.5, so the fade reaches 0 exactly where q
            // changes sign and the shadow's jump to the other side is not seen. With n = 0.5 it
            // falls from full at d = 0.125 to 0 at 0.1875 and is full again at 0.25. A w of 0 (no
            // night) leaves no shadow in this mode.
            const float mid = mixf(c, dd, 0.5f);
            tf *= w == 0 ? 0.0f : clampf01(std::fabs((d - mid - w) / w));
        }
    }
    // Height takes up to 61.8% of the opacity, reached 20 units up: a sprite at 255 with zz = 10
    // keeps 176. Outdoorness then scales it, so a fully indoor area has no sun shadow.
    const float lifted = std::trunc(static_cast<float>(sprite.getOpacity()) * (1.0f - 0.618f * clampf01(zz / 20.0f)));
    caster.baseAlpha = std::trunc(lifted * area.outdoorness);
    caster.cap = std::trunc(static_cast<float>(RenderSystem::getMaxShadowOpacity()) * tf);
    caster.directionScale = 174.0f;
    return caster;
}

ShadowCaster lightCaster(const SortedLight& entry, const Sprite& sprite, float zf, float fo, float fsx, float fsy)
{
    ShadowCaster caster;
    const LightComponent* light = entry.light;
    // An entry without a light gets flags 0 and opacity 0, so it ends up not shown.
    const uint32_t flags = light != nullptr ? light->flags : 0;
    const float opacity = light != nullptr ? light->color.a : 0.0f;
    caster.shown = (flags & LightComponent::kCastShadows) != 0;
    // Sprite opacity, light alpha and strength multiply, cut to whole numbers between: 200 at
    // alpha 0.5 and strength 0.5 gives 50.
    caster.baseAlpha = std::trunc(std::trunc(static_cast<float>(sprite.getOpacity()) * opacity) * entry.strength);
    if ((flags & LightComponent::kFlicker) != 0) {
        caster.baseAlpha = std::trunc(clampf01(1.0f - fo * 0.0618f) * caster.baseAlpha);
        caster.scaleX = fsx;
        caster.scaleY = fsy;
    }
    caster.cap = std::trunc(static_cast<float>(RenderSystem::getMaxShadowOpacity()) * zf);
    caster.sx = entry.x;
    caster.sy = entry.y;
    caster.directionScale = 145.0f;
    // Transient lights ignore the transition. Of the others, those being added follow the flux
    // alpha and those being removed its complement; being added wins if both bits are set.
    if ((flags & LightComponent::kTransient) == 0) {
        const float alpha = RenderSystem::getFluxAlpha();
        const float f = (flags & LightComponent::kBeingAdded) != 0     ? alpha
                        : (flags & LightComponent::kBeingRemoved) != 0 ? 1.0f - alpha
                                                                       : 1.0f;
        // Both factors of the final opacity are scaled, so the shadow fades with about the square
        // of f: at f = 0.5 roughly a quarter is left.
        if (f != 1.0f) {
            caster.cap = std::trunc(caster.cap * f);
            caster.baseAlpha = std::trunc(caster.baseAlpha * f);
        }
    }
    return caster;
}

}  // namespace

void rendersystem::colorShadows(ShadowComponent& shadow, float psychedelic)
{
    const gx::Color3B& dirt = RenderSystem::getDirtShadowColor();
    const gx::Color3B& water = RenderSystem::getWaterShadowColor();
    for (size_t j = 0; j < shadow.sprites.size(); ++j) {
        Sprite& sprite = *shadow.sprites[j];
        // Hidden sprites keep their old colours, which is why moveShadow colours last, once
        // visibility is settled.
        if (!sprite.isVisible()) {
            continue;
        }
        // Slot 1 is the water shadow; the other slots fall on dirt.
        gx::Color3B base = j == 1 ? water : dirt;
        if (psychedelic > 0) {
            // The 9 is the length of kPsychedelicColors and must change with it.
            base = mix(base, kPsychedelicColors[j % 9], psychedelic);
        }
        // The shadow programs read a gradient along the shadow from blue.
        const bool flipped = sprite.isFlippedY();
        // The ground's own blue is dropped, since that channel carries the gradient. Flipping the
        // sprite swaps the ends, so the gradient is swapped too and still runs the same way from
        // the entity.
        const gx::Color3B c1(base.r, base.g, flipped ? 0 : 255);
        const gx::Color3B c2(base.r, base.g, flipped ? 255 : 0);
        if (sprite.getColor() != c1) {
            sprite.setColor(c2, c2, c1, c1);
        }
    }
}

// Needs an entity whose render component has a sprite, as it is dereferenced unchecked. Hands the
// shadow sprites out to the sorted lights in order, hides those left over, then colours the
// visible ones.
void rendersystem::moveShadow(Area& area, System::Ent& ent, ShadowComponent& shadow, float zz, double hour)
{
    Sprite& sprite = *ent.render->sprite;
    const float w3 = static_cast<float>(area.width) * Blocks::blockSizeX * 0.333f;
    const float h8 = static_cast<float>(area.height) * Blocks::blockSizeY * 0.888f;
    // Sprite positions are converted to world units here, because the lights' points and the area
    // measures are in them.
    const float inverse = Kit::pixelInverse();
    const float ex = sprite.getPositionX() * inverse;
    const float ey = sprite.getPositionY() * inverse;
    const float fo = static_cast<float>(Flicker::flickerOpacity(0, 255)) / 255.0f;
    const float fsx = Flicker::flickerScaleX(0.98f, 1.0f);
    const float textureHeight = sprite.getTextureRect().size.height;
    // The vertical flicker is divided by the texture height, so it is a smaller share of a tall
    // sprite: at height 40 a flicker of 1 gives 1.05. An empty texture counts as height 1.
    const float fsy = 1.0f + Flicker::flickerScaleY(0.0f, 1.0f) * 2.0f / (textureHeight > 0 ? textureHeight : 1.0f);
    // For entities that move, shadows from lights fade between 5 and 10 units of height, either
    // way: z = 7.5 gives 0.5. The sun's shadow uses zz instead.
    const float zf = ent.move->empty() ? 1.0f : 1.0f - clampf01((std::fabs(ent.position->pos.z) - 5.0f) / 5.0f);
    const uint32_t flags = ent.render->flags;
    const float alpha = RenderSystem::getFluxAlpha();
    const float tf = (flags & RenderComponent::kFadingIn) != 0    ? alpha
                     : (flags & RenderComponent::kFadingOut) != 0 ? 1.0f - alpha
                                                                  : 1.0f;
    const int blur = RenderSystem::getBlur();
    const int count = std::min(shadow.spriteCount, static_cast<int>(shadow.sprites.size()));
    const std::vector<SortedLight>& lights = RenderSystem::getSortedLights();

    // Angles by sprite slot; recorded marks the slots given one in this call, so skipped slots do
    // not count as neighbours.
    std::array<float, ShadowComponent::kSprites> angles{};
    std::array<bool, ShadowComponent::kSprites> recorded{};
    int i = 0;
    for (size_t e = 0; e < lights.size() && i < count; ++e) {
        const SortedLight& entry = lights[e];
        // The first light drives two sprites, ground and water, and later ones one each. With
        // count 4, lights 0, 1 and 2 take slots 0-1, 2 and 3.
        const int limit = std::min(i == 0 ? 2 : i + 1, count);
        const ShadowCaster caster = entry.eid == 0 ? sunCaster(area, sprite, ex, ey, zz, hour, tf, w3, h8)
                                                   : lightCaster(entry, sprite, zf, fo, fsx, fsy);
        for (int j = i; j < limit; ++j) {
            Sprite& s = *shadow.sprites[static_cast<size_t>(j)];
            const bool north = ey < caster.sy;
            const float yFactor = north ? 1.0f : 0.333f;
            const float turn = north ? -1.0f : 1.0f;
            // The water shadow needs the blurred programs.
            if (j == 1 && blur <= 0) {
                if (s.isVisible()) {
                    s.setVisible(false);
                }
                continue;
            }
            // Shown only once its opacity is known: showing a sprite that is
            // then hidden again would touch it every frame.
            if (!caster.shown) {
                if (s.isVisible()) {
                    s.setVisible(false);
                }
                continue;
            }
            // The edge nearest the light is anchored at the entity, so the shadow stretches away
            // from the light.
            const gx::Vec2 anchor(0.5f, caster.sy > ey ? 1.0f : 0.0f);
            // A light 0.2 of w3 to the right, with the sun's scale, gives -0.2 * 174 = -34.8
            // degrees.
            const float a = clampf((ex - caster.sx) / w3, -0.5f, 0.5f) * caster.directionScale;
            // The half turn keeps shadows that fall in opposite directions from counting as
            // crowded when their lean is alike.
            angles[static_cast<size_t>(j)] = a + (north ? 180.0f : 0.0f);
            recorded[static_cast<size_t>(j)] = true;
            // Shadows pointing the same way dim each other a little.
            float pf = 1.0f;
            for (int k = 0; k < j; ++k) {
                const float difference = angles[static_cast<size_t>(j)] - angles[static_cast<size_t>(k)];
                if (recorded[static_cast<size_t>(k)] && std::fabs(difference) < kCrowdingAngle) {
                    // Only the first crowding slot counts. The water sprite shares its light's
                    // angle with slot 0, so once slot 0 is recorded pf is 0 for it.
                    pf = clampf01(std::fabs(difference) / kCrowdingAngle);
                    break;
                }
            }
            // Crowding costs at most a fifth of the cap: shadows 9 degrees apart have pf 0.2 and
            // keep 0.84 of it, identical ones 0.8.
            const float m = mixf(pf * caster.cap, caster.cap, 0.8f);
            const float dx = caster.sx - ex;
            const float dy = caster.sy - ey;
            const float reach = 0.5f * w3;
            // Falls with the squared distance but never by more than 30.9%: a light at a quarter
            // of w3 is at half the reach and leaves 75%.
            float o = caster.baseAlpha / 255.0f * m * (1.0f - clampf((dx * dx + dy * dy) / (reach * reach), 0.0f, 0.309f));
            // Only a blur of exactly 0 dims the shadow; the unset -1 does not.
            if (blur == 0) {
                o *= 0.85f;
            }
            const int opacity = clampi(static_cast<int>(o), 0, 255);
            if (opacity < 1) {
                hideShadowSprite(s);
                continue;
            }
            if (!s.isVisible()) {
                s.setVisible(true);
            }
            if (s.getOpacity() != opacity) {
                s.setOpacity(static_cast<uint8_t>(opacity));
            }
            const float scaleX = caster.scaleX * (s.getShader() == "BlurWater" ? 1.5f : 1.0f);
            const bool flip = caster.sy > ey;
            if (s.isFlippedY() != flip) {
                s.setFlippedY(flip);
            }
            if (s.getAnchorPoint() != anchor) {
                s.setAnchorPoint(anchor);
            }
            if (s.getRotationSkewX() != a * turn) {
                s.setRotationSkewX(a * turn);
            }
            // About 5.236 times the y distance as a share of h8. For the sun that distance is q *
            // h8, so its stretch does not depend on the area: q = 0.125 gives 0.65.
            const float scaleY = 2.0f * 1.618f * 1.618f * std::fabs(ey - caster.sy) / h8 * caster.scaleY;
            if (s.getScaleX() != scaleX || s.getScaleY() != scaleY) {
                s.setScale(scaleX, scaleY);
            }
            const float y = static_cast<float>(shadow.offsetY) * yFactor;
            if (s.getPositionY() != y) {
                s.setPositionY(y);
            }
        }
        // Slots are used up even when the light showed nothing, so a light that casts no shadow
        // still holds its place.
        i = limit;
    }
    // Covers slots beyond count as well as those freed when there are fewer lights than before.
    for (int j = i; j < static_cast<int>(shadow.sprites.size()); ++j) {
        hideShadowSprite(*shadow.sprites[static_cast<size_t>(j)]);
    }
    colorShadows(shadow, Lens::Psychedelic::getStrength());
}

void RenderSystem::createShadows()
{
    for (uint32_t eid : Entity::getAll(ShadowComponent::cid)) {
        auto* shadow = static_cast<ShadowComponent*>(Entity::getComponent(ShadowComponent::cid, eid));
        const RenderComponent& render = System::Ent::getRender(eid);
        if (shadow == nullptr || shadow->empty() || render.empty() || render.sprite == nullptr) {
            continue;
        }
        // Runs for entities that already have shadow sprites too, so a changed blur setting
        // reaches them. Both 0 and the unset -1 mean no blur.
        shadow->enableShader(getBlur() == 1);
        if (shadow->spriteCount == 0) {
            shadow->allocSprites(ShadowComponent::kSprites, *render.sprite);
            System::Ent ent(eid);
            // New sprites are placed, faded and coloured right away instead of waiting for the
            // next frame pass; existing ones only get their colours again.
            rendersystem::moveShadow(Area::area(), ent, *shadow, ent.position->pos.z, rendersystem::currentHour());
        } else {
            rendersystem::colorShadows(*shadow, Lens::Psychedelic::getStrength());
        }
    }
}
