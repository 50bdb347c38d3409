// The gear screen: the items of hero 0 by family, the equipment row with
// its slot markers, the information panel of the selected entry, equipping
// by a held button, and the map markers that choose a teleport place.
#include "front/Interfaces.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "front/Interface.h"
#include "front/SceneLayer.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "systems/InputSystem.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"
#include "scene/GXMenuItem.h"
#include "text/GXLabel.h"

namespace Interfaces {

// Builds the gear screen as one list of choices, item entries first and map markers after them,
// and reacts to it through the widget's hooks. gear() pushes the choices; the create hook adds
// slot markers and prompts, the select hook the information panel, and the tick hook reads held
// buttons. Equipping changes the hero's component at once and schedules a rebuild under one key,
// during which reloadItem names the item just equipped. Flux carries a string between steps: "Map"
// asks the next build for map mode, a marker's name is a teleport awaiting its second press.
// lastSelectionPos outlives a build to restore the selection.
int reloadItem = 0;

}  // namespace Interfaces

namespace {

constexpr int kGearBaseZ = 10000;
// The tags by which onGearTick and onGearSelect find their nodes again among the widget's extra
// items.
constexpr int kGearInfoTag = 10;
constexpr int kGearHoldBarTag = 11;
constexpr int kGearHoldLabelTag = 12;
constexpr int kGearWarpTag = 13;
// Slot k uses this tag plus k, and its button icon 200 plus k, so the two ranges stay apart while
// there are fewer than 100 slots.
constexpr int kGearSelectorTag = 100;
constexpr int kGearButtonIconTag = 200;
// Slot k belongs to the button kButtonA + k, so the six buttons have to follow each other in the
// button numbering.
constexpr int kGearSlots = 6;
constexpr int kGearRowColumns = 11;
// The upper end of the walk in getGearItems, and the limit below which onGearSelect takes a key
// for an item. A higher item type would be neither listed nor described.
constexpr ItemType kGearLastItemType = 365;
constexpr ItemType kItemVozDead = 85;
constexpr ItemType kItemFlaskFull1 = 146;
// Choosing a marker with this z never redraws the map for its level; it is tried as a teleport
// instead.
constexpr int kGearShipZ = -2;
// One key for the delayed rebuild: reloadPending asks for it, gear() cancels it and gearEquipItem
// schedules it.
const char* const kGearReloadKey = "reloadGear";
// Choice positions are fractions of the screen, so -99 cannot be mistaken for a real one.
const gx::Vec2 kGearNoSelection(-99, 0);
const gx::Color3B kGearHoldBarColor(84, 108, 127);

// Where the selected entry stood, kept as a position and not an index because the list may be
// longer or shorter next time. gear() resets it in crafting areas.
gx::Vec2 lastSelectionPos = kGearNoSelection;

// Without a hero it falls back to the gear stored for index 0, so the screen can still list items.
// gearEquipItem does not use this fallback and refuses instead.
const GearComponent& gearOfHero()
{
    System::Ent* hero = GameScene::hero(0);
    return hero != nullptr ? *hero->gear : System::Ent::getGear(0);
}

InputComponent* heroInput()
{
    System::Ent* hero = GameScene::hero(0);
    return hero != nullptr && hero->input->full() ? hero->input : nullptr;
}

// True from an equip until the rebuild it scheduled; onGearTick ignores the buttons during that
// time.
bool reloadPending()
{
    gx::Node* scene = GameScene::getMainScene();
    return scene != nullptr && scene->isScheduled(kGearReloadKey);
}

// How many of the family first..last are held, and the representative it
// shows as: base + that number for one to three, else the item itself.
int familyMember(const GearComponent& gear, int item, ItemType first, ItemType last)
{
    int held = 0;
    for (ItemType t = first; t <= last; ++t) {
        held += gear.count(t) > 0 ? 1 : 0;
    }
    // For the family 29..31 with 29 and 31 held the result is 29 - 1 + 2 = 30. The number held
    // decides, not which ones, so the result may be a type the hero does not have.
    return held >= 1 && held <= 3 ? first - 1 + held : item;
}

// A marker's place is kept as text in its node's name, written by the update callback set in
// gear(). Before the node exists there is no place to read.
V3i markerPos(const Choice& choice)
{
    if (choice.node == nullptr) {
        return V3i::INVALID;
    }
    return V3i(choice.node->getName(), ' ');
}

// The marker may be a teleport's destination from here.
bool canWarpTo(const V3i& to, const V3i& from)
{
    if (!to.isValid()) {
        return false;
    }
    const V3i cur = World::getPos();
    std::vector<V3i> dests;
    World::getTeleportDestinations(dests, from);
    // The current place and the area's exit destination are refused even when they are in the list
    // of destinations.
    return to != cur && to != Area::area(cur).exitDest &&
           std::find(dests.begin(), dests.end(), to) != dests.end() && InputSystem::canUseTeleport() &&
           InputSystem::canTeleport(cur, to);
}

// Running actions are stopped first, as an older fade would go on changing the opacity against the
// new one. The children are included, so the button picture on the warp prompt fades with it.
void fadeTree(gx::Node* node, float seconds, uint8_t opacity)
{
    Kit::forAllChildrenAndSelf(node, true, [seconds, opacity](gx::Node& n) {
        n.stopAllActions();
        if (seconds <= 0) {
            n.setOpacity(opacity);
        } else {
            n.runAction(gx::FadeTo::create(seconds, opacity));
        }
    });
}

void addItemPicture(Choice& choice, bool craftArea, uint16_t mask)
{
    const auto type = static_cast<ItemType>(choice.key);
    // The tag tells active entries (0) from passive ones (1) for the counting and finding
    // functions below. It comes from the height: the passive rows start at 113 / 240 = 0.47, the
    // others stand at 155 / 240 = 0.65 and 195 / 240 = 0.81. Moving a row across the middle would
    // break those functions.
    choice.node->setTag(choice.position.y < 0.5f ? 1 : 0);
    const gx::Vec2 at = choice.node->getPosition();
    // Whole coordinates keep the picture from being drawn between pixels.
    choice.node->setPosition(gx::Vec2(std::round(at.x), std::round(at.y)));
    const GearComponent& gear = gearOfHero();
    // In a crafting area the entries stand for what can be made there, so one that cannot be
    // crafted, or is already being crafted, is darkened. Elsewhere nothing is.
    const bool dimmed = craftArea && (!gear.canCraft(type, Area::area()) || gear.isCrafting(type));
    gx::Color3B color = gx::Color3B::WHITE;
    if (Constants::isKey(type)) {
        color = Constants::getItemColor(type);
    }
    if (dimmed) {
        color = applyTone(color, 0.25f);
    }
    const auto px = static_cast<float>(Kit::pixel());
    Sprite* icon = Kit::sprite(nullptr, Constants::getItemSpriteFrameName(type), true, gx::Vec2(0, 10 * px),
                               gx::Vec2::ANCHOR_MIDDLE, choice.node, kGearBaseZ + 5, color);
    icon->setGlobalZOrder(kGearBaseZ + 5);
    icon->setCameraMask(mask);
    const int q = gear.getDisplayableQuantity(type);
    if (q >= 1) {
        if (gx::Label* label = Anims::itemQuantity(icon, gx::Vec2(17 * px, 0), q, dimmed)) {
            label->setCameraMask(mask);
        }
    }
}

// Runs once the entries have their nodes, which it needs to place the slot markers on them. It
// adds the hold bar and the warp prompt unseen, then the markers, and chooses the first selection
// last.
void onGearCreate(gx::Node& parent, bool mapMode, uint16_t mask)
{
    Interface* widget = Interface::get();
    if (widget->cursor == nullptr || widget->cursor->getParent() == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const std::string language = Game::getStringSetting("language", false);

    Sprite* bar = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(23, 222), gx::Vec2::ZERO, &parent, kGearBaseZ + 3,
                              gx::Color3B::WHITE);
    bar->setGlobalZOrder(kGearBaseZ + 3);
    bar->setCameraMask(mask);
    // Bar and label stay hidden until onGearTick sees a button held on an item that can be
    // equipped.
    bar->setVisible(false);
    bar->setTag(kGearHoldBarTag);
    bar->setScaleY(2);
    widget->extraItems.push_back(bar);
    gx::Label* hold = Kit::label(&parent, kFontShadowless, Game::getLocalizedString("menuHoldToRemap"),
                                 gx::Vec2(210, 228), gx::Vec2(0.5f, 0), kGearBaseZ + 4);
    hold->setGlobalZOrder(kGearBaseZ + 4);
    hold->setCameraMask(language == "jp" || language == "tw" ? 1 : mask);
    hold->setVisible(false);
    hold->setTag(kGearHoldLabelTag);
    widget->extraItems.push_back(hold);

    Sprite* warp = Kit::sprite(nullptr, "HudWarpConfirm.png", true, widget->cursor->getPosition(), gx::Vec2::ZERO,
                               &parent, kGearBaseZ + 3, gx::Color3B::BLACK);
    warp->setGlobalZOrder(kGearBaseZ + 3);
    warp->setCameraMask(mask);
    warp->setTag(kGearWarpTag);
    // Invisible until a marker is chosen as a destination; onGearTick then fades the prompt in
    // together with its button.
    warp->setOpacity(0);
    Sprite* warpButton = Kit::sprite(nullptr, "Empty.png", true, gx::Vec2(12 * px, 4 * px), gx::Vec2::ZERO, warp,
                                     kGearBaseZ + 4, gx::Color3B::WHITE);
    warpButton->setGlobalZOrder(kGearBaseZ + 4);
    warpButton->setCameraMask(mask);
    warpButton->setOpacity(0);
    Anims::inputIcon(warpButton, Input::getInputType(), kButtonA, 0);
    widget->extraItems.push_back(warp);

    const GearComponent& gear = gearOfHero();
    // The list index of the item just equipped, or -1 on a normal opening. An unequip also
    // rebuilds with reloadItem 0 and so looks like a normal opening here.
    const int reloadEntry = Interfaces::reloadItem != 0 ? Interfaces::getSelection(Interfaces::reloadItem) : -1;
    for (int k = 0; k < kGearSlots; ++k) {
        // Map mode keeps the markers dim. A rebuild after equipping shows them at once, and a
        // normal opening starts from 0 and fades them in.
        const uint8_t opacity = mapMode ? 108 : (Interfaces::reloadItem != 0 ? 255 : 0);
        Sprite* selector = Kit::sprite(nullptr, "HudMappingSelector.png", true, gx::Vec2::ZERO,
                                       gx::Vec2::ANCHOR_MIDDLE, &parent, kGearBaseZ + 3, (*kEquipableColors)[k]);
        selector->setGlobalZOrder(kGearBaseZ + 3);
        selector->setCameraMask(mask);
        selector->setTag(kGearSelectorTag + k);
        selector->setOpacity(opacity);
        Sprite* icon = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, &parent,
                                   kGearBaseZ + 4, gx::Color3B::WHITE);
        icon->setGlobalZOrder(kGearBaseZ + 4);
        icon->setCameraMask(mask);
        icon->setTag(kGearButtonIconTag + k);
        icon->setOpacity(opacity);
        Anims::inputIcon(icon, Input::getInputType(), kButtonA + k, 0);
        widget->extraItems.push_back(selector);
        widget->extraItems.push_back(icon);

        const ItemType item = gear.equipped[static_cast<size_t>(k)];
        gx::Node* entry = item != 0 ? Interfaces::findActiveItem(item) : nullptr;
        // An equipped type may be listed under another one that stands for it, so the filtered
        // type is tried when the exact one has no entry.
        if (entry == nullptr && item != 0) {
            entry = Interfaces::findActiveItem(gear.filterItemType(item));
        }
        // The place for an empty slot or an item that is not listed: the slot's own column of the
        // top row, with the same 53 + 30 * k and 195 as in getItemPos.
        gx::Vec2 at(static_cast<float>(53 + 30 * k) * px - 6, 195 * px - 2);
        if (entry != nullptr) {
            at = Interfaces::getItemPos(*entry) - gx::Vec2(0, 2);
        }
        selector->setPosition(at);
        icon->setPosition(at + Interfaces::kMappingButtonOffset);
        if (item != 0) {
            // Only the frame moves to a passive entry; the button icon stays where it was placed
            // above.
            if (gx::Node* passive = Interfaces::findPassiveItem(item)) {
                selector->setPosition(Interfaces::getItemPos(*passive) - gx::Vec2(0, 2));
            }
        }
        if (!mapMode) {
            // On a normal opening all six markers flash after a short delay. After equipping, just
            // the marker on the entry of the new item does, at once, so the eye goes to what
            // changed.
            const bool flash = Interfaces::reloadItem == 0 ||
                               (entry != nullptr && reloadEntry >= 0 && Interfaces::getSelection(*entry) == reloadEntry);
            const float delay = Interfaces::reloadItem == 0 ? 0.618f : 0;
            const float t = Interfaces::reloadItem != 0 || !flash ? 0.3f : 0.5f;
            for (gx::Node* node : {static_cast<gx::Node*>(selector), static_cast<gx::Node*>(icon)}) {
                gx::Vector<gx::FiniteTimeAction*> steps;
                steps.pushBack(gx::DelayTime::create(delay));
                steps.pushBack(gx::FadeTo::create(t, 255));
                if (flash) {
                    steps.pushBack(Flash::create(0.5f, 2));
                }
                node->runAction(gx::Sequence::create(steps));
            }
            for (gx::Node* child : icon->getChildren()) {
                child->runAction(gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeTo::create(0.5f, 255),
                                                      nullptr));
            }
        }
    }

    // Item entries come before the map markers in the list, so their number is also the index of
    // the first marker. Without markers it equals the list's size and nothing is selected.
    const int items = Interfaces::getActiveGearCount() + Interfaces::getPassiveGearCount();
    if (mapMode) {
        if (items < static_cast<int>(widget->choices.size())) {
            widget->select(items);
        }
    } else if (lastSelectionPos != kGearNoSelection) {
        int index = -1;
        (void)widget->findClosestChoice(lastSelectionPos, index);
        if (index >= 0) {
            widget->select(index);
        }
    }
}

// Replaces the information panel. An item shows its own text; any other entry is a map marker and
// shows its location. The panel is tagged so that the next selection can remove it.
void onGearSelect(Choice& choice, uint16_t mask)
{
    Interface* widget = Interface::get();
    if (widget->cursor == nullptr || widget->cursor->getParent() == nullptr) {
        return;
    }
    gx::Node* parent = widget->cursor->getParent();
    lastSelectionPos = choice.position;
    (void)widget->removeExtraItem(kGearInfoTag, 0);
    const bool english = Game::getStringSetting("language", false) == "en";
    auto* info = gx::Layer::create();
    info->setCameraMask(english ? mask : 1);
    info->setTag(kGearInfoTag);
    parent->addChild(info, kGearBaseZ + 1);
    widget->extraItems.push_back(info);

    FontDesc font = kFont;
    std::string title;
    std::vector<std::string> body;
    // Map markers have key 0 and so take the other branch. The flag set or cleared here records
    // which of the two kinds is selected.
    if (choice.key >= 1 && choice.key <= kGearLastItemType) {
        widget->flags &= ~static_cast<uint64_t>(Interface::kGearLocation);
        const auto type = static_cast<ItemType>(choice.key);
        if (Constants::isAlienItem(type)) {
            font = kFontAlien;
        }
        std::string frame;
        std::vector<std::string> lines;
        // The text comes back wrapped at 36 characters; the first line is the title and the others
        // form the body.
        Constants::parseTextKey(Constants::filterItemType(type), frame, lines, 36);
        if (!lines.empty()) {
            title = lines.front();
            body.assign(lines.begin() + 1, lines.end());
        }
    } else {
        widget->flags |= Interface::kGearLocation;
        const V3i m = markerPos(choice);
        // The title shows the filtered copy, while the description and the teleport test need the
        // place as it is.
        V3i page = m;
        World::filterPos(page);
        std::string text;
        char letter = ' ';
        World::describePos(m, text, letter);
        std::vector<V3i> dests;
        World::getTeleportDestinations(dests, m);
        // The place must be among the destinations reached from itself and reachable from where
        // the hero stands. The sentence is added before the line break so that it is wrapped with
        // the rest.
        if (std::find(dests.begin(), dests.end(), m) != dests.end() && InputSystem::canTeleport(World::getPos(), m)) {
            text = text + " " + Game::getLocalizedString("menuTeleportPossible") + ".";
        }
        title = Game::getLocalizedString("mapLocation") + " " + std::to_string(page.x) + "." +
                std::to_string(page.y) + "." + std::to_string(page.z);
        int count = 0;
        Kit::lineBreak(36, text, count, " \t\n\r|-");
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            body.push_back(line);
        }
    }
    const auto px = static_cast<float>(Kit::pixel());
    Anims::addText(*info, font, gx::Vec2(20 * px, 43 * px), gx::Vec2::ZERO, *kInventoryLabelColor, {title}, 12,
                   kGearBaseZ + 2);
    Anims::addText(*info, font, gx::Vec2(20 * px, 31 * px), gx::Vec2::ZERO, *kInventoryLabelColor, body, 12,
                   kGearBaseZ + 2);
}

// Handles one frame in order: show how far a held button has come, equip on a release after a long
// enough hold, then handle a marker confirmed with the first button. The result is false only when
// a chosen teleport is confirmed a second time.
bool onGearTick(double /*dt*/)
{
    Interface* widget = Interface::get();
    InputComponent* input = heroInput();
    gx::Node* bar = widget->findExtraItem(kGearHoldBarTag);
    gx::Node* label = widget->findExtraItem(kGearHoldLabelTag);
    const double hold = Interfaces::gearHoldTime();
    bool shown = false;
    float progress = 0;
    if (input != nullptr && reloadPending()) {
        // What the buttons did while the screen is rebuilt is dropped.
        for (int k = 0; k < kGearSlots; ++k) {
            input->states[static_cast<size_t>(kButtonA + k)] = InputComponent::kUp;
            input->pressTimes[static_cast<size_t>(kButtonA + k)] = -1;
            input->releaseTimes[static_cast<size_t>(kButtonA + k)] = -1;
        }
    } else if (input != nullptr) {
        for (int k = 0; k < kGearSlots; ++k) {
            // Each button offers the selected entry, so the slot number matters here just for its
            // range. The first button found held drives the bar.
            const ItemType item = Interfaces::gearGetEquippableItem(k, widget->selection);
            if (input->isButtonDown(kButtonA + k, true) && item != 0) {
                shown = true;
                // Held for 0.25 of 0.5 seconds fills half the bar; a longer hold stays at 1.
                progress = static_cast<float>(std::clamp(input->pressTimes[static_cast<size_t>(kButtonA + k)] / hold, 0.0, 1.0));
                if (auto* text = dynamic_cast<gx::Label*>(label)) {
                    text->setString(Game::getLocalizedString(gearOfHero().isEquipped(item) ? "menuHoldToUnremap"
                                                                                         : "menuHoldToRemap"));
                }
                break;
            }
        }
    }
    if (bar != nullptr && label != nullptr) {
        Anims::holdBar(*label, *bar, shown, progress, 382, kGearHoldBarColor);
    }
    // While a rebuild waits, neither equipping nor markers are handled, as the list on screen is
    // about to be replaced.
    if (input == nullptr || reloadPending()) {
        return true;
    }
    for (int k = 0; k < kGearSlots; ++k) {
        const auto b = static_cast<size_t>(kButtonA + k);
        // Equipping happens on release, not when the bar is full. The time since release is taken
        // off the press time: 0.60 - 0.05 = 0.55 passes a limit of 0.5. The value -1 written above
        // for "none" counts as 0, or it would add a second to the hold.
        if (input->didReleaseButton(kButtonA + k, true) &&
            input->pressTimes[b] - std::max(0.0, input->releaseTimes[b]) >= hold) {
            if (!Interfaces::gearEquipItem(k)) {
                playCommonSound("invalid");
            }
            break;
        }
    }
    const int first = Interfaces::getActiveGearCount() + Interfaces::getPassiveGearCount();
    const int n = static_cast<int>(widget->choices.size());
    if (widget->selection >= first && widget->selection < n && input->didReleaseButton(kButtonA, true)) {
        Choice& marker = widget->choices[static_cast<size_t>(widget->selection)];
        // Name and place are copied out before anything else, because the map branch below clears
        // the widget and its choices.
        const std::string name = marker.node != nullptr ? marker.node->getName() : std::string();
        const V3i m(name, ' ');
        const V3i firstPos = markerPos(widget->choices[static_cast<size_t>(first)]);
        // The first press stored this name in Flux; finding it there again means the player
        // confirms. The name stays in Flux as the chosen destination.
        if (!name.empty() && name == Flux::getString()) {
            return false;
        }
        // The first marker gives the level now drawn. A marker on another level redraws the map
        // for that level and rebuilds the screen in map mode, instead of asking for a teleport.
        if (m.isValid() && m.z != firstPos.z && m.z != kGearShipZ) {
            gx::Node* parent = widget->cursor != nullptr ? widget->cursor->getParent() : nullptr;
            GameScene::drawMap(m);
            widget->clear(0);
            Flux::setString("Map");
            widget->show(&Interfaces::gear, parent);
        } else if (canWarpTo(m, World::getPos())) {
            // Choosing another valid marker overwrites the name, so the second press has to be on
            // the same marker as the first.
            Flux::setString(name);
            if (gx::Node* warp = widget->findExtraItem(kGearWarpTag)) {
                fadeTree(warp, 0.2f, 255);
            }
        } else {
            playCommonSound("invalid");
        }
    }
    return true;
}

}  // namespace

namespace Interfaces {

double gearHoldTime()
{
    return Game::isPermadeath() ? 0.35 : 0.5;
}

// Decides whether item gets an entry, for a walk with rising types. item and next are changed:
// next is the first type still to be looked at, and item may become the one that stands for its
// family. With 100 held in the family 99..109, next becomes 110 and 101 to 109 are refused at the
// top. passive is valid only when the result is true.
bool hasGearItem(const Area& area, const GearComponent& gear, int& item, int& next, bool& passive)
{
    if (item < next) {
        return false;
    }
    next += 1;
    const auto type = static_cast<ItemType>(item);
    if (gear.count(type) <= 0) {
        return false;
    }
    passive = Constants::isPassiveItem(type);
    const bool equippable = Constants::isEquippableItem(type);
    // An item that can only be crafted is listed too, but among the passive ones.
    if (!passive && !equippable && !Constants::isCraftableItem(type)) {
        return false;
    }
    if (!equippable) {
        passive = true;
    }
    const int q = gear.getDisplayableQuantity(type);
    if (type == kItemSword && (area.flags & kFlagSwordless) != 0) {
        return false;
    }
    // For these items a count of 1 means used up, and the entry is dropped. The quest flask stays
    // while neither of the two other flask types tested here is held.
    if (Constants::isDepletableItem(type) && !Constants::isEquippableIfDepleted(type) && gear.count(type) == 1 &&
        !(type == kItemFlaskQuest && gear.count(kItemFlaskFull1) <= 0 && gear.count(kItemFlaskEmpty1) <= 0)) {
        return false;
    }
    if (type == kItemVozDead && (gear.count(kItemVoz) > 0 || gear.count(kItemDroidsmith) > 4)) {
        return false;
    }

    struct Family {
        ItemType first;
        ItemType last;
        bool counted;     // listed only with a displayable quantity
        bool numbered;    // shown as base + the number of members held
    };
    // The ranges do not overlap, so the first match is the only one and their order is free. The
    // refusals above return before a family is reached, so when its lowest member is refused, the
    // next one held can still stand for it.
    static const Family kFamilies[] = {
        {99, 109, false, false},  {118, 130, false, false}, {131, 133, false, false}, {134, 142, false, false},
        {110, 117, true, false},  {152, 165, true, false},  {166, 179, true, false},  {29, 31, false, true},
        {59, 61, false, true},    {6, 8, false, true},      {88, 90, false, true},    {146, 148, false, false},
        {143, 145, false, false}, {67, 81, false, false},
    };
    // The whole level is passed over even if this key has no displayable quantity.
    if (Constants::isKey(type)) {
        // One entry for the keys of a level; the walk goes on at the next
        // level's first key.
        next = Constants::getItemTypeForDungeonKey(Constants::getZForKey(type), 8) + 1;
        return q > 0;
    }
    for (const Family& family : kFamilies) {
        if (type < family.first || type > family.last) {
            continue;
        }
        // Set before the quantity is tested, so a counted family with nothing to show is skipped
        // as a whole and not tried again member by member.
        next = family.last + 1;
        if (family.numbered) {
            item = familyMember(gear, item, family.first, family.last);
        }
        return !family.counted || q > 0;
    }
    next = item + 1;
    return true;
}

// Lists the equipped items first, in slot order, then the others by type. gear() relies on this
// order to tell which entries belong in the top row.
void getGearItems(const Area& area, const GearComponent& gear, std::vector<std::pair<ItemType, bool>>& out)
{
    out.clear();
    auto listed = [&out](int item) {
        return std::any_of(out.begin(), out.end(), [item](const auto& entry) { return entry.first == item; });
    };
    for (ItemType slotItem : gear.equipped) {
        if (slotItem == 0) {
            continue;
        }
        int item = slotItem;
        // Each slot starts its own walk at its own item, so a family jump made for one slot cannot
        // hide the item of another.
        int next = slotItem;
        bool passive = false;
        if (hasGearItem(area, gear, item, next, passive)) {
            out.emplace_back(static_cast<ItemType>(item), passive);
        }
    }
    int next = 0;
    // The call may change the loop's own counter. With only 31 held of 29..31, item goes back to
    // 29 while next becomes 32, so 30 and 31 are refused on the way up and the walk still ends.
    for (int item = 0; item <= kGearLastItemType; ++item) {
        bool passive = false;
        // Both tests use the item after the call, so a family whose representative is already in
        // the top row is not listed twice.
        if (hasGearItem(area, gear, item, next, passive) && !gear.isEquipped(static_cast<ItemType>(item)) &&
            !listed(item)) {
            out.emplace_back(static_cast<ItemType>(item), passive);
        }
    }
}

void getGearItems(std::vector<std::pair<ItemType, bool>>& out)
{
    getGearItems(Area::area(), gearOfHero(), out);
}

int getEquippedGearCount()
{
    const GearComponent& gear = gearOfHero();
    return static_cast<int>(std::count_if(gear.equipped.begin(), gear.equipped.end(), [](ItemType t) { return t != 0; }));
}

namespace {

// The tags are set by addItemPicture, so the counts are right only after the entries' update
// callbacks have run; gear() itself works with getEquippedGearCount.
int countTagged(int tag)
{
    const auto& choices = Interface::get()->choices;
    return static_cast<int>(std::count_if(choices.begin(), choices.end(), [tag](const Choice& choice) {
        return choice.node != nullptr && choice.node->getTag() == tag;
    }));
}

gx::Node* findTagged(ItemType type, int tag)
{
    for (const Choice& choice : Interface::get()->choices) {
        if (choice.key == type && choice.node != nullptr && choice.node->getTag() == tag) {
            return choice.node;
        }
    }
    return nullptr;
}

}  // namespace

int getActiveGearCount()
{
    return countTagged(0);
}

int getPassiveGearCount()
{
    return countTagged(1);
}

gx::Node* findActiveItem(ItemType type)
{
    return findTagged(type, 0);
}

gx::Node* findPassiveItem(ItemType type)
{
    return findTagged(type, 1);
}

// Matches an entry of exactly this type or one whose type becomes it after both filters. Map
// markers, with key 0, never match, and -1 means none.
int getSelection(ItemType type)
{
    const GearComponent& gear = gearOfHero();
    const auto& choices = Interface::get()->choices;
    for (size_t i = 0; i < choices.size(); ++i) {
        const int64_t key = choices[i].key;
        if (key != 0 && (key == type || gear.filterBlinkType(gear.filterItemType(static_cast<ItemType>(key))) == type)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int getSelection(gx::Node& node)
{
    const auto& choices = Interface::get()->choices;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].node == &node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Adds the parent's position, because entries hang one level below the node the slot markers are
// added to.
gx::Vec2 getItemPos(gx::Node& node)
{
    gx::Vec2 at = node.getPosition();
    if (gx::Node* parent = node.getParent()) {
        at += parent->getPosition();
    }
    return at;
}

// Positions in pixels, before gear() turns them into fractions. Passive index 12 with 11 columns
// is column 1, row 1: x 39 + 17 = 56, y 113 - 21 = 92. Slot 2 of the equipped row is at 53 + 60 =
// 113, 195.
gx::Vec2 getItemPos(int index, bool equippedRow, bool passive, int columns)
{
    const auto px = static_cast<float>(Kit::pixel());
    // Keeps the division below from dividing by zero; the equipped row passes 0 columns and
    // returns before it.
    const int c = std::max(1, columns);
    if (equippedRow) {
        return gx::Vec2(static_cast<float>(53 + 30 * index) * px, 195 * px);
    }
    const int base = passive ? 113 : 155;
    return gx::Vec2(static_cast<float>(39 + 17 * (index % c)) * px, static_cast<float>(base - 21 * (index / c)) * px);
}

// An index outside the list is treated as key 0, like a map marker. The result 0 means that
// nothing can be equipped here, be it for the area or because the item is still being crafted.
ItemType gearGetEquippableItem(int slot, int index)
{
    if (slot < 0 || slot >= kGearSlots) {
        return 0;
    }
    const auto& choices = Interface::get()->choices;
    const int64_t key = index >= 0 && index < static_cast<int>(choices.size()) ? choices[static_cast<size_t>(index)].key : 0;
    const GearComponent& gear = gearOfHero();
    const ItemType item = gear.filterBlinkType(static_cast<ItemType>(key));
    if (item == 0 || !gear.canEquip(item, Area::area()) || gear.isCrafting(item)) {
        return 0;
    }
    return item;
}

// Puts the selected item into the slot, or takes it out if it is already there. False means that
// nothing was changed.
bool gearEquipItem(int slot)
{
    Interface* widget = Interface::get();
    System::Ent* hero = GameScene::hero(0);
    if (slot < 0 || slot >= kGearSlots || hero == nullptr || !hero->gear->full() || widget->selection < 0 ||
        widget->selection >= static_cast<int>(widget->choices.size())) {
        return false;
    }
    const ItemType item = gearGetEquippableItem(slot, widget->selection);
    if (item == 0) {
        return false;
    }
    GearComponent& gear = *hero->gear;
    const auto at = static_cast<size_t>(slot);
    // Read before the loop, which empties each slot holding the item, this one included. An item
    // moved from slot 1 to slot 2 therefore leaves slot 1 empty and never sits in two slots.
    const bool wasHere = gear.equipped[at] == item;
    for (int k = 0; k < kGearSlots; ++k) {
        if (gear.equipped[static_cast<size_t>(k)] == item) {
            gear.equipped[static_cast<size_t>(k)] = 0;
            GameScene::setItemImage(k, 0);
        }
    }
    const ItemType value = wasHere ? 0 : item;
    // Read after the loop: when an item is taken out, the slot is already 0, value equals before,
    // and no default button is recorded.
    const ItemType before = gear.equipped[at];
    gear.equipped[at] = value;
    gear.ready[at] = false;
    const Choice& chosen = widget->choices[static_cast<size_t>(widget->selection)];
    // The button is remembered only for active entries, and not in crafting areas.
    if (!Area::area().canCraft() && value != before && chosen.node != nullptr && chosen.node->getTag() == 0) {
        gear.setDefaultButton(value, static_cast<ButtonType>(slot + kButtonA));
    }
    GameScene::setItemImage(slot, value);
    playCommonSound("dialogueClose");
    Kit::log("Gear: slot %d now holds %d\n", slot, value);
    if (gx::Node* scene = GameScene::getMainScene()) {
        // The rebuild is delayed because this runs from the widget's tick, with its choices still
        // in use. Until it comes, reloadPending holds back further input.
        scene->scheduleOnce(
            [value](float) {
                Interface* menu = Interface::get();
                // The menu may have been closed or changed to another screen in the meantime.
                if (menu->menu == nullptr || menu->screen != &Interfaces::gear) {
                    return;
                }
                gx::Node* parent = menu->cursor != nullptr ? menu->cursor->getParent() : nullptr;
                // Set before show, because onGearCreate reads it to choose the flash and the
                // opacity, and put back to 0 at the end so that a later opening is a normal one.
                reloadItem = value;
                menu->clear(0);
                menu->show(&Interfaces::gear, parent);
                if (value != 0) {
                    const int index = getSelection(value);
                    if (index >= 0) {
                        menu->select(index);
                    }
                }
                reloadItem = 0;
            },
            0.1f, kGearReloadKey);
    }
    return true;
}

// Builds the choices and sets the hooks; pictures, markers and panel follow from those. It also
// serves the rebuild after equipping and the switch to another map level.
void gear()
{
    Interface* widget = Interface::get();
    widget->flags |= Interface::kGear;
    widget->screen = &gear;
    Input::setActionSet("InGameControls");
    if (gx::Node* scene = GameScene::getMainScene()) {
        // This build already shows the present state, so a rebuild still waiting would only repeat
        // it.
        scene->unschedule(kGearReloadKey);
    }
    // Read before the string is emptied. Emptying it also forgets an earlier marker's name, so a
    // fresh screen needs two presses again.
    const bool mapMode = Flux::getString() == "Map";
    Flux::setString("");

    const Area& area = Area::area();
    const bool craftArea = area.canCraft();
    const uint16_t mask = GameScene::getLastCameraFlag();
    if (craftArea) {
        lastSelectionPos = kGearNoSelection;
    }
    const int equippedCount = getEquippedGearCount();
    // From here on the name means the component and hides this function, which is why the screen
    // is set further up.
    const GearComponent& gear = gearOfHero();

    std::vector<std::pair<ItemType, bool>> items;
    getGearItems(area, gear, items);
    struct Placed {
        ItemType item;
        gx::Vec2 at;
    };
    std::vector<Placed> actives;
    std::vector<Placed> passives;
    for (const auto& [item, passive] : items) {
        if (passive) {
            const int k = static_cast<int>(passives.size());
            passives.push_back({item, getItemPos(k, false, true, kGearRowColumns)});
            continue;
        }
        const int index = static_cast<int>(actives.size());
        if (index < equippedCount) {
            // The entry stands under its slot's button; the running index is used if the component
            // gives no valid slot.
            const int slot = gear.getEquipIndex(item);
            actives.push_back({item, getItemPos(slot >= 0 && slot < kGearSlots ? slot : index, true, false, 0)});
        } else if (index - equippedCount < kGearRowColumns) {
            actives.push_back({item, getItemPos(index - equippedCount, false, false, kGearRowColumns)});
        } else {
            continue;  // one row of the others only
        }
    }
    if (actives.empty() && passives.empty()) {
        playCommonSound("dialogueOpen");
    }
    for (const std::vector<Placed>* group : {&actives, &passives}) {
        for (const Placed& placed : *group) {
            Choice& choice = widget->pushChoice();
            choice.key = placed.item;
            // Pixels become fractions of a 420 by 240 screen. addItemPicture reads the height to
            // tell the groups apart.
            choice.position = gx::Vec2(placed.at.x / 420, placed.at.y / 240);
            choice.onUpdate = [craftArea, mask](Choice& entry) { addItemPicture(entry, craftArea, mask); };
            choice.onChange = [](Choice&, bool) {};
        }
    }
    // The markers must be pushed after the item entries, as onGearCreate and onGearTick take the
    // number of items for the first marker's index.
    if (gx::Node* map = GameScene::getMapParent()) {
        Kit::forAllChildrenAndSelf(map, true, [widget](gx::Node& node) {
            if (node.getTag() != GameScene::kMapRoomTag) {
                return;
            }
            Choice& choice = widget->pushChoice();
            // Key 0 marks the entry as a place and not an item for the select hook, getSelection
            // and gearGetEquippableItem.
            choice.key = 0;
            const gx::Vec2 at = node.getPosition();
            choice.position = gx::Vec2((7 + at.x) / 420, (at.y - 11) / 240);
            // Passed through V3i so that the entry's name has the one form that markerPos reads
            // back and onGearTick compares with Flux.
            const std::string name = V3i(node.getName(), ' ').desc();
            choice.onUpdate = [name](Choice& entry) { entry.node->setName(name); };
            choice.onChange = [](Choice&, bool) {};
        });
    }
    widget->backHook = [] { return Screen(); };
    widget->createHook = [mapMode, mask](gx::Node& parent, float) { onGearCreate(parent, mapMode, mask); };
    widget->tickHook = [](double dt) { return onGearTick(dt); };
    widget->selectHook = [mask](Choice& choice) { onGearSelect(choice, mask); };
}

}  // namespace Interfaces
