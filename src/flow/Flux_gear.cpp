// The gear screen sliding in under the play view, and the purchase question
// of a store with the purchase itself.
#include <algorithm>
#include <cmath>
#include <string>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "base/Kit_shapes.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/GearSystem.h"
#include "systems/MusicSystem.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

using namespace Flux;

namespace {

constexpr uint64_t kMenuOnLocation = 0x10;  // the gear screen's cursor is not on an item
// buy() sets the hero's count of this item to 1 along with the payment.
constexpr ItemType kItemShopper = 360;
constexpr AchievementType kAchievementShop = 12;
// The music parameter driven by the slide. begin() saves its value and end() puts that value back.
const char* const kMuffle = "Muffle";
// begin() pauses the loops of this list and close() resumes them, so both must use the same list.
const std::vector<std::string> kCommonProfile{"Common"};

// The music's muffle while a slide runs: f is the share of the slide still
// to go. Opening rises from the value it had to 1, closing falls back.
float slideMuffle(float muffle, double f, bool closing)
{
    // t runs from 0 to 1 while opening and from 1 to 0 while closing, and is both the target and
    // the weight of the mix. At 0 the saved value stands, at 1 the result is 1. A saved 0.2 gives
    // 0.2 * 0.5 + 0.5 * 0.5 = 0.35 at the halfway point in either direction.
    const auto t = static_cast<float>(closing ? f : 1 - f);
    return mixf(muffle, t, t);
}

void runDimOut(gx::LayerColor* dim)
{
    // The layer removes itself after a fade of one second, so a caller must drop its pointer after
    // this call. A null layer is skipped.
    if (dim != nullptr) {
        dim->runAction(gx::Sequence::create(gx::FadeTo::create(1, 0), gx::RemoveSelf::create(), nullptr));
    }
}

}  // namespace

float gearSlideMuffle(float muffle, double remaining, double slideTime, bool closing)
{
    // A slide time of 0 would divide by zero. It counts as a finished slide instead: 1 when
    // opening, the saved value when closing.
    const double f = slideTime > 0 ? remaining / slideTime : 0;
    return slideMuffle(muffle, f, closing);
}

std::string gearMapHeading(std::string text, int level)
{
    // One character for the level: the levels past the ninth are "X".
    const std::string levelText = level > 9 ? "X" : std::to_string(level);
    // Each search resumes behind the inserted digits, so replaced text is not scanned again. "Map
    // #" becomes "Map 3" on level 3 and "Map X" on level 12.
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + levelText.size())) {
        text.replace(at, 1, levelText);
    }
    return text;
}

// ---- the gear screen ---------------------------------------------------------------------

void PhaseGear::begin(System::Ent& /*ent*/)
{
    const gx::Size fb = Kit::getFramebufferSize();
    // Centres the 240 high panel: a framebuffer 300 high leaves 30 below it. Rounding keeps the
    // offset on a whole unit.
    const float panelY = std::round((fb.height - 240) * 0.5f);
    const uint16_t mask = GameScene::getLastCameraFlag();
    // English headings go to the camera that draws the panel, those of other languages to camera
    // flag 1.
    const uint16_t textMask = Game::getStringSetting("language", false) == "en" ? mask : 1;
    const int level = Constants::getLevelZ(World::getPos().z);

    // The phase's length is not known in advance, since the player decides when to leave. Both
    // values are held at 999 here and in tick(), which sets them to 0 once the closing slide is
    // over; the slide itself is counted in timer.
    fluxDuration = fluxTimer = 999;
    slideTime = Game::isPermadeath() ? 0.5 : 0.618;
    timer = slideTime;
    closing = false;
    // Must be read before the first tick writes the parameter, because end() restores this value.
    muffle = MusicSystem::getParameter(kMuffle);

    if (GameScene::getHudType() != 1) {
        GameScene::showHud(false);
    }
    Profile::pauseAllLoops(kCommonProfile);

    // The distance of the slide: 280 for a framebuffer 300 high, the full 240 for one 240 high.
    // close() uses the same field to run the way back.
    slide = fb.height - (fb.height - 240) / 3;
    Lens::clearTemporaryEffects();
    Lens::pushEffect(new Lens::Slide(slideTime, V3f(0, 0, 1), V3f(0, -slide, 1), 0));
    Lens::pushEffect(new Lens::HudY(slideTime, 0, 1, 0));
    Lens::enableOutsideAdditive(false);

    // Without a main layer these stay null. close() and end() test sheet and gearIcon before using
    // them, and the front end is then shown with a null panel.
    sheet = nullptr;
    panel = nullptr;
    gearIcon = nullptr;
    if (gx::Layer* mainLayer = GameScene::getMainLayer()) {
        buildPanel(*mainLayer, fb, panelY, mask, textMask, level);
    }
    if (menuFrontEnd().show) {
        menuFrontEnd().show(FluxMenu::kGear, panel);
    }
    Kit::log("[%d] Gear: the screen opens\n", Tick::getTick());
}

// Hangs the whole screen under one sheet, so that end() can take it down by removing that node. It
// sets sheet, panel, gearIcon and mapLabel, and reads slideTime, which begin() has to set first.
void PhaseGear::buildPanel(gx::Node& mainLayer, const gx::Size& fb, float panelY, uint16_t mask, uint16_t textMask,
                           int level)
{
    gx::LayerGradient* gradient =
        Kit::layerGradient(&mainLayer, gx::Color4B(0, 0, 0, 0), gx::Color4B(0, 0, 0, 128), gx::Vec2(0, -1), 9999);
    gradient->setContentSize(fb);
    // One framebuffer height below the layer's origin puts the sheet directly under the play view.
    gradient->setPosition(gx::Vec2(0, -fb.height));
    sheet = gradient;
    panel = Kit::layerColor(sheet, gx::Color4B(0, 0, 0, 0), 420, 240, gx::Vec2(0, panelY), 9999);
    // The mask reaches the children present at this moment. Nodes added to the panel later need a
    // mask of their own, which is why each of them sets one below.
    panel->setCameraMask(mask, true);

    // An entity id of 0 means that the name was not found, and the reflection is left out.
    if (const uint32_t ground = NameComponent::find("Ground", 0, 0)) {
        const Sprite* source = System::Ent::getRender(ground).sprite;
        if (source != nullptr) {
            Sprite* reflection = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(210, 120), gx::Vec2::ANCHOR_MIDDLE,
                                             panel, 0, gx::Color3B::WHITE);
            Kit::init(reflection, source);
            reflection->setScale(source->getScaleX(), source->getScaleY());
            reflection->setShader("Blend");
            reflection->setCameraMask(mask);
            // One below the source in the global order, so the upside-down copy lies behind the
            // ground it mirrors.
            reflection->setGlobalZOrder(source->getGlobalZOrder() - 1);
            reflection->setFlippedY(true);
        }
    }
    if (const uint32_t gradients = NameComponent::find("BgGradients", 0, 0)) {
        gx::Node* node = System::Ent::getRender(gradients).sprite;
        gx::LayerGradient* first = nullptr;
        if (node != nullptr) {
            // Stops at the first child that is a gradient. If none is, the last failed cast leaves
            // first null and no copy is made.
            for (gx::Node* child : node->getChildren()) {
                if ((first = dynamic_cast<gx::LayerGradient*>(child)) != nullptr) {
                    break;
                }
            }
        }
        if (first != nullptr) {
            gx::Color3B start = first->getStartColor();
            gx::Color3B end = first->getEndColor();
            // Brightness is judged by the strongest channel, and the darker colour becomes the
            // start. A start of (200, 180, 90) and an end of (40, 60, 80) compare as 200 and 80,
            // so the two are swapped; equal values keep their order.
            auto top = [](const gx::Color3B& c) { return std::max({c.r, c.g, c.b}); };
            if (top(end) < top(start)) {
                std::swap(start, end);
            }
            gx::LayerGradient* copy = Kit::layerGradient(panel, gx::Color4B(start.r, start.g, start.b, 255),
                                                         gx::Color4B(end.r, end.g, end.b, 255), gx::Vec2(0, -1), 0);
            copy->setGlobalZOrder(first->getGlobalZOrder() - 1);
            copy->setContentSize(fb);
            // Cancels the panel's own offset, so that the copy, as large as the framebuffer,
            // covers the sheet from its lower edge.
            copy->setPosition(gx::Vec2(0, -panelY));
            copy->setCameraMask(mask);
        }
    }

    gearIcon = Kit::sprite(nullptr, "HudGear.png", true, gx::Vec2(210, 120), gx::Vec2::ANCHOR_MIDDLE, panel, 10001,
                           gx::Color3B::WHITE);
    gearIcon->setGlobalZOrder(10001);
    gearIcon->setCameraMask(mask);
    // Starts invisible and reaches full opacity just as the opening slide ends.
    gearIcon->setOpacity(0);
    gearIcon->runAction(gx::FadeIn::create(static_cast<float>(slideTime)));

    const std::string mapText = gearMapHeading(Game::getLocalizedString("menuMap"), level);
    // The positions are in the panel's 420 by 240 space and mark the lower left corner of the
    // text.
    struct Heading {
        std::string text;
        gx::Vec2 at;
    };
    const Heading headings[] = {{Game::getLocalizedString("menuEquipped"), gx::Vec2(22, 207)},
                                {Game::getLocalizedString("menuEquipment"), gx::Vec2(22, 167)},
                                {Game::getLocalizedString("menuGear"), gx::Vec2(22, 126)},
                                {mapText, gx::Vec2(233, 206)}};
    for (const Heading& heading : headings) {
        gx::Label* label = Kit::label(panel, kFont, heading.text, heading.at, gx::Vec2::ZERO, 10003);
        label->setGlobalZOrder(10003);
        label->setCameraMask(textMask);
        label->setColor(*kInventoryLabelColor);
    }
    mapLabel = mapText;

    gx::Layer* map = gx::Layer::create();
    map->setCameraMask(mask);
    panel->addChild(map, 10002);
    map->setGlobalZOrder(10002);
    // The map layer has to be registered before drawMap(), which is given a position but no layer.
    // GameScene holds on to it until end() passes null.
    GameScene::setMap(map, gx::Vec2(319, 131), gx::Vec2(8, 8));
    GameScene::drawMap(World::getPos());
}

void PhaseGear::tick(double step)
{
    // On a restart closing is set without winding the timer up again. Any remainder of the opening
    // slide still runs out, and then the branch for an open menu below ends the phase with no
    // closing slide.
    if (Kit::getRestartGameFlag()) {
        closing = true;
    }
    timer -= step;
    fluxDuration = fluxTimer = 999;
    if (timer > 0) {
        MusicSystem::setParameter(kMuffle, gearSlideMuffle(muffle, timer, slideTime, closing));
        return;
    }
    timer = 0;
    MenuFrontEnd& frontEnd = menuFrontEnd();
    // The front end is not ticked while a slide runs. One without a tick function counts as open,
    // so the buttons below can still close the screen.
    const bool open = frontEnd.tick ? frontEnd.tick(step) : true;
    if (open) {
        // The timer has run out for the second time, now for the closing slide: zero lets the
        // phase end.
        if (closing) {
            fluxDuration = fluxTimer = 0;
        } else {
            const InputComponent& input = System::Ent::getInput(fluxEid);
            // Without a flags function the B button does not close the screen, while Select and
            // Start still do.
            const uint64_t flags = frontEnd.flags ? frontEnd.flags() : 0;
            if (input.didReleaseButton(kButtonSelect, true) || input.didReleaseButton(kButtonStart, true) ||
                (input.didReleaseButton(kButtonB, true) && (flags & kMenuOnLocation) != 0)) {
                close();
                // Leaving by button drops any destination, so end() finds no place to travel to.
                // When the front end itself reports that it is finished, the string is kept for
                // end() to read.
                fluxString.clear();
            }
        }
        MusicSystem::setParameter(kMuffle, 1);
        return;
    }
    // The front end is finished. close() winds the timer up to slideTime first, so the value set
    // next starts at exactly 1 and the music does not jump.
    close();
    MusicSystem::setParameter(kMuffle, gearSlideMuffle(muffle, timer, slideTime, closing));
}

// Starts the way back and returns at once. The phase goes on until tick() has counted the second
// slide down, and end() then tears the nodes down.
void PhaseGear::close()
{
    if (fluxType != 4) {
        if (System::Ent* hero = GameScene::hero(0)) {
            // A hero holding a pose keeps it; any other returns to idle.
            if ((hero->input->flags & InputComponent::kPoses) == 0) {
                hero->setAnimation(kIdle, -1);
            }
        }
    }
    playCommonFluxSound("dialogueClose");
    timer = slideTime;
    closing = true;
    if (GameScene::getHudType() != 1) {
        GameScene::unpingHud();
    }
    GameScene::setHeroStates();
    Profile::resumeAllLoops(kCommonProfile);
    // The two effects are those of begin() with start and end exchanged, over the same time and
    // distance.
    Lens::pushEffect(new Lens::Slide(slideTime, V3f(0, -slide, 1), V3f(0, 0, 1), 0));
    Lens::pushEffect(new Lens::HudY(slideTime, 1, 0, 0));
    Lens::enableOutsideAdditive(true);
    if (sheet != nullptr) {
        // Ends a fade that may still be running, as two fades on one node would both write its
        // opacity. The sheet is gone after half the slide, the gear icon after all of it.
        sheet->stopAllActions();
        sheet->runAction(gx::EaseExponentialOut::create(gx::FadeOut::create(static_cast<float>(0.5 * slideTime))));
    }
    if (gearIcon != nullptr) {
        gearIcon->stopAllActions();
        gearIcon->runAction(gx::EaseExponentialIn::create(gx::FadeOut::create(static_cast<float>(slideTime))));
    }
}

void PhaseGear::end(System::Ent& /*ent*/)
{
    MusicSystem::setParameter(kMuffle, muffle);
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    if (InputComponent* input = System::Ent(fluxEid).input; input != nullptr && input->full()) {
        input->setCooldowns(0);
    }
    // Must come before the sheet is removed: the map layer is a descendant of the sheet, and
    // GameScene would otherwise keep a pointer to a removed node.
    GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
    // The display drops pings while the gear transition runs, and this is
    // its last step: the ping waits until the transition is over.
    Tick::scheduleAfterUpdate([] { GameScene::pingHud(true); });
    // Takes the panel, the gear icon, the headings and the map layer along, so the pointers to
    // them are cleared right after.
    if (sheet != nullptr) {
        sheet->removeFromParentAndCleanup(true);
    }
    sheet = nullptr;
    panel = nullptr;
    gearIcon = nullptr;

    // A string with a space in it is read as the coordinates of the chosen area; anything else is
    // no destination.
    if (!fluxString.empty() && fluxString.find(' ') != std::string::npos) {
        newAreaPos.set(fluxString, ' ');
        fluxString.clear();
        // If the saved "tp" position is a small area and the chosen area's exit leads there, the
        // trip goes to that small area instead. The order of the tests matters: the chosen area is
        // looked up after hasPos() has confirmed it.
        const V3i tp(Game::getSaveGameKeyVal("tp"), ',');
        if (tp.isValid() && World::isSmall(tp.z) && World::hasPos(newAreaPos) &&
            Area::area(newAreaPos).exitDest == tp) {
            newAreaPos = tp;
        }
        // The hero is already there, or there is no such area: whatever was queued is dropped and
        // the hero just appears again.
        if (newAreaPos == oldAreaPos || !World::hasPos(newAreaPos)) {
            fluxPhases.clear();
            fluxPhases.push_back(kPhaseTeleportIn);
        } else if (fluxType != 4) {
            // The trip is appended to the queue in the order in which it plays: leave, fade to the
            // other area, arrive. With type 4 the queue stays as it is.
            for (int phase : {kPhaseTeleportOut, kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn}) {
                fluxPhases.push_back(phase);
            }
            fluxString = "teleportFromMap";
        }
        Kit::log("[%d] Gear: to %s\n", Tick::getTick(), newAreaPos.desc().c_str());
    } else if (fluxType == 4) {
        // Type 4 without a destination still needs the hero to appear again.
        fluxPhases.clear();
        fluxPhases.push_back(kPhaseTeleportIn);
    }
}

// ---- the purchase question ------------------------------------------------------------------

void PhaseBuyConfirm::begin(System::Ent& /*ent*/)
{
    // A result of 0 means yes and leads to buy(); any other value declines. done marks the
    // question as answered.
    result = 0;
    done = false;
    fluxDuration = fluxTimer = 999;
    Anims::pauseLightBeams(-1);
    menuNode = nullptr;
    dimLayer = nullptr;
    if (gx::Layer* scene = GameScene::getMainScene()) {
        const gx::Size win = gx::Director::getInstance()->getWinSize();
        menuNode = gx::Node::create();
        menuNode->setPosition(gx::Vec2(win.width / 2, win.height / 2));
        menuNode->setContentSize(win);
        scene->addChild(menuNode, 10011);
    }
    if (gx::Layer* layer = GameScene::getMainLayer()) {
        // Begins fully transparent and darkens to about half within a second.
        dimLayer = Kit::layerColor(layer, gx::Color4B(19, 15, 8, 0), 10001);
        dimLayer->setGlobalZOrder(10001);
        dimLayer->setScale(2);
        dimLayer->runAction(gx::FadeTo::create(1, 128));
    }
    for (uint32_t eid : GameScene::_heroEids) {
        System::Ent hero(eid);
        if (!hero.position->full()) {
            continue;
        }
        // Equal start and end positions hold the hero in place during the phase, and a lastPos
        // equal to pos leaves no motion to animate.
        hero.position->lastPos = hero.position->pos;
        newHeroPos[eid] = hero.position->pos;
        oldHeroPos[eid] = hero.position->pos;
        hero.setAnimation(kIdle, -1);
    }
    if (menuFrontEnd().show) {
        menuFrontEnd().show(FluxMenu::kBuyConfirm, menuNode);
    } else {
        // Nothing to ask with: nothing is bought.
        done = true;
        result = 1;
        fluxDuration = fluxTimer = 0;
    }
}

void PhaseBuyConfirm::tick(double step)
{
    // After the answer nothing may run again: a second pass could buy twice, and the 999 below
    // would overwrite the time that buy() has set for the purchase animation.
    if (done) {
        return;
    }
    fluxDuration = fluxTimer = 999;
    GearSystem::animateStore(step);
    MenuFrontEnd& frontEnd = menuFrontEnd();
    // True means the question is still open. Unlike in the gear screen, a missing tick function
    // counts as answered.
    if (frontEnd.tick && frontEnd.tick(step)) {
        return;
    }
    done = true;
    // Without a selection function the answer is -1, so nothing is bought.
    result = frontEnd.selection ? frontEnd.selection() : -1;
    // Zeroed before buy(), because buy() may replace the zeros with the length of its animation.
    fluxDuration = fluxTimer = 0;
    if (result == 0) {
        buy();
    }
    playCommonFluxSound("dialogueClose");
    runDimOut(dimLayer);
    // The layer is now removing itself. Clearing the pointer keeps end() from starting a second
    // fade on it.
    dimLayer = nullptr;
    if (frontEnd.clear) {
        frontEnd.clear(0.218f);
    }
}

// Finds the offer by the type in fluxItem, settles the payment, hands the item over and starts the
// shelf animation. tick() calls it once, on a result of 0.
void PhaseBuyConfirm::buy()
{
    int price = 0;
    uint32_t offer = 0;
    int slot = -1;
    // There is no early exit, so if several items have this type the last one found supplies
    // price, entity and slot.
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        const ItemComponent& item = System::Ent::getItem(eid);
        if (!item.empty() && item.type == fluxItem) {
            price = item.price;
            offer = eid;
            const RenderComponent& render = System::Ent::getRender(eid);
            slot = render.full() && render.sprite != nullptr ? render.sprite->getTag() : -1;
        }
    }
    System::Ent* hero = GameScene::hero(0);
    if (price > 0 && hero != nullptr && hero->gear->full()) {
        GearComponent& gear = *hero->gear;
        gear.counts[kItemDiamond] = gear.count(kItemDiamond) - price;
        gear.counts[kItemShopper] = 1;
        // Clamped before the counter is told, so the display shows the count that is really kept.
        gear.clamp();
        GameScene::countDiamonds(gear.count(kItemDiamond));
        Game::setAchievement(kAchievementShop);
    }
    Kit::log("[%d] Store: item %d bought for %d\n", Tick::getTick(), fluxItem, price);
    if (offer != 0 && !System::Ent::getItem(offer).empty()) {
        auto& item = Entity::getWritable<ItemComponent>(offer);
        // Cleared before the pickup, since the payment has been dealt with above.
        item.price = 0;
        if (hero != nullptr) {
            GearSystem::pickupItem(Area::area(), *hero, offer, 0);
        }
        // The component is looked up again instead of reusing the reference, because the pickup
        // may have emptied it. What is left loses its type and no longer stands as this offer.
        if (!System::Ent::getItem(offer).empty()) {
            Entity::getWritable<ItemComponent>(offer).type = 0;
        }
    }
    if (slot >= 0) {
        // Keeps the phase alive for as long as the animation of the slot takes.
        fluxDuration = fluxTimer = Anims::purchaseItem(slot);
    }
}

void PhaseBuyConfirm::end(System::Ent& /*ent*/)
{
    Anims::startLightBeams();
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    if (menuNode != nullptr) {
        // The node outlives the phase by 0.618 seconds and then removes itself, so nothing here
        // may hold on to it.
        menuNode->runAction(gx::Sequence::create(gx::DelayTime::create(0.618f), gx::RemoveSelf::create(), nullptr));
    }
    menuNode = nullptr;
    // Does something only if the phase ends before an answer; otherwise tick() has already cleared
    // the pointer.
    runDimOut(dimLayer);
    dimLayer = nullptr;
}
