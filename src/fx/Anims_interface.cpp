// Menu squashes and growths, the menu cursor's sound, scrolling background
// copies and the star field.
#include <cmath>

#include "base/Constants.h"
#include "base/Kit_random.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"

void Anims::scaleYin(gx::Node& node, float duration)
{
    const float scaleX = node.getScaleX();
    const float scaleY = node.getScaleY();
    node.stopAllActions();
    node.setScale(scaleX, 0.01f);
    gx::Action* action = gx::EaseSineOut::create(gx::ScaleTo::create(duration, scaleX, scaleY));
    action->setTag(kScaleYinTag);
    node.runAction(action);
}

void Anims::squishRemove(gx::Node* node, float duration)
{
    if (node == nullptr) {
        return;
    }
    if (duration <= 0) {
        node->removeFromParent();
        return;
    }
    node->runAction(gx::Sequence::create(gx::EaseSineInOut::create(gx::ScaleTo::create(duration, 100, 0.001f)),
                                         gx::RemoveSelf::create(), nullptr));
}

void Anims::playCursorSound()
{
    // Two takes of the click in turn, so that fast moves do not drone.
    static bool second = false;
    second = !second;
    if (Profile* common = Profile::get(kCommon)) {
        (void)common->playSound(second ? "cursor2" : "cursor", false, 0, false);
    }
}

void Anims::bgMovement(gx::Node& node, const gx::Vec2& direction, float cycleTime, int index)
{
    if (cycleTime <= 0) {
        return;
    }
    const gx::Size size = node.getBoundingBox().size;
    const gx::Vec2 step(direction.x * size.width, direction.y * size.height);
    if (index % 2 != 0) {
        node.setPosition(node.getPosition() - step);
    }
    // The jump back is relative, so a rise run by another action at the
    // same time is kept.
    node.runAction(gx::RepeatForever::create(
        gx::Sequence::create(gx::MoveBy::create(cycleTime, step), gx::MoveBy::create(0, -step), nullptr)));
}

void Anims::starfield(gx::Node* node, float speed)
{
    if (node == nullptr) {
        return;
    }
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const auto px = static_cast<float>(Kit::pixel());
    // Three depths: far stars are dim and slow, near ones bright and fast.
    constexpr int kLayers = 3;
    constexpr int kStarsPerLayer = 24;
    for (int layer = 0; layer < kLayers; ++layer) {
        const float crossing = std::fmax(speed, 1.0f) * static_cast<float>(kLayers - layer);
        const auto brightness = static_cast<uint8_t>(96 + 64 * layer);
        for (int i = 0; i < kStarsPerLayer; ++i) {
            const gx::Vec2 at(drandf01() * win.width, drandf01() * win.height);
            Sprite* star = Kit::sprite(nullptr, "Pixel.png", true, at, gx::Vec2::ANCHOR_MIDDLE, node,
                                       static_cast<float>(-10 + layer), gx::Color3B::WHITE);
            star->setScale(px * static_cast<float>(1 + layer / 2));
            star->setOpacity(brightness);
            // Leftwards across the screen, then round again from the right.
            const float first = crossing * at.x / win.width;
            star->runAction(gx::Sequence::create(
                gx::MoveBy::create(first, gx::Vec2(-at.x, 0)),
                gx::CallFuncN::create([win, crossing](gx::Node* self) {
                    self->setPositionX(win.width);
                    self->runAction(gx::RepeatForever::create(gx::Sequence::create(
                        gx::MoveBy::create(crossing, gx::Vec2(-win.width, 0)), gx::MoveBy::create(0, gx::Vec2(win.width, 0)),
                        nullptr)));
                }),
                nullptr));
        }
    }
}
