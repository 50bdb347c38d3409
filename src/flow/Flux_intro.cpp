// A new game's opening: the sequence's fifteen steps from the far star
// Bellatrix, Voz at the ship's window, the ship in space, the planet Ekzerra,
// a real overworld area, the planet's surface and a lightning strike. Its
// end leaves a black screen, and the doors open on the first area one step
// later.
#include <cmath>
#include <string>

#include "base/Kit_log.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

using namespace Flux;

namespace {

// Shared by both ship scenes, so the stars pass equally fast in each.
constexpr float kStarfieldSpeed = 26.122f;

// The staging's measures: the window's centre and the game pixel.
struct SceneStage {
    gx::Node* node;
    float w;
    float h;
    // Rounded, so pictures placed on it start at whole coordinates even in a window of odd size.
    gx::Vec2 c;
    float p;
};

SceneStage stageOf(gx::Node* node)
{
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    return {node, window.width, window.height,
            gx::Vec2(std::round(window.width / 2), std::round(window.height / 2)), static_cast<float>(Kit::pixel())};
}

}  // namespace

// A picture of the scene: pixel art at z (global; the whole part local).
Sprite* cutsceneSprite(gx::Node* node, const std::string& frame, const gx::Vec2& at, float z, const gx::Vec2& anchor)
{
    // The parent sorts by the whole part of z while the global order keeps the fraction, so layers
    // such as 2 and 2.1 can still be told apart.
    Sprite* sprite = Kit::sprite(nullptr, frame, true, at, anchor, node, static_cast<float>(std::floor(z)),
                                 gx::Color3B::WHITE);
    sprite->setGlobalZOrder(z);
    return sprite;
}

void stageBellatrix(gx::Node* node, double sceneSeconds)
{
    const SceneStage s = stageOf(node);
    const gx::Vec2 mid(0.5f, 0.5f);
    cutsceneSprite(node, "BellatrixBg.png", s.c, 0, mid);
    Sprite* star = cutsceneSprite(node, "Bellatrix.png", s.c, 1, mid);
    Sprite* glow = cutsceneSprite(node, "BellatrixGlow.png", s.c, 2, mid);
    glow->setOpacity(128);
    Sprite* glow2 = cutsceneSprite(node, "BellatrixGlow2.png", s.c, 2.1f, mid);
    glow2->setBlendFunc(gx::BlendFunc::ADDITIVE);
    glow2->setOpacity(128);
    // A quarter of the step for each fade makes a full pulse last half a step: with 4 seconds, 1
    // up and 1 down.
    const auto t = static_cast<float>(0.25 * sceneSeconds);
    // The callback belongs to the parent of both glows, so it is dropped together with them if the
    // scene is cleared before it fires.
    node->scheduleOnce(
        [glow, glow2, t](float) {
            glow->runAction(gx::RepeatForever::create(gx::Sequence::create(
                gx::FadeTo::create(t, 230), gx::FadeTo::create(t, 128), nullptr)));
            glow2->runAction(gx::RepeatForever::create(
                gx::Sequence::create(Kit::ease(1, gx::FadeTo::create(t, 190)),
                                     Kit::ease(2, gx::FadeTo::create(t, 60)), nullptr)));
        },
        0.051f, "runGlow");
    for (gx::Node* moving : {static_cast<gx::Node*>(glow), static_cast<gx::Node*>(glow2),
                             static_cast<gx::Node*>(star)}) {
        // Star and glows rise together by 4 over two steps while the background stays, which sets
        // them apart from it.
        moving->runAction(MoveByInt::create(static_cast<float>(2 * sceneSeconds), gx::Vec2(0, 4)));
    }
}

void PhaseIntro::setScenes()
{
    // Fifteen entries, one for each step. The names must match the keys tested in setupScene(),
    // where a key without a branch stages no picture. Neighbouring entries of one name form a
    // scene that lasts several steps.
    scenes = {"bellatrix", "bellatrix",      "bellatrix",      "jibstanding",    "jibstanding",
              "halvaron",  "halvaron",       "ekzerra",        "ekzerra",        "ekzerra",
              "overworld", "ekzerraSurface", "ekzerraSurface", "ekzerraSurface", "lightning"};
    textKey = "story-intro1";
    spriteSheets = {{"SceneIntro.plist", "VozStanding0.png"}, {"SceneShipIntro.plist", "HalvaronSide0.png"}};
    bankFile = "Intro.bank";
    musicEvent = "event:/Intro";
    musicSilence = 84;
}

void PhaseIntro::onDone()
{
    PhaseCutscenes::onDone();
    // The same thunder that opens the lightning scene sounds again as the sequence finishes.
    Kit::playSound("Lightning2b.wav", false, 1, 0, false);
}

void PhaseIntro::end(System::Ent& ent)
{
    PhaseCutscenes::end(ent);
    // The next transition is scheduled and not started here, because this phase is still in the
    // middle of ending. The callback captures nothing, so it reads the position and the player
    // when it runs and does not depend on the phase object.
    Tick::scheduleBeforeTick([] { Flux::transition(World::getPos(), Game::getMyPlayerEid(0), kFluxOpen); }, 0);
}

// Builds the picture for one key under sceneNode. Most motions are given their full length at once
// and run on without further calls; the camera mostly seems to move because sceneNode itself is
// shifted.
void PhaseIntro::setupScene(const std::string& key, int step)
{
    const SceneStage s = stageOf(sceneNode);
    const float q = getScenePercent(key);
    const float n = getSceneTotal(key);
    const auto sd = static_cast<float>(sceneDuration);
    // sd is the length of one step and total that of all steps of this key. Motions over total
    // span the entire scene, pulses and bobs are fractions of sd.
    const float total = n * sd;
    const float f = getFadeDuration(step);
    const gx::Vec2 mid(0.5f, 0.5f);
    const uint16_t gameMask = GameScene::getLastCameraFlag();
    hideHeroes();
    // Lasting lens effects of the scene before must not carry over into this one.
    Lens::clearForeverEffects();
    gx::Node* node = sceneNode;

    if (key == "bellatrix") {
        // The date title appears on the first step and in English only.
        if (step == 0 && Game::getStringSetting("language", false) == "en") {
            Anims::title(Game::getLocalizedString("story-introDate1"), sd, 0.85f);
        }
        stageBellatrix(node, sceneDuration);
        // The start height falls from 200 to 40 as q goes from 0 to 1, and the node then sinks by
        // 240 / n: with n = 3 by 80 over three steps.
        node->setPosition(0, std::round(200 - 160 * q));
        node->runAction(MoveByInt::create(total, gx::Vec2(0, -240 / n)));
    } else if (key == "jibstanding") {
        // Integer division picks the picture: index 3 gives 1 and the A variant, index 4 gives 2
        // and the B variant. Those are the two places this key has in the list of scenes.
        const std::string variant = (sceneIndex / 2) % 2 == 1 ? "VozStandingA" : "VozStandingB";
        Sprite* bg = cutsceneSprite(node, variant + "Bg.png", s.c, 5, mid);
        gx::Animation* animation = Kit::anim(variant + "#.png", 0.8f);
        animation->setDelayPerUnit(0.8f);
        Sprite* voz = Kit::sprite(Kit::getSpriteFrame(animation, -1), variant + "0.png", true, s.c, mid, node, 5,
                                  gx::Color3B::WHITE);
        voz->setGlobalZOrder(5);
        Anims::animate(voz, animation, -1);
        // Odd steps begin the bob downwards, even ones upwards. Background and figure get the same
        // motion, so they stay aligned, and each cycle ends where it began.
        const float a = step % 2 == 1 ? -2.0f : 2.0f;
        for (gx::Node* bob : {static_cast<gx::Node*>(bg), static_cast<gx::Node*>(voz)}) {
            bob->runAction(gx::RepeatForever::create(gx::Sequence::create(
                MoveByInt::create(0.5f * sd, gx::Vec2(0, a)), MoveByInt::create(0.5f * sd, gx::Vec2(0, -a)), nullptr)));
        }
        // The ship passes behind the figure, at depth 0 against 5. The A picture starts it 400
        // further left than the B picture.
        Sprite* ship = cutsceneSprite(node, "HalvaronSide0.png",
                                      gx::Vec2(variant == "VozStandingA" ? -480.0f : -80.0f, 0.5f * s.h), 0,
                                      gx::Vec2(0, 0.5f));
        ship->setFlippedX(true);
        ship->runAction(gx::MoveBy::create(total, gx::Vec2(128 * s.p, 0)));
        Anims::starfield(node, kStarfieldSpeed);
        node->setPosition(0, -4);
    } else if (key == "halvaron") {
        Sprite* ship = cutsceneSprite(node, "HalvaronSide0.png", gx::Vec2(-260 * s.p, 0.5f * s.h), 0,
                                      gx::Vec2(0, 0.5f));
        ship->setFlippedX(true);
        ship->runAction(gx::MoveBy::create(total, gx::Vec2(42 * s.p, 0)));
        Anims::starfield(node, kStarfieldSpeed);
        const gx::Vec2 escortAt(200 * s.p, 0.5f * s.h);
        Sprite* escort = cutsceneSprite(node, "HalvaronSide2.png", escortAt, 5, gx::Vec2(0, 0.5f));
        escort->setColor(gx::Color3B(171, 171, 171));
        escort->setScale(escort->getScale() * 0.5f);
        Sprite* lights = cutsceneSprite(node, "HalvaronSide3.png", escortAt, 6, gx::Vec2(0, 0.5f));
        // Taken after the escort has been halved, so the lights match it in size. Both also get
        // the same two motions below and stay on top of each other.
        lights->setScale(escort->getScale());
        Anims::glow(lights, 0.1f, 0.125f * sd, 1, 1.0f, 0.125f * sd, 2);
        for (gx::Node* moving : {static_cast<gx::Node*>(escort), static_cast<gx::Node*>(lights)}) {
            // The factor n cancels the longer duration: the escort covers 224 game pixels in each
            // step, however many steps the scene has. The bob is added to this and returns to zero
            // once per step.
            moving->runAction(gx::MoveBy::create(total, gx::Vec2(-224 * n * s.p, 0)));
            moving->runAction(gx::RepeatForever::create(gx::Sequence::create(
                MoveByInt::create(0.5f * sd, gx::Vec2(0, 2)), MoveByInt::create(0.5f * sd, gx::Vec2(0, -2)), nullptr)));
        }
        Sprite* spiral = cutsceneSprite(node, "SpiralGradient0.png", gx::Vec2(200 * s.p + 20, 0.5f * s.h - 40), 9,
                                        gx::Vec2(0, 0.5f));
        spiral->setScale(4);
        spiral->setColor(gx::Color3B::BLACK);
        // The dark spiral lies in front of everything here and drifts left, against the ship
        // behind it.
        spiral->runAction(gx::MoveBy::create(total, gx::Vec2(-22 * s.p, 0)));
        Anims::glow(spiral, 0.5f, 0.5f * sd, 1, 0.3f, 0.5f * sd, 2);
        node->setPosition(0, 10);
        node->runAction(MoveByInt::create(total, gx::Vec2(10, -10)));
    } else if (key == "ekzerra") {
        cutsceneSprite(node, "EkzerraBg.png", s.c, 0, mid);
        Sprite* dark = cutsceneSprite(node, "EkzerraDark.png", s.c, 2, mid);
        Sprite* planet = cutsceneSprite(node, "Ekzerra.png", s.c, 4, mid);
        planet->setOpacity(0);
        // Both parts add up to total: in a scene of 9 seconds the planet waits about 3 and then
        // fades in over 6, complete just as the scene ends.
        planet->runAction(gx::Sequence::create(gx::DelayTime::create(total * 0.333f),
                                               gx::FadeTo::create(total * 0.667f, 255), nullptr));
        Sprite* star = cutsceneSprite(node, "EkzerraStar1.png", s.c, 5, mid);
        star->setOpacity(0);
        star->runAction(Kit::ease(4, gx::FadeTo::create(total, 255)));
        // Starts 40 below the centre and rises to it while the node sinks by 80, so on the screen
        // it falls half as far as the other layers.
        Sprite* far = cutsceneSprite(node, "EkzerraStar0.png", gx::Vec2(s.c.x, s.c.y - 40), 1, mid);
        far->runAction(MoveByInt::create(total, gx::Vec2(0, 40)));
        // The dark side and the planet shift by the same 6, so they remain aligned.
        dark->runAction(MoveByInt::create(total, gx::Vec2(6, 0)));
        planet->runAction(MoveByInt::create(total, gx::Vec2(6, 0)));
        node->setPosition(0, 40);
        node->runAction(MoveByInt::create(total, gx::Vec2(0, -80)));
    } else if (key == "overworld") {
        const V3i place = World::findPattern(0, kPatternRockface1);
        hideHeroes();
        // The area must be loaded before the camera slides over it. The next scene clears it again
        // before it places its pictures.
        changeArea(place);
        slideCamera(total, V3f(0, 64, 1), V3f(0, 40, 1));
    } else if (key == "ekzerraSurface") {
        clearArea();
        const gx::Vec2 right(1, 0.5f);
        // Pictures anchored by their right middle at the window's right edge reach out to the
        // left. Moving them to the right uncovers more of their left part.
        const gx::Vec2 a(s.w, 0.5f * s.h);
        Sprite* surface[9] = {};
        surface[0] = cutsceneSprite(node, "EkzerraSurface0.png", a, 0, right);
        surface[1] = cutsceneSprite(node, "EkzerraSurface1.png", a, 2, right);
        surface[2] = cutsceneSprite(node, "EkzerraSurface2.png", a + gx::Vec2(0, -20), 4, right);
        // These four start beyond the right edge, at growing distances, and come into view later
        // one after another.
        const float farX[4] = {512, 768, 800, 835};
        for (int j = 0; j < 4; ++j) {
            surface[3 + j] = cutsceneSprite(node, "EkzerraSurface" + std::to_string(3 + j) + ".png",
                                            a + gx::Vec2(farX[j], -40), 3.05f, right);
            // Remembered before the halving, as the sprite's own scale need not be 1. Each of the
            // four grows from half of it to the full value during the scene.
            const float scale = surface[3 + j]->getScale();
            // Moves of zero length are jumps: down by one and back, with a pause after each. The
            // pauses grow with j, from 0.707 and 0.909 seconds to 1.007 and 1.209, so the four do
            // not jump in unison.
            surface[3 + j]->runAction(gx::RepeatForever::create(gx::Sequence::create(
                gx::MoveBy::create(0, gx::Vec2(0, -1)), gx::DelayTime::create(0.707f + 0.1f * j),
                gx::MoveBy::create(0, gx::Vec2(0, 1)), gx::DelayTime::create(0.909f + 0.1f * j), nullptr)));
            surface[3 + j]->setScale(0.5f * scale);
            surface[3 + j]->runAction(gx::ScaleTo::create(total, scale));
            surface[3 + j]->runAction(gx::MoveBy::create(total, gx::Vec2(0, 60)));
        }
        Sprite* low[3] = {};
        Sprite* high[3] = {};
        const char* lowNames[3] = {"Clouds0.png", "Clouds1.png", "Clouds0.png"};
        const char* highNames[3] = {"Clouds1.png", "Clouds0.png", "Clouds1.png"};
        for (int k = 0; k < 3; ++k) {
            // The low clouds lie at depths 1 to 1.2, behind the second surface picture at 2. The
            // high ones lie at 3 to 3.2, so the four far pictures at 3.05 pass between the first
            // and second of them.
            low[k] = cutsceneSprite(node, lowNames[k], gx::Vec2(s.w, 12 - 16.0f * k), 1 + 0.1f * k, gx::Vec2(1, 0));
            low[k]->setOpacity(static_cast<uint8_t>(26 + 8 * k));
            low[k]->setScale(low[k]->getScale() * 0.62f);
            high[k] = cutsceneSprite(node, highNames[k], gx::Vec2(s.w, -62 - 22.0f * k), 3 + 0.1f * k, gx::Vec2(1, 0));
            high[k]->setOpacity(static_cast<uint8_t>(k == 2 ? 220 : 48 + 10 * k));
            high[k]->setScale(high[k]->getScale() * 0.75f);
            // Each further cloud moves a tenth from the light tint towards the redder one. The
            // first gets green 231 and blue 235, the second 223 and 230 after the fractions are
            // cut off.
            const float by = 1 - 0.1f * k;
            high[k]->setColor(gx::Color3B(255, static_cast<uint8_t>(156 + (231 - 156) * by),
                                          static_cast<uint8_t>(188 + (235 - 188) * by)));
        }
        high[2]->setFlippedX(true);
        Sprite* glint = cutsceneSprite(node, "EkzerraSurface7.png", a, 2, right);
        glint->setCameraMask(gameMask, true);
        // 88 is also the shift of surface[1], at index 4 of the parallax list, so the glint stays
        // fixed to that picture.
        glint->runAction(gx::MoveBy::create(total, gx::Vec2(88, 0)));
        glint->setVisible(false);
        // Timed backwards from the end of the scene, so total must be more than 3 seconds. In a
        // scene of 15 the glint shows at 12, changes its frame at 12.2 and has faded at 15.
        glint->runAction(gx::Sequence::create(
            gx::DelayTime::create(total - 3), gx::Show::create(), gx::DelayTime::create(0.2f),
            gx::CallFunc::create([glint] { Kit::setSpriteFrame(glint, "EkzerraSurface8.png"); }),
            Kit::ease(4, gx::FadeTo::create(2.8f, 0)), nullptr));
        // Twice the window's width and starting half a window to the left, so the shift by 88 does
        // not uncover an edge.
        gx::LayerColor* flash = Kit::layerColor(node, gx::Color4B(255, 255, 223, 255), 2 * s.w, s.h,
                                                gx::Vec2(-0.5f * s.w, 0), 10);
        flash->setCameraMask(gameMask, true);
        flash->setBlendFunc(gx::BlendFunc::ADDITIVE);
        flash->setOpacity(108);
        flash->setVisible(false);
        flash->runAction(gx::MoveBy::create(total, gx::Vec2(88, 0)));
        // Appears at the same moment as the glint but is gone sooner, after 1.854 seconds.
        flash->runAction(gx::Sequence::create(gx::DelayTime::create(total - 3), gx::Show::create(),
                                              gx::FadeTo::create(1.854f, 0), gx::Hide::create(), nullptr));
        // The place in this list sets the distance travelled below, so reordering it changes the
        // speeds and would also part the glint from its picture.
        gx::Node* parallax[13] = {surface[0], low[0],  low[1],  low[2],  surface[1], high[0],   high[1],
                                  high[2],    surface[2], surface[3], surface[4], surface[5], surface[6]};
        for (int j = 0; j < 13; ++j) {
            // The first moves 11, the next eight 22 to 176 in steps of 22. The last four go the
            // other way and much faster, from about -1224 to -1632, which carries them in from the
            // right edge.
            const float d = j == 0 ? 11.0f : j <= 8 ? 22.0f * j : 22.0f * j * -6.18f;
            parallax[j]->runAction(gx::MoveBy::create(total, gx::Vec2(d, 0)));
            parallax[j]->setCameraMask(gameMask, true);
        }
        node->setPosition(0, 80);
        // Sinks from 80 to -40 over the scene, on top of the layers' own motions.
        node->runAction(MoveByInt::create(total, gx::Vec2(0, -120)));
    } else if (key == "lightning") {
        Kit::playSound("Lightning2b.wav", false, 1, 0, false);
        Input::rumbleController(1, 0.25f, 0.5f, 3, 1.0f, 0.7f);
        Sprite* ground = cutsceneSprite(node, "LightningScene0.png", s.c, 1, mid);
        ground->setCameraMask(gameMask, true);
        Sprite* bolt = cutsceneSprite(node, "LightningScene1.png", s.c, 2, mid);
        bolt->setCameraMask(gameMask, true);
        bolt->setOpacity(0);
        // The bolt is visible for about 0.8 seconds in all: a very quick rise, a hold and a short
        // fade.
        bolt->runAction(gx::Sequence::create(gx::FadeTo::create(0.05f, 255), gx::DelayTime::create(0.657f),
                                             gx::FadeTo::create(0.1f, 0), nullptr));
        // Offsets from the window's centre, one for each of the frames 2 to 5.
        const gx::Vec2 debrisAt[4] = {{146, -14}, {43, 1}, {-105, 8}, {-174, 11}};
        Sprite* debris[4] = {};
        for (int k = 0; k < 4; ++k) {
            debris[k] = cutsceneSprite(node, "LightningScene" + std::to_string(2 + k) + ".png", s.c + debrisAt[k], 3,
                                       mid);
            debris[k]->setCameraMask(gameMask, true);
        }
        node->scheduleOnce(
            [bolt, debris, sd](float) {
                // The array of pointers is captured by value, so it is still valid once the local
                // one is gone. Bolt and debris move down by 60 while the ground picture has no
                // motion of its own, and each piece turns by its own angle.
                bolt->runAction(Kit::ease(1, MoveByInt::create(sd, gx::Vec2(-10, -60))));
                const float turns[4] = {74, -5, -15, -360};
                const gx::Vec2 moves[4] = {{0, -60}, {-5, -60}, {-10, -60}, {-30, -60}};
                for (int k = 0; k < 4; ++k) {
                    debris[k]->runAction(Kit::ease(1, gx::RotateBy::create(sd, turns[k])));
                    debris[k]->runAction(Kit::ease(1, MoveByInt::create(sd, moves[k])));
                }
            },
            0, "lightningDelay");
        const char* cloudNames[3] = {"Clouds0.png", "Clouds1.png", "Clouds0.png"};
        for (int k = 0; k < 3; ++k) {
            // At depth 1.5 the clouds are between the ground and the bolt. Each further one is 32
            // lower, fainter (100, 84, 68) and faster (4, 12 and 20 to the left).
            Sprite* cloud = cutsceneSprite(node, cloudNames[k], s.c - gx::Vec2(0, 32.0f * k), 1.5f, mid);
            cloud->setFlippedX(k == 2);
            cloud->setCameraMask(gameMask, true);
            cloud->setBlendFunc(gx::BlendFunc::ADDITIVE);
            cloud->setOpacity(static_cast<uint8_t>(100 - 16 * k));
            cloud->runAction(MoveByInt::create(sd, gx::Vec2(-4 - 8.0f * k, 0)));
        }
        gx::LayerColor* white = Kit::layerColor(node, gx::Color4B::WHITE, 9);
        white->setCameraMask(gameMask, true);
        white->setBlendFunc(gx::BlendFunc::ADDITIVE);
        white->setOpacity(0);
        // Waits for the fade-in of length f before flashing, since the fade would otherwise hide
        // the flash. It then takes half a second, up to 180 and back to 0.
        white->runAction(gx::Sequence::create(gx::DelayTime::create(f), Kit::ease(1, gx::FadeTo::create(0.25f, 180)),
                                              Kit::ease(2, gx::FadeTo::create(0.25f, 0)), nullptr));
        node->setPosition(0, 8);
        node->runAction(Kit::ease(1, MoveByInt::create(sd, gx::Vec2(16, 16))));
    }
}
