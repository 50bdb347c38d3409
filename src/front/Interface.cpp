// The menu widget: showing a screen, building its entries, selecting,
// one step of input, clearing.
#include "front/Interface.h"

#include <algorithm>
#include <cmath>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "base/Kit_shapes.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "front/Interfaces.h"
#include "front/SceneLayer.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXMenu.h"
#include "scene/GXMenuItem.h"
#include "text/GXLabel.h"

// Runs the menus through one shared widget that holds a single screen at a time. show clears the
// old screen, sets flags and colour, lets the builder fill choices and hooks, makes the nodes with
// create and puts the cursor on the first entry. tick then reads the first local player's input,
// moves the selection through select, and on a released button opens another screen with show,
// changes a value or returns false. The choices hold plain pointers to nodes that the scene tree
// owns, and clear drops them while the old nodes are still fading out.
uint32_t Interface::choiceCounter = 0;
// The shared answer of searches that find nothing. It is reset at each such search, so a caller
// may write to it without harm but must not keep the reference.
Choice Interface::blankChoice;

namespace {

// The action tag of the selected label's flash.
constexpr int kFlashTag = 1;
constexpr float kClearSeconds = 0.2f;
constexpr float kBuildSeconds = 0.4f;
const char* const kMenuActionSet = "MenuControls";
const char* const kPlayActionSet = "InGameControls";

bool isWide(const Interface& menu, const Choice& choice)
{
    // Letters of the grid are single characters; longer texts (the grid's
    // buttons) are drawn smaller.
    return (menu.flags & Interface::kGrid) != 0 && choice.text.size() > 1;
}

uint16_t menuCameraMask(const Interface& menu)
{
    return (menu.flags & Interface::kGear) != 0 ? GameScene::getLastCameraFlag() : 1;
}

FontDesc scaledFont(float scale)
{
    FontDesc font = kFont;
    font.scale *= scale;
    return font;
}

}  // namespace

// Screens share this one instance, so what clear does not reset carries over to the next screen;
// cooldown is such a value.
Interface* Interface::get()
{
    static Interface instance;
    return &instance;
}

void Interface::menuItemCallback(gx::Ref* /*sender*/) {}

// Runs between clear and the builder: clear has zeroed the flags, and the builder can already read
// kInGame and textColor and add flags of its own.
void Interface::init()
{
    // A menu reads the controllers the service manages through their menu
    // actions; whatever clears it hands them back to play.
    Input::setActionSet(kMenuActionSet);
    if (!GameScene::_heroEids.empty()) {
        flags |= kInGame;
    }
    textColor = (flags & kInGame) != 0 ? kFontColorInGame : Interfaces::kFontColor;
}

// The builder is taken by reference and clear empties backScreen and the choices, so callers pass
// a copy of a screen stored there. An empty builder just closes the menu. A missing parent is
// worked out before clear, because clear drops the cursor it is read from.
void Interface::show(const Screen& builder, gx::Node* parent)
{
    if (parent == nullptr) {
        parent = cursor != nullptr && cursor->getParent() != nullptr ? cursor->getParent()
                                                                     : static_cast<gx::Node*>(GameScene::getMainScene());
    }
    clear(kClearSeconds);
    init();
    if (builder) {
        builder();
    }
    if (parent != nullptr) {
        create(*parent, kBuildSeconds);
    }
    if (selection == 0) {
        select(0);
    }
}

// May be called again after more choices were pushed: the cursor and the menu are made once, and
// entries that already have a node or a label are skipped. Nothing is built when there are neither
// choices nor a createHook.
void Interface::create(gx::Node& parent, float duration)
{
    if (choices.empty() && !createHook) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const int64_t verbosity = Game::getIntSetting("interfaceVerbosity", false);
    const uint16_t mask = menuCameraMask(*this);
    playCommonSound("dialogueOpen");

    if (cursor == nullptr) {
        const bool gear = (flags & kGear) != 0;
        cursor = Kit::sprite(nullptr, gear ? "HudGearSelector.png" : "HudSelection.png", true, gx::Vec2::ZERO,
                             gear ? gx::Vec2(0.5f, 1) : gx::Vec2::ANCHOR_MIDDLE, &parent, 10012, gx::Color3B::WHITE);
        cursor->setCameraMask(mask);
        cursor->setVisible(false);
        cursor->setOpacity(0);
        if ((flags & kSteadyCursor) == 0) {
            cursor->runAction(gx::RepeatForever::create(gx::Sequence::create(
                gx::DelayTime::create(0.618f), gx::FadeTo::create(0.01f, 128), gx::DelayTime::create(0.618f),
                gx::FadeTo::create(0.01f, 255), nullptr)));
            if ((flags & kInGame) != 0) {
                cursor->setOpacity(255);
            } else {
                Anims::fade(cursor, 0.318f, 0.1f, 0, 255, false);
            }
        }
    }
    if (menu == nullptr) {
        menu = gx::Menu::create();
        menu->setCameraMask(mask);
        menu->setPosition(gx::Vec2::ZERO);
        menu->setAnchorPoint(gx::Vec2::ZERO);
        menu->setVisible(true);
        parent.addChild(menu, 10011);
        menu->setGlobalZOrder(10011);
    }

    int k = 0;
    for (Choice& choice : choices) {
        if (choice.node != nullptr || choice.label != nullptr) {
            continue;
        }
        ++choiceCounter;
        // Black counts as no colour given and is replaced by the screen's text colour.
        if (choice.color == gx::Color3B::BLACK) {
            choice.color = textColor;
        }
        // The item sits 16 pixels left of the entry's position and choice.node 16 to the right
        // inside it, so the two cancel out. On a gear screen the node moves back by just 8, which
        // leaves it 8 to the left.
        const gx::Vec2 p = getPosition(parent, choice.position.x, choice.position.y) - gx::Vec2(16 * px, 0);
        gx::MenuItem* item = gx::MenuItem::create(&Interface::menuItemCallback);
        item->setTag(++k);
        item->setCameraMask(mask);
        item->setPosition(p);
        item->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE_LEFT);
        item->setContentSize(choice.size);
        menu->addChild(item, 10010);
        item->setGlobalZOrder(10010);

        choice.node = gx::Node::create();
        choice.node->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE);
        choice.node->setCameraMask(mask);
        choice.node->setPosition(gx::Vec2(((flags & kGear) != 0 ? 8 : 16) * px, 0));
        item->addChild(choice.node, 10010);
        choice.node->setGlobalZOrder(10010);
        choice.node->setVisible(choice.visible);

        choice.innerNode = gx::Node::create();
        choice.innerNode->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE_LEFT);
        choice.innerNode->setCameraMask(mask);
        choice.node->addChild(choice.innerNode, 10011);
        choice.innerNode->setGlobalZOrder(10011);

        const bool wide = isWide(*this, choice);
        choice.label = Kit::label(choice.innerNode, kFont, choice.text, gx::Vec2(0, 0.5f * choice.size.height),
                                  gx::Vec2::ANCHOR_MIDDLE_LEFT, 10012);
        if (choice.spacing == 0) {
            choice.spacing = Kit::suggestSpacing(choice.label);
            if (choice.spacing == 0 && !wide) {
                // The running counter gives seven different periods, from 0.618 * 13.06 = 8.07 s
                // to 0.9762 * 13.06 = 12.75 s, so neighbouring entries do not change font in step.
                const float period = (static_cast<float>(choiceCounter % 7) * 0.0597f + 0.618f) * 13.06f;
                Anims::fontGlitch(*choice.label, period, kFont, kFontAlien);
            }
        }
        choice.label->setCameraMask(mask);
        choice.label->setScale(kFont.scale * choice.scale * (wide ? 0.618f : 1.0f));
        if (choice.spacing != 0) {
            Kit::changeSpacing(choice.label, choice.spacing);
        }
        choice.label->setColor(choice.color);
        if ((flags & kInGame) == 0) {
            Anims::fade(choice.label, 0.1f, 0.1f, 0, 255, false);
        }
        Anims::scaleYin(*choice.label, 0.5f * duration);
        // In a scrolling list the opacity depends on the distance from the selection, so it is
        // left to select.
        if (visibleRows == 0) {
            choice.label->runAction(gx::EaseSineOut::create(gx::FadeTo::create(0.5f * duration, 255)));
        }
        // Comes before the measuring, since the callback receives the entry and can change its
        // label.
        if (choice.onUpdate) {
            choice.onUpdate(choice);
        }
        // A size missing in one direction is measured in both. With a pixel of 2, a label 100 wide
        // at scale 1 becomes 100 + 64 = 164, within the limits 34 and 840; an empty label gets no
        // margin and ends at 34.
        if (choice.size.width <= 0 || choice.size.height <= 0) {
            gx::Size measured = choice.label->getContentSize();
            if (measured.width > 0) {
                measured.width += 32 * px;
            }
            choice.size.width = clampf(measured.width * choice.scale, 17 * px, 420 * px);
            choice.size.height = clampf(measured.height * choice.scale, 21 * px, 240 * px);
        }
        item->setContentSize(choice.size);
        choice.label->setPositionY(0.5f * choice.size.height);
        if (verbosity > 0) {
            Sprite* rect = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2::ZERO, gx::Vec2::ZERO, item, 10009,
                                       gx::Color3B::WHITE);
            rect->setTag(1);
            rect->setScale(choice.size.width, choice.size.height);
            rect->setOpacity(48);
            rect->setBlendFunc(gx::BlendFunc::ADDITIVE);
        }
    }
    // What the screen offers, in the log: a blank entry shows a missing text.
    std::string shown;
    for (const Choice& choice : choices) {
        shown += (shown.empty() ? "\"" : ", \"") + (choice.label != nullptr ? choice.label->getString() : "") + "\"";
    }
    Kit::log("Menu: entries %s\n", shown.c_str());
    // Last, so the hook finds the cursor, the menu and the entries in place.
    if (createHook) {
        createHook(parent, duration);
    }
}

bool Interface::canChoose(int index) const
{
    if (index < 0 || index >= static_cast<int>(choices.size())) {
        return false;
    }
    const gx::MenuItem* item = choices[static_cast<size_t>(index)].getMenuItem();
    return item != nullptr && item->isEnabled();
}

void Interface::select(int index)
{
    const int n = static_cast<int>(choices.size());
    const int old = selection;
    selection = std::max(0, std::min(index, n - 1));
    if (n == 0) {
        selection = 0;
        return;
    }
    // Disabled entries are skipped in the direction of the move; a move
    // that finds none keeps the old selection.
    int step = selection > old ? 1 : (selection < old ? -1 : 0);
    // A new screen starts with selection 0 and asks for 0, which is no move and would leave the
    // cursor on a disabled first entry. Searching downwards finds the next one; the same holds for
    // moving up at the top.
    if (step == 0 && index <= 0 && old == 0 && n > 1) {
        step = 1;
    }
    if (step != 0) {
        int at = selection;
        bool found = false;
        // The search begins at the target itself and goes on by one entry, also when the grid
        // jumped a whole row. With old 1 and a disabled target 2 it tries 3; if 3 is disabled too,
        // 1 is kept.
        for (int tries = 0; tries < n && at >= 0 && at < n; ++tries, at += step) {
            if (canChoose(at)) {
                found = true;
                break;
            }
        }
        selection = found ? at : old;
    }
    // The old selection can lie outside the list: -1 after the back button, or past the end when
    // entries were removed. The first becomes 0; the second becomes n and ends here, and the next
    // tick selects 0.
    selection = std::max(0, std::min(selection, n));
    if (selection >= n) {
        return;
    }

    std::vector<int> opacities(static_cast<size_t>(n), 255);
    float shift = 0;
    // Shows a window of rows around the selection, paler with distance. With 5 rows, 10 entries
    // and selection 6, the opacity step is 51, top and first are 4 and last is 8: entry 6 gets
    // 255, 5 and 7 get 204, 4 and 8 get 153, the rest 0, and the menu moves up by 4 rows. Near the
    // start top stays 0, so nothing scrolls.
    if (visibleRows >= 1) {
        const int v = visibleRows;
        const auto opacityStep = static_cast<int>(std::lroundf(255.0f / static_cast<float>(v)));
        const int top = std::max(0, selection - std::min(v / 2, n));
        shift = static_cast<float>(top) * rowSpacing;
        const int first = std::max(top, std::min(selection - v / 2, n - 1));
        const int last = std::max(0, std::min(first + v - 1, n - 1));
        for (int j = 0; j < n; ++j) {
            opacities[static_cast<size_t>(j)] =
                j < first || j > last ? 0 : std::max(0, std::min(255, 255 - opacityStep * std::abs(j - selection)));
        }
    }
    if (menu != nullptr) {
        menu->setPositionY(shift);
    }
    for (int j = 0; j < n; ++j) {
        Choice& choice = choices[static_cast<size_t>(j)];
        const int opacity = opacities[static_cast<size_t>(j)];
        if (choice.label != nullptr) {
            // Stopped by tag, so that the label's other actions, such as its appearance, go on.
            // The flash may have stopped at its bright colour, hence the reset.
            choice.label->stopActionByTag(kFlashTag);
            choice.label->setColor(choice.color);
        }
        if (choice.node != nullptr) {
            // Ends the stretch of the entry selected before; the scale is set back because the
            // stretch can be cut off halfway.
            choice.node->stopAllActions();
            choice.node->setScale(1, 1);
            choice.node->setVisible(opacity > 0 && choice.visible);
            Kit::forAllChildren(choice.node, true,
                                [opacity](gx::Node& node) { node.setOpacity(static_cast<uint8_t>(opacity)); });
        }
    }

    Choice& chosen = choices[static_cast<size_t>(selection)];
    const bool wide = isWide(*this, chosen);
    const bool warning = (flags & kWarning) != 0;
    if (cursor != nullptr) {
        cursor->setVisible(true);
        cursor->setColor(warning ? gx::Color3B::RED : kDefaultCursorColor);
        if (chosen.node != nullptr) {
            const auto px = static_cast<float>(Kit::pixel());
            // The cursor is not a child of the menu, so it adds up the node's and the item's
            // positions and takes the scroll shift separately.
            gx::Vec2 at = chosen.node->getPosition();
            if (gx::Node* item = chosen.node->getParent()) {
                at += item->getPosition();
            }
            if ((flags & kGear) != 0) {
                at.y += 10 * px;
            } else {
                at.x -= ((flags & kInGame) != 0 ? 20 : 8) * px;
                at.y -= 3 * px;
            }
            at.y += shift;
            cursor->setPosition(at);
        }
    }
    Anims::playCursorSound();
    if (selection != old) {
        playCommonSound("glitch");
    }
    if (chosen.label != nullptr) {
        const gx::Color3B base = warning ? gx::Color3B::RED : chosen.color;
        const gx::Color3B bright = applyTone(base, 2.0f);
        gx::Action* flash = gx::RepeatForever::create(gx::Sequence::create(
            gx::TintTo::create(0.01f, bright.r, bright.g, bright.b), gx::DelayTime::create(0.05f),
            gx::TintTo::create(0.01f, base.r, base.g, base.b), gx::DelayTime::create(1.5825f), nullptr));
        flash->setTag(kFlashTag);
        chosen.label->runAction(flash);
        if (wide) {
            chosen.label->setScale(kFont.scale * chosen.scale * 0.618f);
        } else if (chosen.spacing == 0 && chosen.node != nullptr) {
            // Captures nothing and looks the selection up again: within the 0.1 s the cursor may
            // have moved on or the list may have changed, and a reference kept from here could be
            // stale.
            chosen.node->scheduleOnce(
                [](float) {
                    Interface* widget = Interface::get();
                    const int at = widget->selection;
                    if (at < 0 || at >= static_cast<int>(widget->choices.size())) {
                        return;
                    }
                    Choice& still = widget->choices[static_cast<size_t>(at)];
                    if (still.label != nullptr && still.spacing == 0) {
                        Anims::fontGlitch(*still.label, 4.03554f, scaledFont(still.scale), kFontAlien);
                    }
                },
                0.1f, "fontGlitch");
        }
    }
    if (chosen.node != nullptr && !wide) {
        Anims::scaleYGlitch(*chosen.node, 3.265f);
    }
    if ((flags & kGear) != 0) {
        gearSelected(old);
    }
    // Where the cursor stands, for the log: a slow frame can turn one press
    // into two moves, so whoever drives the menus from outside steers by it.
    // A gear screen's item or map place shows a picture only: the log names
    // the item, or the place its marker stands for.
    const bool gear = chosen.text.empty() && (flags & kGear) != 0;
    std::string named = chosen.text;
    if (gear && chosen.key > 0 && chosen.key < 1000) {
        named = Constants::getItemKey(static_cast<ItemType>(chosen.key));
    } else if (gear && chosen.node != nullptr) {
        named = chosen.node->getName();
    }
    Kit::log("Menu: the cursor is on %s\n", named.c_str());
    // Also runs when the selection stayed where it was, but not for an empty list.
    if (selectHook) {
        selectHook(chosen);
    }
}

// Returns false when the screen has nothing more to do: the hook ended it, there are neither
// entries nor extra items, the chosen entry has no action of its own, or back was pressed with
// nowhere to go. Within one step the order is hook, movement, A, then B, so A acts on the entry
// the cursor has just reached.
bool Interface::tick(double dt)
{
    if (tickHook && !tickHook(dt)) {
        return false;
    }
    // Without a local player the blank component answers false to all.
    const InputComponent& input = Entity::get<InputComponent>(Game::getMyPlayerEid(0));

    if (choices.empty()) {
        // The back button is one of the buttons the controller screens bind.
        if (backScreen && !Interfaces::isControllerScreen(screen) && input.didReleaseButton(kButtonB, true)) {
            const Screen back = backScreen;
            gx::Node* parent = cursor != nullptr ? cursor->getParent() : nullptr;
            show(back, parent);
        }
        // Asked again because show may just have filled the list. Extra items alone keep the
        // widget running, as a controller panel needs.
        if (choices.empty() && extraItems.empty()) {
            return false;
        }
    }
    if (selection < 0 || selection >= static_cast<int>(choices.size())) {
        select(0);
    }
    cooldown = std::max(0.0, cooldown - dt);
    if (cooldown > 0) {
        return true;
    }

    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    Interfaces::runButtonRepeat(input, up, down, left, right);
    const int n = static_cast<int>(choices.size());
    if ((flags & kGear) != 0) {
        const int to = gearMove(up, down, left, right);
        // Compared first, since select would play the cursor sound and run the hook even without a
        // move.
        if (to != selection) {
            select(to);
        }
    } else if ((flags & kGrid) != 0) {
        // One direction counts per step, with up first. Left and right wrap within the row: with
        // ten columns, say, left from 20 goes to 29, and select holds it at 24 if there are 25
        // entries. Up and down stay put where the grid has no entry in that direction.
        if (up) {
            select(selection >= kGridColumns ? selection - kGridColumns : selection);
        } else if (left) {
            select(selection % kGridColumns == 0 ? selection + kGridColumns - 1 : selection - 1);
        } else if (down) {
            select(selection + kGridColumns < n ? selection + kGridColumns : selection);
        } else if (right) {
            if (selection >= n - 1) {
                select(selection);
            } else if (selection % kGridColumns == kGridColumns - 1) {
                select(selection - (kGridColumns - 1));
            } else {
                select(selection + 1);
            }
        }
    } else if (n >= 1) {
        const int v = up ? -1 : (down ? 1 : 0);
        Choice& chosen = choices[static_cast<size_t>(selection)];
        // Two entries at the end of a short list that share one height stand side by side, so left
        // and right move between them. The heights are compared exactly and have to be set to the
        // same value.
        const bool pairRow = n >= 2 && n <= 3 &&
                             choices[static_cast<size_t>(n - 1)].position.y ==
                                 choices[static_cast<size_t>(n - 2)].position.y;
        // Here left and right change the value of the entry, and up or down may still move the
        // cursor in the same step.
        if ((flags & kCycleValues) != 0 && chosen.onChange) {
            if (left) {
                chosen.onChange(chosen, false);
                playCommonSound("cursor");
            } else if (right) {
                chosen.onChange(chosen, true);
                playCommonSound("cursor");
            }
            if (v != 0) {
                select(selection + v);
            }
        } else if ((flags & kCycleValues) == 0 && pairRow && (left || right)) {
            select(selection + (left ? -1 : 1));
        } else if (v != 0) {
            select(selection + v);
        }
    }

    Screen next;
    if (n >= 1 && input.didReleaseButton(kButtonA, true) && !MsgBox::isDisplayed() && selection < n) {
        Choice& chosen = choices[static_cast<size_t>(selection)];
        if (chosen.nextScreen) {
            // Copied into a local, because show destroys the entry that holds the screen.
            next = chosen.nextScreen;
        } else if (chosen.onChange) {
            chosen.onChange(chosen, true);
            playCommonSound("cursor");
            return true;
        } else {
            return false;
        }
    }
    if (n >= 1 && input.didReleaseButton(kButtonB, true)) {
        // backHook goes before backScreen, and by returning an empty screen it keeps the menu
        // open. A back press also replaces a screen chosen with A in the same step.
        if (backHook) {
            next = backHook();
        } else if (backScreen) {
            next = backScreen;
        } else if (screen == &Interfaces::death) {
            return true;
        } else {
            // Together with false, -1 marks leaving by the back button; an entry chosen with A
            // leaves its index in selection.
            selection = -1;
            return false;
        }
    }
    if (next) {
        gx::Node* parent = cursor != nullptr ? cursor->getParent() : nullptr;
        show(next, parent);
    }
    return true;
}

void Interface::clear(float duration)
{
    const float half = duration / 2;
    if (cursor != nullptr) {
        cursor->removeFromParent();
    }
    // removeChoice takes the entry out of the list, so index 0 is the next one each time. What the
    // limit of 100 leaves is dropped by the clear further down.
    for (int count = 0; count < 100 && !choices.empty(); ++count) {
        (void)removeChoice(0, half);
    }
    for (gx::Node* item : extraItems) {
        if (item != nullptr) {
            Anims::squishRemove(item, half);
        }
    }
    if (menu != nullptr) {
        if (duration > 0) {
            playCommonSound("dialogueClose");
            // The menu holds the fading labels, so it stays for the full duration while they take
            // half of it.
            menu->runAction(gx::Sequence::create(gx::DelayTime::create(duration), gx::RemoveSelf::create(), nullptr));
        } else {
            menu->removeFromParent();
        }
    }
    Input::setActionSet(kPlayActionSet);
    screen = nullptr;
    flags = 0;
    selection = 0;
    visibleRows = 0;
    rowSpacing = 0;
    textColor = gx::Color3B::BLACK;
    // Dropping the pointers lets create build a new menu and cursor while the old menu is still on
    // the screen.
    menu = nullptr;
    cursor = nullptr;
    choices.clear();
    extraItems.clear();
    // Each builder has to set its way back and its hooks anew.
    backScreen = nullptr;
    backHook = nullptr;
    createHook = nullptr;
    tickHook = nullptr;
    selectHook = nullptr;
}

// Fill the entry through the reference before choices changes again, as growth can move the
// entries.
Choice& Interface::pushChoice()
{
    choices.emplace_back();
    return choices.back();
}

// The entry leaves the list at once while its nodes fade on. selection is not adjusted: with
// selection 3 and entry 1 removed, it then stands for what was entry 4.
bool Interface::removeChoice(int index, float duration)
{
    if (index < 0 || index >= static_cast<int>(choices.size())) {
        return false;
    }
    Choice& choice = choices[static_cast<size_t>(index)];
    if (choice.label != nullptr) {
        if (duration > 0) {
            choice.label->stopAllActions();
            choice.label->setOpacity(127);
            choice.label->runAction(gx::EaseSineOut::create(gx::FadeTo::create(duration, 0)));
        } else {
            choice.label->removeFromParent();
        }
    }
    if (gx::MenuItem* item = choice.getMenuItem()) {
        item->setEnabled(false);
    }
    if (choice.node != nullptr) {
        Anims::squishRemove(choice.node, duration);
    }
    choices.erase(choices.begin() + index);
    return true;
}

bool Interface::removeExtraItem(int tag, float duration)
{
    bool removed = false;
    // Goes through the whole list, so several items with the same tag are all removed; erase
    // already gives the next position.
    for (auto it = extraItems.begin(); it != extraItems.end();) {
        if (*it != nullptr && (*it)->getTag() == tag) {
            Anims::squishRemove(*it, duration);
            it = extraItems.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// The first entry with the key wins when several share it.
Choice& Interface::findChoice(int64_t key)
{
    for (Choice& choice : choices) {
        if (choice.key == key) {
            return choice;
        }
    }
    blankChoice = Choice();
    return blankChoice;
}

gx::Node* Interface::findExtraItem(int tag)
{
    for (gx::Node* item : extraItems) {
        if (item != nullptr && item->getTag() == tag) {
            return item;
        }
    }
    return nullptr;
}

// Works on the entries' fractional positions and also counts hidden or disabled ones. At equal
// distance the earlier entry wins, because the comparison is strict. Without a match index keeps
// its old value and the blank entry is returned.
Choice& Interface::findClosestChoice(const gx::Vec2& point, int& index)
{
    float best = 999.0f * 999.0f;
    int found = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        const float distance = choices[i].position.distanceSquared(point);
        if (distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    if (found < 0) {
        blankChoice = Choice();
        return blankChoice;
    }
    index = found;
    return choices[static_cast<size_t>(found)];
}

// Stacks the entries downwards from a start that depends on their number: three entries with a
// spacing of 0.1 get 0.125, 0.025 and -0.075. It belongs after the last pushChoice and before
// create, which reads the positions once.
void Interface::align(float x, float spacing)
{
    float y = (static_cast<float>(choices.size()) - 0.5f) * spacing * 0.5f;
    for (Choice& choice : choices) {
        choice.position = gx::Vec2(x, y);
        y -= spacing;
    }
}

// Turns fractions of the parent's size into whole units: 0.5 of a width of 427 is 213.5 and
// becomes 214.
gx::Vec2 Interface::getPosition(const gx::Node& parent, float x, float y)
{
    const gx::Size& size = parent.getContentSize();
    return {static_cast<float>(std::lroundf(x * size.width)), static_cast<float>(std::lroundf(y * size.height))};
}

// The way back from a point to fractions, without rounding; both parts of size must be other than
// 0.
void Interface::getPosition(const gx::Vec2& size, const gx::Vec2& point, gx::Vec2& fraction)
{
    fraction = gx::Vec2(point.x / size.x, point.y / size.y);
}
