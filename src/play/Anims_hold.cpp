// Holding a button to skip: the "hold to skip" label that brightens while
// the button is held, and the progress bar of the gear menu. The label asks
// the clock's time scale, the run's permadeath and hero 0's buttons, so it
// lives with the play scene.
#include <algorithm>
#include <string>

#include "fx/Anims.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/InputComponent.h"
#include "entity/System.h"
#include "look/Kit_labels.h"
#include "look/Kit_display.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "text/GXLabel.h"

namespace anims_hold {

constexpr ButtonType kSkipButton = 5;  // b

// Returns the action it was given, so a sequence can be built, tagged and run in one expression.
gx::ActionInterval* tagged(gx::ActionInterval* action, int tag)
{
    action->setTag(tag);
    return action;
}

}  // namespace anims_hold

using namespace anims_hold;

gx::Label* Anims::addHoldLabel(gx::Node& parent)
{
    const bool english = Game::getStringSetting("language", false) == "en";
    // English gets the small font and sits nearer the corner. In a 1920 by 1080 window with a
    // pixel size of 4 the label's top right is at (1860, 1040), against (1820, 1020) for other
    // languages.
    const FontDesc& font = english ? kFontSmall : kFont;
    const std::string text = Game::getLocalizedString("menuHoldToSkip");
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const auto p = static_cast<float>(Kit::pixel());
    const gx::Vec2 position = english ? gx::Vec2(window.width - 15 * p, window.height - 10 * p)
                                      : gx::Vec2(window.width - 25 * p, window.height - 15 * p);
    gx::Label* label = Kit::labelGlitch(&parent, font, text, position, gx::Vec2(1, 1), 20000, 0, 0);
    label->setCameraMask(1, true);
    if (font.file != kFontSmall.file) {
        Kit::changeSpacing(label, -1);
        label->setScale(0.618f * font.scale);
        label->setCameraMask(1, true);
    }
    // Starts transparent. didHoldLabel raises the opacity, and removeHoldLabel takes an opacity of
    // 0 to mean the label was never seen.
    label->setOpacity(0);
    return label;
}

// A label nobody can see goes at once; a visible one blinks first and removes itself later. Either
// way the caller must not keep using the pointer afterwards.
void Anims::removeHoldLabel(gx::Label* label)
{
    if (label == nullptr) {
        return;
    }
    label->stopAllActions();
    if (label->getOpacity() == 0 || !label->isVisible()) {
        label->removeFromParentAndCleanup(true);
        return;
    }
    label->setOpacity(255);
    gx::Vector<gx::FiniteTimeAction*> blink;
    // Five steps of 0.25 s alternate between 128 and 255, starting and ending on 128. With the
    // last fade the label stays for about 1.35 s.
    for (int i = 0; i < 5; ++i) {
        blink.pushBack(gx::FadeTo::create(0, i % 2 == 0 ? 128 : 255));
        blink.pushBack(gx::DelayTime::create(0.25f));
    }
    blink.pushBack(gx::FadeTo::create(0.1f, 0));
    blink.pushBack(gx::RemoveSelf::create());
    label->runAction(gx::Sequence::create(blink));
}

// Adds up the held time and returns true once, on the call that passes the limit, having already
// started the label's removal. The caller owns heldTime and must pass the same variable on every
// call.
bool Anims::didHoldLabel(gx::Label* label, bool held, double dt, double& heldTime, double holdTime)
{
    // While time runs faster than normal, neither the held time nor the opacity changes.
    if (label == nullptr || Tick::getTimeScale() > 1) {
        return false;
    }
    double hold = holdTime > 0 ? holdTime : kHoldTime;
    if (Game::isPermadeath()) {
        // Permadeath shortens the hold: 2 s becomes 1.236 s.
        hold *= 0.618;
    }
    if (held) {
        heldTime += dt;
        if (heldTime > hold) {
            removeHoldLabel(label);
            return true;
        }
    } else {
        // Letting go loses all progress; the next press starts from 0.
        heldTime = 0;
    }
    int opacity = 0;
    if (heldTime >= hold) {
        opacity = 255;
    } else if (heldTime > 0) {
        // The floor of 0.35 makes the label visible from the first moment, at 64. Halfway gives
        // 92, and the value stays below 185 until the limit, where it jumps to 255.
        const float fraction = hold > 0 ? static_cast<float>(heldTime / hold) : 0.0f;
        opacity = static_cast<int>(185 * clampf(fraction, 0.35f, 1.0f));
    }
    label->setOpacity(static_cast<uint8_t>(opacity));
    return false;
}

bool Anims::didHoldLabel(gx::Label* label, double dt, double& heldTime, double holdTime)
{
    const InputComponent& input = *GameScene::hero(0)->input;
    // An empty input component counts as not held, so it also resets the held time.
    return didHoldLabel(label, !input.empty() && input.isButtonDown(kSkipButton, true), dt, heldTime, holdTime);
}

void Anims::holdBar(gx::Node& frame, gx::Node& bar, bool active, float fraction, float width,
                    const gx::Color3B& color)
{
    // Hidden only when no action is running, so a fade or flash begun by an earlier call can play
    // out after the bar turns inactive.
    if (bar.getNumberOfRunningActions() == 0) {
        bar.setVisible(false);
    }
    if (frame.getNumberOfRunningActions() == 0) {
        frame.setVisible(false);
    }
    if (!active) {
        return;
    }
    bar.setVisible(true);
    bar.setScaleX(width * fraction);
    bar.setColor(applyTone(color, fraction));
    // Each active call replaces the earlier fades. While progress continues they keep starting
    // over, and they run to their end only once the calls stop coming in active.
    bar.stopActionByTag(kFadeTag);
    frame.stopActionByTag(kFadeTag);
    if (fraction < 1) {
        bar.runAction(tagged(gx::Sequence::create(gx::TintTo::create(0.5f, color), gx::FadeTo::create(0.5f, 0),
                                                  gx::Hide::create(), nullptr),
                             kFadeTag));
        bar.setOpacity(255);
        frame.setOpacity(255);
        frame.setVisible(true);
        // The frame waits 1.62 s before fading, so it outlasts the bar, which is gone after 1 s.
        frame.runAction(tagged(gx::Sequence::create(gx::DelayTime::create(1.62f), gx::FadeTo::create(0.5f, 0),
                                                    gx::Hide::create(), nullptr),
                               kFadeTag));
        return;
    }
    frame.runAction(tagged(
        gx::Sequence::create(gx::FadeTo::create(0.5f, 255), gx::FadeTo::create(0.62f, 0), gx::Hide::create(), nullptr),
        kFadeTag));
    // The fade was just stopped, so an action still running here is the flash. The check keeps
    // repeated calls at full progress from restarting it. Three blinks of 0.25 s take 0.75 s and
    // leave the bar hidden.
    if (bar.getNumberOfRunningActions() == 0) {
        bar.stopActionByTag(kFlashTag);
        gx::Sequence* blink =
            gx::Sequence::create(gx::FadeTo::create(0, 0), gx::DelayTime::create(0.125f), gx::Show::create(),
                                 gx::FadeTo::create(0, 255), gx::DelayTime::create(0.125f), gx::Hide::create(), nullptr);
        bar.runAction(tagged(gx::Repeat::create(blink, 3), kFlashTag));
    }
}
