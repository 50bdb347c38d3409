// The title screen: building the landscape and logo, the frame's input,
// idle and menu checks, the menu frame, attract mode and the ways out.
#include "front/TitleLayer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "base/Kit_time.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "front/GenerateLayer.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "flow/Flux_menus.h"
#include "front/IntroLayer.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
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
#include "services/Steam.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrameCache.h"
#include "text/GXLabel.h"

namespace {

constexpr char kSheet[] = "SceneTitle.plist";
constexpr char kPage[] = "SceneTitle.png";

// The title theme's length, which is also the intro screen's.
constexpr double kTitleThemeSeconds = 26.122;
constexpr double kIdleSeconds = 50.626;
constexpr double kTestingIdleSeconds = 6.18;
// The landscape's rise.
constexpr float kRiseSeconds = 9.795f;
constexpr int kFluxOpen = 5;
// The version label's place in the layer's order: above the landscape's
// nearest layer (TitleFg1, z 5).
constexpr int kVersionZ = 6;

Sprite* pixelSprite(const std::string& frame, gx::Node* parent, const gx::Vec2& position, const gx::Vec2& anchor,
                    float z)
{
    return Kit::sprite(nullptr, frame, true, position, anchor, parent, z, gx::Color3B::WHITE);
}

// All layers share this duration and curve, so they arrive together however far each has to go:
// fast at first, then slowing to a stop.
gx::ActionInterval* rise(const gx::Vec2& by)
{
    return gx::EaseExponentialOut::create(gx::MoveBy::create(kRiseSeconds, by));
}

// Seconds since local midnight; the clock when the local time is unknown.
double secondsOfDay()
{
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    if (!Kit::localTime(clock, local)) {
        // Without a local time the screens' clock stands in, wrapped to one day so the result
        // keeps the same range.
        return std::fmod(screenNow(), 86400.0);
    }
    // For example, 13:30:05 gives 46800 + 1800 + 5 = 48605.
    return static_cast<double>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace

// ---- building ------------------------------------------------------------------------

TitleLayer* TitleLayer::create()
{
    auto* layer = new TitleLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Idle seconds before attract mode starts; a testing release waits 6.18 s instead of 50.626 s.
double TitleLayer::idleLimit()
{
    return Game::isTestingRelease() ? kTestingIdleSeconds : kIdleSeconds;
}

// Gives a factor between 32 and 64 by which the constructor stretches the background cycles: 64 at
// midnight, 32 at noon and about 41.4 at six in the morning.
double TitleLayer::timeOfDayFactor(double secondsOfDay)
{
    // The second fmod brings negative input into the day: -3600 becomes 82800, an hour before
    // midnight.
    const double s = std::fmod(std::fmod(secondsOfDay, 86400.0) + 86400.0, 86400.0);
    return (1 - 0.5 * std::sin(M_PI * s / 86400.0)) * 64;
}

TitleLayer::TitleLayer()
{
    // Taken before anything else, so that the first-frame log at the end also counts the time
    // spent building the screen.
    madeAt = Kit::upTime();
    Kit::setRestartGameFlag(false);
    Kit::communitySetPresence(0);
    // Random numbers drawn while the screen is built start from a fixed seed; the clock seeds them
    // again at the end of the constructor.
    seedDrands(1234567);
    GameScene::showHud(false);

    // The title has no game world, so it makes an entity of its own to receive the player's input.
    // update() reads it each frame and the destructor destroys it.
    inputEid = Entity::create();
    Entity::addComponent(InputComponent::cid, inputEid, new InputComponent(0, 0));
    Game::setMyPlayerEid(inputEid, 0);

    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const float w = win.width;
    const float h = win.height;
    const auto px = static_cast<float>(Kit::pixel());
    // The menu window takes its height from the width, not from the window's height: a width of
    // 420 gives 336 by 192, and 840 gives 672 by 384.
    windowSize = gx::Size(0.8f * w, w / 420.0f * 192.0f);
    // Must come before the first pixelSprite() call below, since the sprites are made from this
    // sheet's frames.
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    RenderSystem::setBlendCenter(gx::Vec2(0.5f * w, 0.5f * h));

    Sprite* far = pixelSprite("TitleBg1.png", this, gx::Vec2(0, -240 * px), gx::Vec2::ZERO, -1);
    far->runAction(rise(gx::Vec2(0, 240 * px)));
    // The start height of the farthest layer; the scrolling layers begin at this height plus their
    // own offset.
    const float y1 = far->getPositionY();

    // The offset lets nearer layers start higher, so they have less far to rise and seem to move
    // at different speeds.
    const struct {
        const char* frame;
        float rise;
        float z;
    } scrolling[] = {{"TitleBg2.png", 10, 1}, {"TitleBg3.png", 20, 2}, {"TitleBg5.png", 40, 4}};
    const double k = timeOfDayFactor(secondsOfDay());
    int j = 0;
    for (const auto& layer : scrolling) {
        // Each layer is made twice, and j runs on across the layers from 0 to 5, so j / 2 is the
        // layer and j % 2 the copy.
        for (int copy = 0; copy < 2; ++copy, ++j) {
            Sprite* sprite =
                pixelSprite(layer.frame, this, gx::Vec2(0, y1 + layer.rise * px), gx::Vec2::ZERO, layer.z);
            // The layers get 5, 3 and 1 times the factor, the nearest the least: at noon 160, 96
            // and 32, at midnight twice as much.
            const auto cycle = static_cast<float>(((2 - j / 2) * 2 + 1) * k);
            // Moving by the negative of its own height brings each layer to exactly 0, whatever
            // its offset.
            sprite->runAction(rise(gx::Vec2(0, -sprite->getPositionY())));
            Anims::bgMovement(*sprite, Game::getWindVector(), cycle, j);
        }
    }

    // These layers do not scroll. Each starts at its own depth below the screen and rises by that
    // same amount, so all of them end at height 0.
    const struct {
        const char* frame;
        float z;
        float from;
    } fixed[] = {{"TitleBg6.png", 0, -250}, {"TitleBg4.png", 3, -210}, {"TitleFg1.png", 5, -190}};
    for (const auto& layer : fixed) {
        Sprite* sprite = pixelSprite(layer.frame, this, gx::Vec2(0.5f * w, 0), gx::Vec2(0.5f, 0), layer.z);
        sprite->setPositionY(layer.from * px);
        sprite->runAction(rise(gx::Vec2(0, -layer.from * px)));
        if (layer.z == 0) {
            sprite->runAction(gx::Sequence::create(
                gx::DelayTime::create(kRiseSeconds),
                gx::RepeatForever::create(gx::Sequence::create(
                    gx::EaseSineOut::create(MoveByInt::create(2, gx::Vec2(0, -2))),
                    gx::EaseSineOut::create(MoveByInt::create(2, gx::Vec2(0, 2))), nullptr)),
                nullptr));
        }
    }

    // Starts a full window height below the bottom edge and rises by 1.7 heights, which puts the
    // logo's centre at 0.7 of the height.
    logo = pixelSprite("TitleFg3Anim0.png", this, gx::Vec2(0.5f * w, -h), gx::Vec2::ANCHOR_MIDDLE, 1);
    logo->setOpacity(1);
    logo->runAction(gx::EaseSineIn::create(gx::FadeTo::create(0.309f, 255)));
    logo->runAction(gx::EaseExponentialOut::create(MoveByInt::create(kRiseSeconds, gx::Vec2(0, 1.7f * h))));
    if (gx::Animation* animation = Kit::anim("TitleFg3Anim#.png", 0.1f, false, false, -1, -1)) {
        animation->setDelayPerUnit(0.05f);
        // An animation without frames is not run; the logo then stays on its first picture.
        if (!animation->getFrames().empty()) {
            // Plays once straight away, then again and again with rests of 2.7426 s before and
            // 3.7874 s after, together 6.53 s.
            logo->runAction(gx::Animate::create(animation));
            logo->runAction(gx::RepeatForever::create(gx::Sequence::create(
                gx::DelayTime::create(2.7426f), gx::Animate::create(animation), gx::DelayTime::create(3.7874f),
                nullptr)));
        }
    }

    std::string version = Game::getLocalizedString("version");
    for (size_t at = version.find('#'); at != std::string::npos; at = version.find('#', at)) {
        const std::string product = Kit::getProductVersion();
        version.replace(at, 1, product);
        // Steps over the inserted version, so the next search cannot find a "#" inside it.
        at += product.size();
    }
    // Over the landscape: the nearer hills (z 2 to 5) reach the bottom of
    // the screen and would hide it; under the thanks strip and the fade.
    versionLabel = Kit::label(this, kFont, version, gx::Vec2(w - Kit::scale(5), Kit::scale(0.111f * h)),
                              gx::Vec2(1, 0), kVersionZ);
    versionLabel->setOpacity(128);
    versionLabel->setBlendFunc(gx::BlendFunc::ADDITIVE);
    versionLabel->runAction(gx::MoveTo::create(6.53f, gx::Vec2(versionLabel->getPositionX(), Kit::scale(5))));

    gx::LayerColor* fade = Kit::layerColor(this, kFadeColor, 100);
    fade->setGlobalZOrder(100);
    fade->runAction(gx::Sequence::create(gx::FadeOut::create(3.265f), gx::RemoveSelf::create(), nullptr));

    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string backersPath = files->fullPathForFilename("Backers.txt");
    // A missing file is passed on as empty text, so the screen is still built without the list.
    backers = parseBackers(backersPath.empty() ? std::string() : files->getStringFromFile(backersPath),
                           kLastGoldBacker, goldBackerCount);

    // Made hidden and with a size of 1 by 1; showMenu() gives the strip its real size and place
    // when the menu first opens.
    thanksStrip = Kit::layerColor(this, gx::Color4B(11, 10, 23, 255), 1, 1, gx::Vec2::ZERO, 10);
    thanksStrip->setVisible(false);
    thanksLabel = Kit::labelGlitch(this, kFontShadowless, "", gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, 20, 0,
                                   21.13108f);
    thanksLabel->setVisible(false);

    seedDrands(static_cast<unsigned>(std::time(nullptr)));
    // Taken after the building is done, so a slow load does not count towards the idle time or the
    // opening movement in update().
    startTime = screenNow();
    scheduleUpdate();

    logFirstFrame("Title", madeAt, "the screen was begun");
}

// Passes the title's picture to the texture cache for decoding. It is static so that it can be
// called before a title layer exists.
void TitleLayer::decodeAhead()
{
    gx::Director::getInstance()->getTextureCache()->decodeAhead(kPage);
}

TitleLayer::~TitleLayer()
{
    if (logo != nullptr) {
        Kit::removeTexture(logo);
    }
    // The entity was made by the constructor and is not a child node, so it would outlive the
    // layer if it were not destroyed here.
    Entity::destroyNow(inputEid);
}

// Looks for the title among the scene's children instead of keeping a pointer, so the answer
// cannot go stale after a hand-over. Null when there is no scene or another screen is up.
TitleLayer* TitleLayer::get()
{
    gx::Node* scene = Game::parent();
    if (scene == nullptr) {
        return nullptr;
    }
    for (gx::Node* child : scene->getChildren()) {
        if (auto* title = dynamic_cast<TitleLayer*>(child)) {
            return title;
        }
    }
    return nullptr;
}

void TitleLayer::playMusic()
{
    // While the timer from an earlier call is set, the theme is left alone. This lets a title
    // reached from the intro carry on with the music instead of starting it again.
    if (MusicSystem::hasSilenceTimer()) {
        return;
    }
    MusicSystem::loadBank("Title.bank");
    MusicSystem::setMusicFile("event:/TitleTheme");
    MusicSystem::play();
    MusicSystem::setSilenceTimer(kTitleThemeSeconds);
}

// ---- the frame -----------------------------------------------------------------------

void TitleLayer::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags)
{
    // Drawing also pushes the idle time forward, so an open message box holds off attract mode
    // even when update() does not run.
    if (MsgBox::isDisplayed()) {
        lastInputTime = screenNow();
    }
    gx::Node::visit(renderer, parentTransform, parentFlags);
}

void TitleLayer::update(float dt)
{
    // Set once a way out has begun. Nothing below may run during the fade, or a second hand-over
    // or a menu could start on a screen that is leaving.
    if (busy) {
        return;
    }
    // The input of the frame before, across title screens.
    static bool hadInput = false;
    Interface* widget = Interface::get();
    const InputComponent& input = Entity::get<InputComponent>(inputEid);
    const double at = screenNow();
    const bool hasInput = Input::getHeldKeyCode() != 0 || input.didReleaseButtons(true);
    if (hasInput || MsgBox::isDisplayed()) {
        lastInputTime = at;
    }

    // Idle time counts only with no menu open or on the saves page; a player on another page is
    // not interrupted.
    if (widget->screen == nullptr || *widget == &Interfaces::saves) {
        // The later of the two times counts: with a start at 100 s, no input and the normal limit,
        // attract mode begins after 150.626 s.
        if (at - std::max(startTime, lastInputTime) > idleLimit()) {
            busy = true;
            widget->clear(0);
            fadeOut(1.618f);
            MusicSystem::fade(1.618);
            // Waits exactly as long as the fade takes, so the layer is replaced when the screen is
            // dark.
            runAction(gx::Sequence::create(gx::DelayTime::create(1.618f),
                                           gx::CallFunc::create([this] { runAttractMode(); }), nullptr));
            return;
        }
    }

    const gx::Size win = gx::Director::getInstance()->getWinSize();
    // Runs from 0 to 1 in the first 0.618 s. With it the blend centre moves down from half a
    // window height to minus half a height, passing 0 midway.
    const auto a = static_cast<float>(clampf01(static_cast<float>((at - startTime) / 0.618)));
    RenderSystem::setBlendCenter(gx::Vec2(0.5f * win.width, (1 - a) * win.height - 0.5f * win.height));

    // Presses and releases last one fixed step: a frame shorter than a step
    // would read the same release twice (a letter typed twice, a screen
    // skipped), so the menu steps once per step.
    if (Tick::getTick() != lastMenuTick) {
        lastMenuTick = Tick::getTick();
        (void)widget->tick(dt);
    }

    const bool testingOpen = Game::isTestingRelease() && at - startTime > 3;
    // The menu opens on release, not on press: there was input in the last frame and there is none
    // now. A testing release opens it by itself after 3 s.
    const bool menuDue = menuPending && !hasInput && (hadInput || testingOpen) && widget->choices.empty();
    // The menus draw from the shared sheets, which load in the frames after
    // the first: a release before they are all in loads the rest now, so the
    // menu opens at once and never without its pictures.
    if (menuDue && !SceneLayer::initialLoadComplete) {
        Game::finishSharedSheets();
    }
    // The flag is checked again because the call above may have changed it. If it is still false,
    // menuPending stays set and a later release tries again.
    if (menuDue && SceneLayer::initialLoadComplete) {
        menuPending = false;
        Kit::log("Title: the menu opens\n");
        // Clears the input that opened the menu, so the same key does not also choose something on
        // the first page.
        Input::resetHeldKeyCode();
        Entity::getWritable<InputComponent>(inputEid).clear();
        showMenu();
        // With custom bindings in place the saves page comes first. Otherwise a controller page is
        // shown before it: controller1 when bindings are needed, controller1reset when they are
        // not.
        if (!Input::needsBindings() && Input::hasCustomBindings()) {
            widget->show(&Interfaces::saves, menuNode);
        } else {
            widget->show(Input::needsBindings() ? &Interfaces::controller1 : &Interfaces::controller1reset,
                         menuNode);
            // Follows show(), as a page's function may set a back screen of its own, the way
            // Interfaces::sound does.
            widget->backScreen = &Interfaces::saves;
        }
    }
    // Stored last, so that the release test above still sees the value of the frame before.
    hadInput = hasInput;
}

// ---- the menu frame ------------------------------------------------------------------

void TitleLayer::showMenu()
{
    playCommonSound("dialogueOpen");
    MusicSystem::setParameter("Muffle", 1);
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const float w = win.width;
    const float h = win.height;
    const auto px = static_cast<float>(Kit::pixel());
    // A logo already faded out is left alone when the menu opens again. Otherwise its rise and its
    // animation must stop first, or they would go on against the fade and the move off the screen.
    if (logo != nullptr && logo->getOpacity() != 0) {
        logo->stopAllActions();
        logo->runAction(gx::Sequence::create(gx::FadeOut::create(0.618f),
                                             gx::MoveTo::create(0, gx::Vec2(0.5f * w, -0.25f * h)), nullptr));
    }
    const gx::Vec2 center(0.5f * w, 0.5f * h + 10 * px);
    // The backdrop is kept if it is still there. hideMenu() and fadeOut() set the pointer to null,
    // so the next opening builds a new one.
    if (menuBackdrop == nullptr) {
        // The position is the lower left corner, hence half the window size is taken off the
        // centre.
        menuBackdrop = Kit::layerColor(this, gx::Color4B(11, 10, 23, 255), windowSize.width, windowSize.height,
                                       center - gx::Vec2(windowSize.width / 2, windowSize.height / 2), 10);
        Anims::scaleYin(*menuBackdrop, 0.618f);
        menuBackdrop->runAction(gx::RepeatForever::create(
            gx::Sequence::create(gx::EaseExponentialIn::create(gx::FadeTo::create(1.6325f, 210)),
                                 gx::EaseExponentialIn::create(gx::FadeTo::create(1.6325f, 251)), nullptr)));
    }
    if (menuNode == nullptr) {
        menuNode = gx::Node::create();
        menuNode->setPosition(center);
        menuNode->setContentSize(windowSize);
        addChild(menuNode, 11);
    }
    // The strip and its text are set up only at the first opening; later ones find the label
    // visible and leave its cycle running.
    if (thanksLabel != nullptr && !thanksLabel->isVisible()) {
        // With a window height of 270 and a pixel of 1 the strip is 37 high and the text sits at 3
        // + 18.5 = 21.5.
        const gx::Size strip(windowSize.width, 0.1f * h + 10 * px);
        thanksStrip->setContentSize(strip);
        thanksStrip->setPosition(gx::Vec2((w - windowSize.width) / 2, 0));
        thanksStrip->setVisible(true);
        thanksLabel->setPosition(gx::Vec2(0.5f * w, 3 * px + strip.height / 2));
        thanksLabel->setVisible(true);
        thanksLabel->setOpacity(0);
        thanksLabel->runAction(gx::EaseSineIn::create(gx::FadeTo::create(0.653f, 200)));
        // The call comes before the delay, so the first text is set at once and not after a full
        // period.
        thanksLabel->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::CallFunc::create([this] { thanksStep(); }), gx::DelayTime::create(TitleLayer::kThanksPeriod), nullptr)));
    }
}

void TitleLayer::hideMenu(float duration)
{
    playCommonSound("dialogueClose");
    // With a duration of zero or less the backdrop stays up and keeps its pointer; only the menu
    // node goes.
    if (duration > 0 && menuBackdrop != nullptr) {
        menuBackdrop->stopAllActions();
        // The opening movement may have been stopped halfway, so the full scale is restored before
        // the closing starts.
        menuBackdrop->setScale(1);
        // A closing longer than one second fades out; a shorter one squeezes the backdrop flat to
        // a hundredth of its height.
        gx::ActionInterval* closing = duration > 1 ? static_cast<gx::ActionInterval*>(gx::FadeOut::create(duration))
                                                   : gx::ScaleTo::create(duration, 1, 0.01f);
        menuBackdrop->runAction(gx::Sequence::create(gx::Show::create(), gx::EaseSineOut::create(closing),
                                                     gx::RemoveSelf::create(), nullptr));
        // The pointer is dropped at once while the old backdrop finishes and removes itself, so a
        // showMenu() in the meantime builds its own.
        menuBackdrop = nullptr;
    }
    if (menuNode != nullptr) {
        menuNode->stopAllActions();
        menuNode->runAction(
            gx::Sequence::create(gx::DelayTime::create(std::max(0.0f, duration)), gx::RemoveSelf::create(), nullptr));
        menuNode = nullptr;
    }
}

// Closes the menu in a fixed 0.618 s while the whole screen darkens over the given duration.
void TitleLayer::fadeOut(float duration)
{
    playCommonSound("dialogueClose");
    if (menuBackdrop != nullptr) {
        menuBackdrop->stopAllActions();
        menuBackdrop->setScale(1);
        menuBackdrop->runAction(gx::Sequence::create(
            gx::Show::create(), gx::EaseSineOut::create(gx::ScaleTo::create(0.618f, 1, 0.01f)),
            gx::RemoveSelf::create(), nullptr));
        menuBackdrop = nullptr;
    }
    if (menuNode != nullptr) {
        menuNode->stopAllActions();
        menuNode->runAction(gx::Sequence::create(gx::DelayTime::create(0.618f), gx::RemoveSelf::create(), nullptr));
        menuNode = nullptr;
    }
    gx::LayerColor* fade = Kit::layerColor(this, kFadeColor, 100);
    fade->setGlobalZOrder(100);
    fade->setOpacity(0);
    // The dark layer removes itself when it is done, which would bring the title back into view.
    // Callers therefore replace the screen after a delay of the same length.
    fade->runAction(gx::Sequence::create(gx::FadeIn::create(duration), gx::RemoveSelf::create(), nullptr));
    if (thanksLabel != nullptr) {
        // Also stops the repeating thanksStep() calls, so the text does not change while it fades.
        thanksLabel->stopAllActions();
        thanksLabel->runAction(gx::FadeOut::create(duration));
    }
}

// ---- leaving ---------------------------------------------------------------------------

std::string TitleLayer::nextAttractFile(int& index)
{
    // Starting from -1 the first call gives file 0. With files 0 to 2 present the order is 0, 1,
    // 2, 0. File 0 is returned without a check, so its name comes back even when no recording
    // exists.
    index += 1;
    std::string name = Kit::format("Saves-attract%d.txt", index);
    if (!gx::FileUtils::getInstance()->isFileExist(name)) {
        index = 0;
        name = Kit::format("Saves-attract%d.txt", index);
    }
    return name;
}

void TitleLayer::runAttractMode()
{
    // Which recording played last, across title screens.
    static int attractIndex = -1;
    // The scene may hold the last reference: keep this screen alive until
    // the hand-over is done.
    retain();
    removeFromParentAndCleanup(true);
    const std::string file = nextAttractFile(attractIndex);
    Kit::log("Attract mode: playing %s\n", file.c_str());
    // The recording is loaded into slot 3, and the same slot is erased at the end, so the player's
    // other slots are not written by these steps.
    Game::setSaveGameIndex(3);
    Game::loadSave(file);
    V3i start;
    // This layer has already left the scene, so a failure must start another screen; the intro
    // takes its place.
    if (!Game::playRecording(start)) {
        Kit::log("Attract mode: the recording's world could not be made, back to the intro\n");
        Game::runLayer<IntroLayer>();
    }
    // Selected again right before the erase, so that slot 3 is the one emptied whatever
    // playRecording() left selected.
    Game::setSaveGameIndex(3);
    Game::eraseSaveGame();
    release();
}

void TitleLayer::startGame()
{
    const double at = screenNow();
    // A start within a second of the last accepted one is ignored, as is one made under an open
    // message box.
    if (MsgBox::isDisplayed() || at - lastStartTime < 1) {
        return;
    }
    lastStartTime = at;
    // A slot whose "positions" value has a size of 0 or 1 counts as a new game. This is decided
    // before the delay and passed by value, so the music, the log and the hand-over agree.
    const bool fresh = Game::getSaveGameKeyVal("positions").size() <= 1;
    Input::rumbleController(0, 0.1f, 0.2f, 0.4f, 0.5f, 0.7f);
    // Only a saved game fades the music; on the way to a new one it plays on.
    if (!fresh) {
        MusicSystem::fade(2.618);
    }
    Kit::log("Title: starting the %s game of slot %d\n", fresh ? "new" : "saved", Game::getSaveGameIndex());
    runAction(gx::Sequence::create(gx::DelayTime::create(2.618f), gx::CallFunc::create([this, fresh] {
                                       retain();
                                       removeFromParentAndCleanup(true);
                                       if (fresh) {
                                           Game::runLayer<GenerateLayer>();
                                       } else if (!GameScene::createScene(kFluxOpen)) {
                                           Kit::log("Title: the saved world could not be made\n");
                                           Game::runLayer<TitleLayer>();
                                       }
                                       release();
                                   }),
                                   nullptr));
    fadeOut(2.618f);
}

// Fills the table of functions through which the game's phases show, step and query menus without
// naming the pages themselves. It has to run before those functions are used.
void TitleLayer::connectPhases()
{
    struct Screen {
        FluxMenu menu;
        void (*builder)();
    };
    // Static, so the lambdas can read it without a capture and after this function has returned.
    static const Screen kScreens[] = {
        {FluxMenu::kPause, &Interfaces::pause},         {FluxMenu::kExitConfirm, &Interfaces::exitConfirm},
        {FluxMenu::kSavePrompt, &Interfaces::savePrompt}, {FluxMenu::kBuyConfirm, &Interfaces::buyConfirm},
        {FluxMenu::kDeath, &Interfaces::death},           {FluxMenu::kGear, &Interfaces::gear},
    };
    MenuFrontEnd& frontEnd = menuFrontEnd();
    frontEnd.show = [](FluxMenu menu, gx::Node* parent) {
        for (const Screen& screen : kScreens) {
            // A menu that is not in the table shows nothing.
            if (screen.menu == menu) {
                Interface::get()->show(screen.builder, parent);
            }
        }
    };
    frontEnd.tick = [](double dt) { return Interface::get()->tick(dt); };
    // The same table read the other way round. A page not listed, such as the sound page, is
    // reported as kNone.
    frontEnd.screen = [] {
        for (const Screen& screen : kScreens) {
            if (*Interface::get() == screen.builder) {
                return screen.menu;
            }
        }
        return FluxMenu::kNone;
    };
    frontEnd.selection = [] { return static_cast<int>(Interface::get()->selection); };
    frontEnd.clear = [](float seconds) { Interface::get()->clear(seconds); };
    frontEnd.flags = [] { return Interface::get()->flags; };
    frontEnd.showTitle = [] {
        Kit::log("Title: back from the game\n");
        Game::runLayer<TitleLayer>();
        MusicSystem::stop();
        TitleLayer::playMusic();
    };
    frontEnd.showIntro = [] { Game::runLayer<IntroLayer>(); };
}

void TitleLayer::doExit()
{
    // Stops update() from opening a menu or starting attract mode while the exit is under way.
    busy = true;
    playCommonSound("dialogueOpen");
    // Scheduled on this layer, so the layer has to stay in place until then. The wait matches the
    // fades of music and screen.
    scheduleOnce([](float) { Kit::exit(true); }, 2.618f, "exitGame");
    MusicSystem::fade(2.618);
    gx::LayerColor* fade = Kit::layerColor(this, kFadeColor, 100);
    // Drawn after the other fades of this screen, which use a global order of 100.
    fade->setGlobalZOrder(20000);
    fade->setOpacity(0);
    // This layer does not remove itself, so the screen stays dark until the program ends.
    fade->runAction(gx::EaseExponentialOut::create(gx::FadeIn::create(2.618f)));
    if (thanksLabel != nullptr) {
        thanksLabel->stopAllActions();
        thanksLabel->runAction(gx::FadeOut::create(2.618f));
    }
}

// Takes the same way out as the idle case in update(), but leads to the intro instead of a
// recording.
void TitleLayer::forceRestart()
{
    busy = true;
    Interface::get()->clear(0);
    fadeOut(1.618f);
    MusicSystem::fade(1.618);
    // Set to the length of the fade above, so the change of layers happens in the dark.
    runAction(gx::Sequence::create(gx::DelayTime::create(1.618f), gx::CallFunc::create([this] {
                                       retain();
                                       removeFromParentAndCleanup(true);
                                       Game::runLayer<IntroLayer>();
                                       release();
                                   }),
                                   nullptr));
}
