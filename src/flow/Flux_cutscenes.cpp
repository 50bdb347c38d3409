// The cut-scene sequencer shared by the opening and the closing of the
// story: full-screen scenes of 5.625 s steps between letterbox bars, a
// caption under each, a cover that hides the changes of scene, the
// sequence's music, and a hold of a or b that skips the rest.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "components/InputComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "text/GXLabel.h"

using namespace Flux;

namespace {

// The colour of the letterbox bars and of the cover's first tint.
const gx::Color3B kCutsceneTint(7, 5, 4);
// The cover the closing fades to: dark at the end of the story, a white
// flash that darkens at the end of the opening.
const gx::Color3B kOutroCover(7, 6, 4);
const gx::Color3B kIntroFlash(248, 247, 244);
// The letterbox leaves a picture of these proportions (160 / 420).
constexpr float kPictureRatio = 0.3809524f;
// Shared by captions and cover, so both start to change together. It must be shorter than
// fadeDuration, since fade - kCaptionDelay is used as a duration.
constexpr float kCaptionDelay = 0.2f;
constexpr int kCaptionWidth = 40;
constexpr float kMusicDelay = 0.051f;
constexpr unsigned kLightFlagTransition = 4;
constexpr uint32_t kRenderFreshArea = 0x80000;

// Tells the opening from the closing; the fade lengths, the first cover and the final flash depend
// on it.
bool isIntroFlux()
{
    return fluxType == kFluxIntro;
}

}  // namespace

// ---- the captions and the timing -------------------------------------------------------

std::vector<std::string> PhaseCutscenes::captionsOf(const std::string& text)
{
    // Three spaces or a line break separate captions. An empty one is put in front, so step 0 is
    // silent and the first piece of text belongs to step 1: "a   b" gives "", "a" and "b".
    std::string lines = text;
    replace(lines, "   ", "\n");
    std::vector<std::string> parts;
    split(lines, '\n', parts, true);
    std::vector<std::string> captions{std::string()};
    captions.insert(captions.end(), parts.begin(), parts.end());
    return captions;
}

float PhaseCutscenes::getSceneTotal(const std::string& key) const
{
    // Counts the steps with this key wherever they stand in the sequence, neighbouring or not.
    return static_cast<float>(std::count(scenes.begin(), scenes.end(), key));
}

float PhaseCutscenes::getScenePercent(const std::string& key) const
{
    // Counts the key's steps before sceneIndex, which nextScene has already moved past the current
    // step. With three steps of one key, a sceneIndex of 1 gives 1/2 = 0.5, and 3 gives 3/2,
    // clamped to 1. A key used once or not at all returns 0, which also avoids dividing by zero.
    int total = 0;
    int before = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == key) {
            ++total;
            if (static_cast<int>(i) < sceneIndex) {
                ++before;
            }
        }
    }
    if (total <= 1) {
        return 0;
    }
    return clampf(static_cast<float>(before) / static_cast<float>(total - 1), 0, 1);
}

float PhaseCutscenes::getFadeDuration(int step) const
{
    // This is how long the cover takes to clear at a step. Step 0 is tested first, so a sequence
    // of a single step uses that branch and not the one for the last step. The opening clears over
    // its whole first step.
    const int last = static_cast<int>(scenes.size()) - 1;
    if (step == 0) {
        if (isIntroFlux()) {
            return static_cast<float>(sceneDuration);
        }
        return static_cast<float>(scenes.size() == 1 ? 2 * fadeDuration : fadeDuration);
    }
    if (step == last) {
        return static_cast<float>(isIntroFlux() ? 0.5 * fadeDuration : 2 * fadeDuration);
    }
    return static_cast<float>(fadeDuration);
}

// ---- the run ---------------------------------------------------------------------------

void PhaseCutscenes::begin(System::Ent&)
{
    const FontDesc& font = Game::getStringSetting("language", false) == "en" ? kFontSmall : kFont;
    Lens::clearTemporaryEffects();
    GameScene::showHud(false);

    // Everything is emptied before setScenes, because the steps, sheets, text key and music of an
    // earlier run would otherwise mix with the new ones.
    scenes.clear();
    captions.clear();
    sceneIndex = 0;
    sceneTimer = 0;
    sceneDuration = kSceneSeconds;
    fadeDuration = kFadeSeconds;
    sceneNode = nullptr;
    rootNode = nullptr;
    coverLayer = nullptr;
    captionLabel = nullptr;
    holdLabel = nullptr;
    holdTime = 0;
    done = false;
    spriteSheets.clear();
    musicEvent.clear();
    textKey.clear();
    // Kept before any scene can move the world; clearArea goes back to it.
    returnPos = World::getPos();

    setScenes();
    captions = captionsOf(Game::getLocalizedString(textKey));

    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    // For a window of 420 by 240 the picture is 160 high and each bar 40, which puts the caption
    // at a height of 24.
    const float barHeight = (window.height - window.width * kPictureRatio) * 0.5f;
    // The length follows the number of captions, the empty first one included: three captions give
    // 16.875 s. It sets how long the letterbox stays; the phase itself is ended by tick.
    fluxDuration = static_cast<double>(captions.size()) * sceneDuration;

    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    for (const auto& [sheet, frame] : spriteSheets) {
        cache->addSpriteFramesWithFile(sheet);
    }
    // A second pass, so that all sheets are loaded before a frame is looked up. Turning off
    // texture smoothing keeps the pixels sharp.
    for (const auto& [sheet, frame] : spriteSheets) {
        gx::SpriteFrame* found = Kit::getSpriteFrame(frame);
        if (found != nullptr && found->getTexture() != nullptr) {
            found->getTexture()->setAliasTexParameters();
        }
    }

    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    rootNode = gx::Node::create();
    scene->addChild(rootNode);
    // Scene content gets a node of its own, so a change of scene can empty it without touching the
    // cover, bars and caption beside it.
    sceneNode = gx::Node::create();
    rootNode->addChild(sceneNode);

    // The cover's depth of 9999 is below the bars at 10000 and the caption at 10001, so it hides
    // the picture but not the text.
    coverLayer = Kit::layerColor(rootNode, gx::Color4B::BLACK, 9999);
    coverLayer->setVisible(false);
    coverLayer->setCameraMask(1, true);
    coverLayer->runAction(gx::TintTo::create(getFadeDuration(0), kCutsceneTint));

    // The bars are asked to stay one step longer than the captions need.
    Anims::letterbox(*rootNode, 0, 0, static_cast<float>(fluxDuration + sceneDuration),
                     static_cast<float>(sceneDuration), 0, kCutsceneTint, 10000, 1);

    captionLabel = Kit::label(rootNode, font, "", gx::Vec2(0.5f * window.width, 0.6f * barHeight),
                              gx::Vec2(0.5f, 0.5f), 10001);
    captionLabel->setCameraMask(1, true);
    captionLabel->setOpacity(0);

    holdLabel = Anims::addHoldLabel(*rootNode);
    holdLabel->setCameraMask(1, true);

    // Step 0 is shown right away, so the scene node, cover and caption label must exist by now.
    nextScene();

    MusicSystem::loadBank(bankFile);
    // The callback takes copies, so it does not read the phase when it runs. The silence timer is
    // cleared for the start and set to the sequence's own value after play.
    const std::string music = musicEvent;
    const double silence = musicSilence;
    Tick::scheduleBeforeTick(
        [music, silence] {
            MusicSystem::setSilenceTimer(0);
            MusicSystem::setMusicFile(music);
            MusicSystem::play();
            MusicSystem::setSilenceTimer(silence);
        },
        kMusicDelay);

    // This sequence works with its own cover, so the shared fade layer is put out of the way.
    if (fadeLayer != nullptr) {
        fadeLayer->setOpacity(0);
        fadeLayer->setVisible(false);
    }
}

void PhaseCutscenes::nextScene()
{
    if (sceneNode == nullptr || coverLayer == nullptr || scenes.empty()) {
        return;
    }
    const int count = static_cast<int>(scenes.size());
    const int i = std::max(0, sceneIndex) % count;
    const std::string key = scenes[static_cast<size_t>(i)];
    std::string caption = i < static_cast<int>(captions.size()) ? captions[static_cast<size_t>(i)] : std::string();
    // From here on sceneIndex names the next step and i the current one; the look-ahead below and
    // getScenePercent rely on that.
    ++sceneIndex;
    Kit::log("[%d] Cutscenes: step %d of %d, scene %s", Tick::getTick(), i + 1, count, key.c_str());
    const float clearing = getFadeDuration(i);
    const auto fade = static_cast<float>(fadeDuration);
    const auto scene = static_cast<float>(sceneDuration);

    if (captionLabel != nullptr) {
        int words = 0;
        if (!caption.empty()) {
            Kit::lineBreak(kCaptionWidth, caption, words, " \t\n\r");
        }
        // The caption's four parts add up to scene - kCaptionDelay, so it is gone shortly before
        // the next step. With a fade of 1 s that is 0.2 + 0.8 + 3.625 + 0.8 = 5.425 s of 5.625.
        captionLabel->setString(caption);
        captionLabel->stopAllActions();
        captionLabel->runAction(gx::Sequence::create(
            gx::DelayTime::create(kCaptionDelay), gx::FadeTo::create(fade - kCaptionDelay, 255),
            gx::DelayTime::create(scene - 2 * fade), gx::FadeTo::create(fade - kCaptionDelay, 0), nullptr));
    }

    // The closing starts with its picture uncovered. In the other cases the cover is shown, clears
    // after the short delay and is then hidden.
    if (!isIntroFlux() && i == 0) {
        coverLayer->setOpacity(0);
    } else {
        coverLayer->setVisible(true);
        coverLayer->runAction(gx::Sequence::create(gx::DelayTime::create(kCaptionDelay),
                                                   gx::FadeTo::create(clearing, 0), gx::Hide::create(), nullptr));
    }
    // A change of scene is hidden by the cover, except the cut into the last
    // step.
    if (sceneIndex < count - 1 && scenes[static_cast<size_t>(sceneIndex)] != key) {
        // The cover closes in the last seconds of the step and is opaque kCaptionDelay before the
        // change. For steps A, A, B, C it closes during the second A, but not during B.
        coverLayer->runAction(gx::Sequence::create(gx::DelayTime::create(scene - fade), gx::Show::create(),
                                                   gx::FadeTo::create(fade - kCaptionDelay, 255), nullptr));
    }

    // Neighbouring steps with the same key keep their picture and just change the caption. On a
    // new key the node's content, offset and actions are cleared first, so the next scene starts
    // from the origin.
    if (i == 0 || scenes[static_cast<size_t>(i - 1)] != key) {
        sceneNode->removeAllChildrenWithCleanup(true);
        sceneNode->setPosition(gx::Vec2::ZERO);
        sceneNode->stopAllActions();
        setupScene(key, i);
        // Atmosphere and HUD are hidden after setupScene, so that what it may have brought up is
        // hidden as well.
        for (int q = 0; q < 4; ++q) {
            if (gx::Node* atmosphere = GameScene::atmosphere(static_cast<Quadrant>(q))) {
                atmosphere->setVisible(false);
            }
        }
        GameScene::showHud(false);
    }
}

void PhaseCutscenes::tick(double step)
{
    if (done) {
        return;
    }
    if (Kit::getRestartGameFlag()) {
        onDone();
        Kit::setSoundPosition(musicEvent, kSkipMusicPosition);
        return;
    }
    sceneTimer += step;
    // Pinned on every running tick so the flux cannot time out by itself; onDone replaces it with
    // the closing fade.
    fluxTimer = 999;
    if (sceneTimer > sceneDuration) {
        // The excess is carried over instead of reset, which keeps the steps from drifting against
        // the music: 5.64 s leaves 0.015 s.
        sceneTimer -= sceneDuration;
        if (sceneIndex < static_cast<int>(scenes.size())) {
            nextScene();
        } else {
            onDone();
            return;
        }
    }
    // The first hero's input is made active so that the buttons can be read during the scene.
    // Without a hero nothing counts as held.
    System::Ent* hero = GameScene::hero(0);
    bool held = false;
    if (hero != nullptr && hero->input->full()) {
        hero->input->active = true;
        held = hero->input->hasButtonsDown({kButtonA, kButtonB}, true);
    }
    if (holdLabel != nullptr && Anims::didHoldLabel(holdLabel, held, step, holdTime, 0)) {
        // onDone runs first, then the music jumps to the position used for skipping. The restart
        // case above does the same.
        holdLabel = nullptr;
        onDone();
        Kit::setSoundPosition(musicEvent, kSkipMusicPosition);
    }
}

void PhaseCutscenes::onDone()
{
    done = true;
    // The time left equals the length of the cover's closing below. In the opening its parts are
    // 0.125, 0.125 and 0.75 of the fade, which together make one.
    fluxTimer = fadeDuration;
    clearArea();
    Input::resetHeldKeyCode();
    MusicSystem::setSilenceTimer(0);
    // This must come after clearArea, whose setFocalPoint switches the manual light on again.
    RenderSystem::setHeroLightManual(false);

    const auto fade = static_cast<float>(fadeDuration);
    const bool intro = isIntroFlux();
    if (coverLayer != nullptr) {
        // Pending clears and hides from nextScene would undo the final cover, so they are stopped
        // first.
        coverLayer->stopAllActions();
        coverLayer->setColor(intro ? kIntroFlash : kOutroCover);
        coverLayer->setVisible(true);
        if (intro) {
            coverLayer->runAction(gx::Sequence::create(gx::FadeTo::create(0.125f * fade, 255),
                                                       gx::DelayTime::create(0.125f * fade),
                                                       gx::TintTo::create(0.75f * fade, gx::Color3B::BLACK), nullptr));
        } else {
            coverLayer->runAction(gx::FadeTo::create(fade, 255));
        }
    }
    if (captionLabel != nullptr) {
        captionLabel->stopAllActions();
        captionLabel->runAction(gx::FadeTo::create(intro ? 0.125f * fade : fade, 0));
    }
}

void PhaseCutscenes::end(System::Ent&)
{
    Kit::log("[%d] Unloading PhaseCutscenes textures...", Tick::getTick());
    // The frame names in spriteSheets are still needed here to find the textures; the list is not
    // emptied until the next begin.
    for (const auto& [sheet, frame] : spriteSheets) {
        Kit::removeTexture(frame);
    }
    // The label goes before its parent. The world is not put back here, since clearArea is called
    // from onDone.
    if (holdLabel != nullptr) {
        Anims::removeHoldLabel(holdLabel);
        holdLabel = nullptr;
    }
    if (rootNode != nullptr) {
        rootNode->removeFromParentAndCleanup(true);
    }
    // These nodes were all children under rootNode and went with it, so none of the pointers may
    // be kept.
    rootNode = nullptr;
    sceneNode = nullptr;
    coverLayer = nullptr;
    captionLabel = nullptr;
    resetFadeLayer();
    Kit::log("[%d] Done with PhaseCutscenes::end", Tick::getTick());
}

// ---- real areas behind a scene ------------------------------------------------------------

void PhaseCutscenes::changeArea(const V3i& pos)
{
    // The old area's entities are deleted before the position changes, and the position is set
    // before createArea. The area is fetched again afterwards for clearing the render flags and
    // the engine loop.
    Area::area().deleteEntities();
    newAreaPos = pos;
    World::setPos(pos);
    World::createArea();
    RenderSystem::setAttributes(World::getPos());
    GameScene::unpingHud();
    GameScene::stopLoops(0);
    Profile::fadeAllLoops(1, 0);
    RenderSystem::clearLightFlags(kLightFlagTransition);
    Area& area = Area::area();
    RenderSystem::clearRenderFlags(area.entities, kRenderFreshArea);
    area.removeLoopPosition("Engine1.wav");
}

void PhaseCutscenes::clearArea()
{
    Lens::clearTemporaryEffects();
    Lens::clearForeverEffects();
    Area::area().deleteEntities();
    GameScene::unpingHud();
    setFocalPoint(0.5f, 0.5f);
    // Sets the position back without building the area there.
    World::setPos(returnPos);
}

void PhaseCutscenes::slideCamera(double duration, const V3f& from, const V3f& to)
{
    // The effect is handed over to Lens and not deleted here; clearArea clears the effects when
    // the sequence is done.
    Lens::pushEffect(new Lens::Slide(duration, from, to, 0));
}

void PhaseCutscenes::hideHeroes()
{
    // Heroes without a full render component or a sprite are passed over. Nothing in this class
    // makes the sprites visible again.
    for (System::Ent& hero : GameScene::_heroes) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            hero.render->sprite->setVisible(false);
        }
    }
}

void PhaseCutscenes::setFocalPoint(float x, float y)
{
    // x and y are fractions of the frame, so 0.5 and 0.5 mean its centre. The light is left in
    // manual mode, and the caller has to release it.
    const gx::Size& frame = Kit::getFramebufferSize();
    RenderSystem::setHeroLightManual(true);
    const gx::Vec2 centre(x * frame.width, y * frame.height);
    RenderSystem::setBlendCenter(centre);
    RenderSystem::setFocalPoint(centre);
}
