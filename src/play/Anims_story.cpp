// The story's presentation pieces: a named entity's scripted animation, the
// segue to another area, title cards, letterbox bars, blocks of glitching
// text and button icons. They start transitions and wait the story, which
// stand above the effects, so they live with the play scene.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/StorySystem.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "actions/GXAnimation.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace anims_story {

constexpr ItemType kSwordItem = 9;
// With kFluxUpstairs these are the travel types that segue looks for: while one of them runs, a
// segue without a wait is queued instead of started.
constexpr FluxType kStoryFluxDownstairs = 2;
constexpr FluxType kStoryFluxElevatorUp = 8;
constexpr FluxType kStoryFluxElevatorDown = 9;

// Gives -1 for "forever" and the number otherwise. storyAnim multiplies its length only for counts
// above zero, so an endless animation is reported as one pass.
int parseLoops(const std::string& word)
{
    return word == "forever" ? -1 : parseInt(word);
}

// What a few story animations do besides playing.
void storySideEffects(System::Ent& ent, const std::string& animation)
{
    const std::string& name = ent.name().name;
    // A substring match, so each of Vod's animations with "knees" in its name locks input and
    // turns him south. Input, move and gear are tested one by one because an entity may lack any
    // of them.
    if (animation.find("knees") != std::string::npos && name == "Vod") {
        ent.render->flags |= RenderComponent::kAnimInputLocked;
        if (!ent.input->empty()) {
            ent.input->flags |= InputComponent::kOnKnees;
        }
        if (!ent.move->empty()) {
            ent.move->lastDir = kCompassS;
        }
        if (!ent.gear->empty()) {
            const int slot = ent.gear->getEquipIndex(kSwordItem);
            // The slot is checked before the cast to size_t, as a negative index would turn into a
            // huge one.
            if (Constants::isValidEquipIndex(slot)) {
                ent.gear->ready[static_cast<size_t>(slot)] = false;
            }
        }
        GameScene::setHeroStates();
    }
    // Unlike the cases around it this one is bound to no name: whichever entity plays exactly
    // "meditate" loses its collision mask and gets the new mass.
    if (animation == "meditate" && !ent.collision->empty()) {
        ent.collision->mask = 0;
        ent.collision->mass = 0.9f;
    }
    if (animation == "fall" && name == "VelleFloating") {
        Tick::scheduleBeforeTick(
            [] {
                // The beam is looked up when the call runs, 0.6 seconds later, and not captured
                // now. If it has gone by then, or has no sprite, nothing happens.
                System::Ent beam(NameComponent::find("CryoBeam", 0, 0));
                if (beam.eid == 0 || beam.render->empty() || beam.render->sprite == nullptr) {
                    return;
                }
                beam.render->zOffset = -20;
                beam.render->sprite->setGlobalZOrder(beam.render->getZOrder(beam.position->pos));
            },
            0.6f);
    }
}

}  // namespace anims_story

using namespace anims_story;

// The words of spec are entity, animation, loops, next animation and its loops, the last three
// optional. The result is the expected length of the first animation alone, without the delay or
// the follow-up. For "Vod knees 2 idle forever" and a pass of 0.5 seconds, loops is 2, nextLoops
// is -1 and the result is 3 * 0.5 = 1.5.
float Anims::storyAnim(const std::string& spec, float delay)
{
    std::vector<std::string> words;
    split(spec, ' ', words, true);
    if (words.empty()) {
        return 0;
    }
    System::Ent ent(NameComponent::find(words[0], 0, 0));
    // An unknown entity or a spec without an animation gives a length of zero and schedules
    // nothing.
    if (ent.eid == 0 || words.size() < 2) {
        return 0;
    }
    const std::string animation = words[1];
    const int loops = words.size() >= 3 ? parseLoops(words[2]) : 0;
    const std::string next = words.size() >= 4 ? words[3] : std::string();
    const int nextLoops = words.size() >= 5 ? parseLoops(words[4]) : 0;

    // Stays zero when the profile is empty or does not know the animation; the animation is still
    // requested below.
    float length = 0;
    if (!ent.profile->empty()) {
        if (gx::Animation* played = ent.profile->profile->getAnimation(animation)) {
            length = played->getDuration();
        }
    }
    // A positive loop count means repeats after the first pass, hence the extra one. Zero and -1
    // both count as a single pass.
    const float duration = static_cast<float>(loops > 0 ? loops + 1 : 1) * length;
    if (ent.render->empty() || ent.render->sprite == nullptr) {
        return duration;
    }
    // On the entity's own sprite: the call dies with it.
    const uint32_t eid = ent.eid;
    // The words are captured by value because this function has returned by the time the call
    // runs, and the entity is wrapped afresh from its id for the same reason. A negative delay is
    // raised to zero.
    ent.render->sprite->runAction(gx::Sequence::createWithTwoActions(
        gx::DelayTime::create(std::max(delay, 0.0f)), gx::CallFunc::create([eid, animation, loops, next, nextLoops] {
            System::Ent e(eid);
            if (next.empty()) {
                e.setAnimation(animation, loops);
            } else {
                e.setAnimation(animation, loops, next, nextLoops);
            }
            // The flag is cleared after setAnimation, so it ends up off whatever that call did to
            // it. The side effects follow last, once the animation is set.
            if (!e.render->empty()) {
                e.render->flags &= ~RenderComponent::kAnimOverridable;
            }
            storySideEffects(e, animation);
        })));
    return duration;
}

void Anims::segue(const V3i& pos, float seconds)
{
    if (!pos.isValid()) {
        return;
    }
    const FluxType running = Flux::getType();
    // Only a wait of exactly zero takes this path. The segue is pushed onto the running stairs or
    // elevator transition, and pos is not used.
    if (seconds == 0 && (running == kStoryFluxDownstairs || running == kFluxUpstairs ||
                         running == kStoryFluxElevatorUp || running == kStoryFluxElevatorDown)) {
        Flux::pushTransition(kFluxSegue);
        return;
    }
    // The story is held for the same number of seconds as the transition is put off, so both waits
    // must keep using the same value. The player's entity is asked for when the transition starts,
    // not when it is scheduled.
    StorySystem::delay(seconds);
    Tick::scheduleBeforeTick([pos] { Flux::transition(pos, Game::getMyPlayerEid(0), kFluxSegue); }, seconds);
}

void Anims::title(const std::string& text, float duration, float fade)
{
    gx::Layer* world = GameScene::getMainLayer();
    if (text.empty() || duration <= 0 || world == nullptr) {
        return;
    }
    // Fade is a share of the duration, not seconds. With a duration of 5 and a fade of 0.2 the
    // cover stays black for 4 seconds and clears during the last one.
    const float f = clampf01(fade);
    const gx::Size& frame = Kit::getFramebufferSize();
    // The hash itself is stored in the user data pointer of both nodes, so that pointer must not
    // be dereferenced or freed.
    const auto area = static_cast<uintptr_t>(World::getPos().hashVP());

    // Twice the frame's size and moved back by a quarter of it, so black reaches past every edge:
    // for a frame 400 wide it spans -100 to 700.
    gx::LayerColor* cover = Kit::layerColor(world, gx::Color4B(0, 0, 0, 255), 2 * frame.width, 2 * frame.height,
                                            gx::Vec2(-0.25f * frame.width, -0.25f * frame.height), 9999);
    cover->setUserData(reinterpret_cast<void*>(area));
    cover->setOpacity(255);
    cover->setCameraMask(1, true);
    cover->runAction(gx::Sequence::create(gx::DelayTime::create((1 - f) * duration),
                                          gx::FadeTo::create(f * duration, 0), gx::RemoveSelf::create(), nullptr));

    gx::Label* label = Kit::label(world, kFont, text, gx::Vec2(frame.width / 2, frame.height / 2),
                                  gx::Vec2::ANCHOR_MIDDLE, 10000);
    label->setUserData(reinterpret_cast<void*>(area));
    label->setCameraMask(1, true);
    label->setOpacity(0);
    // The text fades in over its share of the time, held between 0.4 seconds and an eighth of the
    // duration. With a duration of 8 and a fade of 0.25 it takes 1 second in, 4 at full and 2 out,
    // so it is gone a second before the cover. A fade of a half or more leaves no hold.
    label->runAction(gx::Sequence::create(gx::FadeTo::create(clampf(f * duration, 0.4f, duration / 8), 255),
                                          gx::DelayTime::create(clampf01(1 - 2 * f) * duration),
                                          gx::FadeTo::create(clampf(f * duration, 0.2f, duration), 0),
                                          gx::RemoveSelf::create(), nullptr));
    decodeAlienFont(*label, 0.618f, 0.6f);
}

void Anims::letterbox(gx::Node& parent, float height, float delay, float duration, float inDuration,
                      float outDuration, const gx::Color3B& color, float z, unsigned cameraMask)
{
    const gx::Size& frame = Kit::getFramebufferSize();
    // Without a height the bars leave a picture of 0.3809524 times the frame's width between them.
    // A frame of 420 by 240 keeps 160 and gets two bars of 40.
    const float h = height > 0 ? height : (frame.height - 0.3809524f * frame.width) / 2;
    for (int i = 0; i < 2; ++i) {
        const float direction = i == 0 ? 1.0f : -1.0f;
        Sprite* bar = Kit::sprite("Pixel.png", &parent, z);
        bar->setCameraMask(static_cast<uint16_t>(cameraMask), true);
        bar->setColor(color);
        bar->setScale(1 + frame.width, h);
        // Bar 0 hangs from its lower edge and bar 1 from its upper edge, so both start just
        // outside the frame and a move of h brings each one fully in.
        bar->setAnchorPoint(gx::Vec2(0, static_cast<float>(i)));
        bar->setPosition(i == 0 ? gx::Vec2(0, -h) : gx::Vec2(0, frame.height + h));
        const gx::Vec2 move(0, direction * h);
        bar->runAction(gx::Sequence::createWithTwoActions(
            gx::DelayTime::create(std::max(delay, 0.0f)), Kit::ease(5, gx::MoveBy::create(inDuration, move))));
        // Runs beside the slide in, with its own wait counted from now. A delay of 1, a duration
        // of 5 and an outDuration of 0.5 start the way out at 5.5 and remove the bar at 6. Both
        // moves are relative and cancel out.
        bar->runAction(gx::Sequence::create(gx::DelayTime::create(std::max(delay + duration - outDuration, 0.0f)),
                                            Kit::ease(1, gx::MoveBy::create(outDuration, -move)),
                                            gx::RemoveSelf::create(), nullptr));
    }
}

void Anims::addText(gx::Node& parent, const FontDesc& font, const gx::Vec2& position, const gx::Vec2& anchor,
                    const gx::Color3B& color, const std::vector<std::string>& lines, int lineSpacing, float z)
{
    const float x = std::round(position.x);
    float y = position.y;
    // The first line stands at the given position and the rest follow below it. Only the drawn
    // position is rounded; y itself keeps its fraction, so rounding does not add up over many
    // lines.
    for (const std::string& line : lines) {
        gx::Label* label =
            Kit::labelGlitch(&parent, font, line, gx::Vec2(x, std::round(y)), anchor, static_cast<int>(z), 0, 6.18f);
        label->setCameraMask(parent.getCameraMask(), true);
        label->setColor(color);
        y -= static_cast<float>(lineSpacing * Kit::pixel());
    }
}

void Anims::inputIcon(Sprite* sprite, InputType type, int button, int player)
{
    if (sprite == nullptr) {
        return;
    }
    std::string text = GameScene::getInputTypeString(type, button, player, true);
    // The icon has room for one character, so longer texts become a blank before the image is
    // chosen. The size is in bytes, so a character of several bytes is blanked too.
    if (text.size() > 1) {
        text = " ";
    }
    const std::string image = GameScene::getInputTypeImage(type, button, text);
    // An image without a loaded frame leaves the sprite's picture as it was; the label is added
    // either way.
    if (Kit::hasSpriteframe(image)) {
        Kit::setSpriteFrame(sprite, image);
    }
    GameScene::addInputTypeLabel(type, *sprite, text);
}
