// The backgrounds behind an area's tiles: a sky with drifting cloud bands
// seen through its chasms, or a fog of coloured horizon bands and slowly
// drifting motes. Everything hangs below holder entities the area owns, so
// it goes with the scene.
#include "area/AreaCreation.h"

#include <cmath>
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "world/AreaPatterns.h"

namespace {

// Tested against the flags of the area's pattern; a pattern with this bit gets no fog at all.
constexpr uint32_t kPatternNoFog = 0x20000;
// Limits for the sum of lower and upper motes. The lower limit also keeps the divisions by m and n
// - m in the mote loop away from zero.
constexpr int kMaxMotes = 80;
constexpr int kMinMotes = 8;

// The area's water colour, white when its list has no water entry.
gx::Color3B waterColour(const Area& area)
{
    // The water colour is the fifth entry, so the list must hold at least five.
    return area.colors.size() > 4 ? area.colors[4] : gx::Color3B::WHITE;
}

// An owned entity whose transparent sprite carries background nodes at z.
Sprite* createHolder(Area& area, float z, const char* name, bool positioned)
{
    // Gives null when no entity can be made. Otherwise the id is put in the area's list, and the
    // returned sprite is borrowed from the render component, so callers hang nodes below it but do
    // not free it. The name and the position are optional.
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return nullptr;
    }
    auto* render = new RenderComponent("Empty.png", z, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    if (name != nullptr) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    }
    if (positioned) {
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(0, 0, 0));
    }
    area.entities.push_back(eid);
    return render->sprite;
}

// One layer of drifting clouds; createSky makes two sprites from each, with the same frame, height
// and z.
struct CloudBand {
    const char* frame;
    float y;
    float z;
    bool upper;  // under the second holder
};

// Holders A and B, the sky's gradient and four bands of paired cloud
// sprites drifting with the wind, each band a step more opaque.
void createSky(Area& area, const gx::Color4B& from, const gx::Color4B& to, float gradientZ,
               const CloudBand (&bands)[4], int opacity0, int opacityStep)
{
    Sprite* a = createHolder(area, -2002, nullptr, false);
    Sprite* b = createHolder(area, -2000, nullptr, false);
    // Both holders are needed, as the last band hangs below the second one and the rest below the
    // first.
    if (a == nullptr || b == nullptr) {
        return;
    }
    a->setPosition(0.5f, 0.5f);
    b->setPosition(0.5f, 0.5f);
    gx::LayerGradient* gradient = Kit::layerGradient(a, from, to, gx::Vec2(0, -1), gradientZ);
    gradient->setAnchorPoint(gx::Vec2(0, 0));
    const gx::Vec2 wind = Game::getWindVector();
    // Two clouds in turn share a band: j 0 and 1 belong to band 0, 6 and 7 to band 3.
    for (int j = 0; j < 8; ++j) {
        const int band = j / 2;
        const CloudBand& c = bands[band];
        Sprite* cloud = Kit::sprite(nullptr, c.frame, true, gx::Vec2(0, c.y), gx::Vec2(0, 0), c.upper ? b : a, c.z,
                                    gx::Color3B::WHITE);
        if (cloud == nullptr) {
            continue;
        }
        // The pair's sprites are created alike, and j is what tells them apart here. The time
        // value falls from 168 for band 0 through 120 and 72 to 24 for band 3.
        Anims::bgMovement(*cloud, wind, static_cast<float>(((3 - band) * 2 + 1) * 24), j);
        // With a start of 36 and a step of 21 the bands get 36, 57, 78 and 99. The largest sum
        // must stay within 255 to survive the cast.
        cloud->setOpacity(static_cast<uint8_t>(opacity0 + opacityStep * band));
    }
}

void createSky1Background(Area& area)
{
    // Static because the bands are constant data; createSky reads them during the call and keeps
    // no reference.
    static const CloudBand bands[4] = {{"Clouds0.png", -18, -1999, false},
                                       {"Clouds1.png", -90.5f, -1998, false},
                                       {"Clouds0.png", -119.5f, -1996, false},
                                       {"Clouds1.png", -192, -1994, true}};
    createSky(area, rgb4(0xCCC0A6), rgb4(0x252098), -2003, bands, 8, 2);
}

void createSky2Background(Area& area)
{
    static const CloudBand bands[4] = {{"Clouds0.png", -12, 1, false},
                                       {"Clouds1.png", -44, 2, false},
                                       {"Clouds0.png", -76, 4, false},
                                       {"Clouds1.png", -108, 6, true}};
    // Takes just the hue of the water colour and fixes saturation and brightness, so a dark or
    // dull water still gives a bright, pale sky.
    const gx::Color3B sky = ColorHSV::toRGB(ColorHSV(waterColour(area)).h, 0.37f, 0.95f);
    createSky(area, gx::Color4B(0, 0, 0, 255), gx::Color4B(sky.r, sky.g, sky.b, 255), 0, bands, 36, 21);
}

// How a fog is laid out: whether motes hang above the scene, their base
// opacities, and whether horizon bands and lower motes exist.
struct FogLayout {
    bool above = false;
    // Used only when gradients is set, since the mote loop skips the lower motes otherwise. In the
    // same way upperBase counts only when above is set.
    int lowerBase = 20;
    int upperBase = 32;
    bool gradients = false;
};

// The first matching case wins, so the order matters: a swordless area at z 0 gets the layout of z
// 0, and a swordless tower never reaches the tower case.
FogLayout fogLayout(const Area& area, bool tower)
{
    const int z = area.pos.z;
    FogLayout f;
    // Survives only in the case that sets single fields below; the others replace the whole
    // struct. That case is therefore the one that can have horizon bands, lower motes and upper
    // motes together.
    f.gradients = z != 0 && area.styleChar != 'C';
    if (z == 0) {
        f = {true, 20, isStyleSand(area.style) ? 24 : 48, false};
    } else if ((area.flags & kFlagSwordless) != 0) {
        f = {true, 48, tower ? 64 : 32, false};
    } else if (Constants::isUndergroundEntrance(z) || Constants::isWorldTunnel(z) || area.styleChar == 'C' ||
               area.pattern == kPatternTowerBrain || tower) {
        f.above = true;
        f.lowerBase = 48;
        f.upperBase = tower ? 64 : 32;
    } else if ((area.flags & (kFlagCorridor | kFlagPuzzle)) != 0) {
        f = {false, 64, 32, true};
    } else {
        f = {false, 20, 32, true};
    }
    return f;
}

gx::Color3B toned(const ColorHSV& c, float factor)
{
    return applyTone(c.toRGB(), factor);
}

std::vector<gx::SpriteFrame*> framesOf(const std::string& pattern)
{
    std::vector<gx::SpriteFrame*> frames;
    // A missing animation gives an empty list. The mote loop tests for that before it picks a
    // frame, because a random pick needs at least one.
    gx::Animation* animation = Kit::anim(pattern, 0.1f, false, false);
    if (animation != nullptr) {
        for (gx::AnimationFrame* frame : animation->getFrames()) {
            frames.push_back(frame->getSpriteFrame());
        }
    }
    return frames;
}

// Chooses a layout, derives one fog colour and two band tones from the water, fixes the number of
// motes, then builds the bands and the motes. The steps depend on each other in this order.
void createFog1Background(Area& area)
{
    // Decided before any holder exists, so an area without fog gets no entities from here.
    if (Game::getBoolSetting("noFog", false) || (Constants::getPatternFlags(area.pattern) & kPatternNoFog) != 0) {
        return;
    }
    V2f tone;
    // The attribute holds two numbers split by a comma, one factor for each band colour. Both are
    // clamped where they are used, so neither band can go fully black through its factor.
    tone.set(area.attributes->query("background.tone").getStr(), ',');
    const float density = static_cast<float>(area.attributes->query("background.density").getFloat());
    const bool tower = area.styleChar == 'T' && area.outdoorness > 0.5f;
    const int z = area.pos.z;
    const FogLayout layout = fogLayout(area, tower);

    ColorHSV fog(waterColour(area));
    // Raises the brightness to at least 0.85, so dark water does not make dark fog.
    fog.v = clampf(fog.v, 0.85f, 1);
    // At z 0 the colour is weakened: half the saturation unless the style is dark, and none at all
    // for sand.
    if (z == 0) {
        if (!isStyleDark(area.style)) {
            fog.s *= 0.5f;
        }
        if (isStyleSand(area.style)) {
            fog.s = 0;
        }
    }
    if (tower) {
        // How far the hue moves towards 0, which is red: not at all for other tower patterns,
        // fully for kPatternBossB.
        const float k = area.pattern == kPatternRefill              ? 0.333f
                        : area.pattern == kPatternTowerJunctionStairs ? 0.666f
                        : area.pattern == kPatternBossB               ? 1.0f
                                                                      : 0.0f;
        // Hue is a circle from 0 to 1, so values above a half are taken as negative to reach red
        // the short way round. A hue of 0.6 becomes -0.4, a k of 0.333 brings it to about -0.267,
        // and adding 1 gives 0.733.
        const float h = fog.h > 0.5f ? fog.h - 1 : fog.h;
        fog.h = mixf(h, 0, k);
        if (fog.h < 0) {
            fog.h += 1;
        }
    }
    const gx::Color3B colourA = toned(fog, clampf(tone.x, 0.1f, 1));
    const gx::Color3B colourB = toned(fog, clampf(tone.y, 0.05f, 1));

    int n = 0;
    if (z != 0) {
        const auto countOf = [&](TileType t) {
            const auto it = area.tileCounts.find(t);
            return it != area.tileCounts.end() ? it->second : 0;
        };
        // Away from z 0 the fog follows the amount of sky: 60 sky tiles at a density of 0.5 ask
        // for 30 motes. Swordless areas take the maximum whatever their tiles are.
        n = (area.flags & kFlagSwordless) != 0
                ? kMaxMotes
                : static_cast<int>(density * static_cast<float>(countOf(kTileSky) + countOf(kTileSkyBridgeRise)));
    } else {
        // At z 0 neither the density nor the tiles count, only the style and one pattern.
        n = isStyleDark(area.style) || area.pattern == kPatternOverworldSecret1 ? 80 : isStyleSand(area.style) ? 8 : 20;
    }
    n = clampi(n, kMinMotes, kMaxMotes);
    // The first m motes are the lower ones and the rest the upper ones. For 30 motes m is 21,
    // which leaves 9; for the minimum of 8 it is 5, which leaves 3.
    const int m = static_cast<int>(static_cast<float>(n) * 0.707f);

    if (layout.gradients) {
        Sprite* holder = createHolder(area, -9999, "BgGradients", false);
        if (holder != nullptr) {
            const gx::Size& fb = Kit::getFramebufferSize();
            const float q = 0.25f * fb.height;
            // Centres the bands on a view 240 high: a frame of 300 starts at -30 and ends at 270.
            const float y0 = -(fb.height - 240) / 2;
            const float hz = holder->getGlobalZOrder();
            const gx::Color4B a4(colourA.r, colourA.g, colourA.b, 255);
            const gx::Color4B b4(colourB.r, colourB.g, colourB.b, 255);
            const gx::Color4B clear(0, 0, 0, 0);
            // Two mirrored halves: colour A meets itself at the horizon in the middle and colour B
            // lies at both outer ends. Each outer end is continued by a strip a quarter of the
            // frame high.
            for (int i = 0; i < 2; ++i) {
                gx::LayerGradient* band = Kit::layerGradient(holder, i == 0 ? a4 : b4, i == 0 ? b4 : a4, gx::Vec2(0, -1), hz);
                band->setContentSize(gx::Size(1.5f * fb.width, 0.5f * fb.height));
                band->setPosition(-0.25f * fb.width, y0 + (i == 0 ? 0 : 0.5f * fb.height));
                Sprite* edge = Kit::sprite("Pixel.png", holder, hz);
                if (edge != nullptr) {
                    edge->setScale(1.5f * fb.width, q);
                    edge->setAnchorPoint(gx::Vec2(0, 0));
                    if (i == 0) {
                        // The strip has colour B where it touches the band and is clear at its far
                        // end, so the bands fade out without a hard edge.
                        edge->setColor(clear, clear, b4, b4);
                        edge->setPosition(-0.25f * fb.width, y0 - q);
                    } else {
                        edge->setColor(b4, b4, clear, clear);
                        edge->setPosition(-0.25f * fb.width, y0 + fb.height);
                    }
                }
            }
        }
    }

    gx::SpriteFrame* circle = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("CircleGradient.png");
    // The circle also gives the size from which positions and travel are worked out, so there are
    // no motes without it. Bands built above stay.
    if (circle == nullptr) {
        return;
    }
    const std::vector<gx::SpriteFrame*> spiral = framesOf("SpiralGradient#.png");
    const std::vector<gx::SpriteFrame*> smoke = framesOf("SmokeCircle#.png");

    // The motes hang straight under their layer's holder: a mote that turns
    // into a smoke or spiral frame may take it from another sheet page than
    // the circle's, which a batch of the circle's texture would draw wrong.
    Sprite* below = createHolder(area, -2001, "FogBelow", true);
    Sprite* upper = layout.above ? createHolder(area, 2000, "FogAbove", true) : nullptr;

    const float cw = circle->getRect().size.width;
    const float ch = circle->getRect().size.height;
    // The length of the path a mote drifts before it starts over: the area's width plus two circle
    // widths scaled by the wind.
    const float travel = 2 * cw * Game::getWindVector().x + area.size.x;
    int made[2] = {0, 0};  // lower, upper
    for (int i = 0; i < n; ++i) {
        const bool lower = i < m;
        // Skips the lower motes but goes on to the upper ones. The check below may stop the loop
        // instead, since after the first upper index no lower one follows.
        if (lower && !layout.gradients) {
            continue;
        }
        if (!lower && !layout.above) {
            break;
        }
        float s = drandf01() * 2 + 1;
        const float r = s * ch * 0.5f;
        const int base = lower ? layout.lowerBase : layout.upperBase;
        // Spreads each layer's motes evenly along the path, counting from zero again for the upper
        // ones. With n 30 and m 21, mote 25 gets 4 / 9, and a small random shift hides the regular
        // spacing.
        const float t = lower ? static_cast<float>(i) / static_cast<float>(m)
                              : static_cast<float>(i - m) / static_cast<float>(n - m);
        int o = base + static_cast<int>(drandu(8));
        const float y = drandf01() * (area.size.y - r) + 0.5f * r;
        const float x = (drandf() * 0.05f + t) * travel;
        // Each mote takes the fog's hue or a neighbour one step to either side. At z 0 the steps
        // are wider and the hue is turned by half the circle, to the opposite colour.
        const float hue = z != 0 ? std::fmod(static_cast<float>(drand(3) - 1) * 0.0625f + fog.h, 1.0f)
                                 : std::fmod(static_cast<float>(drand(3) - 1) * 0.1667f + fog.h + 0.5f, 1.0f);
        gx::Node* parent = lower ? below : upper;
        if (parent == nullptr) {
            continue;
        }
        if (!lower) {
            s *= 0.9f;
        }
        const float moteZ = RenderComponent::getZOrder(kZOrderHigh, 0, V3f(x, y, 0));
        Sprite* mote = Kit::spriteBlend(circle, "CircleGradient.png", true, gx::Vec2(x - 0.5f * cw, y),
                                        gx::Vec2(0.5f, 0.5f), parent, moteZ, gx::Color3B::WHITE);
        if (mote == nullptr) {
            continue;
        }
        ++made[lower ? 0 : 1];
        mote->setScale(s);
        mote->setColor(ColorHSV::toRGB(hue, fog.s, fog.v));
        // About four in five become smoke. A third of the rest, some six in a hundred, become
        // spirals, and the others keep the circle. An empty frame list falls through to the next
        // case.
        if (drandf01() < 0.808f && !smoke.empty()) {
            mote->setSpriteFrame(smoke[static_cast<size_t>(drand(static_cast<unsigned long>(smoke.size())))]);
            const float turn = drandf01() < 0.5f ? -360.0f : 360.0f;
            // One turn takes 30 to 59 seconds, in either direction.
            mote->runAction(gx::RepeatForever::create(gx::RotateBy::create(static_cast<float>(drand(30) + 30), turn)));
            // Smoke is drawn fainter: an opacity of 64 drops to 28.
            o = static_cast<int>(static_cast<float>(o) * 0.444f);
        } else if (drandf01() < 0.333f && !spiral.empty()) {
            mote->setSpriteFrame(spiral[static_cast<size_t>(drand(static_cast<unsigned long>(spiral.size())))]);
            mote->runAction(gx::RepeatForever::create(gx::RotateBy::create(30, 360)));
        }
        const auto opacity = static_cast<uint8_t>(o & 0xff);
        // Motes start invisible and fade in to their own opacity, so they do not pop up with the
        // scene.
        mote->setOpacity(0);
        mote->runAction(gx::Sequence::create(gx::DelayTime::create(0), gx::FadeTo::create(1.309f, opacity), nullptr));

        const float wa = drandf() * 8 * 0.707f;
        const float wb = drandf() * 8;
        const float wc = drandf() * 8 * 0.707f;
        const float wd = drandf() * 8;
        const gx::Vec2 u(wb, wa);
        const gx::Vec2 v(wd, wc);
        auto* backV = gx::EaseSineIn::create(gx::MoveBy::create(drandf01() + 1, -v));
        auto* outV = gx::EaseSineOut::create(gx::MoveBy::create(drandf01() + 1, v));
        auto* backU = gx::EaseSineIn::create(gx::MoveBy::create(drandf01() + 1, -u));
        auto* outU = gx::EaseSineOut::create(gx::MoveBy::create(drandf01() + 1, u));
        // A gentle sway: out and back along u, then out and back along v. Each pair of moves
        // cancels out, so the sway adds no lasting shift to the drift that runs beside it.
        mote->runAction(gx::RepeatForever::create(gx::Sequence::create(outU, backU, outV, backV, nullptr)));

        const float f = x / travel;
        const float period = drandf01() < 0.1f ? 30.0f : 60.0f;
        // Drifts to the end of the path, jumps back by its whole length at once and goes on to
        // where it began. With a travel of 600, an x of 150 and a period of 60, f is 0.25: 450 in
        // 45 seconds, the jump, then 150 in 15.
        mote->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::MoveBy::create((1 - f) * period, gx::Vec2(travel * (1 - f), 0)), gx::MoveBy::create(0, gx::Vec2(-travel, 0)),
            gx::MoveBy::create(f * period, gx::Vec2(travel * f, 0)), nullptr)));
        // Hides the jump, so its times must follow those of the drift. In the example above it
        // waits 44 seconds, fades out in one, fades in again in one and waits 14, which makes the
        // same 60.
        mote->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::DelayTime::create(std::max(0.0f, (1 - f) * period - 1)), gx::FadeTo::create(1, 0),
            gx::FadeTo::create(1, opacity), gx::DelayTime::create(std::max(0.0f, f * period - 1)), nullptr)));
        mote->runAction(gx::RepeatForever::create(
            Parallax::create(9999, gx::Vec2(Area::blockSize.x, Area::blockSize.y))));
    }
    Kit::log("Fog of area %d %d %d: %d lower and %d upper motes", area.pos.x, area.pos.y, z, made[0], made[1]);
}

}  // namespace

const Lazy<std::map<int, AreaLayerFunc>> kBgFuncs{[]() -> const std::map<int, AreaLayerFunc>& {
    // Maps an area's background number to the function that builds it. The table is made on first
    // use and then kept, so the returned reference stays valid.
    static const std::map<int, AreaLayerFunc> table{
        {1, &createSky1Background},  // sky1
        {2, &createSky2Background},  // sky2
        {3, &createFog1Background},  // fog1
    };
    return table;
}};
