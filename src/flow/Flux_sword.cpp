// The sword in its stone: the hero grips it, raises it in a show of light
// and owns it; and the sword and companions fitted to swordless areas.
#include <cmath>

#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/StorySystem.h"

using namespace Flux;

namespace {

// This type differs in two ways: gripping leaves running dialogue alone, and the phase waits for
// the story's actions to finish.
constexpr FluxType kSwordTwice = 7;  // liftSword2
// The three tags are how animate finds its lights again from frame to frame, so they must differ
// from one another and from other children of the hero's sprite.
constexpr int kHaloTag = 1002;
constexpr int kLineAcrossTag = 1003;
constexpr int kLineDownTag = 1004;
// One beam segment and six show segments make 2.625 + 6 * 0.863 = 7.803 s in all.
constexpr double kBeamSegment = 2.625;
constexpr double kShowSegment = 0.863;

// A travelling companion (count 2) stays behind owned (1), or comes along
// again; answers whether the count changed.
bool setCompanion(GearComponent& gear, ItemType item, bool travels)
{
    // Only 1 and 2 are exchanged. A count of 0 stays 0, so a companion the hero does not own is
    // not handed out here, and repeating the call with the same flag changes nothing.
    const int had = gear.count(item);
    if (travels && had == 1) {
        gear.counts[item] = 2;
    } else if (!travels && had == 2) {
        gear.counts[item] = 1;
    }
    return gear.count(item) != had;
}

// A light of the sword's show on the hero's sprite, made once per tag.
void addSwordLight(gx::Node* hero, int tag, const gx::Vec2& point, const gx::Vec2& scale, double delay)
{
    // animate calls this on every frame of a segment, and the tag test turns all calls but the
    // first into nothing. The line removes itself after delay plus one second, longer than a 0.863
    // s segment, so it is not made anew within it.
    if (hero == nullptr || hero->getChildByTag(tag) != nullptr) {
        return;
    }
    const float z = RenderComponent::getZOrder(kZOrderHigh, 3000) + 2;
    Sprite* line = Kit::sprite(nullptr, "Pixel.png", true, point, gx::Vec2::ANCHOR_MIDDLE, hero, z, gx::Color3B::WHITE);
    line->setTag(tag);
    line->setBlendFunc(gx::BlendFunc::ADDITIVE);
    line->setOpacity(128);
    // The pixel is stretched into a line: one axis gets the area's full extent, the other stays at
    // 1.
    line->setScale(scale.x, scale.y);
    line->runAction(gx::Sequence::create(gx::DelayTime::create(static_cast<float>(delay)), gx::FadeOut::create(1.0f),
                                         gx::RemoveSelf::create(), nullptr));
}

}  // namespace

// ---- gripping --------------------------------------------------------------------

void PhaseLiftSwordBegin::begin(System::Ent& ent)
{
    // Keeps the hero from turning while it is moved into place. It needs no restoring, since the
    // next accepted transition sets it again.
    fluxSetsLastCompassDir = false;
    fluxDuration = 1.726;
    // Without the sword the decision is made against a blank position, and
    // nothing is deleted.
    const uint32_t sword = NameComponent::find("Vovuverad", 0, 0);
    const float swordX = sword != 0 ? static_cast<float>(System::Ent(sword).position->pos.x) : 0.0f;
    // A hero standing to the right of the sword is mirrored to face it: at x = 120 with the sword
    // at 100, flip is true.
    const bool flip = ent.position->full() && ent.position->pos.x > swordX;
    if (ent.render->full()) {
        ent.render->setAnimation("liftSword", 0);
        ent.render->setFlipX(flip);
        if (ent.render->sprite != nullptr) {
            // The sprite is flipped directly as well as through the component, so the turn shows
            // without waiting for the render system.
            ent.render->sprite->setFlippedX(flip);
        }
        ent.render->flags |= RenderComponent::kNoFlipX;
    }
    if (ent.position->full()) {
        // With both positions equal, the movement system sees no motion of the hero's own.
        ent.position->lastPos = ent.position->pos;
    }
    Anims::playSound(ent.eid, "swordGround", 0.8f, false);
    if (sword != 0) {
        Area& area = Area::area();
        // The trigger goes with the sword, so it cannot start the lift again. Both deletions come
        // after the sword's x has been read above.
        if (const uint32_t trigger = NameComponent::find("VovuveradTrigger", 0, 0)) {
            area.deleteEntity(trigger);
        }
        area.deleteEntity(sword);
    }
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid == ent.eid) {
            continue;
        }
        hero.setAnimation(kIdle, -1);
        if (hero.render->full()) {
            if (hero.render->sprite != nullptr) {
                // The others face the opposite way to the hero who lifts the sword.
                hero.render->sprite->setFlippedX(!flip);
            }
            hero.render->flags |= RenderComponent::kNoFlipX;
        }
        // Uses find, since the index operator would add a (0, 0, 0) entry for a hero without a set
        // end. Those with an end are put there at once instead of walking.
        const auto to = newHeroPos.find(hero.eid);
        if (to != newHeroPos.end() && hero.position->full()) {
            hero.position->pos = to->second;
            hero.position->lastPos = to->second;
        }
    }
    Anims::vozTalk("scanFail", 37, 0.1f, false);
    if (fluxType != kSwordTwice) {
        StorySystem::cancelAllDialogue();
    }
}

void PhaseLiftSwordBegin::tick(double)
{
    // Holds the phase open while the story's actions run: a timer at 0.08 is put back to 0.1 on
    // each tick. Once the actions are done, the last tenth of a second runs out normally.
    if (fluxType == kSwordTwice && StorySystem::isRunningActions() && fluxTimer < 0.1) {
        fluxTimer = 0.1;
    }
}

void PhaseLiftSwordBegin::end(System::Ent& ent)
{
    if (ent.render->full()) {
        ent.render->flags &= ~RenderComponent::kNoFlipX;
    }
}

// ---- the light show --------------------------------------------------------------

float PhaseLiftSwordEnd::beamOffset(bool flipped)
{
    // In unscaled pixels; animate multiplies by Kit::pixel() because the beam lies on the play
    // scene and not on the hero's sprite.
    return flipped ? 42.0f : -20.0f;
}

gx::Vec2 PhaseLiftSwordEnd::swordPoint(bool flipped)
{
    // Given in the sprite's own coordinates, as the halo and the lines are its children, so it is
    // not multiplied by the pixel size.
    return gx::Vec2(flipped ? 31.0f : 21.0f, 46.0f);
}

void PhaseLiftSwordEnd::begin(System::Ent&)
{
    // Seven segments in the order of the cases in animate: index 0 is the beam's descent, 1 to 6
    // the show. Changing their number or order means changing the switch as well.
    std::vector<double> segments{kBeamSegment};
    segments.insert(segments.end(), 6, kShowSegment);
    total = setAlphas(segments);
    fluxDuration = total;
    if (fadeLayer != nullptr) {
        // The black fade layer is borrowed as the beam: white, additive and hidden until the first
        // frame. Its z-order of 4999 lies one below the 5000 the hero's sprite is raised to later.
        fadeLayer->setOpacity(0);
        fadeLayer->setVisible(false);
        fadeLayer->setBlendFunc(gx::BlendFunc::ADDITIVE);
        fadeLayer->setColor(gx::Color3B::WHITE);
        fadeLayer->setGlobalZOrder(4999);
    }
    // The shaking starts when the beam has landed and lasts the remaining 5.178 s.
    const double shake = total - kBeamSegment;
    Tick::scheduleBeforeTick([shake] { Lens::pushEffect(new Lens::Shake(shake, 1.25f)); },
                             static_cast<float>(kBeamSegment));
}

void PhaseLiftSwordEnd::animate(double alpha)
{
    double a = 0;
    int i = 0;
    // Turns progress over the whole show into a segment i and the progress a within it. At 3.0 s,
    // for example, i is 1 and a is (3.0 - 2.625) / 0.863, about 0.43.
    splitAlpha(alpha, a, i);
    const System::Ent ent(fluxEid);
    gx::Sprite* sprite = ent.render->full() ? ent.render->sprite : nullptr;
    const bool flipped = sprite != nullptr && sprite->isFlippedX();
    const float p = static_cast<float>(Kit::pixel());
    const float b = beamOffset(flipped) * p;
    const gx::Vec2 point = swordPoint(flipped);
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    gx::LayerColor* beam = fadeLayer;
    // Expects a fraction within 0..1 and cuts off the rest: 0.3 becomes 76.
    const auto opacity = [](double f) { return static_cast<uint8_t>(static_cast<int>(f * 255)); };
    switch (i) {
    case 0:
        if (beam != nullptr) {
            beam->setPosition(b, static_cast<float>((1 - a) * win.height));
            // The width follows alpha, not a, so it has grown to only about 0.017 when the beam
            // reaches the bottom. The next segment widens it from 0.05 to 4.
            beam->setScale(static_cast<float>(alpha * 0.05), 1);
            beam->setOpacity(81);
            beam->setVisible(true);
        }
        break;
    case 1:
        if (beam != nullptr) {
            // Set to the bottom again, because the last frame of the descent need not have fallen
            // on a = 1.
            beam->setPosition(b, 0);
            beam->setScale(static_cast<float>(3.95 * a + 0.05), 1);
            beam->setOpacity(opacity(0.3 - 0.3 * a));
        }
        if (sprite != nullptr) {
            // One above the beam, so the hero stands out in front of the light.
            sprite->setGlobalZOrder(5000);
        }
        break;
    case 2:
        if (beam != nullptr) {
            // A weak second glow, up to 25 of 255, which the next segment takes back down to
            // nothing.
            beam->setOpacity(opacity(0.1 * a));
        }
        if (sprite != nullptr) {
            // The first frame of the segment creates the halo at scale and opacity 0, and later
            // frames grow it to half size. Its own action waits about 3.5 s before fading, so the
            // two do not compete for the opacity.
            if (gx::Node* halo = sprite->getChildByTag(kHaloTag)) {
                halo->setOpacity(opacity(a));
                halo->setScale(static_cast<float>(0.5 * a));
            } else {
                const float z = RenderComponent::getZOrder(kZOrderHigh, 3000) + 1;
                Sprite* made = Kit::sprite(nullptr, "CircleGradient.png", false, point, gx::Vec2::ANCHOR_MIDDLE,
                                           sprite, z, gx::Color3B(0xFD, 0xFF, 0xCB));
                made->setTag(kHaloTag);
                made->setBlendFunc(gx::BlendFunc::ADDITIVE);
                made->setScale(0);
                made->setOpacity(0);
                made->runAction(gx::Sequence::create(gx::DelayTime::create(static_cast<float>(0.45 * total)),
                                                     gx::FadeOut::create(static_cast<float>(0.168 * total)),
                                                     gx::RemoveSelf::create(), nullptr));
            }
        }
        break;
    case 3:
        if (beam != nullptr) {
            beam->setOpacity(opacity(0.1 - 0.1 * a));
        }
        // The line across waits about 2.51 s before it fades and the line down, made one segment
        // later, about 1.51 s, so they go out nearly together near the end of the show.
        addSwordLight(sprite, kLineAcrossTag, point, gx::Vec2(Area::area().size.x, 1), 0.322 * total);
        break;
    case 4:
        if (beam != nullptr) {
            beam->setOpacity(0);
        }
        addSwordLight(sprite, kLineDownTag, point, gx::Vec2(1, Area::area().size.y), 0.193 * total);
        break;
    case 5:
        if (beam != nullptr) {
            beam->setPosition(b, 32 * p);
            beam->setScale(4, static_cast<float>(1 - a));
            beam->setVisible(true);
        }
        if (sprite != nullptr) {
            // Back from the fixed 5000 to a depth taken from the sprite's height on screen in
            // unscaled pixels.
            sprite->setGlobalZOrder(sprite->getPositionY() / p);
        }
        break;
    // The seventh segment, index 6, sets nothing. It leaves time for the halo and the lines to
    // fade by their own actions.
    default:
        break;
    }
}

void PhaseLiftSwordEnd::end(System::Ent&)
{
    // Granting happens in end, so a show ended early through forceEndPhase still leaves the hero
    // with the sword.
    grantSword();
}

// ---- the sword owned --------------------------------------------------------------

void grantSword()
{
    // Done before the hero is looked up, so the beam disappears even when there is no hero to
    // receive the sword.
    if (fadeLayer != nullptr) {
        fadeLayer->setVisible(false);
    }
    System::Ent* hero = GameScene::hero(0);
    if (hero == nullptr) {
        return;
    }
    hero->setAnimation("liftSwordEnd", 0);
    if (hero->move->full()) {
        hero->move->lastDir = kCompassE;
    }
    if (hero->gear->full()) {
        GearComponent& gear = *hero->gear;
        // Fills the count to the item's maximum and takes slot 0, replacing whatever was equipped
        // there.
        gear.counts[kItemSword] = static_cast<int>(Constants::getItemMax(kItemSword));
        gear.equipped[0] = kItemSword;
        gear.setReady(kItemSword, true);
    }
    GameScene::setHeroStates();
    GameScene::setItemImage(0, hero->gear->full() ? hero->gear->equipped[0] : 0);
}

// Judges by newAreaPos, so the destination must be settled before the call. The sword is only
// taken out of its slot; its count stays, and entering an area that allows it does not equip it
// again.
void prepSwordless()
{
    System::Ent* hero = GameScene::hero(0);
    if (hero == nullptr || !hero->gear->full()) {
        return;
    }
    GearComponent& gear = *hero->gear;
    const bool swordless = (Area::area(newAreaPos).flags & kFlagSwordless) != 0;
    if (swordless) {
        const int slot = gear.getEquipIndex(kItemSword);
        // The slot is checked before it is used as an index, since a negative one cast to size_t
        // would lie far outside the array.
        if (Constants::isValidEquipIndex(slot) && gear.equipped[static_cast<size_t>(slot)] != 0) {
            gear.equipped[static_cast<size_t>(slot)] = 0;
            gear.ready[static_cast<size_t>(slot)] = false;
            GameScene::setItemImage(slot, 0);
        }
    }
    bool changed = setCompanion(gear, kItemVoz, !swordless);
    // The call stands to the left of the || on purpose: the other way round, a change to the first
    // companion would skip the second.
    changed = setCompanion(gear, kItemVelle, !swordless) || changed;
    if (changed) {
        // The heroes are rebuilt only when a companion has joined or stayed behind.
        Area::createHeroes(10, 9);
    }
}
