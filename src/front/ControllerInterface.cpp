// The binding panel: building it, asking one button after another, the hold
// that takes a control, and its end.
#include "front/ControllerInterface.h"

#include <algorithm>
#include <string>

#include "base/Kit_log.h"
#include "base/Kit_text.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "front/Interface.h"
#include "front/SceneLayer.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Input.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "text/GXLabel.h"

namespace {

// Asks one player for one control after another and saves each once it has been held for the full
// time. init builds the hidden nodes and hooks tickPanels into the menu widget; the first
// nextBinding then shows the first question. From there tick watches the held code and calls
// nextBinding when the bar is full, which saves, moves on or clears the panel. When tick reports
// the end, tickPanels opens the widget's back screen. Steps count from 1 and index the table
// below, so its row order is the order of the questions.
const ControllerInterface::Step kAskedButtons[] = {
    {kButtonUp, "menuUp", gx::Vec2(-53, 6)},        {kButtonDown, "menuDown", gx::Vec2(-53, -15)},
    {kButtonLeft, "menuLeft", gx::Vec2(-64, -4)},   {kButtonRight, "menuRight", gx::Vec2(-42, -4)},
    {kButtonA, "menuA", gx::Vec2(39, -13)},         {kButtonB, "menuB", gx::Vec2(61, -13)},
    {kButtonX, "menuX", gx::Vec2(39, 7)},           {kButtonY, "menuY", gx::Vec2(61, 7)},
    {kButtonL, "menuL", gx::Vec2(-55, 29)},         {kButtonR, "menuR", gx::Vec2(55, 29)},
    {kButtonSelect, "menuSelect", gx::Vec2(-13, -13)}, {kButtonStart, "menuStart", gx::Vec2(5, -13)},
};

// The second player has only the pad's directions and two buttons.
constexpr ButtonType kLastButtonOfPlayer2 = kButtonB;

// A localised text with '|' as line breaks and '#' as the button's name.
std::string promptText(const char* key, const std::string& buttonName)
{
    std::string text = Game::getLocalizedString(key);
    replace(text, "|", "\n");
    replace(text, "#", buttonName);
    return text;
}

// The first active panel among the widget's extra items.
ControllerInterface* activePanel()
{
    // A cleared panel can still stand in extraItems while it is being removed. Its step, eid and
    // timer are zero by then, so the test passes over it.
    for (gx::Node* item : Interface::get()->extraItems) {
        auto* panel = dynamic_cast<ControllerInterface*>(item);
        if (panel != nullptr && (panel->isActive() || panel->finishTimer > 0)) {
            return panel;
        }
    }
    return nullptr;
}

bool tickPanels(double dt)
{
    ControllerInterface* panel = activePanel();
    if (panel == nullptr) {
        return false;
    }
    if (panel->tick(dt)) {
        return true;
    }
    Interface* widget = Interface::get();
    if (widget->backScreen) {
        // Copied before show, which takes its screen by reference and clears the widget: clear
        // empties backScreen and drops the cursor the parent is read from.
        const Screen back = widget->backScreen;
        gx::Node* parent = widget->cursor != nullptr ? widget->cursor->getParent() : nullptr;
        widget->show(back, parent);
    }
    return true;
}

}  // namespace

bool ControllerInterface::getStep(int step, Step& out)
{
    if (step < 1 || step > static_cast<int>(std::size(kAskedButtons))) {
        return false;
    }
    out = kAskedButtons[step - 1];
    return true;
}

ControllerInterface* ControllerInterface::create()
{
    auto* panel = new ControllerInterface();
    if (!panel->gx::Node::init()) {
        delete panel;
        return nullptr;
    }
    panel->autorelease();
    return panel;
}

bool ControllerInterface::init(gx::Node& parent, uint32_t entity, int player, const gx::Color3B& color)
{
    if (controllerSprite != nullptr) {
        return false;
    }
    eid = entity;
    binding.player = player;
    Interface::get()->tickHook = &tickPanels;
    parent.addChild(this);
    setGlobalZOrder(20000);
    const auto px = static_cast<float>(Kit::pixel());

    controllerSprite = Kit::sprite(nullptr, "HudController.png", true, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE,
                                   this, 20011, color);
    controllerSprite->setCameraMask(1);
    controllerSprite->setVisible(false);

    marker = Kit::sprite(nullptr, "Circle.png", false, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, this, 20012,
                         gx::Color3B(0, 255, 0));
    marker->setCameraMask(1);
    marker->setScale(0.278f);
    marker->setVisible(false);
    // The fades and the stretch below share one beat: each fade takes 1.6325 s, and so do the
    // stretch's two delays, 0.05 + 1.5825. The second ScaleBy undoes the first, as 1.2 * 0.8333 is
    // about 1 and 0.05 * 20 is 1.
    marker->runAction(gx::RepeatForever::create(
        gx::Sequence::create(gx::EaseExponentialIn::create(gx::FadeTo::create(1.6325f, 150)),
                             gx::EaseExponentialIn::create(gx::FadeTo::create(1.6325f, 200)), nullptr)));
    marker->runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::ScaleBy::create(0, 1.2f, 0.05f), gx::DelayTime::create(0.05f), gx::ScaleBy::create(0, 0.8333f, 20),
        gx::DelayTime::create(1.5825f), nullptr)));

    progressBar = Kit::sprite(nullptr, "Pixel.png", false, gx::Vec2(-50 * px, -60 * px), gx::Vec2::ZERO, this,
                              20012, gx::Color3B::WHITE);
    progressBar->setCameraMask(1);
    progressBar->setScale(1, 8);
    progressBar->setVisible(false);

    promptLabel = Kit::labelGlitch(this, kFont, "", gx::Vec2(0, 69 * px), gx::Vec2::ANCHOR_MIDDLE, 20011, 0,
                                   21.13108f);
    promptLabel->setCameraMask(1);
    promptLabel->setScale(kFont.scale * kMenuFontScale);
    promptLabel->setColor(color);
    promptLabel->setVisible(false);
    return true;
}

bool ControllerInterface::nextBinding()
{
    // On the first call step is 0 and no button has been asked, so nothing is saved. Later,
    // heldCode is the control held and binding names the button it is for.
    if (step > 0 && binding.isValid()) {
        if (Input::getInputType() == kInputSteam) {
            Input::launchExternalControllerBinding(heldCode);
            promptLabel->setString(promptText("menuSteamBinding", ""));
            promptLabel->setVisible(true);
            promptLabel->runAction(gx::Blink::create(5, 10));
            marker->setVisible(false);
            progressBar->setVisible(false);
            // step stays as it is, so the panel remains active while tick counts these 4 s down.
            // The blink is set for 5 s and so outlasts the wait.
            finishTimer = 4;
            return true;
        }
        Game::saveBinding(heldCode, binding);
        playCommonSound("dialogueOpen");
        playCommonSound("glitch");
        Input::enableControllerRefresh(false);
    }
    step += 1;
    // heldCode and holdStart keep their values here. If Input went on reporting the same code,
    // tick would see no change, find the hold time long over and give the next button the same
    // control at once.
    Input::resetHeldKeyCode();
    Step asked{};
    // For player index 1 the panel ends at step 7, as X comes after B in the enum. This needs the
    // table to list that player's six buttons first.
    const bool more = getStep(step, asked) && !(binding.player == 1 && asked.button > kLastButtonOfPlayer2);
    if (!more) {
        clear(0.2f);
        return false;
    }
    binding.button = asked.button;
    Kit::log("Controls: hold a key for %s of player %d\n", asked.textKey, binding.player + 1);
    promptLabel->setString(promptText("menuHold", Game::getLocalizedString(asked.textKey)));
    controllerSprite->setVisible(true);
    const auto px = static_cast<float>(Kit::pixel());
    marker->setPosition(controllerSprite->getPosition() + asked.markerOffset * px);
    marker->setVisible(true);
    progressBar->setVisible(true);
    promptLabel->setVisible(true);
    return true;
}

bool ControllerInterface::tick(double dt)
{
    if (finishTimer > 0) {
        // max makes the last step land on exactly 0, which the comparison below relies on.
        finishTimer = std::max(0.0, finishTimer - dt);
        if (finishTimer == 0) {
            clear(0.2f);
            return false;
        }
        return true;
    }
    if (!isActive()) {
        return false;
    }
    const uint32_t code = Input::getHeldKeyCode();
    progressBar->setColor(marker->getColor());
    const double now = Kit::time();
    // A release counts as a change too, so short presses or two different keys never add up to one
    // hold.
    if (code != heldCode) {
        holdStart = now;
        heldCode = code;
    }
    // Measured by the clock and not by dt: a hold begun 0.309 s ago gives 0.5 and a bar scale of
    // 50.
    const double progress = std::clamp((now - holdStart) / kHoldTime, 0.0, 1.0);
    // Tested before the full bar, because code 0 can also stay unchanged for longer than the hold
    // time and would then reach nextBinding.
    if (code == 0) {
        progressBar->setScaleX(1);
        return true;
    }
    progressBar->setScaleX(static_cast<float>(std::max(progress, 0.01)) * 100);
    if (progress >= 1) {
        return nextBinding();
    }
    return true;
}

void ControllerInterface::clear(float duration)
{
    // With a duration of 0 the nodes stay in the scene and just the state is reset. Otherwise the
    // panel removes itself after its parts had their time.
    if (duration > 0) {
        for (gx::Node* node : {controllerSprite, marker, progressBar, static_cast<gx::Node*>(promptLabel)}) {
            if (node != nullptr) {
                Anims::squishRemove(node, duration);
            }
        }
        stopAllActions();
        runAction(gx::Sequence::create(gx::DelayTime::create(duration), gx::RemoveSelf::create(), nullptr));
    }
    // Needs eid, so it has to come before resetMembers.
    if (eid != 0 && Entity::getComponent(InputComponent::cid, eid) != nullptr) {
        InputComponent& input = Entity::getWritable<InputComponent>(eid);
        if (input.active) {
            input.clear();
        }
    }
    resetMembers();
}

// The nodes belong to the scene tree, so the pointers are simply dropped. With step and eid at 0
// the panel is inactive, and a null controllerSprite lets init build it again.
void ControllerInterface::resetMembers()
{
    step = 0;
    binding = Binding();
    eid = 0;
    heldCode = 0;
    holdStart = 0;
    finishTimer = 0;
    controllerSprite = nullptr;
    marker = nullptr;
    progressBar = nullptr;
    promptLabel = nullptr;
}
