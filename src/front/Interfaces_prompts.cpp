// The prompts shown during play: the pause menu and its quit confirmation,
// the save question, the purchase question and the death menu.
#include "front/Interfaces.h"

#include <cmath>

#include "base/Constants.h"
#include "base/Kit_shapes.h"
#include "front/Interface.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXMenuItem.h"
#include "text/GXLabel.h"

namespace {

// Shared by pause() and exitConfirm(), so both menus use the same column position and spacing.
constexpr float kColumnX = -0.131f;
constexpr float kColumnSpacing = 0.146f;
// The scale-in of a new entry's label.
constexpr int kScaleInTag = 10;

// Adds an entry to the shared widget and returns it by reference for the caller to fill in.
// Callers finish with one entry before pushing the next, so none relies on a reference staying
// valid across a push.
Choice& push(const char* textKey)
{
    Choice& choice = Interface::get()->pushChoice();
    choice.text = Game::getLocalizedString(textKey);
    return choice;
}


// A heading over the menu, appended to the widget's extra items.
gx::Label* addHeading(gx::Node& parent, const char* textKey, float x, float y, float fontGlitch)
{
    Interface* widget = Interface::get();
    const gx::Vec2 at = Interface::getPosition(parent, x, y);
    gx::Label* heading = Kit::labelGlitch(&parent, kFont, Game::getLocalizedString(textKey), at,
                                          gx::Vec2::ANCHOR_MIDDLE, 11, 0, fontGlitch);
    heading->setCameraMask(1);
    heading->setScale(kFont.scale * kMenuFontScale);
    heading->setColor(applyTone(widget->textColor, 0.707f));
    widget->extraItems.push_back(heading);
    return heading;
}

}  // namespace

namespace Interfaces {

void pause()
{
    // Runs whenever this menu is built, which includes coming back through No in exitConfirm().
    Game::flushSettings(true);
    Interface* widget = Interface::get();
    widget->screen = &pause;
    push("menuContinue");
    push("menuSettings").nextScreen = &settings;
    push("menuSaveQuit");
    push("menuQuitDesktop").nextScreen = &exitConfirm;
    // Comes after the last push, so that all four entries exist when the column is laid out.
    widget->align(kColumnX, kColumnSpacing);
}

void exitConfirm()
{
    Interface* widget = Interface::get();
    widget->screen = &exitConfirm;
    // Must be set before the No entry below, which takes its target from this field.
    widget->backScreen = &pause;
    // The question is itself an entry, not an extra item, so it takes up a row of the aligned
    // column.
    Choice& heading = push("menuYouSure");
    heading.color = applyTone(widget->textColor, 0.707f);
    // A callable that does nothing, so the question row leads to no other screen.
    heading.nextScreen = [] {};
    heading.onUpdate = [](Choice& self) { Interfaces::disableChoice(self); };
    push("menuNo").nextScreen = widget->backScreen;
    push("menuYes");
    widget->align(kColumnX, kColumnSpacing);
}

void savePrompt()
{
    Interface* widget = Interface::get();
    widget->screen = &savePrompt;
    // The heading needs a parent node, so it is built in the hook that receives one. Its y of 0.09
    // leaves 0.15 between it and the answers at -0.06.
    widget->createHook = [](gx::Node& parent, float) { (void)addHeading(parent, "menuSavePrompt", 0, 0.09f, 0); };
    push("menuSaveYes").position = gx::Vec2(-0.107f, -0.06f);
    push("menuSaveNo").position = gx::Vec2(0.071f, -0.06f);
}

void buyConfirm()
{
    const V2f info = Anims::getItemInfoSize();
    const gx::Vec2& frame = Kit::getFramebufferSizeVec2();
    // Half the item info's height as a fraction of the frame height, plus a margin of 0.03. With
    // info.y 400 and frame.y 1000, h is 0.2 + 0.03 = 0.23, which puts the heading at 0.26 and the
    // answers at -0.23. A frame height of zero skips the division and leaves h at 0.03.
    const float h = (frame.y > 0 ? info.y / frame.y : 0) * 0.5f + 0.03f;
    Interface* widget = Interface::get();
    widget->screen = &buyConfirm;
    // h is captured by value because the stored hook can outlive this call.
    widget->createHook = [h](gx::Node& parent, float) {
        Interface* menu = Interface::get();
        const gx::Vec2 at = Interface::getPosition(parent, 0, h + 0.03f);
        gx::Label* heading = Kit::label(&parent, kFont, Game::getLocalizedString("menuBuyConfirm"), at,
                                        gx::Vec2::ANCHOR_MIDDLE, 11);
        heading->setCameraMask(1);
        heading->setScale(kFont.scale * kMenuFontScale);
        const gx::Color3B dim = applyTone(menu->textColor, 0.62f);
        const gx::Color3B bright = applyTone(menu->textColor, 1.5f);
        heading->setColor(dim);
        // Loops between two 1.6 second tints. The label already starts dim, so the first tint of
        // the first round shows no change; later rounds use it to fade back from bright.
        heading->runAction(gx::RepeatForever::create(gx::Sequence::create(
            Kit::ease(1, gx::TintTo::create(1.6f, dim.r, dim.g, dim.b)),
            Kit::ease(4, gx::TintTo::create(1.6f, bright.r, bright.g, bright.b)), nullptr)));
        menu->extraItems.push_back(heading);
    };
    // The answers reuse the texts of the save question.
    push("menuSaveYes").position = gx::Vec2(-0.107f, -h);
    push("menuSaveNo").position = gx::Vec2(0.071f, -h);
}

void death()
{
    Interface* widget = Interface::get();
    widget->screen = &death;
    widget->textColor = gx::Color3B(87, 66, 30);
    widget->createHook = [](gx::Node&, float) {
        Interface* menu = Interface::get();
        // The cursor may be missing or not attached to a parent. The doubling applies to its
        // current scale, not to a fixed base.
        if (menu->cursor != nullptr && menu->cursor->getParent() != nullptr) {
            menu->cursor->setScale(menu->cursor->getScale() * 2);
        }
    };
    // Longer texts (another language's) move left so both stay in view.
    const auto update = [](size_t longText, float shift) {
        return [longText, shift](Choice& self) {
            if (self.label == nullptr) {
                return;
            }
            Kit::setFont(self.label, kFontShadowless);
            Kit::changeSpacing(self.label, self.spacing);
            // A scale-in still running would overwrite the fixed scale set next.
            self.label->stopActionByTag(kScaleInTag);
            self.label->setScale(2 * kFontShadowless.scale);
            // The comparison is strict: with a limit of 9, a size of 9 stays put and 10 moves left
            // by shift times Kit::pixel().
            if (self.label->getString().size() > longText && self.node != nullptr) {
                self.node->setPositionX(self.node->getPositionX() - shift * static_cast<float>(Kit::pixel()));
            }
        };
    };
    Choice& carryOn = push("menuContinue");
    carryOn.position = gx::Vec2(-0.3f, -0.32f);
    const auto carryOnUpdate = update(9, 20);
    // Read once while the menu is built; the callback keeps this copy.
    const bool permadeath = Game::isPermadeath();
    carryOn.onUpdate = [carryOnUpdate, permadeath](Choice& self) {
        carryOnUpdate(self);
        // A permadeath run cannot go on: only quitting is offered.
        if (permadeath) {
            Interfaces::disableChoice(self);
        }
    };
    if (permadeath) {
        carryOn.color = gx::Color3B(68, 68, 68);
    }
    Choice& quit = push("menuQuit");
    quit.position = gx::Vec2(0.18f, -0.32f);
    // Quit gets the plain callback, so it stays selectable in a permadeath run.
    quit.onUpdate = update(6, 10);
}

}  // namespace Interfaces
