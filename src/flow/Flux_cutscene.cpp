// One cut-scene told by an asset profile: up to 21 picture layers, each an
// animation of the profile, standing on the lower letterbox bar, with their
// own motion, the profile's music and fades; and the tenth of a second of
// black that starts the ending.
#include <algorithm>
#include <string>

#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

using namespace Flux;

namespace {

// Bounds both the layer array in begin and the search for animations named "0" to "20".
constexpr int kMaxLayers = 21;
// Used when the profile gives no positive duration, so the flux still gets a short time above
// zero.
constexpr double kEmptyCutscene = 0.1;
// Layer i is drawn at 9999 + 0.01 * i, so the last possible one lies at 9999.20, under the
// letterbox at 10001. The smoke depths in towerRising are chosen to fit between these steps.
constexpr float kLayerZ = 9999;
constexpr int kSmokeTag = 7;

// The tower rises out of its smoke: bursts of smoke and distant explosions
// from 6 s, the tower (layer 4) shaking and rising from 7 s.
void towerRising(Sprite* tower, uint16_t mask, const int* run, int current)
{
    const gx::Color3B smoke(255, 235, 215);
    // The callbacks hold a pointer to the phase's run counter and the value it had when they were
    // scheduled. Once begin or end raises the counter the two differ and the callback does
    // nothing. The phase object must therefore outlive the schedule.
    Tick::scheduleBeforeTick(
        [smoke, mask, run, current] {
            if (*run != current) {
                return;
            }
            // About half the puffs go in front of the tower. Layer 4 lies at 9999.04, so 9999.05
            // covers it and 9999.03 stays behind it. Front puffs are scaled 0.3 to 0.6, rear ones
            // 0.3 to 0.45. Opacity runs from 16 to 40, for example 28 when r1 is 0.5.
            const auto d = drandu(100);
            const float r1 = drandf01();
            const float r2 = drandf01();
            const int opacity = static_cast<int>(16 + 24 * r1);
            const bool front = d < 50;
            Anims::smoke(gx::Vec2(122, 50), gx::Vec2(80, 80), 6, 9, front ? 0.3f + 0.3f * r2 : 0.3f + 0.15f * r2,
                         opacity, smoke, front ? 9999.05f : 9999.03f);
            // The smoke is looked up by tag among the main layer's children, not under the
            // cut-scene's own root, so it needs the layers' camera mask set here. Puffs from
            // earlier bursts that are still there simply get the same mask again.
            if (gx::Layer* layer = GameScene::getMainLayer()) {
                for (gx::Node* child : layer->getChildren()) {
                    if (child->getTag() == kSmokeTag) {
                        child->setCameraMask(mask, true);
                    }
                }
            }
        },
        6, 0.1f, 98);
    Tick::scheduleBeforeTick(
        [run, current] {
            // The run is tested first, so a dropped cut-scene draws no random number. About every
            // second call makes a sound.
            if (*run == current && drandf01() < 0.5f) {
                Profile::get(kCommon)->playSound("distantExplosion", false, 0, false);
            }
        },
        6, 0.1f, 140);
    // Without a tower sprite the smoke and the sounds are still scheduled; just the movement is
    // left out.
    if (tower == nullptr) {
        return;
    }
    gx::Vector<gx::FiniteTimeAction*> shake;
    shake.pushBack(gx::DelayTime::create(7));
    // Each round is 92 pairs of 0.05 s, or 4.6 s, so the shaking weakens in three rounds from 7 s
    // to 20.8 s. Each pair steps out and back by the same amount, which leaves no sideways drift.
    // The rise below changes y alone and lasts until 22 s.
    for (float by : {1.0f, 0.5f, 0.25f}) {
        shake.pushBack(gx::Repeat::create(gx::Sequence::create(gx::MoveBy::create(0.025f, gx::Vec2(by, 0)),
                                                               gx::MoveBy::create(0.025f, gx::Vec2(-by, 0)), nullptr),
                                          92));
    }
    tower->runAction(gx::Sequence::create(shake));
    tower->runAction(gx::Sequence::create(gx::DelayTime::create(7),
                                          Kit::ease(1, gx::MoveBy::create(15, gx::Vec2(0, 62))), nullptr));
}

}  // namespace

// ---- one cut-scene ---------------------------------------------------------------------

PhaseCutscene::Timing PhaseCutscene::timing(const Profile& profile, bool cutsceneFlux, const gx::Size& frame)
{
    // The times must satisfy leadIn + fadeIn + hold + fadeOut = duration. With duration 10, fadeIn
    // 1 and fadeOut 2, a cut-scene flux without crossfade gets leadIn 2 and hold 5; with
    // crossfade, leadIn is 0 and hold 7. Hold is not clamped, so the profile's fades have to fit
    // into its duration.
    Timing t;
    t.duration = profile.getAttribute("cutscene.duration").getFloat();
    t.crossfade = profile.getAttribute("cutscene.fadeIn.crossfade").getInt() == 1;
    t.fadeIn = profile.getAttribute("cutscene.fadeIn.duration").getFloat();
    t.fadeOut = profile.getAttribute("cutscene.fadeOut.duration").getFloat();
    t.letterbox = profile.getAttribute("cutscene.letterbox.duration").getFloat();
    t.leadIn = !t.crossfade && cutsceneFlux ? t.fadeOut : 0;
    t.hold = t.duration - t.leadIn - t.fadeIn - t.fadeOut;
    const ValTree& bar = profile.getAttribute("cutscene.letterbox.height");
    // Bar heights are given for a screen 240 high. A bar of 20 leaves a picture of 200, and on a
    // frame 270 high the real bars become 35 each. Without the attribute the picture is 208.
    t.picture = bar.isNull() ? 208.0 : 240.0 - 2 * bar.getFloat();
    t.barHeight = (frame.height - t.picture) * 0.5;
    return t;
}

void PhaseCutscene::begin(System::Ent&)
{
    // The state of an earlier run is forgotten first, and the raised counter disables callbacks
    // that run may have left in the schedule.
    layerTexture = nullptr;
    rootNode = nullptr;
    holdLabel = nullptr;
    holdTime = 0;
    musicEvent.clear();
    done = false;
    ++run;
    // The sword flux has a fixed profile; the others name theirs in fluxString.
    if (fluxType == kFluxLiftSword) {
        fluxString = "SceneSword";
    }
    profileName = fluxString;
    Profile* profile = Profile::get(profileName);
    const gx::Size& frame = Kit::getFramebufferSize();
    const Timing t = timing(*profile, fluxType == kFluxCutscene, frame);
    fluxDuration = t.duration;
    // An empty profile leaves before any bank, node or music is set up. musicEvent and rootNode
    // stay empty, and end tests both.
    if (t.duration <= 0) {
        fluxDuration = kEmptyCutscene;
        return;
    }
    musicEvent = profile->getAttribute("cutscene.music").getStr();
    const auto d = static_cast<float>(t.duration);
    const auto lead = static_cast<float>(t.leadIn);
    const auto fi = static_cast<float>(t.fadeIn);
    const auto fo = static_cast<float>(t.fadeOut);
    const auto hold = static_cast<float>(t.hold);
    const gx::Vec2 base(0.5f * frame.width, static_cast<float>(t.barHeight));
    const uint16_t mask = GameScene::getLastCameraFlag();

    profile->loadBanks();
    // The light stays under manual control, centred on the frame, until end gives it back.
    RenderSystem::setHeroLightManual(true);
    const gx::Vec2 centre = Kit::getFramebufferSizeVec2() * 0.5f;
    RenderSystem::setBlendCenter(centre);
    RenderSystem::setFocalPoint(centre);
    Profile::fadeAllLoops(1, 1);
    GameScene::unpingHud();
    GameScene::showHud(false);
    // The shared cover is reset and hidden here. A crossfading scene leaves it so, because its
    // layers fade by themselves.
    resetFadeLayer();
    if (fadeLayer != nullptr) {
        fadeLayer->setVisible(false);
    }

    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    rootNode = gx::Node::create();
    scene->addChild(rootNode);
    // Without this label tick returns at once, so a scene of 5 s or less cannot be skipped outside
    // permadeath.
    if (t.duration > 5 || Game::isPermadeath()) {
        holdLabel = Anims::addHoldLabel(*rootNode);
    }

    // With duration 10, leadIn 2 and fadeOut 2 the music starts at 2 s and fades from 8 s to 10 s.
    // Both callbacks compare run, so neither acts after end.
    if (!musicEvent.empty()) {
        const std::string music = musicEvent;
        Tick::scheduleBeforeTick(
            [music, this, current = run] {
                if (run != current) {
                    return;
                }
                MusicSystem::setSilenceTimer(0);
                MusicSystem::setMusicFile(music);
                MusicSystem::play();
            },
            lead);
        Tick::scheduleBeforeTick(
            [fo, this, current = run] {
                if (run == current) {
                    MusicSystem::fade(fo);
                }
            },
            d - fo);
    }

    // The cover darkens what was on screen during the lead-in, clears over the picture, then
    // closes and opens again. With the times 2, 1, 5 and 2 from the example in timing, it is
    // opaque at 2 s, clear at 3 s, opaque at 8 s and clear at 10 s.
    if (!t.crossfade && fadeLayer != nullptr) {
        fadeLayer->setVisible(true);
        if (lead <= 0) {
            fadeLayer->setOpacity(255);
        }
        fadeLayer->runAction(gx::Sequence::create(gx::FadeTo::create(lead, 255), gx::FadeTo::create(fi, 0),
                                                  gx::DelayTime::create(std::max(0.0f, hold - fo)),
                                                  gx::FadeTo::create(fo, 255), gx::FadeTo::create(fo, 0), nullptr));
    }

    Sprite* layers[kMaxLayers] = {};
    int count = 0;
    for (int i = 0; i < kMaxLayers; ++i) {
        // The first missing number ends the search, so the animations must be numbered without
        // gaps.
        gx::Animation* animation = profile->getAnimation(std::to_string(i));
        if (animation == nullptr) {
            break;
        }
        // The anchor is the middle of the bottom edge, which puts the layer's foot on the lower
        // bar.
        Sprite* layer = Kit::sprite(Kit::getSpriteFrame(animation, 0), "", true, base, gx::Vec2(0.5f, 0), rootNode,
                                    kLayerZ, gx::Color3B::WHITE);
        layer->setGlobalZOrder(kLayerZ + 0.01f * static_cast<float>(i));
        // The first frame stands still until the fade-in is over.
        if (animation->getTotalDelayUnits() > 0) {
            layer->runAction(gx::Sequence::create(gx::DelayTime::create(lead + fi),
                                                  gx::Repeat::create(gx::Animate::create(animation), 1000), nullptr));
        }
        if (i == 0) {
            layerTexture = layer->getTexture();
        }
        const ValTree& movement = profile->getAttribute("cutscene.movement." + std::to_string(i));
        // Movement starts at once, without waiting for the lead-in. A missing or zero opacity
        // keeps the sprite's own value; 0.5 gives 127.
        if (!movement.isNull()) {
            layer->setPosition(layer->getPosition() +
                               Kit::parseVector(movement.getChild("offset").getStr(), ','));
            const double opacity = movement.getChild("opacity").getFloat();
            if (opacity > 0) {
                layer->setOpacity(static_cast<uint8_t>(clampf(static_cast<float>(opacity) * 255, 0, 255)));
            }
            // A negative result from the word lookup becomes ease 0 instead of an invalid enum
            // value.
            const EaseType ease = static_cast<EaseType>(
                std::max<int64_t>(0, Kit::parseWord(movement.getChild("ease").getStr(), Words::kEaseTypes)));
            layer->runAction(Kit::ease(ease, gx::MoveBy::create(static_cast<float>(movement.getChild("duration").getFloat()),
                                                                Kit::parseVector(movement.getChild("movement").getStr(), ','))));
        } else {
            // By default the layer pans until its top edge meets the top of the frame. With a
            // frame of 240, a picture of 208 and a layer 300 high, the pan is 224 - 300 = -76,
            // which takes the foot from 16 to -60 and the top to 240.
            const float pan = static_cast<float>(t.picture + frame.height) / 2 - layer->getContentSize().height;
            layer->runAction(gx::MoveBy::create(d, gx::Vec2(0, pan)));
        }
        // The target opacity has to be read after the movement block and before the layer is made
        // transparent for its fade-in.
        const uint8_t opacity = layer->getOpacity();
        layer->setCameraMask(mask, true);
        layer->setOpacity(0);
        // With crossfade the layer itself fades over fi and fo. Otherwise it appears at full
        // strength once the lead-in is over and is removed at d - fo, the moment the cover is
        // opaque again.
        const float c = t.crossfade ? fi : 0;
        const float b = t.crossfade ? 0 : fi;
        const float a = t.crossfade ? fo : 0;
        layer->runAction(gx::Sequence::create(gx::DelayTime::create(lead), Kit::ease(1, gx::FadeTo::create(c, opacity)),
                                              gx::DelayTime::create(b + hold), Kit::ease(1, gx::FadeTo::create(a, 0)),
                                              gx::RemoveSelf::create(), nullptr));
        layers[count++] = layer;
    }

    const std::string barColour = profile->getAttribute("cutscene.fadeIn.color").getStr();
    const auto letterboxTime = static_cast<float>(t.letterbox);
    Anims::letterbox(*rootNode, static_cast<float>(t.barHeight), lead, d - lead, letterboxTime, letterboxTime,
                     barColour.empty() ? gx::Color3B::BLACK : rgb(barColour), 10001, 1);

    // In a cut-scene flux this closing takes twice fo2, darkening and then clearing; in other
    // fluxes it takes fo2 and ends on black before the instant reset. It lasts at least 2 s each
    // way, even when the profile's fade is shorter.
    if (!t.crossfade && fadeLayer != nullptr) {
        const float fo2 = std::max(fo, 2.0f);
        const bool own = fluxType == kFluxCutscene;
        const float k = own ? 2 : 1;
        const float j = own ? 1 : 0;
        const std::string closing = profile->getAttribute("cutscene.fadeOut.color").getStr();
        const gx::Color3B closeColour = closing.empty() ? gx::Color3B::BLACK : rgb(closing);
        fadeLayer->runAction(gx::Sequence::create(
            gx::DelayTime::create(std::max(0.0f, d - k * fo2)), gx::FadeTo::create(0, 0),
            gx::TintTo::create(0, closeColour), gx::Show::create(), gx::FadeTo::create(fo2, 255),
            gx::FadeTo::create(j * fo2, 0), nullptr));
    }

    if (profileName == "SceneTowerRising1" && count >= 5) {
        towerRising(layers[4], mask, &run, run);
    }
}

void PhaseCutscene::tick(double step)
{
    if (done || holdLabel == nullptr) {
        return;
    }
    if (!Anims::didHoldLabel(holdLabel, step, holdTime, 0)) {
        return;
    }
    // Forgetting the label stops tick from polling it again and keeps end from removing it.
    holdLabel = nullptr;
    if (fadeLayer != nullptr) {
        // The sequences queued in begin would go on changing the opacity, so they are stopped
        // before the fade to black. That fade takes one second, the same as the time put into
        // fluxTimer.
        fadeLayer->stopAllActions();
        fadeLayer->setVisible(true);
        fadeLayer->runAction(gx::FadeTo::create(1, 255));
    }
    done = true;
    fluxTimer = 1;
    if (fluxType == kFluxLiftSword) {
        // Skipping the sword scene takes its end phase out of the queue and grants the sword here
        // instead.
        fluxPhases.erase(std::remove(fluxPhases.begin(), fluxPhases.end(), static_cast<int>(kPhaseLiftSwordEnd)),
                         fluxPhases.end());
        grantSword();
    }
}

void PhaseCutscene::end(System::Ent&)
{
    ++run;  // what this run scheduled and has not done yet is dropped
    RenderSystem::setHeroLightManual(false);
    // The label hangs under rootNode, so it is removed while its parent still exists.
    if (holdLabel != nullptr) {
        Anims::removeHoldLabel(holdLabel);
        holdLabel = nullptr;
    }
    if (rootNode != nullptr) {
        rootNode->removeFromParentAndCleanup(true);
        rootNode = nullptr;
    }
    if (!musicEvent.empty()) {
        MusicSystem::stop();
    }
    if (!profileName.empty()) {
        Profile::get(profileName)->unloadBanks();
    }
    // The texture of layer 0 leaves the cache after the sprites that showed it have been removed.
    if (layerTexture != nullptr) {
        gx::Director::getInstance()->getTextureCache()->removeTexture(layerTexture);
        layerTexture = nullptr;
    }
}

// ---- the ending's black ----------------------------------------------------------------

void PhaseEnding::begin(System::Ent&)
{
    // The cover is reset first, so that the default blend function set next is the one that stays.
    resetFadeLayer();
    if (fadeLayer != nullptr) {
        fadeLayer->setBlendFunc(kDefaultBlendFunc);
    }
    GameScene::showHud(false);
    Anims::destroyTophat(0);
    Anims::pauseLightBeams(-1);
    StorySystem::cancelAllDialogue();
    fluxDuration = 0.1;
}
