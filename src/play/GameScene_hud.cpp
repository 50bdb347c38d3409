// The head-up display: its nodes, made once with the play scene's tree, the
// pings that show it and fade parts of it out again, its type and height,
// and the hearts.
#include <vector>

#include "fx/Anims.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/GameScene_local.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/InputSystem.h"
#include "text/GXLabel.h"

using namespace GameSceneLocal;

namespace GameSceneLocal {

// Holds the display's nodes and decides when they are seen. Requests are stored in hudPing, where
// a later one replaces an earlier one, and pingHudNow carries out the last and clears it. Types 0
// and 1 use the nodes under hudLayer, while type 2 shows just a row of hearts hung from the main
// scene. createHud must run before the hearts can be filled or faded, and destroyHud undoes it.
Hud hud;

}  // namespace GameSceneLocal

namespace {

// Requests carried out on the next frame.
enum : int { kPingNone = 0, kPingMayHide = 1, kPingStay = 2, kPingHide = 3 };

// Type 0 lets parts fade out after a ping, type 1 keeps them up, and type 2 uses the top row of
// hearts instead of the layer.
HudType hudType = 0;
int hudPing = kPingNone;
bool hudVisible = false;
int pingCount = 0;

constexpr float kPingFade = 1.0f;
constexpr float kFadeOutDelay = 5.0f;
constexpr float kFadeOutTime = 2.0f;
constexpr float kTopRowFade = 1.618f;
constexpr float kHideFade = 0.5f;
// The caption shows only on the first pings after a scene was made.
constexpr int kCaptionPings = 7;
constexpr int kTopRowZ = 101000;

const char* const kLifeEmpty = "HudLifeEmpty.png";
const char* const kLifeFull = "HudLifeFull.png";
const char* const kLifeHalf = "HudLifeHalf.png";

// While these transitions run, nothing pings the display.
bool pingsDropped()
{
    return Flux::is(std::vector<FluxType>{kFluxEnding, kFluxGear});
}

// The top hearts are children of mainScene, so walks over hudLayer's children miss them and they
// need this fade of their own.
void fadeTopRow(int to)
{
    for (Sprite* heart : hud.topHearts) {
        Anims::fade(heart, kTopRowFade, -1, to, false);
    }
}

bool isHeart(const gx::Node* node)
{
    for (int j = 0; j < Hud::kHearts; ++j) {
        if (node == hud.hearts[j] || node == hud.topHearts[j]) {
            return true;
        }
    }
    return false;
}

bool isItemSlot(const gx::Node* node)
{
    for (Sprite* item : hud.items) {
        if (node == item) {
            return true;
        }
    }
    return false;
}

// One node of the display during a ping.
void pingNode(gx::Node& node, bool autoHide, bool store)
{
    // pingHudNow raises pingCount after visiting the nodes, so counts 0 to 7 pass: eight pings
    // fade the caption in, and from the ninth on it is left alone.
    if (&node == hud.caption && pingCount > kCaptionPings) {
        return;
    }
    const gx::Node* parent = node.getParent();
    const bool onMap = parent == mapLayer;
    // Item slots, what hangs from them, hearts and map nodes go to full opacity; the rest, such as
    // buttons and counters, stop at half.
    const bool full = isItemSlot(&node) || isItemSlot(parent) || isHeart(&node) || onMap;
    const int target = full ? 255 : 128;
    // Drops a fade-out still waiting from an earlier ping, so each ping starts the five seconds
    // afresh.
    node.unscheduleAllCallbacks();
    if (!autoHide && hudType == 0 && onMap) {
        // A ping that stays shows the display without the map.
        node.setOpacity(0);
    } else {
        Anims::fade(&node, kPingFade, -1, target, false);
    }
    // In a store the diamond counter stays up after the other counters have faded.
    const bool keepsDiamonds = store && (&node == hud.counterSprites[0] || &node == hud.counterLabels[0]);
    if (autoHide && !isHeart(&node) && !onMap && !keepsDiamonds) {
        gx::Node* n = &node;
        node.scheduleOnce(
            [n, target](float) {
                // The opacity may have changed during the delay, so the fade-out starts from the
                // lower of the two values: with a target of 128, 255 drops to 128 first, while 90
                // stays 90 and does not flash brighter.
                const int now = n->getOpacity();
                n->setOpacity(static_cast<uint8_t>(now < target ? now : target));
                Anims::fade(n, kFadeOutTime, -1, 0, true);
            },
            kFadeOutDelay, "delayedFade");
    }
}

}  // namespace

// ---- the nodes ------------------------------------------------------------------------------

void GameSceneLocal::createHud()
{
    const float p = static_cast<float>(Kit::pixel());
    const float H = gx::Director::getInstance()->getWinSize().height;
    const gx::Color3B white(255, 255, 255);
    for (int j = 0; j < Hud::kHearts; ++j) {
        // Seven hearts to a row: j = 9 gives column 2, row 1. The layer's rows grow upwards from
        // the bottom, those of the top row downwards from the window's upper edge.
        const float col = static_cast<float>(j % 7);
        const float row = static_cast<float>(j / 7);
        Sprite* heart = keep(Kit::sprite(nullptr, kLifeEmpty, true, gx::Vec2((340 + 10 * col) * p, (2 + 10 * row) * p),
                                         gx::Vec2::ZERO, hudLayer, 0, white));
        // Nodes start transparent, so the first ping fades them in.
        heart->setOpacity(0);
        hud.hearts[j] = heart;

        Sprite* top = keep(Kit::sprite(nullptr, kLifeEmpty, true, gx::Vec2((7 + 10 * col) * p, H - (14 + 10 * row) * p),
                                       gx::Vec2::ZERO, mainScene, kTopRowZ, white));
        // Flag 1 belongs to neither buffer camera (2 and 4), so these hearts are not drawn into
        // the off-screen pictures.
        top->setCameraMask(1);
        top->setOpacity(0);
        top->setVisible(false);
        hud.topHearts[j] = top;
    }
    hud.caption = keep(Kit::label(hudLayer, kFont, "", gx::Vec2(338, 24), gx::Vec2::ZERO, 0));
    hud.caption->setOpacity(0);
    for (int k = 0; k < Hud::kSlots; ++k) {
        // Slots stand 30 pixels apart, scaled by p: with p = 2, slot 0 is at 320 - 300 = 20 and
        // slot 1 at 80.
        const float x = 320 - (150 - 30 * static_cast<float>(k)) * p;
        Sprite* item = keep(Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(x, 19 * p), gx::Vec2(0.5f, 0.5f),
                                        hudLayer, 1, white));
        item->setVisible(false);
        item->setOpacity(0);
        hud.items[k] = item;
        Sprite* button = keep(Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(x - 13, 19 * p), gx::Vec2(0.5f, 0.5f),
                                          hudLayer, 1, white));
        button->setVisible(false);
        button->setOpacity(0);
        hud.buttons[k] = button;
    }
    const char* const counterFrames[3] = {"HudDiamond.png", "HudCactus.png", "HudBomb.png"};
    const float spriteY[3] = {26, 17, 6};
    const float labelY[3] = {24, 14, 4};
    for (int row = 0; row < 3; ++row) {
        Sprite* sprite = keep(Kit::sprite(nullptr, counterFrames[row], true, gx::Vec2(105, spriteY[row]),
                                          gx::Vec2(0.5f, 0.5f), hudLayer, 1, white));
        sprite->setOpacity(0);
        hud.counterSprites[row] = sprite;
        gx::Label* label = keep(Kit::label(hudLayer, kFont, "0", gx::Vec2(117, labelY[row]), gx::Vec2::ZERO, 1));
        label->setOpacity(0);
        hud.counterLabels[row] = label;
    }
    // Keys and cacti share one row: this label lies exactly on the cactus label and uses the same
    // sprite. It starts hidden, and setKeys and setCacti show one of the two at a time.
    gx::Label* keys = keep(Kit::label(hudLayer, kFont, "0", gx::Vec2(117, labelY[1]), gx::Vec2::ZERO, 1));
    keys->setOpacity(0);
    keys->setVisible(false);
    hud.counterLabels[Hud::kKeyRow] = keys;
}

void GameSceneLocal::destroyHud()
{
    // Running fades and pending fade-outs hold their nodes: they go first.
    if (hudLayer != nullptr) {
        hudLayer->cleanup();
    }
    for (int j = 0; j < Hud::kHearts; ++j) {
        if (hud.topHearts[j] != nullptr) {
            // The top hearts hang from the main scene, so taking down hudLayer would not remove
            // them.
            hud.topHearts[j]->removeFromParentAndCleanup(true);
        }
        letGo(hud.hearts[j]);
        letGo(hud.topHearts[j]);
    }
    for (int k = 0; k < Hud::kSlots; ++k) {
        letGo(hud.items[k]);
        letGo(hud.buttons[k]);
    }
    for (Sprite*& sprite : hud.counterSprites) {
        letGo(sprite);
    }
    for (gx::Label*& label : hud.counterLabels) {
        letGo(label);
    }
    letGo(hud.caption);
    hud.displayedQuantity.clear();
}

void GameSceneLocal::resetHud()
{
    // Starting from zero lets the caption appear again on the next pings. A request not yet
    // carried out is dropped too, but the type and hudVisible stay.
    pingCount = 0;
    hudPing = kPingNone;
    hud.displayedQuantity.clear();
}

Sprite* GameScene::getHudHeart(int i, bool topRow)
{
    if (i < 0 || i >= Hud::kHearts) {
        return nullptr;
    }
    return topRow ? hud.topHearts[i] : hud.hearts[i];
}

Sprite* GameScene::getHudItem(int slot)
{
    return slot >= 0 && slot < Hud::kSlots ? hud.items[slot] : nullptr;
}

Sprite* GameScene::getHudButton(int slot)
{
    return slot >= 0 && slot < Hud::kSlots ? hud.buttons[slot] : nullptr;
}

Sprite* GameScene::getHudCounterSprite(int row)
{
    return row >= 0 && row < 3 ? hud.counterSprites[row] : nullptr;
}

gx::Label* GameScene::getHudCounterLabel(int row)
{
    // There is one more label than there are sprites, because keys and cacti share a sprite but
    // not a label.
    return row >= 0 && row < 4 ? hud.counterLabels[row] : nullptr;
}

gx::Label* GameScene::getHudCaption()
{
    return hud.caption;
}

// ---- type, pings, visibility --------------------------------------------------------------------

void GameScene::setHudType(HudType type)
{
    hudType = clampi(type, 0, 2);
    // The setting overrides what the caller asked for, so getHudType may return 2 after a call
    // with 0 or 1.
    if (hudType != 2 && Game::getBoolSetting("alwaysScreencap", false)) {
        hudType = 2;
    }
    if (hudLayer != nullptr && hudLayer->getParent() != nullptr) {
        // showHud(true) asks for a ping only when the layer is hidden, so hiding it first makes
        // the new type take effect. With type 2 the layer simply stays hidden and the top row
        // fades in.
        hudLayer->setVisible(false);
        showHud(true);
        setTickLabelPos();
    }
}

HudType GameScene::getHudType()
{
    return hudType;
}

void GameScene::pingHud(bool mayHide)
{
    if (pingsDropped()) {
        return;
    }
    hudPing = mayHide ? kPingMayHide : kPingStay;
}

void GameScene::pingHudAfter(float seconds)
{
    if (seconds == 0) {
        pingHud(true);
        return;
    }
    // The transition test is made when the request fires.
    Tick::scheduleBeforeTick([] { pingHud(true); }, seconds);
}

void GameScene::unpingHud()
{
    hudPing = kPingHide;
    // Hiding is done at once, not on the next frame, and is not held back by the transitions that
    // drop other pings.
    pingHudNow();
}

bool GameScene::isHudVisible()
{
    // This is the state last asked for, not what is on screen: showHud(false) clears it while the
    // half-second fade is still running.
    return hudVisible;
}

void GameScene::pingHudNow()
{
    // Without a layer the request is kept, so it can still be carried out once there is one.
    if (hudPing == kPingNone || hudLayer == nullptr) {
        return;
    }
    if (hudPing == kPingHide) {
        hudVisible = false;
        auto clear = [](gx::Node& node) {
            node.stopAllActions();
            node.unscheduleAllCallbacks();
            node.setOpacity(0);
        };
        Kit::forAllChildren(hudLayer, true, clear);
        for (Sprite* heart : hud.topHearts) {
            clear(*heart);
        }
    } else if (hudType == 2) {
        // A row already at full opacity is left alone, so repeated pings do not restart its fade.
        if (hud.topHearts[0]->getOpacity() != 255) {
            fadeTopRow(255);
        }
    } else {
        const bool store = Constants::isStore(World::getPos().z);
        if (hud.topHearts[0]->getOpacity() != 0) {
            fadeTopRow(0);
        }
        hudVisible = true;
        hudLayer->setVisible(true);
        hudLayer->setOpacity(0);
        // The map is drawn before the walk over the children, so that its fresh nodes are faded in
        // with the others.
        drawMap(World::getPos());
        const bool autoHide = hudPing == kPingMayHide && hudType != 1;
        Kit::forAllChildren(hudLayer, true, [autoHide, store](gx::Node& node) { pingNode(node, autoHide, store); });
        pingCount += 1;
    }
    hudPing = kPingNone;
}

void GameScene::showHud(bool visible)
{
    hudVisible = visible;
    if (hudLayer == nullptr) {
        return;
    }
    if (hudType == 2) {
        const int first = hud.topHearts[0]->getOpacity();
        // Starts a fade only when the row is not yet where it should end.
        if ((visible && first < 255) || (!visible && first > 0)) {
            fadeTopRow(visible ? 255 : 0);
        }
        return;
    }
    if (visible) {
        if (!hudLayer->isVisible() && !pingsDropped()) {
            // Only asks for the ping; the layer itself is made visible by pingHudNow.
            hudPing = kPingMayHide;
        }
        return;
    }
    if (hudLayer->isVisible()) {
        Kit::forAllChildren(hudLayer, true, [](gx::Node& node) { Anims::fade(&node, kHideFade, -1, 0, false); });
        // Waits as long as the children take to fade, then hides the layer, which is what lets a
        // later showHud(true) ping again.
        hudLayer->runAction(gx::Sequence::create(gx::DelayTime::create(kHideFade), gx::Hide::create(), nullptr));
        if (hud.topHearts[0]->getOpacity() != 0) {
            fadeTopRow(0);
        }
    }
}

void GameScene::setHudY(float fraction)
{
    if (hudLayer == nullptr) {
        return;
    }
    const float f = clampf(fraction, 0, 1);
    const float H = gx::Director::getInstance()->getWinSize().height;
    const float y = hudLayer->getPositionY();
    if ((f == 0 && y == 0) || (f == 1 && y == H)) {
        return;
    }
    hudLayer->setOpacity(0);
    // Also cancels a delayed hide that showHud may have left running on the layer.
    hudLayer->stopAllActions();
    hudLayer->setPositionY(H * f);
}

// ---- hearts -------------------------------------------------------------------------------------

void GameScene::setLife(int life)
{
    if (hud.hearts[0] == nullptr) {
        return;
    }
    // Each heart holds four points, and any remainder shows as a half heart. Life 10 gives r = 2
    // and full = 8: hearts 0 and 1 are full, heart 2 starts at 8 and is half, heart 3 starts at 12
    // and is empty. Life 8 leaves heart 2 empty.
    const int r = life % 4;
    const int full = life - r;
    for (int j = 0; j < Hud::kHearts; ++j) {
        const int o = 4 * j;
        const char* frame = o >= life ? kLifeEmpty : (o < full ? kLifeFull : kLifeHalf);
        Kit::setSpriteFrame(hud.hearts[j], frame);
        Kit::setSpriteFrame(hud.topHearts[j], frame);
    }
}

void GameScene::setLifeContainers(int containers)
{
    if (hud.hearts[0] == nullptr) {
        return;
    }
    for (int j = 0; j < Hud::kHearts; ++j) {
        // Three hearts are there from the start: 0 containers show three, 5 show eight, which
        // begins the second row.
        const bool shown = j < containers + 3;
        hud.hearts[j]->setVisible(shown);
        hud.topHearts[j]->setVisible(shown);
    }
    setTickLabelPos();
}

void GameSceneLocal::setTickLabelPos()
{
    gx::Label* label = tickLabel();
    if (label == nullptr || hud.hearts[0] == nullptr) {
        return;
    }
    float y = gx::Director::getInstance()->getWinSize().height;
    if (hudType == 2) {
        int shown = 0;
        for (Sprite* heart : hud.hearts) {
            shown += heart->isVisible() ? 1 : 0;
        }
        const float drop = hud.hearts[0]->getContentSize().height + 2.0f * static_cast<float>(Kit::pixel());
        // With type 2 the label moves below the hearts. If a heart is 16 high and the pixel is 2,
        // one row lowers it by 20, and eight or more hearts by 40.
        y -= shown > 7 ? 2 * drop : drop;
    }
    label->setPositionY(y);
}
