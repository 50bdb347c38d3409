// The behaviour actions on the creature's own state and looks and on the
// world around it: timers, delays, spawn spacing and modes; collision
// categories, masks and flag words; the shield; animation, facing,
// visibility, scale, opacity and skin; sounds and music; camera shakes, the
// lens, pad rumble, exit locks and the named set pieces.
//
// Every node answers true unless it says otherwise; a node whose operand is
// missing answers false. Nothing here writes into a blank component or
// touches the sprite of a blank render component: such a write is skipped
// and the node answers as it would.
#include <cmath>
#include <string>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem_local.h"
#include "systems/ExitSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"

namespace AIBehave {

namespace {

// A strength above this is softened most of the time, so that strong
// shakes stay rare.
constexpr float kStrongShake = 1.5f;
// A strength of 2.0 that gets softened becomes about 0.47, while 1.5 itself is not above the limit
// and passes unchanged.
constexpr float kShakeSoftening = 0.236029f;
constexpr float kShakeSoftenChance = 0.618f;

// The sprite node of a render component that is not blank; null otherwise.
Sprite* spriteOf(const System::Ent& ent)
{
    // A component that is not blank may still have no sprite, so callers must test the result for
    // null either way.
    return ent.render->full() ? ent.render->sprite : nullptr;
}

// The seconds a "timer" or "delay" node asks for: the current animation's
// length, the boss's pause, or the first operand's range at t.
double timeOperand(const System::Ent& ent, const Node& node, float t)
{
    const Val& first = operand(node, 0);
    // The order of these tests matters: the word for the animation and the text "boss" are taken
    // out first, and whatever is left is read as a number or a range. Only that last case uses t.
    if (first == kAnimate) {
        return ent.getAnimDuration();
    }
    if (first.text == "boss") {
        return 4.5;
    }
    return Kit::parseRange(first.number, first.text, t);
}

// The fraction of a range: the creature's intelligence where the second
// operand asks for it, else a fresh draw.
float rangeFraction(const System::Ent& ent, const Node& node)
{
    // With the intelligent word no random number is drawn, and the same creature gets the same
    // point of the range each time its intelligence is the same. The word must be the second
    // operand, after the range itself.
    return operand(node, 1) == kIntelligent ? static_cast<float>(ent.ai->intelligence) : drandf01();
}

// ---- timing and state ------------------------------------------------------------------

bool timing(System::Ent& ent, const Node& node, int key)
{
    // Reading a blank component is accepted throughout, as rangeFraction() does with the
    // intelligence, but writing to one is not. The null pointer stands for "blank" in the cases
    // below, which skip the write and still answer true.
    AIComponent* ai = ent.ai->full() ? ent.ai : nullptr;
    switch (key) {
    case kTimer: {
        // A timer without an operand is refused before anything is drawn or written, so the old
        // timer keeps running. This differs from a delay and a frequency, where a missing operand
        // writes 0.
        if (node.count == 0) {
            return false;
        }
        const double v = timeOperand(ent, node, rangeFraction(ent, node));
        if (ai != nullptr) {
            ai->timer = v;
        }
        return true;
    }
    case kDelay: {
        // The fraction is drawn even when no operand uses it, so that the
        // draws that follow do not depend on the operands.
        const float t = rangeFraction(ent, node);
        const double v = node.count == 0 ? 0.0 : timeOperand(ent, node, t);
        if (ai != nullptr) {
            ai->delay = v;
        }
        return true;
    }
    case kFrequency: {
        // The fraction is always random here; the intelligent word has no effect on a frequency.
        // The value becomes the spacing of spawn and launch orders: at 0.5, a spawn ordered when
        // spawnCount is 2 waits 1.0 second. At 0 spawns are not delayed, but launches fall back to
        // 0.3 seconds apart.
        const float t = drandf01();
        const Val& first = operand(node, 0);
        const double v = node.count == 0 ? 0.0 : Kit::parseRange(first.number, first.text, t);
        if (ai != nullptr) {
            ai->frequency = v;
        }
        return true;
    }
    default:  // kMode
        if (ai != nullptr) {
            // Modes are whole numbers, and rounding rather than cutting keeps a value such as
            // 2.9999 from becoming mode 2 instead of 3.
            ai->mode = static_cast<int>(std::lround(operand(node, 0).number));
        }
        return true;
    }
}

// ---- collision and flag words -----------------------------------------------------------

bool collisionWords(System::Ent& ent, const Node& node, int key)
{
    // A category needs one operand and replaces the whole word, with the none word clearing it to
    // 0. The other keys need two operands, the component and the flags, and change only the bits
    // named.
    if (key == kCategory) {
        if (node.count == 0) {
            return false;
        }
        const Val& first = operand(node, 0);
        if (ent.collision->full()) {
            ent.collision->category =
                first == kNone ? 0 : static_cast<uint64_t>(Kit::parseFlags(first.text, Words::kFilters));
        }
        return true;
    }
    if (node.count < 2) {
        return false;
    }
    const int which = operand(node, 0).id;
    // Flag words must branch off before the text is parsed below, because that parse reads it with
    // the filter names used for masks and categories.
    if (key == kFlags) {
        setFlags(ent, which, operand(node, 1).text);
        return true;
    }
    const auto m = static_cast<uint64_t>(Kit::parseFlags(operand(node, 1).text, Words::kFilters));
    // The pointer stays null when the first operand names neither component or when the named one
    // is blank. The node then changes nothing and still answers true.
    uint64_t* field = nullptr;
    if (which == kMove && ent.move->full()) {
        field = &ent.move->mask;
    } else if (which == kCollision && ent.collision->full()) {
        field = &ent.collision->mask;
    }
    // With a mask of binary 0101 and operand bits 0110, the mask key gives 0111 and the unmask key
    // gives 0001. Bits outside the operand are left alone in both cases.
    if (field != nullptr) {
        *field = key == kMask ? (*field | m) : (*field & ~m);
    }
    return true;
}

// Sets the shield's hit points outright and plays an animation only when the shield appears or
// vanishes. Going from 0 to 50 raises it, 50 to 30 shows nothing, and 30 to 0 lowers it.
bool shield(System::Ent& ent, const Node& node)
{
    if (node.count == 0 || ent.health->empty()) {
        return false;
    }
    // The cast drops the fraction, so an operand of 0.9 counts as no shield. The old value has to
    // be read before the new one is stored, since the comparison of the two picks the animation.
    const auto s = static_cast<int32_t>(operand(node, 0).number);
    const int32_t was = ent.health->shieldHp;
    ent.health->shieldHp = s;
    RenderComponent* render = ent.render->full() ? ent.render : nullptr;
    // The hit points are already set at this point, so a creature with nothing to show still gets
    // its shield.
    if (render == nullptr) {
        return true;
    }
    if (s != 0 && was == 0) {
        render->setAnimation("shieldUp", 0, "idle-shield", -1);
        render->flags &= ~RenderComponent::kAnimOverridable;
    } else if (s == 0 && was != 0) {
        render->setAnimation("shieldDown", 0, RenderSystem::getAnimKey(ent, "idle", false), -1);
        render->flags &= ~RenderComponent::kAnimOverridable;
    }
    return true;
}

// ---- the sprite -----------------------------------------------------------------------------

// Loops from an operand: for ever for the word, else the number rounded
// when above 0, else once.
int loopsOf(const Val& v)
{
    // The result goes straight to setAnimation(), where -1 stands for endless looping. A number of
    // 2.5 gives 3, and a small one such as 0.4 rounds down to 0, the same as playing once.
    if (v == kForever) {
        return -1;
    }
    return v.number > 0 ? static_cast<int>(std::lround(v.number)) : 0;
}

// Operands are the animation, its loops, the animation to follow and that one's loops. With four
// of them, "roar 2 walk forever" plays the roar with 2 loops and then walks endlessly; with fewer,
// the creature goes back to an endless idle, except for the case of an explicit 0.
bool animate(System::Ent& ent, const Node& node)
{
    const Val& first = operand(node, 0);
    if (first.text.empty()) {
        return false;
    }
    // The direction is cleared before the render component is looked at, so a creature without one
    // loses its direction too.
    if (ent.move->full()) {
        ent.move->dir = kCompassNone;
    }
    if (ent.render->empty()) {
        return true;
    }
    RenderComponent& render = *ent.render;
    const std::string key = RenderSystem::getAnimKey(ent, first.text, false);
    const std::string& nextText = operand(node, 2).text;
    const std::string next = RenderSystem::getAnimKey(ent, nextText.empty() ? "idle" : nextText, false);
    const int loops = loopsOf(operand(node, 1));
    const int nextLoops = loopsOf(operand(node, 3));
    // The follow-up is used only with all four operands and both keys found. A third operand on
    // its own is not taken as a follow-up, which leaves that place free for the "!overridable"
    // mark.
    if (node.count >= 4 && !key.empty() && !next.empty()) {
        render.setAnimation(key, loops, next, nextLoops);
    } else if (loops != 0 || node.count != 2 || operand(node, 1).type != Val::kNumber) {
        render.setAnimation(key, loops, RenderSystem::getAnimKey(ent, "idle", false), -1);
    } else {
        render.setAnimation(key, 0);
    }
    // Animations that play once are protected from being overridden without asking, and looping
    // ones only when the last operand carries the mark. This comes after setAnimation(), whichever
    // branch called it.
    if (loops == 0 || lastOperand(node).text.find("!overridable") != std::string::npos) {
        render.flags &= ~RenderComponent::kAnimOverridable;
    }
    return true;
}

// Which way to face: 1 left, 0 right, -1 no change; *answer the node's.
int facing(const System::Ent& ent, const Node& node, bool& answer)
{
    // Left is the flipped state of the sprite, as face() passes it to setFlipX(). Ties go to the
    // right: a target at exactly the creature's x gives 0.
    const Val& first = operand(node, 0);
    answer = true;
    const float x = ent.position->pos.x;
    switch (first.id) {
    case kTarget:
        if (ent.ai->target == 0) {
            answer = false;
            return -1;
        }
        return System::Ent::getPosition(ent.ai->target).pos.x < x ? 1 : 0;
    // An unflipped sprite looks right, so the opposite is left, and a flipped one gives right. A
    // missing sprite also gives right.
    case kOpposite: {
        const Sprite* sprite = spriteOf(ent);
        return sprite != nullptr && !sprite->isFlippedX() ? 1 : 0;
    }
    case kRand:
        return drandf01() < 0.5f ? 1 : 0;
    case kCenter:
        // The creature turns towards the middle of the area. In an area 320 wide, one at x 200
        // faces left and one at x 100 faces right; exactly at 160 it faces left.
        return x >= Area::area().size.x / 2 ? 1 : 0;
    default:
        // The test relies on the compass ids lying in one unbroken run from kCompassS to
        // kCompassSE, so a new word must not be put between them. The type is checked first
        // because only a word's id is meant as a direction. A direction with no leftward part
        // faces right.
        if (first.type == Val::kWord && first.id >= kCompassS && first.id <= kCompassSE) {
            return vectorFromCompassDirection(static_cast<CompassDir>(first.id)).x < 0 ? 1 : 0;
        }
        answer = false;
        return -1;
    }
}

// The answer comes from facing() alone: a creature without a render component still answers true
// when the direction could be worked out, though nothing turns.
bool face(System::Ent& ent, const Node& node)
{
    bool answer = true;
    const int left = facing(ent, node, answer);
    if (left < 0 || ent.render->empty()) {
        return answer;
    }
    // A face order turns the sprite now: no waiting for the last turn, and
    // a creature that never turns by itself turns too.
    RenderComponent& render = *ent.render;
    // Only the bit that was set is put back after the turn, so a creature that may turn by itself
    // does not come out with kNoFlipX. The clearing must surround setFlipX() for the forced turn
    // to get through.
    const uint32_t noFlip = render.flags & RenderComponent::kNoFlipX;
    render.flipCooldown = 0;
    render.flags &= ~RenderComponent::kNoFlipX;
    render.setFlipX(left == 1);
    render.flags |= noFlip;
    return answer;
}

// Height counts here, so a target high above the creature is far away for the opacity rule,
// whereas reach() measures on x and y only.
float distance3(const V3f& a, const V3f& b)
{
    const V3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Four keys share this method, and the last part handles opacity without testing for it, so a new
// key sent here needs its own branch above that part.
bool looks(System::Ent& ent, const Node& node, int key)
{
    const Val& first = operand(node, 0);
    Sprite* sprite = spriteOf(ent);
    if (key == kSkin) {
        // The skin belongs to the component and not to the sprite, so it is kept even when no
        // sprite exists yet. sound() later adds the same text to the names of sounds.
        if (ent.render->full()) {
            ent.render->skin = first.text;
        }
        return true;
    }
    if (key == kVisible) {
        if (sprite != nullptr) {
            sprite->setVisible(first.number > 0.5f);
        }
        return true;
    }
    if (key == kScale) {
        gx::Vec2 s(first.number, first.number);
        // A plain number scales both axes alike; a text such as "1.5,2" gives x and y separately
        // and takes the place of the number.
        if (!first.text.empty()) {
            s = Kit::parseVector(first.text, ',');
        }
        if (sprite != nullptr) {
            sprite->setScale(s.x, s.y);
        }
        return true;
    }
    // kOpacity
    float o = clampf01(first.number);
    // With the target word the sprite fades as the target moves away: at a radius of 120, a target
    // 30 off gives 1 - 0.25 = 0.75, stored as 191, and from 120 onwards it is fully transparent.
    // Without a target, or with one that has no position, the node answers false and the opacity
    // stays as it was.
    if (first == kTarget) {
        const PositionComponent& target = System::Ent::getPosition(ent.ai->target);
        if (ent.ai->target == 0 || target.empty()) {
            return false;
        }
        const float r = operand(node, 1).number > 0 ? operand(node, 1).number : 0.0f;
        o = 1.0f - clampf01(distance3(ent.position->pos, target.pos) / r);
    }
    if (sprite != nullptr) {
        sprite->setOpacity(static_cast<uint8_t>(o * 255.0f));
    }
    return true;
}

// ---- sound and music ----------------------------------------------------------------------

bool sound(System::Ent& ent, const Node& node)
{
    const std::string& name = operand(node, 0).text;
    if (name.empty()) {
        return false;
    }
    const Profile& profile = *ent.profile->profile;
    // The skin's text is joined directly to the name, so "roar" with the skin "-ice" looks for
    // "roar-ice" first. If the profile lacks that sound, the plain name is played, which means a
    // skin needs sounds only where it differs.
    const std::string skinned = name + ent.render->skin;
    profile.playSound(profile.hasSound(skinned) ? skinned : name, operand(node, 1).text == "loop", ent.eid, false);
    return true;
}

bool music(System::Ent& ent, const Node& node)
{
    // While a silence timer runs, every music order is dropped, yet the node answers true so that
    // the tree goes on as if the order had been carried out.
    if (MusicSystem::hasSilenceTimer()) {
        return true;
    }
    const Val& first = operand(node, 0);
    const std::string& text = first.text;
    if (text == "play") {
        MusicSystem::play();
    } else if (text == "pause") {
        MusicSystem::pause(true);
    } else if (text == "resume") {
        MusicSystem::pause(false);
    } else if (first == kArea) {
        MusicSystem::play(Area::area());
    } else if (text == "fade") {
        const float seconds = operand(node, 1).number;
        if (seconds > 0) {
            MusicSystem::fade(seconds);
        } else {
            MusicSystem::fade();
        }
    } else if (text.find("event:") != std::string::npos) {
        // The old music is faded and any pause lifted before the new event is set. The file has to
        // be set before play(), which is not given a name here.
        MusicSystem::fade();
        MusicSystem::pause(false);
        MusicSystem::setMusicFile(text);
        MusicSystem::play();
    } else if (!text.empty()) {
        // Any other text is a piece of music looked up through the creature's own profile. It
        // loops for a number above 0 or for the word "loop", and otherwise is played without
        // looping.
        const Val& second = operand(node, 1);
        ent.profile->profile->playMusic(text, second.number > 0 || second.text == "loop");
    }
    return true;
}

// ---- the world ------------------------------------------------------------------------------

bool world(System::Ent& /*ent*/, const Node& node, int key)
{
    const Val& first = operand(node, 0);
    switch (key) {
    case kScreen:
        // A shake needs all three operands; with fewer the node does nothing but still answers
        // true. The second is passed on as it stands, and only the third, the strength, may be
        // softened.
        if (first == kShake && node.count >= 3) {
            float strength = operand(node, 2).number;
            // The random draw happens only for strong shakes, because the first test stops the
            // second from running. Swapping them would use up a random number on each shake.
            if (strength > kStrongShake && drandf01() < kShakeSoftenChance) {
                strength *= kShakeSoftening;
            }
            Lens::pushEffect(new Lens::Shake(operand(node, 1).number, strength));
        }
        return true;
    case kLens: {
        // The effect's word is itself a behaviour word, so it is read as
        // the word as well as the text.
        if (first != kPsychedelic && first.text.empty()) {
            return false;
        }
        const float seconds = operand(node, 1).number;
        if ((first == kPsychedelic || first.text == "psychedelic") && seconds > 0) {
            Lens::pushEffect(new Lens::Psychedelic(seconds));
            return true;
        }
        return false;
    }
    case kRumble:
        // The fifth operand is optional and is read straight from args, so the count has to be
        // checked before the index is used.
        Input::rumbleController(0, operand(node, 0).number, operand(node, 1).number, operand(node, 2).number,
                                operand(node, 3).number, node.count >= 5 ? node.args[4].number : 0.0f);
        return true;
    default: {  // kLock, kUnlock
        Area& area = Area::area();
        // Only the text "exits" is acted on, and only when the current area has a width; anything
        // else answers true without effect. The flag on the area and the exits themselves are
        // changed together and should stay in step.
        if (first.text == "exits" && area.width > 0) {
            if (key == kLock) {
                area.addFlags(kFlagLocked);
            } else {
                area.clearFlags(kFlagLocked);
            }
            ExitSystem::lockExits(key == kLock);
        }
        return true;
    }
    }
}

// ---- the named set pieces --------------------------------------------------------------------

// A limb stretched towards the target: the sprite leans by the creature's
// vector, whose length eases towards the wanted reach and breathes a little,
// shortened while the target is close.
void reach(double dt, System::Ent& ent, const Node& node)
{
    // For a target 60 across and 80 up, a range of 200, a wanted reach of 50 and a present length
    // of 40, f is 10000 / 40000 = 0.25. With dt 0.1 the length eases to 41, and leaving the sway
    // aside the lean is 0.6 * 41 * 0.25 = 6.15 across and 8.2 up.
    AIComponent& ai = *ent.ai;
    const V3f& from = ent.position->pos;
    const V3f& to = System::Ent::getPosition(ai.target).pos;
    const float length = std::sqrt(ai.vector.x * ai.vector.x + ai.vector.y * ai.vector.y + ai.vector.z * ai.vector.z);
    const float r = operand(node, 2).number;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // The ratio is of squared distances, so the shortening is stronger than a straight line: at
    // half the range only a quarter of the reach is left, and from the full range on there is no
    // shortening.
    const float f = clampf01((dx * dx + dy * dy) / (r * r));
    const float eased = mixf(length, operand(node, 1).number, static_cast<float>(dt));
    // The sine makes the length sway by at most 0.618 percent, about 0.3 either way for a reach of
    // 50.
    const float w = eased + static_cast<float>(std::sin(Game::getGameTime())) * 0.00618f * eased;
    const float d = std::sqrt(dx * dx + dy * dy);
    gx::Vec2 v(0, 0);
    // A target at the very same spot has no direction, and dividing by d would spoil the vector;
    // it stays at zero instead.
    if (d > 0) {
        v = gx::Vec2(dx / d * w * f, dy / d * w * f);
    }
    if (Sprite* sprite = spriteOf(ent)) {
        // The anchor is first put back to the middle of the bottom edge, so that the lean of the
        // step before is not still in place when anchorOffset() is handed the sprite. The vector
        // is negated because moving the anchor one way shifts the picture the other way.
        sprite->setAnchorPoint(gx::Vec2(0.5f, 0.0f));
        sprite->setAnchorPoint(Kit::anchorOffset(sprite, gx::Vec2(-v.x, -v.y)));
    }
    if (ent.ai->full()) {
        // The stored vector is the shortened one, and the next step eases on from its length. Its
        // z is not written here but does count in that length.
        ai.vector.x = v.x;
        ai.vector.y = v.y;
    }
}

// Renames the loops in the scene and then in the current area and its eight neighbours on the same
// level. Around (5, 5) that is (4, 4) to (6, 6); places that do not validate are passed over.
void changeLoopsAround(const std::string& part, const std::string& newName)
{
    GameScene::changeLoops(part, newName);
    const V3i centre = Area::area().pos;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            Area& area = Area::area(centre + V3i(dx, dy, 0));
            if (area.validate()) {
                area.changeLoops(part, newName);
            }
        }
    }
}

// The first operand names the set piece and the rest are its settings, whose meaning changes from
// piece to piece. An unknown name answers false, as do the pieces whose needed settings are
// missing.
bool special(double dt, System::Ent& ent, const Node& node)
{
    const std::string& what = operand(node, 0).text;
    if (what.empty()) {
        return false;
    }
    const unsigned eid = ent.eid;
    const float n2 = operand(node, 1).number;
    const float n3 = operand(node, 2).number;
    const float n4 = operand(node, 3).number;
    Sprite* sprite = spriteOf(ent);
    if (what == "shrink-children") {
        // Written as a negated comparison, the test turns away zero, negative numbers and a value
        // that is not a number alike.
        if (!(n2 > 0)) {
            return false;
        }
        Anims::scaleChildren(eid, n2, 0.1f);
    } else if (what == "fade") {
        if (!(n2 > 0)) {
            return false;
        }
        // Opacities are given as fractions and turned into the range 0 to 255: 0.5 becomes 127,
        // and 2.0 is cut back to 255.
        const int from = clampi(static_cast<int>(255.0f * n3), 0, 255);
        const int to = clampi(static_cast<int>(255.0f * n4), 0, 255);
        if (sprite != nullptr) {
            Anims::fade(sprite, n2, from, to, false);
        }
    } else if (what == "lightning-flash") {
        const float duration = n2 > 0 ? n2 : 0.01f;
        // A missing or zero opacity falls back to 0.38, which is passed on as 96, so a flash
        // cannot be asked for with an opacity of 0.
        const float opacity = n3 > 0 ? clampf01(n3) : 0.38f;
        Anims::lightningFlash(duration, static_cast<int>(opacity * 255.0f));
    } else if (what == "lightning-explosion") {
        // The small explosion is drawn at the sprite and is left out without one; the lightning
        // explosion needs only the eid and runs in both cases.
        if (sprite != nullptr) {
            Anims::smallExplosion(*sprite, gx::Vec2(sprite->getContentSize().width / 2, 0), eid, 0.5f,
                                  rgb(0xF8F6EBu));
        }
        Anims::lightningExplosion(eid, 0.15f, 20);
    } else if (what == "element-explosion") {
        Anims::elementExplosion(eid, 0.05f, 0.618f, 10, ent.collision->category);
    } else if (what == "dash-trail") {
        Anims::dashTrail(eid, n2, n3, rgb(operand(node, 3).text), 1);
    } else if (what == "goal-container") {
        Anims::goalContainer(eid, n2, n3);
    } else if (what == "metatron-grow") {
        Anims::metatronGrow(eid, n2, n3);
    } else if (what == "scan") {
        // The scan starts at an entity found by name and ends at the creature's target, not at the
        // creature itself. An eid of 0 means none, and either one missing makes the node answer
        // false.
        const uint32_t source = NameComponent::find(operand(node, 2).text, 0, 0);
        const uint32_t target = ent.ai->target;
        if (source == 0 || target == 0) {
            return false;
        }
        // The single operand sets all three times: 2 gives 0.135, 0.135 and 1.75.
        Anims::scan(source, target, rgb(operand(node, 3).text), 0.0675f * n2, 0.0675f * n2, 0.875f * n2);
    } else if (what == "ground-destroy") {
        Anims::groundDestroy(operand(node, 1).text, static_cast<int>(std::lround(n3)));
    } else if (what == "steal") {
        Anims::steal(eid);
    } else if (what == "smoke") {
        // Part of a puff counts as a whole one, so 2.1 gives 3. The fourth operand is both passed
        // on and used to size the cloud: 2 makes it 128 by 96.
        const int puffs = static_cast<int>(std::ceil(n2));
        const float opacity = node.count >= 5 ? clampf01(node.args[4].number) : 0.5f;
        const gx::Color3B colour = node.count >= 6 ? rgb(node.args[5].text) : gx::Color3B(255, 255, 255);
        const V3f& p = ent.position->pos;
        Anims::smoke(gx::Vec2(p.x, p.y + 12), gx::Vec2(64 * n4, 48 * n4), puffs, n3, n4,
                     static_cast<int>(opacity * 255.0f), colour, 0);
    } else if (what == "reach") {
        reach(dt, ent, node);
    } else if (what == "loop-change") {
        changeLoopsAround(operand(node, 1).text, operand(node, 2).text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The return value says whether the key belongs to this group, while answer carries the node's own
// result, so a false answer can still come with a true return. For a key of another group answer
// is left untouched. Any new key handled by a method above must also be listed here, or it never
// gets there.
bool stateAction(double dt, System::Ent& ent, const Node& node, int /*verbosity*/, const std::string& /*label*/,
                 bool& answer)
{
    const int key = node.key.id;
    switch (key) {
    case kTimer:
    case kDelay:
    case kFrequency:
    case kMode:
        answer = timing(ent, node, key);
        return true;
    case kSkin:
    case kVisible:
    case kScale:
    case kOpacity:
        answer = looks(ent, node, key);
        return true;
    case kCategory:
    case kMask:
    case kUnmask:
    case kFlags:
        answer = collisionWords(ent, node, key);
        return true;
    case kShield:
        answer = shield(ent, node);
        return true;
    case kAnimate:
        answer = animate(ent, node);
        return true;
    case kFace:
        answer = face(ent, node);
        return true;
    case kSound:
        answer = sound(ent, node);
        return true;
    case kMusic:
        answer = music(ent, node);
        return true;
    case kScreen:
    case kLens:
    case kRumble:
    case kLock:
    case kUnlock:
        answer = world(ent, node, key);
        return true;
    case kSpecial:
        answer = special(dt, ent, node);
        return true;
    default:
        return false;
    }
}

}  // namespace AIBehave
