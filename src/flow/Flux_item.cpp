// An item changing hands: the box of an item just obtained, the smith's
// ingredients put down on his table, the consumables a save slot gives
// back, and Zero's theft.
#include <cmath>
#include <cstdio>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_text.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"
#include "systems/AISystem.h"
#include "systems/ExitSystem.h"
#include "systems/GearSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

using namespace Flux;

namespace {

constexpr ItemType kItemVozDead = 85;
constexpr FluxType kFluxGearType = 11;
// Seconds given to the phase while it waits for a button. tick writes the value back on each
// waiting step, so it only has to outlast the minimum show time and never bounds how long the
// player may read.
constexpr double kWaiting = 999;
// Seconds the phase lasts when begin shows nothing; its end still runs afterwards and resets
// fluxItem.
constexpr double kNoBox = 0.1;
constexpr int kLineHeight = 14;
// The mask begin kills by in a boss area and end counts by before opening the exits. The two must
// agree, or end would wait for entities begin had left alive.
constexpr uint64_t kFoes = 64;
const gx::Color3B kPromptColor(153, 153, 153);

// The prompt row's elements left to right, centred on x: a label is
// followed by 24 game pixels, anything else by 4.
void layoutRow(const std::vector<std::pair<gx::Node*, bool>>& row, float centreX, float p)
{
    // Widths are scaled and include the gap to the right, except for the last element. With p = 2,
    // an image of 16, a label of 50, an image of 16 and a label of 60 give 24, 98, 24 and 60: 206
    // in all, so the row starts 103 left of centreX. Elements must be anchored on their left edge,
    // since x is where each one begins.
    std::vector<float> widths;
    float sum = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        float w = row[i].first->getContentSize().width * row[i].first->getScaleX();
        if (i + 1 < row.size()) {
            w += (row[i].second ? 24 : 4) * p;
        }
        widths.push_back(w);
        sum += w;
    }
    float x = centreX - sum / 2;
    for (size_t i = 0; i < row.size(); ++i) {
        row[i].first->setPositionX(x);
        x += widths[i];
    }
}

}  // namespace

// ---- the item box ------------------------------------------------------------------

void PhaseItem::begin(System::Ent& ent)
{
    box = nullptr;
    done = false;
    celebrating = false;
    openGear = false;
    prompts.clear();
    fluxDuration = kWaiting;
    fluxTimer = kWaiting;
    // Reading time is measured on the clock, because fluxTimer is held at kWaiting and tells
    // nothing about the time passed.
    startTime = Kit::time();
    fluxSetsLastCompassDir = false;
    const bool permadeath = Game::isPermadeath();
    showTime = minShowTime(permadeath);

    Area& area = Area::area();
    const InputType inputType = Input::getInputType();
    const bool english = Game::getStringSetting("language", false) == "en";
    const FontDesc promptFont = english ? kFontSmall : kFont;

    // The filtered type decides text, picture and special cases; fluxItem stays as it was and is
    // still used for the price, the celebration and the fallback in the prompts.
    const ItemType item = ent.gear->full() ? ent.gear->filterItemType(fluxItem) : fluxItem;
    const bool alien = Constants::isAlienItem(item);
    const bool hasText = Game::hasLocalizedString(Constants::getTextKey(item));
    std::string frame;
    std::vector<std::string> lines;
    Constants::parseTextKey(item, frame, lines, 32);
    if (Constants::isDiamondStash(item)) {
        char price[16];
        std::snprintf(price, sizeof price, "%d", static_cast<int>(Constants::getItemPrice(fluxItem)));
        for (std::string& line : lines) {
            // Each "#" becomes the price. The search goes on behind the inserted digits, so they
            // are not scanned again: with 250, "# or #" becomes "250 or 250".
            for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at)) {
                line.replace(at, 1, price);
                at += std::char_traits<char>::length(price);
            }
        }
    }
    // No box for an item without text, for inactive input, for the ending or for diamonds, nor for
    // kItemVozDead until the count held reaches its maximum. Everything below is skipped: box
    // stays null and celebrating false, which tick and end both rely on.
    if (!hasText || !ent.input->active || item == kItemEnding || Constants::isDiamonds(item) ||
        (item == kItemVozDead && ent.gear->count(kItemVozDead) < static_cast<int>(Constants::getItemMax(kItemVozDead)))) {
        done = true;
        fluxDuration = kNoBox;
        return;
    }
    if (item == kItemSword) {
        Game::setAchievement(1);
        // The sword is saved as soon as it is obtained, with full hit points; -1 stands in when
        // the hero has no health component.
        Game::saveGame(newAreaPos, ent.health->full() ? ent.health->maxHp : -1);
    }
    MoveSystem::syncLastPos();
    // Equal start and end positions leave the transition no distance to move the other heroes, so
    // they stay where they stand while the box is up.
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid != ent.eid && hero.position->full()) {
            oldHeroPos[hero.eid] = hero.position->pos;
            newHeroPos[hero.eid] = hero.position->pos;
        }
    }
    for (int slot = 0; slot < 6; ++slot) {
        GameScene::setItemImage(slot, ent.gear->full() ? ent.gear->equipped[static_cast<size_t>(slot)] : 0);
    }
    GameScene::pingHud(true);
    // end resumes the loops with the same list, so a change to one call belongs in the other as
    // well.
    Profile::pauseAllLoops({kCommon});
    if ((area.flags & kFlagBoss) != 0 || area.pattern == kPatternSphere1) {
        MusicSystem::play(area);
    }
    // With both slots emptied, placeItem counts the next ingredients from zero.
    if (area.canCraft() && ent.gear->full()) {
        ent.gear->crafting = {0, 0};
    }
    // The foes die here so that end can find none alive and open the locked exits.
    if ((area.flags & kFlagBoss) != 0) {
        AISystem::killAll(kFoes, 0);
    }
    const bool posed = ent.input->full() && (ent.input->flags & InputComponent::kPoses) != 0;
    if (fluxItem != kItemSword && !Constants::isLifeContainer(fluxItem) && !posed) {
        celebrating = true;
        // If a sword had to be sheathed, the pose waits until that animation has run; otherwise it
        // comes before the next tick.
        const float delay = GearSystem::sheathSword() ? ent.getAnimDuration() : 0.0f;
        Tick::scheduleBeforeTick([] { celebrate(); }, delay);
    }

    // The box.
    const float p = static_cast<float>(Kit::pixel());
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const float n = static_cast<float>(lines.size());
    // The text lines plus four more rows set the height. With two lines, a picture and p = 3 the
    // box is 6 * 14 * 3 = 252 high, topY is 207, textY 207 - 42 - 3 = 162 and rowY 162 - 2.5 * 42
    // = 57.
    const gx::Size size(win.width, (n + 4) * kLineHeight * p);
    const float topY = std::round(size.height - kLineHeight * p - 3);
    const float centreX = std::round(size.width / 2);
    box = Kit::layerColor(GameScene::getMainScene(), gx::Color4B(23, 22, 20, 255), size.width, size.height,
                          gx::Vec2(win.width / 2 - size.width / 2, win.height / 2 - size.height / 2), 5000);
    // Held by the phase too, so a scene cleared meanwhile never leaves it
    // pointing at a freed box.
    box->retain();
    // Starts as a wide, almost flat strip and springs to full size, the reverse of the collapse in
    // initiateEnd.
    box->setScale(2.5f, 0.01f);
    box->runAction(gx::EaseExponentialOut::create(gx::ScaleTo::create(0.444f, 1, 1)));
    box->setOpacity(210);
    box->runAction(gx::RepeatForever::create(
        gx::Sequence::create(gx::EaseExponentialIn::create(gx::FadeTo::create(2, 251)),
                             gx::EaseExponentialIn::create(gx::FadeTo::create(2, 210)), nullptr)));
    float textY = topY - 3;
    if (!frame.empty()) {
        const gx::Color3B tint = Constants::isKey(item) ? Constants::getItemColor(item) : gx::Color3B::WHITE;
        Sprite* picture =
            Kit::sprite(nullptr, frame, true, gx::Vec2(centreX, topY), gx::Vec2::ANCHOR_MIDDLE, box, 5001, tint);
        Anims::scaleYGlitch(*picture, 3);
        textY = topY - kLineHeight * p - 3;
    }
    Anims::addText(*box, alien ? kFontAlien : kFont, gx::Vec2(centreX, textY), gx::Vec2::ANCHOR_MIDDLE,
                   gx::Color3B::WHITE, lines, 12, 5001);
    const float rowY = textY - (n + 0.5f) * kLineHeight * p;
    std::vector<std::pair<gx::Node*, bool>> row;
    // Adds a button image and its caption at x = 0, since layoutRow places them once the row is
    // complete. The false and true entries tell it which gap follows.
    const auto addPrompt = [&](int button, const char* key) {
        const std::string keyName = GameScene::getInputTypeString(inputType, button, 0, false);
        Sprite* image = Kit::sprite(nullptr, GameScene::getInputTypeImage(inputType, button, keyName), true,
                                    gx::Vec2(0, rowY), gx::Vec2::ANCHOR_MIDDLE_LEFT, box, 5001, gx::Color3B::WHITE);
        GameScene::addInputTypeLabel(inputType, *image, keyName);
        row.emplace_back(image, false);
        gx::Label* label = Kit::label(box, promptFont, Game::getLocalizedString(key), gx::Vec2(0, rowY - 2 * p),
                                      gx::Vec2::ZERO, 5001);
        label->setColor(kPromptColor);
        // The larger font is shrunk to match. This has to happen before layoutRow, which measures
        // the scaled width.
        if (promptFont.file != kFontSmall.file) {
            label->setScale(0.618f * promptFont.scale);
        }
        row.emplace_back(label, true);
        prompts.emplace_back(key);
    };
    // Filtering can leave 0, and then the original type is looked up for the use prompt.
    const ItemType shown = item != 0 ? item : fluxItem;
    const int slot = ent.gear->full() ? ent.gear->getEquipIndex(shown) : -1;
    if (Constants::isValidEquipIndex(slot)) {
        // Equipment slots map to consecutive buttons from kButtonA, so slot 2 shows the button
        // kButtonA + 2.
        addPrompt(slot + kButtonA, "menuItemUse");
    }
    addPrompt(kButtonSelect, "menuItemInventory");
    layoutRow(row, centreX, p);
    // Comes after all children are added, because a node attached later would not receive the
    // camera mask.
    Kit::forAllChildrenAndSelf(box, true, [](gx::Node& node) { node.setCameraMask(1, true); });

    Tick::scheduleBeforeTick([] { Anims::vozTalk("newItem", 12, 0, false); }, 0.72f);
    playCommonFluxSound("item");
}

PhaseItem::~PhaseItem()
{
    // A game that quits with the box still up never ends the phase, so the
    // box it holds would outlive it.
    if (box != nullptr) {
        box->removeFromParentAndCleanup(true);
        box->release();
    }
}

void PhaseItem::tick(double)
{
    // done also covers the case without a box, whose short timer must run out undisturbed.
    if (done || Kit::time() - startTime < showTime) {
        return;
    }
    // Rewound on each waiting step, so the phase cannot end by itself.
    fluxDuration = kWaiting;
    fluxTimer = kWaiting;
    const System::Ent ent(fluxEid);
    if (ent.input->didReleaseButtons(*kButtonsCommit, true)) {
        // Both values change together: the timer now counts down the closing animation, and done
        // keeps later steps from rewinding it.
        fluxDuration = closeTime(Game::isPermadeath());
        fluxTimer = fluxDuration;
        done = true;
        // Read in the same step as the closing release, so select both closes the box and asks end
        // for the gear screen.
        openGear = ent.input->didReleaseButton(kButtonSelect, true);
        initiateEnd();
        playCommonFluxSound("dialogueClose");
    }
}

void PhaseItem::initiateEnd()
{
    if (box == nullptr) {
        return;
    }
    // The contents flatten in about half the time the box takes, so they are gone before it has
    // closed. Nothing is removed here; end or the destructor does that.
    for (gx::Node* child : box->getChildren()) {
        child->runAction(gx::EaseSineInOut::create(gx::ScaleTo::create(0.109f, 50, 0.001f)));
    }
    box->runAction(gx::EaseExponentialOut::create(gx::ScaleTo::create(0.209f, 1, 0.01f)));
    box->runAction(gx::EaseSineInOut::create(gx::FadeTo::create(0.209f, 0)));
}

bool PhaseItem::cleanupForMenu()
{
    initiateEnd();
    fluxTimer = 0;
    return true;
}

void PhaseItem::end(System::Ent& ent)
{
    fluxItem = 0;
    GameScene::setHeroStates();
    GameScene::pingHud(true);
    Profile::resumeAllLoops({kCommon});
    // Set only when begin showed a box and started the pose, so an item taken silently poses
    // nobody here.
    if (celebrating) {
        celebrate();
    }
    Area& area = Area::area();
    if (AISystem::countLive(kFoes) <= 0 && ExitSystem::areExitsLocked()) {
        ExitSystem::lockExits(false);
        area.animateOpenExits();
    }
    // Removal gives up the parent's hold and release the one begin took. Clearing the pointer
    // keeps the destructor from releasing a second time.
    if (box != nullptr) {
        box->removeFromParentAndCleanup(true);
        box->release();
        box = nullptr;
    }
    if ((area.flags & kFlagGoal) != 0 && (area.flags & kFlagSwordless) != 0 && ent.gear->count(kItemSword) == 0) {
        // Without a sword there is no going on: back to the entrance.
        newAreaPos = World::getEntrancePos(area.pos.z, 0);
        fluxPhases.push_back(kPhaseFadeout);
        fluxPhases.push_back(kPhaseFadein);
    } else if (openGear) {
        // The transition turns into the gear type before its phase is queued. A return to the
        // entrance takes precedence, and the gear request is then dropped.
        fluxType = kFluxGearType;
        fluxPhases.push_back(kPhaseGear);
    }
}

void PhaseItem::celebrate()
{
    // The first hero is looked up afresh because the call from begin is delayed and he may be gone
    // or posing by then.
    System::Ent* hero = GameScene::hero(0);
    if (hero == nullptr || (hero->input->full() && (hero->input->flags & InputComponent::kPoses) != 0)) {
        return;
    }
    hero->setAnimation("celebrate", 0);
    if (hero->render->full()) {
        hero->render->flags &= ~RenderComponent::kAnimOverridable;
    }
    if (hero->input->full()) {
        hero->input->flags |= InputComponent::kCelebrate;
    }
    if (hero->move->full()) {
        hero->move->lastDir = kCompassS;
    }
}

// ---- the smith's table -------------------------------------------------------------

namespace {

// Runs from a timer started by placeItem, so the smith and the items are searched for now instead
// of being carried over. Without a smith the items still flash, and every item entity with a
// sprite does so, not just the two ingredients.
void smithRefuses()
{
    StorySystem::setStatus("smithFail", true);
    const System::Ent smith(NameComponent::find("SmithWorker0", 0, 0));
    if (smith.eid != 0 && smith.render->full()) {
        if (smith.profile->full() && smith.profile->profile != nullptr) {
            smith.profile->profile->playSound("invalid", false, smith.eid, false);
        }
        smith.render->setAnimation("invalid", 2, kIdle, -1);
    }
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        const System::Ent thing(eid);
        if (thing.render->full() && thing.render->sprite != nullptr) {
            thing.render->sprite->runAction(Flash::create(1.875f, 16));
        }
    }
}

}  // namespace

void placeItem(System::Ent& hero, int slot)
{
    // No slot (-1) when nothing is left to put down.
    if (!hero.gear->full() || !hero.position->full() || slot < 0 || slot > 1) {
        return;
    }
    GearComponent& gear = *hero.gear;
    // The caller has already entered the ingredient in this slot; slot 0 lands 20 to the hero's
    // left, slot 1 20 to his right.
    const ItemType item = gear.crafting[static_cast<size_t>(slot)];
    Area::area().createItem(item, hero.position->pos + V3f(slot == 0 ? -20.0f : 20.0f, 0, 0), false, V3f(0, 0, 0),
                            0);
    if (hero.profile->full() && hero.profile->profile != nullptr) {
        hero.profile->profile->playSound("dropItem", false, hero.eid, false);
    }
    GameScene::setHeroStates();
    const int filled = (gear.crafting[0] != 0 ? 1 : 0) + (gear.crafting[1] != 0 ? 1 : 0);
    const ItemType recipe = gear.getCraftableItem(true);
    // A single ingredient can already make a recipe, and crafting then starts without the scan.
    // Otherwise the table waits for the second one, with no refusal.
    if (filled < 2) {
        if (recipe != 0) {
            fluxPhases.push_front(kPhaseCraft);
        }
        return;
    }
    const System::Ent smith(NameComponent::find("SmithWorker0", 0, 0));
    if (smith.eid != 0 && smith.profile->full() && smith.profile->profile != nullptr) {
        smith.profile->profile->playSound("scan", false, smith.eid, false);
    }
    // Both places light up and fade back over 1.6 seconds, opacity and tint side by side. A place
    // that is absent or has no sprite is passed over.
    for (int k = 1; k <= 2; ++k) {
        const System::Ent place(NameComponent::find("ItemPlace" + std::to_string(k), 0, 0));
        if (place.eid == 0 || !place.render->full() || place.render->sprite == nullptr) {
            continue;
        }
        gx::Node* node = place.render->sprite;
        node->runAction(gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(0.8f, 250)),
                                             gx::EaseSineOut::create(gx::FadeTo::create(0.8f, 64)), nullptr));
        node->runAction(gx::Sequence::create(gx::EaseSineIn::create(gx::TintTo::create(0.8f, 225, 239, 70)),
                                             gx::EaseSineOut::create(gx::TintTo::create(0.8f, 255, 255, 255)),
                                             nullptr));
    }
    // Crafting goes to the front of the queue, ahead of phases already waiting. A refusal comes
    // after 1.4 seconds, while the places are still fading back.
    if (recipe != 0) {
        fluxPhases.push_front(kPhaseCraft);
    } else if (gx::Node* layer = GameScene::getMainLayer()) {
        layer->scheduleOnce([](float) { smithRefuses(); }, 1.4f, "smithInvalid");
    }
}

void restoreItems()
{
    System::Ent* hero = GameScene::hero(0);
    if (hero == nullptr || !hero->gear->full()) {
        return;
    }
    static const ItemType kRestored[] = {22, 23, 10, 143, 144, 145, 146, 147, 148};
    for (ItemType item : kRestored) {
        const int saved = parseInt(Game::getSaveGameKeyVal("items." + Constants::getItemKey(item)));
        // Counts are only ever raised: saved 5 with 3 held gives 5, while 7 held stays 7.
        if (hero->gear->count(item) < saved) {
            hero->gear->counts[item] = saved;
        }
    }
    // Follows the counts, so the equipment is loaded with the restored items already in hand.
    hero->gear->loadEquipment(Area::area());
}

// ---- Zero --------------------------------------------------------------------------

void PhaseZeroSteal::begin(System::Ent&)
{
    zero = NameComponent::find("Zero", 0, 0);
    const System::Ent z(zero);
    if (zero == 0 || !z.ai->full()) {
        // Zero without an AI counts as absent: the id is cleared, which makes animate do nothing,
        // and the phase takes no time.
        zero = 0;
        fluxDuration = 0;
        return;
    }
    z.ai->timer = 3.0;
    z.ai->mode = 3;
    fluxDuration = setAlphas({3, 0.6, 3, 0.4, 3});
}

void PhaseZeroSteal::animate(double alpha)
{
    double local = 0;
    int segment = 0;
    // Segments count from 0, so 4 is the last of the five spans given to setAlphas. The mode is
    // written again on each call within it, which changes nothing after the first.
    if (zero == 0 || !splitAlpha(alpha, local, segment) || segment != 4) {
        return;
    }
    const System::Ent z(zero);
    if (z.ai->full()) {
        z.ai->mode = 4;
    }
}
