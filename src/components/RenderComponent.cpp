// The render component: construction from frames, textures, names and
// templates, the sprite's set-up, draw order, flips, animation requests,
// the label, new frames and the split sprite, and the per-placement data.
//
//   construction   takeSprite, the four constructors, initSprite, setSprite
//   template data  setData, setFormat, setDataWithPos, chooseSkin
//   draw order     getZOrder, setZOrder, restoreZOrder
//   per frame      setFlipX, setAnimation, setLabel, setFrame, setRects
#include "components/RenderComponent.h"

#include <cmath>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "fx/Extensions.h"
#include "play/GameScene.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "look/Kit_labels.h"
#include "base/Kit_log.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/ShadowComponent.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "text/GXLabel.h"

namespace {

// The tag of a sprite's own frame animation (Anims::animate).
constexpr int kAnimateTag = 2;

// The component for changing in place. The cast relies on the component under this cid being a
// RenderComponent; callers test the result for null before they use it.
RenderComponent* writable(uint32_t eid)
{
    return static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

RenderComponent::RenderComponent() = default;

// Gives the component a sprite from the pool and resets the other fields. Each constructor that
// shows something calls it first, because the later steps write to the sprite and to the fields
// that clear resets.
void RenderComponent::takeSprite()
{
    sprite = Sprites::get(false);
    sprite->retain();  // the pool may go before the entity does
    // Kept so that the destructor can pass unget the handout this component received along with
    // the sprite.
    _handout = sprite->getHandout();
    clear();
}

// Shared end of the three constructors that take a draw order. The flag is initSprite's result:
// when it is false the sprite is already hidden and needs no look. The z is used as given, without
// getZOrder.
void RenderComponent::finishSetup(bool shown, float z, const gx::Color3B& color, const gx::Vec2& position, bool flip)
{
    if (!shown) {
        return;
    }
    setSprite(color, position, flip);
    sprite->setGlobalZOrder(z);
}

RenderComponent::RenderComponent(gx::SpriteFrame* frame, float z, const gx::Color3B& color, const gx::Vec2& position,
                                 bool flip)
{
    takeSprite();
    if (frame == nullptr) {
        sprite->setVisible(false);
        return;
    }
    // initSprite runs before the body of finishSetup, so the sprite has its frame by the time
    // setSprite measures it.
    finishSetup(initSprite("", frame, nullptr), z, color, position, flip);
}

RenderComponent::RenderComponent(gx::Texture2D* texture, float z, const gx::Color3B& color, const gx::Vec2& position,
                                 bool flip)
{
    takeSprite();
    if (texture == nullptr) {
        sprite->setVisible(false);
        return;
    }
    finishSetup(initSprite("", nullptr, texture), z, color, position, flip);
}

RenderComponent::RenderComponent(const std::string& name, float z, const gx::Color3B& color,
                                 const gx::Vec2& position, bool flip)
{
    takeSprite();
    // A kind with an idle animation shows its first frame and plays it.
    gx::SpriteFrame* idle = Profile::get(name)->getSpriteFrame("idle", 0);
    // With a name but no idle frame the constructor goes on, and initSprite resolves the name as a
    // family, a frame or a file.
    if (name.empty() && idle == nullptr) {
        sprite->setVisible(false);
        return;
    }
    const bool shown = initSprite(name, idle, nullptr);
    finishSetup(shown, z, color, position, flip);
    if (shown && idle != nullptr && !empty()) {
        setAnimation("idle", -1);
    }
}

// Builds from a template in a fixed order of preference: its image, then the idle frame of the
// kind, then whatever initSprite finds under the kind's name. The name wins over the fallback.
RenderComponent::RenderComponent(const ValTree& render, const std::string& name, const std::string& fallback)
{
    takeSprite();
    const std::string& image = render.getChild("image").getStr();
    const std::string& kind = name.empty() ? fallback : name;
    if (!render.getChild("skin").getStr().empty()) {
        // Read before the idle lookup below, which needs the skin to find the right frame.
        skin = render.getChild("skin").getStr();
    }
    gx::SpriteFrame* frame = nullptr;
    gx::SpriteFrame* idle = nullptr;
    if (!image.empty()) {
        // Tries the image for the level the world is at, then for level 0. A failed try leaves
        // frame null and format untouched.
        if (!setFormat(image, frame, World::getPos().z)) {
            (void)setFormat(image, frame, 0);
        }
    } else if (!kind.empty()) {
        idle = Profile::get(kind)->getSpriteFrame("idle", skin, 0);
        frame = idle;
    }
    if (frame == nullptr && kind.empty()) {
        sprite->setVisible(false);
        return;
    }
    if (!initSprite(kind, frame, nullptr)) {
        return;
    }
    // The defaults go first, since setData may replace the anchor, scale and colour they set.
    setSprite(gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    setData(render);
    // Comes after setData, which may change zLayer and zOffset. No place is known yet, so the
    // order is that of the origin until setDataWithPos computes the real one.
    sprite->setGlobalZOrder(getZOrder(zLayer, zOffset));
    if (idle != nullptr && !empty()) {
        setAnimation("idle", -1);
    }
}

// The label is taken off its layer before the component's own reference is released. The sprite is
// handed to the pool with its handout while that reference still keeps it alive.
RenderComponent::~RenderComponent()
{
    if (label != nullptr) {
        label->removeFromParentAndCleanup(true);
        label->release();
    }
    if (sprite != nullptr) {
        Sprites::unget(sprite, _handout);
        sprite->release();
    }
}

// Being in the scene decides: a sprite without a parent makes the component empty, and the methods
// that test this then leave it alone.
bool RenderComponent::empty() const
{
    return sprite == nullptr || sprite->getParent() == nullptr;
}

// Sprites, frames and labels are compared by pointer, so two components that look alike but draw
// through different sprites are not equal.
bool RenderComponent::operator==(const RenderComponent& o) const
{
    return sprite == o.sprite && currentFrame == o.currentFrame && splitSprite == o.splitSprite &&
           label == o.label && extraSprites == o.extraSprites && animTime == o.animTime && poseTime == o.poseTime &&
           animName == o.animName && nextAnimName == o.nextAnimName && skin == o.skin &&
           animLoops == o.animLoops && nextAnimLoops == o.nextAnimLoops && zLayer == o.zLayer &&
           baseZLayer == o.baseZLayer && zOffset == o.zOffset && baseZOffset == o.baseZOffset &&
           width == o.width && height == o.height && format == o.format && flipX == o.flipX &&
           flipCooldown == o.flipCooldown && baseColor == o.baseColor && flags == o.flags;
}

// Gives the sprite its picture: a frame is preferred to a texture, and a texture to the name.
// False means that nothing was found and the sprite is hidden, so callers skip the remaining
// set-up.
bool RenderComponent::initSprite(const std::string& name, gx::SpriteFrame* frame, gx::Texture2D* texture)
{
    if (name.empty() && frame == nullptr && texture == nullptr) {
        sprite->setVisible(false);
        return false;
    }
    gx::Animation* family = nullptr;
    if (frame != nullptr) {
        sprite->initWithSpriteFrame(frame);
    } else if (texture != nullptr) {
        // The rectangle spans the texture's whole content, so it is shown uncut.
        const gx::Size& size = texture->getContentSize();
        sprite->initWithTexture(texture, gx::Rect(0, 0, size.width, size.height), false);
        flags |= kAnimOverridable;
        return true;
    } else {
        // A "#" family shows its first frame and runs through the rest.
        if (name.find('#') != std::string::npos) {
            family = Kit::anim(name, 0.1f, false, false, -1, -1);
            frame = Kit::getSpriteFrame(family, 0);
        } else {
            frame = Kit::getSpriteFrame(name);
        }
        if (frame != nullptr) {
            sprite->initWithSpriteFrame(frame);
        } else if (Kit::hasFile(name)) {
            sprite->initWithFile(name);
        } else {
            // Frame and texture are both null on this path, which is why the last two values are
            // plain zeros.
            Kit::log("Invisible RenderComponent due to missing sprite '%s', spriteframe '%lx' or texture '%lx'",
                     name.c_str(), 0ul, 0ul);
            sprite->setVisible(false);
            return false;
        }
    }
    flags |= kAnimOverridable;
    // This animation runs as an action on the sprite itself, with animName left empty. The step
    // code in setDataWithPos tells the two kinds of animation apart by that.
    if (family != nullptr) {
        Anims::animate(sprite, family, -1);
    }
    return true;
}

// Sets the common look and overwrites what was there. It has to follow initSprite, because the
// texture filter and the measured size depend on the picture being in place.
void RenderComponent::setSprite(const gx::Color3B& color, const gx::Vec2& position, bool flip)
{
    sprite->setShader("Blend");
    // The bottom middle of the picture sits on the position, so an entity's position is where its
    // feet are.
    sprite->setAnchorPoint(gx::Vec2(0.5f, 0.0f));
    if (sprite->getTexture() != nullptr) {
        sprite->getTexture()->setAliasTexParameters();
    }
    sprite->setScale(static_cast<float>(Kit::pixel()));
    sprite->setColor(color);
    baseColor = color;
    sprite->setPosition(position);
    flipX = flip;
    sprite->setFlippedX(flip);
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    setSize();
}

void RenderComponent::setSize()
{
    const gx::Rect& rect = sprite->getTextureRect();
    width = static_cast<int>(lroundf(rect.size.width));
    height = static_cast<int>(lroundf(rect.size.height));
}

void RenderComponent::addSprite(float z)
{
    sprite->setGlobalZOrder(z);
}

// Resets fields without releasing anything. It therefore suits a component that has no label or
// split sprite yet, as in takeSprite; the sprite and its handout are left as they are.
void RenderComponent::clear()
{
    currentFrame = nullptr;
    splitSprite = nullptr;
    label = nullptr;
    extraSprites.clear();
    animTime = 0;
    poseTime = 0;
    animName.clear();
    nextAnimName.clear();
    skin.clear();
    format.clear();
    animLoops = 0;
    nextAnimLoops = 0;
    zLayer = kZOrderMid;
    baseZLayer = kZOrderMid;
    zOffset = 0;
    baseZOffset = 0;
    width = 0;
    height = 0;
    flipX = false;
    flipCooldown = 0;
    flags = 0;
    baseColor = gx::Color3B::WHITE;
}

// ---- template data --------------------------------------------------------------------------

bool RenderComponent::setFormat(const std::string& image, gx::SpriteFrame*& frame, int level)
{
    // Works on a copy, because the pattern itself is still needed for format below.
    std::string name = image;
    World::format(name, level, 0, 0);
    frame = Kit::getSpriteFrame(name);
    if (frame == nullptr) {
        return false;
    }
    // Kept after success so that setDataWithPos can fill in a "*" once the tile is known.
    format = image;
    World::formatStyle(format, level);
    return true;
}

// Makes the second sprite that setRects uses for the lower rows of the frame. It starts hidden and
// is shown by setRects when the entity is deep enough.
void RenderComponent::makeSplitSprite()
{
    auto* split = new (std::nothrow) Sprite();
    if (split == nullptr) {
        return;
    }
    Kit::init(split, sprite);
    split->setShader("Blend");
    split->setCameraMask(Kit::getCameraFlag(), true);
    split->setVisible(false);
    split->setPositionX(0.5f * sprite->getContentSize().width);
    // Anchored at its top middle, so its rows extend downward from its position.
    split->setAnchorPoint(gx::Vec2(0.5f, 1.0f));
    sprite->addChild(split);
    split->release();  // the entity sprite holds the only reference
    splitSprite = split;
}

// Applies the template's keys to the sprite. A missing key leaves the current value, and where
// several keys touch one property the later step wins, so the order of the blocks matters.
void RenderComponent::setData(const ValTree& render)
{
    if (!render.getChild("skin").getStr().empty()) {
        skin = render.getChild("skin").getStr();
    }
    const ValTree& visible = render.getChild("visible");
    if (!visible.isNull()) {
        sprite->setVisible(visible.getInt() != 0);
    }
    const std::string& anchor = render.getChild("anchor").getStr();
    if (!anchor.empty()) {
        // Starts from the current anchor and lets the parser write into it.
        gx::Vec2 point = sprite->getAnchorPoint();
        Kit::parseVector(anchor, point, ',');
        sprite->setAnchorPoint(point);
    }
    const std::string& anchorOffset = render.getChild("anchorOffset").getStr();
    const gx::Size& content = sprite->getContentSize();
    if (!anchorOffset.empty() && content.width != 0 && content.height != 0) {
        sprite->setAnchorPoint(Kit::anchorOffset(sprite, Kit::parseVector(anchorOffset, ',')));
    }
    const std::string& scale = render.getChild("scale").getStr();
    if (!scale.empty()) {
        const gx::Vec2 factor = Kit::parseVector(scale, ',');
        // A zero on either axis drops the whole scale. A valid one replaces the pixel scale from
        // setSprite and is not multiplied by it.
        if (factor.x != 0 && factor.y != 0) {
            sprite->setScale(factor.x, factor.y);
        }
    }
    const std::string& zOrder = render.getChild("zOrder").getStr();
    if (!zOrder.empty()) {
        std::vector<std::string> pieces;
        split(zOrder, ' ', pieces, true);
        if (!pieces.empty()) {
            zLayer = static_cast<ZOrderLayer>(Kit::parseFlags(pieces[0], Words::kZOrder));
            // The offset needs three pieces: layer, sign and amount. A sign of "-" with the amount
            // 2 gives -2, another sign gives 2, and with fewer pieces zOffset stays as it was.
            if (pieces.size() >= 3 && !pieces[1].empty()) {
                const float offset = static_cast<float>(std::atof(pieces[2].c_str()));
                zOffset = pieces[1][0] == '-' ? -offset : offset;
            }
        }
        // The base pair is what restoreZOrder returns to after setZOrder has moved the entity to
        // another layer.
        baseZLayer = zLayer;
        baseZOffset = zOffset;
        if (zLayer == kZOrderSplit && splitSprite == nullptr) {
            makeSplitSprite();
        }
    }
    // Three steps build the colour: a plain colour, then a colour type that replaces it, then a
    // saturation worked on the result.
    const std::string& color = render.getChild("color").getStr();
    if (!color.empty()) {
        sprite->setColor(rgb(color));
    }
    const std::string& colorType = render.getChild("colorType").getStr();
    if (!colorType.empty()) {
        const auto type = static_cast<ColorType>(Kit::parseEnumWord(colorType, Words::kColorTypes));
        // Uses the current area, since no placement is known here. setDataWithPos chooses again
        // with the target area and the position.
        sprite->setColor(Area::area().getColor(type, gx::Color3B::WHITE));
    }
    const ValTree& saturation = render.getChild("saturation");
    if (!saturation.isNull()) {
        sprite->setColor(ColorHSV::saturate(sprite->getColor(), static_cast<float>(saturation.getFloat())));
    }
    const ValTree& opacity = render.getChild("opacity");
    if (!opacity.isNull()) {
        // An opacity of 0.5 gives 127.5, cut to 127; 1.5 gives 382, held at 255.
        sprite->setOpacity(static_cast<uint8_t>(clampi(static_cast<int>(opacity.getFloat() * 255.0), 0, 255)));
    }
    if (render.getChild("additive").getInt() > 0) {
        sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    }
    const std::string& flipXText = render.getChild("flipX").getStr();
    // Accepts a single character, so a longer text such as one with "rand" passes by here and is
    // handled in setDataWithPos.
    if (flipXText.size() == 1) {
        flipX = flipXText == "1";
        sprite->setFlippedX(flipX);
    }
    const std::string& flipYText = render.getChild("flipY").getStr();
    if (flipYText.size() == 1) {
        sprite->setFlippedY(flipYText == "1");
    }
    if (render.getChild("reflection").getInt() > 0) {
        Kit::setShader(sprite, "Reflection");
    }
    if (render.getChild("lastCamera").getInt() > 0) {
        sprite->setCameraMask(GameScene::getLastCameraFlag(), true);
    }
    const float flash = static_cast<float>(render.getChild("flash").getFloat());
    if (flash > 0) {
        // The second argument grows with the time: a flash of 1 gives 1 / 0.1618, about 6.18, cut
        // to 6.
        sprite->runAction(Flash::create(flash, static_cast<int>(flash / 0.1618f)));
    }
    const std::string& flagWords = render.getChild("flags").getStr();
    if (!flagWords.empty()) {
        flags |= static_cast<uint32_t>(Kit::parseFlags(flagWords, Words::kRenderFlags));
    }
    const std::string& anim = render.getChild("anim").getStr();
    if (!anim.empty()) {
        gx::Animation* animation = Kit::anim(anim, 0.1f, false, false, -1, -1);
        if (animation != nullptr && !animation->getFrames().empty()) {
            const float delay = static_cast<float>(render.getChild("animDelay").getFloat());
            animation->setDelayPerUnit(delay > 0 ? delay : 0.1f);
            // Ends the animation that initSprite may have started, so that two do not change the
            // frames in turn.
            sprite->stopAllActions();
            Anims::animate(sprite, animation, -1);
        }
    }
    // Taken once the colour steps are done and before glow and flicker are set up.
    baseColor = sprite->getColor();
    Anims::glow(sprite, render.getChild("glow"));
    Anims::flicker(sprite, render.getChild("flicker"));
}

// Applies what depends on the place: position, draw order, and variations that Blocks derives from
// the area's position and the tile. It expects the component to have been built from the same
// template and does nothing for one that is empty.
void RenderComponent::setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& position, Area& area)
{
    RenderComponent* render = eid != 0 ? writable(eid) : nullptr;
    if (render == nullptr || render->empty()) {
        return;
    }
    Sprite* sprite = render->sprite;
    const float pixel = static_cast<float>(Kit::pixel());
    sprite->setPosition(position.x * pixel, position.y * pixel);
    sprite->setGlobalZOrder(render->getZOrder(position));

    const V3i& at = area.pos;
    // Entities stand in the middle of a tile across and on its edge in y. An x of 2.5 tiles gives
    // 2.5 - 0.5 = 2, and a y of 3 tiles gives 3.
    const int x = static_cast<int>(lroundf(position.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(lroundf(position.y / Blocks::blockSizeY));

    if (render->format.find('*') != std::string::npos) {
        const int variant = tmpl.query("render.formatAreaStyle").getInt() != 0
                                ? Constants::getStyleNumber(area.style)
                                : Blocks::getRand1(at, x, y);
        // The chosen variant is written into format itself, so it stays with the entity. The copy
        // below is completed with frame 0 just to look up the first picture.
        World::formatRand(render->format, variant);
        std::string name = render->format;
        World::formatFrame(name, 0);
        if (gx::SpriteFrame* frame = Kit::getSpriteFrame(name)) {
            sprite->setSpriteFrame(frame);
            render->setSize();
        }
    }
    const std::string& colorType = tmpl.query("render.colorType").getStr();
    if (!colorType.empty()) {
        const auto type = static_cast<ColorType>(Kit::parseEnumWord(colorType, Words::kColorTypes));
        sprite->setColor(area.getColorMix(type, position));
    }
    std::vector<std::string> colors;
    split(tmpl.query("render.colors").getStr(), ',', colors, true);
    if (!colors.empty()) {
        // The remainder turns the number into an index: 7 with three colours gives 1, the second.
        // This replaces a colour set by colorType above.
        sprite->setColor(rgb(colors[static_cast<size_t>(Blocks::getRand2(at, x, y)) % colors.size()]));
    }
    const ValTree& saturation = tmpl.query("render.saturation");
    if (!saturation.isNull()) {
        ColorHSV hsv(sprite->getColor());
        // Sets the saturation outright on the colour chosen just above, so it has to come after
        // both colour choices.
        hsv.s = static_cast<float>(saturation.getFloat());
        sprite->setColor(hsv.toRGB());
    }
    const std::string& flip = tmpl.query("render.flipX").getStr();
    if (flip.find("rand") != std::string::npos) {
        // Goes through setFlipX, so a kNoFlipX flag from the template is respected and the
        // cooldown starts.
        render->setFlipX(Blocks::isRandSuccess(at, x, y, flip));
    }
    const std::string& step = tmpl.query("render.step").getStr();
    if (!step.empty()) {
        // Starts the animation partway through, so that neighbours need not move in step. With f
        // at 0.25 and a duration of 0.8, it begins at 0.2. A named animation gets this through
        // animTime, one that runs on the sprite through its action.
        const float f = Blocks::getRandf(at, x, y, step);
        if (!render->animName.empty()) {
            const Profile* profile = Entity::get<ProfileComponent>(eid).profile;
            if (profile != nullptr) {
                render->animTime = f * profile->getAnimDuration(render->animName, render->skin);
            }
        } else if (auto* repeat = dynamic_cast<gx::RepeatForever*>(sprite->getActionByTag(kAnimateTag))) {
            if (auto* animate = dynamic_cast<gx::Animate*>(repeat->getInnerAction())) {
                // The first step of an interval action just starts its clock, so without this one
                // the jump below would be lost.
                animate->step(0);
                animate->step(f * animate->getDuration());
            }
        }
    }
    std::vector<std::string> elapsed;
    split(tmpl.query("render.elapsed").getStr(), ' ', elapsed, true);
    if (elapsed.size() >= 2 && elapsed[0] == "rand") {
        // Replaces a time set by the step block. With "rand 2" and a draw of 0.5 the animation
        // starts at 1.
        render->animTime = std::atof(elapsed[1].c_str()) * drandd01();
    }
    // A negative level lets every skin of the profile take part, whatever its range.
    chooseSkin(eid, -1.0f, Blocks::getRand3f(at, x, y));
    // Taken again, because the placement may have changed the colour since setData stored it.
    render->baseColor = sprite->getColor();
    Anims::particles(sprite, tmpl.query("render.particles"));
}

// Collects the skins whose range holds the level and lets the fraction pick one. The current skin
// stays when the profile lists none or none fits.
void RenderComponent::chooseSkin(uint32_t eid, float level, float fraction)
{
    RenderComponent* render = writable(eid);
    const Profile* profile = Entity::get<ProfileComponent>(eid).profile;
    if (render == nullptr || profile == nullptr) {
        return;
    }
    const ValTree& skins = profile->getAttribute("skins");
    if (!skins.hasChildren()) {
        return;
    }
    std::vector<std::string> candidates;
    for (const ValTree& entry : skins) {
        // A named skin gives its range as the value; a plain entry (no
        // skin) gives it as the key.
        const bool named = !entry.getStr().empty();
        int lo = 0;
        int hi = 0;
        Kit::parseVector(named ? entry.getStr() : entry.getKey(), lo, hi, '-');
        // Both ends belong to the range: "3-5" admits level 4 and level 5 but not 6.
        if (level < 0 || (lo <= level && level <= hi)) {
            candidates.push_back(named ? entry.getKey() : "");
        }
    }
    if (candidates.empty()) {
        return;
    }
    // With three candidates a fraction of 0.5 gives 1.5, cut to 1. A fraction of 1 would give 3,
    // which the next line holds at the last index, 2.
    const auto pick = static_cast<size_t>(static_cast<float>(candidates.size()) * fraction);
    render->skin = candidates[std::min(pick, candidates.size() - 1)];
    // The skin stays chosen even when the profile has no idle frame for it; the sprite then keeps
    // its picture.
    if (gx::SpriteFrame* frame = profile->getSpriteFrame("idle", render->skin, 0)) {
        render->sprite->setSpriteFrame(frame);
        render->setSize();
    }
}

// ---- draw order -----------------------------------------------------------------------------

float RenderComponent::getZOrder(ZOrderLayer layer, float offset, float x, float y, float z)
{
    // Single precision, in this order: saved draw orders of placed objects
    // must not drift by a rounding.
    constexpr float k420 = 1.0f / 420.0f;
    constexpr float k240 = 1.0f / 240.0f;
    // x, y and z are small corrections: 420 units of x add 1, 240 of y take away 0.1, and 240 of z
    // add 0.01.
    float t = offset + x * k420;
    t = t - (y * k240) * 0.1f;
    const float base = (z * k240) * 0.01f + t;
    switch (layer) {
    case kZOrderHigh:
        return base + 2000.0f;
    case kZOrderLow:
        return base - 1000.0f;
    default:
        // Here y decides: a smaller y gives a higher order and is drawn in front. For offset 0 at
        // x 210, y 120, z 0 the base is 0.5 - 0.05 = 0.45 and the result 880.45. The high and low
        // layers leave this term out, so y hardly counts in them.
        return base + (1000.0f - y);
    }
}

float RenderComponent::getZOrder(ZOrderLayer layer, float offset, const V3f& p)
{
    return getZOrder(layer, offset, p.x, p.y, p.z);
}

float RenderComponent::getZOrder(ZOrderLayer layer, float offset)
{
    return getZOrder(layer, offset, 0.0f, 0.0f, 0.0f);
}

float RenderComponent::getZOrder(const V3f& p) const
{
    return getZOrder(zLayer, zOffset, p);
}

// Changes the current layer and offset but not the base pair, so restoreZOrder can undo it. An
// entity without a position is ordered as if it stood at the origin.
void RenderComponent::setZOrder(uint32_t eid, ZOrderLayer layer, float offset)
{
    RenderComponent* render = writable(eid);
    if (render == nullptr || render->empty()) {
        return;
    }
    // Both fields are set before the order is computed, because getZOrder reads them.
    render->zOffset = offset;
    render->zLayer = layer;
    const PositionComponent& position = Entity::get<PositionComponent>(eid);
    render->sprite->setGlobalZOrder(render->getZOrder(position.full() ? position.pos : V3f(0, 0, 0)));
}

void RenderComponent::restoreZOrder(uint32_t eid)
{
    const RenderComponent* render = writable(eid);
    if (render != nullptr && !render->empty()) {
        setZOrder(eid, render->baseZLayer, render->baseZOffset);
    }
}

// ---- per frame --------------------------------------------------------------------------------

void RenderComponent::setFlipX(CompassDir dir)
{
    if (dir == kCompassNone) {
        return;
    }
    const float x = vectorFromCompassDirection(dir).x;
    // Straight up or down has no sideways part, so the entity keeps the side it faced. A direction
    // to the left flips the picture.
    if (x != 0.0f) {
        setFlipX(x < 0.0f);
    }
}

// Turns the sprite at most once per cooldown. A request during the cooldown is recorded in flipX
// while the sprite keeps its side, so the two can differ for a while.
void RenderComponent::setFlipX(bool flip)
{
    if ((flags & kNoFlipX) != 0 || empty()) {
        return;
    }
    if (flipCooldown <= 0) {
        if (flip != sprite->isFlippedX()) {
            sprite->setFlippedX(flip);
        }
        // Starts even when the sprite already faced the right way.
        flipCooldown = kFlipCooldown;
    }
    flipX = flip;
}

// Records a request and leaves the sprite's picture alone. Asking for the animation already
// playing starts it again from 0.
void RenderComponent::setAnimation(const std::string& name, int loops, const std::string& next, int nextLoops)
{
    if (empty()) {
        return;
    }
    animTime = 0;
    poseTime = 0;
    animName = name;
    animLoops = loops;
    nextAnimName = next;
    nextAnimLoops = nextLoops;
    // With both names empty the call just clears the animation, and the flags stay as they are.
    if (!name.empty() || !next.empty()) {
        flags &= ~kAnimInputLocked;
        flags |= kAnimOverridable;
    }
}

// Shows a text for about three seconds, making the label on first need. An empty text hides an
// existing label and never creates one. Repeating the current text returns early, so it does not
// restart the time.
void RenderComponent::setLabel(uint32_t eid, const std::string& text)
{
    RenderComponent* render = writable(eid);
    if (render == nullptr || render->empty()) {
        return;
    }
    if (render->label != nullptr && render->label->getString() == text) {
        return;
    }
    if (render->label == nullptr) {
        if (text.empty() || GameScene::getMainLayer() == nullptr) {
            return;
        }
        render->label = Kit::label(GameScene::getMainLayer(), kFontSmall, "", gx::Vec2(0, 0), gx::Vec2(0, 0.5f), 0);
        render->label->retain();  // the layer may go before the entity does
        render->label->setGlobalZOrder(10000);
        render->label->setCameraMask(GameScene::getLastCameraFlag(), true);
    }
    gx::Label* label = render->label;
    label->setString(text);
    label->setVisible(!text.empty());
    if (text.empty()) {
        return;
    }
    Kit::changeSpacing(label, -1);
    // An earlier text may have faded to 0, so a new one has to be made opaque again.
    label->setOpacity(255);
    // Cancels the hiding planned for the previous text, which would otherwise fade this one too
    // early.
    label->unscheduleAllCallbacks();
    label->scheduleOnce(
        [eid](float) {
            // The callback holds the eid and looks the component up again, because the component
            // may have gone or been emptied in the meantime.
            const RenderComponent* shown = writable(eid);
            if (shown != nullptr && !shown->empty() && shown->label != nullptr) {
                shown->label->runAction(gx::FadeTo::create(0.111f, 0));
            }
        },
        3.0f, "hideLabel");
}

// Puts a new frame on the entity sprite and on the sprites that copy it: shadows, reflection,
// split sprite and visible extras. The frame already shown is skipped, which saves this work while
// an animation holds a picture.
void RenderComponent::setFrame(System::Ent& ent, gx::SpriteFrame* frame)
{
    if (frame == nullptr || frame == currentFrame) {
        return;
    }
    const bool flipped = sprite->isFlippedX();
    sprite->setSpriteFrame(frame);
    currentFrame = frame;
    setSize();
    flags &= ~kPlaced;

    ShadowComponent& shadow = ent.shadow();
    if (shadow.full()) {
        for (Sprite* each : shadow.sprites) {
            each->setSpriteFrame(frame);
            each->setFlippedX(flipped);
        }
    }
    ReflectionComponent& reflection = ent.reflection();
    if (reflection.full()) {
        // Goes through the component's own method, which makes the sprite on first need and
        // applies its clip.
        reflection.setFrame(frame);
    }
    if (splitSprite != nullptr) {
        splitSprite->setSpriteFrame(frame);
        splitSprite->setFlippedX(flipped);
    }
    for (Sprite* extra : extraSprites) {
        // A hidden extra is passed over and keeps its old frame.
        if (extra != nullptr && extra->isVisible()) {
            extra->setSpriteFrame(frame);
            extra->setFlippedX(flipped);
        }
    }
}

// Divides the frame at the depth an entity has sunk below z 0: the split sprite gets the lower
// rows and the entity sprite the rest. Components without a split sprite are left untouched.
void RenderComponent::setRects(System::Ent& ent)
{
    if (splitSprite == nullptr) {
        return;
    }
    // Starts from the full frame on each call, not from the rectangle already cut, so repeated
    // calls do not shorten the picture further.
    const gx::SpriteFrame* frame = sprite->getShownFrame();
    const gx::Rect r = frame != nullptr ? frame->getRect() : gx::Rect();
    const float z = ent.position->pos.z;
    // A z of -5.4 gives a depth of 5 rows. The limit keeps a deeply sunk entity from asking for
    // more rows than the frame has.
    int depth = clampi(static_cast<int>(lroundf(-z)), 0, static_cast<int>(r.size.height));
    // A depth under two rows is not split; the entity sprite then shows its whole frame.
    if (z >= 0 || depth < 2) {
        if (splitSprite->isVisible()) {
            splitSprite->setVisible(false);
        }
        depth = 0;
    } else {
        const float rows = static_cast<float>(depth);
        // For a frame 32 high that begins at y 100, a depth of 5 gives the split sprite the rows
        // from 127 on, 5 high.
        splitSprite->setTextureRect(
            gx::Rect(r.origin.x, r.origin.y + r.size.height - rows, r.size.width, rows), false, gx::Size(r.size.width, rows));
        splitSprite->setVisible(true);
        splitSprite->setPositionX(0.5f * r.size.width);
        // Far below the usual order of about 1000 - y, so this part is drawn behind entities on
        // the middle layer.
        splitSprite->setGlobalZOrder(-1000);
    }
    gx::Rect shown = r;
    shown.size.height -= static_cast<float>(depth);
    if (sprite->isFlippedY()) {
        // In a picture turned upside down the lower rows are the first ones of the frame, so the
        // kept part starts after them: 105 instead of 100 in a frame from y 100 with a depth of 5.
        shown.origin.y += static_cast<float>(depth);
    }
    // Also runs at depth 0, which gives the sprite its full frame back after it has risen.
    sprite->setTextureRect(shown, false, shown.size);
    ReflectionComponent& reflection = ent.reflection();
    if (reflection.full() && reflection.sprite != nullptr) {
        // The reflection shows the same rows as the entity sprite, centred on the frame's width.
        reflection.sprite->setTextureRect(shown, false, shown.size);
        reflection.sprite->setPositionX(0.5f * r.size.width);
    }
}
