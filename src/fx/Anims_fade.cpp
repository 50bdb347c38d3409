// Opacity fades of interface nodes, the position locator and the quantity
// label of item icons.
#include <string>

#include "fx/Anims.h"
#include "base/Constants.h"
#include "look/Kit_labels.h"
#include "base/Kit_shapes.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "text/GXLabel.h"

// Changes opacity, visibility and scale of nodes, mostly through tagged actions: a new fade or
// locator stops the one still running under its tag before it starts. The delayed fade only sets a
// timer on the node and then calls the immediate fade, so a fade already running goes on through
// the wait. The quantity label is built and coloured at once, with no action.
void Anims::fade(gx::Node* node, float seconds, int from, int to, bool ease)
{
    if (node == nullptr) {
        return;
    }
    // This comes before the instant case too, or an old fade would overwrite the opacity set
    // there.
    node->stopActionByTag(kFadeTag);
    const auto target = static_cast<uint8_t>(to < 0 ? 0 : (to > 255 ? 255 : to));
    if (seconds <= 0) {
        node->setOpacity(target);
        return;
    }
    // The cast turns a negative number into a huge one, so one test rejects both sides of 0 to
    // 255; a from of -1 thus fades from the current opacity.
    if (static_cast<unsigned>(from) <= 255) {
        node->setOpacity(static_cast<uint8_t>(from));
    }
    gx::ActionInterval* action = gx::FadeTo::create(seconds, target);
    if (ease) {
        action = gx::EaseSineIn::create(action);
    }
    // The tag goes on the action that runs, eased or not, so that the next
    // fade always stops this one instead of both fighting over the opacity.
    action->setTag(kFadeTag);
    node->runAction(action);
}

void Anims::fade(gx::Node* node, float delay, float seconds, int from, int to, bool ease)
{
    if (node == nullptr) {
        return;
    }
    // Other starting values leave the node's visibility alone until the timer fires.
    if (from == 0) {
        node->setVisible(false);
    }
    node->scheduleOnce(
        [node, seconds, from, to, ease](float) {
            node->setVisible(true);
            fade(node, seconds, from, to, ease);
        },
        delay, "delayedFade");
}

void Anims::positionLocator(gx::Node* node, float scale, double duration)
{
    if (node == nullptr) {
        return;
    }
    // Three flashes, each a shown and a hidden wait, make six parts: 1.2 seconds gives 0.2 for
    // each.
    const auto d = static_cast<float>(duration / 6);
    node->stopActionByTag(kLocatorTag);
    auto showAt = [](float s, int opacity) {
        return gx::CallFuncN::create([s, opacity](gx::Node* n) {
            n->setScale(s);
            if (opacity >= 0) {
                n->setOpacity(static_cast<uint8_t>(opacity));
            }
            n->setVisible(true);
        });
    };
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(gx::Hide::create());
    steps.pushBack(showAt(scale, 128));
    steps.pushBack(gx::DelayTime::create(d));
    steps.pushBack(gx::Hide::create());
    steps.pushBack(gx::DelayTime::create(d));
    steps.pushBack(showAt(scale / 2, 255));
    steps.pushBack(gx::DelayTime::create(d));
    steps.pushBack(gx::Hide::create());
    steps.pushBack(gx::DelayTime::create(d));
    // -1 keeps the 255 of the second flash.
    steps.pushBack(showAt(scale / 4, -1));
    steps.pushBack(gx::DelayTime::create(d));
    steps.pushBack(gx::Hide::create());
    steps.pushBack(gx::DelayTime::create(d));
    // The node ends visible at scale 1, whatever scale it came with.
    steps.pushBack(showAt(1, -1));
    gx::Action* action = gx::Sequence::create(steps);
    action->setTag(kLocatorTag);
    node->runAction(action);
}

gx::Label* Anims::itemQuantity(gx::Node* icon, const gx::Vec2& position, int quantity, bool dim)
{
    const std::string text = std::to_string(quantity);
    const bool wide = text.size() > 2;
    gx::Label* label = Kit::label(icon, wide ? kFontSmall : kFont, text, position, gx::Vec2(1, 0),
                                  icon != nullptr ? icon->getGlobalZOrder() + 2 : 2);
    if (icon != nullptr) {
        label->setCameraMask(icon->getCameraMask());
    }
    if (wide) {
        Kit::changeSpacing(label, -1);
        // Three digits move right by 4, four by 6.
        label->setPositionX(label->getPositionX() + 2.0f * static_cast<float>(text.size()) - 2);
    }
    label->setColor(applyTone(kInventoryLabelColor.get(), dim ? 0.5f : 1.0f));
    return label;
}
