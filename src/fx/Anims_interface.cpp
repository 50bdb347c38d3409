// Menu squashes and growths, the menu cursor's sound, scrolling background
// copies and the star field.
#include <cmath>

#include "base/Constants.h"
#include "base/Kit_random.h"
#include "fx/Anims.h"
#include "base/Kit_shapes.h"
#include "fx/Particles.h"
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
    struct StarLayer {
        float density;
        unsigned color;
        float travel;  // crossings of the frame per unit of speed
        float scale;
        int opacity;   // the brightest; the dimmer ones are 0.382 and 0.618 of it
    };
    // Far layers many, small and slow; near ones few, large, faint and fast.
    static const StarLayer kLayers[] = {
        {96, 0xfffdd2, 22, 36, 56},   {192, 0xfffdd2, 7, 24, 32},   {255, 0xf9d4fd, 3.75f, 12, 24},
        {512, 0xfffdd2, 2, 1, 128},   {512, 0xf9d4fd, 1.6f, 1, 64}, {512, 0xffbcbc, 1.333f, 1, 64},
    };
    const gx::Size& frame = Kit::getFramebufferSize();
    const float pace = speed != 0 ? speed : 1;
    for (size_t i = 0; i < sizeof(kLayers) / sizeof(kLayers[0]); ++i) {
        const StarLayer& layer = kLayers[i];
        const float width = frame.width + 2 * layer.scale;
        const gx::Color3B color = rgb(layer.color);
        Particles* stars = Particles::create(
            5, width, frame.height, gx::Vec2(1, 0), layer.travel * width / (100 * pace), layer.density, 1, layer.scale,
            static_cast<int>(static_cast<float>(layer.opacity) * 0.382f),
            static_cast<int>(static_cast<float>(layer.opacity) * 0.618f), layer.opacity, color, color, color, node);
        stars->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        stars->setPosition(0.5f * frame.width, 0.5f * frame.height);
        stars->setGlobalZOrder(4 - 0.1f * static_cast<float>(i));
    }
}
