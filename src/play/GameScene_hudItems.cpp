// The head-up display's counters, item slots, button pictures and texts.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/GameScene_local.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "services/Kit_sound.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "look/Sprites.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "components/GearComponent.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

using namespace GameSceneLocal;

namespace {

// Puts counts, items, button pictures and short messages into the nodes that createHud made.
// Counter and item setters write a node and then ask for a ping, so a change brings the display
// into view. The label texts serve as state: they decide when a zero hides its row and where a
// diamond count starts. Button pictures follow the input device, but a change soon after the last
// one waits until animateInputType applies it.
constexpr int kMaxDiamonds = 9999;
const char* const kDiamondSound = "Diamond.wav";
const char* const kCountKey = "diamondCountUp";
constexpr double kCountLastVolume = 0.518;
// Kit::ease types.
constexpr EaseType kEaseExponentialIn = 4;
constexpr EaseType kEaseExponentialOut = 5;

// The button pictures shown, and a device change still waiting for the
// hold to end (-1: none).
double inputTypeTime = 0;
InputType inputTypeShown = -1;
InputType inputTypePending = -1;

std::string decimal(int n)
{
    std::ostringstream out;
    out << n;
    return out.str();
}

// A counter row's label and its sprite: a first 0 after another value shows
// "0", a second hides the row.
bool hidesAtZero(int n, const gx::Label* label)
{
    // The label's text is the only memory of the last value. Counts 3, 0, 0 show "3", then "0",
    // then nothing; new labels already read "0", so a first count of 0 hides the row at once.
    return n == 0 && label->getString() == "0";
}

bool inLevel()
{
    const Area& area = Area::area();
    const int z = area.pos.z;
    return Constants::isLevel(Constants::getLevelZ(z)) && !Constants::isUndergroundEntrance(z) &&
           (area.flags & kFlagSwordless) == 0;
}

void applyInputType(InputType type)
{
    // Every applied change starts a new hold, including one that had been waiting.
    inputTypeTime = std::fabs(Kit::time());
    inputTypeShown = type;
    inputTypePending = -1;
    for (int k = 0; k < Hud::kSlots; ++k) {
        Sprite* button = hud.buttons[k];
        // createHud makes all the buttons together, so one missing means there is no display to
        // fill.
        if (button == nullptr) {
            return;
        }
        const int b = kButtonA + k;
        button->setVisible(true);
        const std::string text = GameScene::getInputTypeString(type, b, 0, true);
        const std::string image = GameScene::getInputTypeImage(type, b, text);
        // Without a matching frame the button keeps its former picture, but still gets its text.
        if (Kit::hasSpriteframe(image)) {
            Kit::setSpriteFrame(button, image);
        }
        GameScene::addInputTypeLabel(type, *button, text);
    }
}

// ---- counters ------------------------------------------------------------------------------------

// A counter row's sprite and label: hidden by a second 0, else showing the
// number shown; either way the display is pinged.
void setCounter(Sprite* sprite, gx::Label* label, int count, int shown)
{
    if (sprite == nullptr || label == nullptr) {
        return;
    }
    // The test uses the real count, the label gets the number shown. For diamonds, 12000 is
    // written as 9999.
    if (hidesAtZero(count, label)) {
        sprite->setVisible(false);
        label->setVisible(false);
    } else {
        label->setString(decimal(shown));
        sprite->setVisible(true);
        label->setVisible(true);
    }
    GameScene::pingHud(true);
}

}  // namespace

const GearComponent& GameSceneLocal::playerGear()
{
    // Stands in when the player has no gear component, so callers can read the result without a
    // null test.
    static const GearComponent blank;
    auto* gear = static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, Game::getMyPlayerEid(0)));
    return gear != nullptr ? *gear : blank;
}

void GameScene::setDiamonds(int count)
{
    setCounter(hud.counterSprites[0], hud.counterLabels[0], count, clampi(count, 0, kMaxDiamonds));
}

void GameScene::setBombs(int count)
{
    setCounter(hud.counterSprites[2], hud.counterLabels[2], count, count);
}

void GameScene::setKeys(int count)
{
    Sprite* sprite = hud.counterSprites[1];
    gx::Label* keys = hud.counterLabels[Hud::kKeyRow];
    gx::Label* cacti = hud.counterLabels[1];
    // setKeys works only inside a level and setCacti only outside, so the two never compete for
    // the row they share.
    if (sprite == nullptr || keys == nullptr || cacti == nullptr || !inLevel()) {
        return;
    }
    if (hidesAtZero(count, keys)) {
        keys->setVisible(false);
        sprite->setVisible(false);
        cacti->setVisible(false);
    } else {
        keys->setString(decimal(count));
        const int level = Constants::getLevelZ(Area::area().pos.z);
        Kit::setSpriteFrame(sprite, "HudKey.png");
        // The key takes the colour of the current level's key item.
        sprite->setColor(Constants::getItemColor(Constants::getItemTypeForZ(kItemFirstKey, level)));
        sprite->setVisible(true);
        keys->setVisible(true);
        cacti->setVisible(false);
    }
    pingHud(true);
}

void GameScene::setCacti(int count)
{
    Sprite* sprite = hud.counterSprites[1];
    gx::Label* keys = hud.counterLabels[Hud::kKeyRow];
    gx::Label* cacti = hud.counterLabels[1];
    if (sprite == nullptr || keys == nullptr || cacti == nullptr || inLevel()) {
        return;
    }
    if (hidesAtZero(count, cacti)) {
        cacti->setVisible(false);
        sprite->setVisible(false);
        keys->setVisible(false);
    } else {
        cacti->setString(decimal(count));
        Kit::setSpriteFrame(sprite, "HudCactus.png");
        // setKeys may have tinted this shared sprite, so the cactus needs plain white again.
        sprite->setColor(gx::Color3B(255, 255, 255));
        cacti->setVisible(true);
        sprite->setVisible(true);
        keys->setVisible(false);
    }
    pingHud(true);
}

void GameScene::countDiamonds(int target)
{
    gx::Label* label = hud.counterLabels[0];
    if (label == nullptr || mainLayer == nullptr) {
        return;
    }
    const int diff = target - parseInt(label->getString());
    // Steps of one or none are set directly. This also keeps steps - 1, a divisor below, from
    // being zero.
    if (diff >= -1 && diff <= 1) {
        setDiamonds(target);
        return;
    }
    const int steps = std::abs(diff);
    const int direction = diff > 0 ? 1 : -1;
    // The counter is shared, so copies of the callback still advance the same count.
    auto step = std::make_shared<int>(0);
    // A count still running is stopped; the new one goes on from the number its label had reached.
    mainLayer->unschedule(kCountKey);
    mainLayer->schedule(
        [step, steps, direction](float) {
            const int i = (*step)++;
            // The ticks grow quieter, fastest at the start: with five steps the square root gives
            // 0, 0.5, 0.71, 0.87 and 1 on the way from full volume to the last one.
            const double volume = mix(1.0, kCountLastVolume, std::sqrt(static_cast<double>(i) / (steps - 1)));
            // The count's ticks come faster than the sound layer's window for
            // repeats of one sound: each tick must still be heard.
            const double window = Kit::getSoundDuplicateDuration();
            Kit::setSoundDuplicateDuration(0);
            Kit::playSound(kDiamondSound, false, static_cast<float>(volume), 0, false);
            Kit::setSoundDuplicateDuration(window);
            // Each tick moves one on from what the label says and pings the display, which keeps
            // it up while counting.
            setDiamonds(parseInt(hud.counterLabels[0]->getString()) + direction);
        },
        kDiamondCountInterval, static_cast<unsigned>(steps - 1), 0, kCountKey);
}

// ---- item slots --------------------------------------------------------------------------------

void GameScene::setItemImage(int slot, ItemType item)
{
    if (!Constants::isValidEquipIndex(slot) || hud.items[slot] == nullptr) {
        return;
    }
    const GearComponent& gear = playerGear();
    const int quantity = gear.getDisplayableQuantity(item);
    const ItemType shown = gear.getCraftedItem(item, Area::area());
    // Item 0 may always be set, which is how a slot is emptied. An item the player has none of
    // changes nothing: the slot keeps its picture and no ping is sent.
    if (shown == 0 || gear.count(shown) > 0) {
        setItemSpriteFrame(hud.items[slot], shown, quantity);
        pingHud(true);
    }
}

void GameScene::setItemSpriteFrame(Sprite* sprite, ItemType item, int quantity)
{
    if (sprite == nullptr) {
        return;
    }
    const std::string& name = Constants::getItemSpriteFrameName(item);
    // An item without a frame name hides the sprite, number and all.
    if (name.empty()) {
        sprite->setVisible(false);
        return;
    }
    Kit::setSpriteFrame(sprite, name);
    sprite->setVisible(true);
    auto known = hud.displayedQuantity.find(item);
    if (known != hud.displayedQuantity.end() && known->second == quantity) {
        return;
    }
    sprite->removeAllChildrenWithCleanup(true);
    if (quantity < 1) {
        return;
    }
    gx::Label* label = Anims::itemQuantity(sprite, gx::Vec2(22, -5), quantity, false);
    label->setCameraMask(1);
    // Read before the tint starts, so the number can flash to white and then return to its own
    // colour, about 4.9 seconds in all.
    const gx::Color3B made = label->getColor();
    label->runAction(gx::Sequence::create(
        Kit::ease(kEaseExponentialIn, gx::TintTo::create(0.618f, gx::Color3B(255, 255, 255))),
        gx::DelayTime::create(0.707f), Kit::ease(kEaseExponentialOut, gx::TintTo::create(3.618f, made)), nullptr));
    hud.displayedQuantity[item] = quantity;
}

// ---- button pictures and texts ----------------------------------------------------------------------

void GameScene::setInputType(InputType type)
{
    // Ignored unless the main scene carries the play scene's tag.
    if (mainScene == nullptr || mainScene->getTag() != kMainSceneTag) {
        return;
    }
    const double now = std::fabs(Kit::time());
    if (type == inputTypeShown) {
        // Back to the device shown: a change still waiting is dropped.
        inputTypePending = -1;
        return;
    }
    // The first device after a reset passes without a hold, since nothing is shown yet. Within the
    // hold only the latest type is remembered: B then C leaves C waiting.
    if (inputTypeShown >= 0 && now - inputTypeTime < kInputTypeHold) {
        // Too soon after the last change: the latest type is shown when the
        // hold ends (GameSceneLocal::animateInputType), not lost.
        inputTypePending = type;
        return;
    }
    applyInputType(type);
}

void GameSceneLocal::animateInputType()
{
    // Has to be called repeatedly, as nothing else applies a waiting type. applyInputType clears
    // it, so it is applied once.
    if (inputTypePending >= 0 && std::fabs(Kit::time()) - inputTypeTime >= GameScene::kInputTypeHold) {
        applyInputType(inputTypePending);
    }
}

void GameSceneLocal::resetInputType()
{
    inputTypeTime = 0;
    // With no type shown, the next setInputType redraws the buttons even for the same device,
    // which newly made buttons need.
    inputTypeShown = -1;
    inputTypePending = -1;
}

void GameScene::resetStrings()
{
    if (hud.caption != nullptr) {
        // createHud leaves the caption empty, so it has no text until this runs.
        hud.caption->setString(Game::getLocalizedString("menuHealth"));
    }
}

void GameScene::showHudLabel(const std::vector<std::string>& lines, float seconds)
{
    if (mainScene == nullptr) {
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const float p = static_cast<float>(Kit::pixel());
    gx::Vec2 at(window.width / 2, 0.309f * window.height);
    for (const std::string& line : lines) {
        gx::Label* label = Kit::labelGlitch(mainScene, kFont, line, at, gx::Vec2(0.5f, 0.5f), 1, 0, seconds * 0.618f);
        label->setCameraMask(1);
        label->setColor(gx::Color3B(255, 255, 255));
        label->setOpacity(0);
        // The label lasts for the given seconds, but at least two: 5 gives 1 + 3 + 1, while 1
        // gives 1 + 0 + 1. It then removes itself, so nobody has to keep track of it.
        label->runAction(gx::Sequence::create(gx::FadeIn::create(1), gx::DelayTime::create(clampf0(seconds - 2)),
                                              gx::FadeOut::create(1), gx::RemoveSelf::create(true), nullptr));
        // Further lines go below the first, ten scaled pixels apart.
        at.y -= 10 * p;
    }
}
