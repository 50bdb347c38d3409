// The story's side of the dialogue boxes: showing the lines one by one, placing the boxes over their speakers each
// frame and forgetting what they show.
#include <cmath>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "entity/Entity.h"
#include "components/DialogueComponent.h"
#include "components/RenderComponent.h"
#include "fx/Lens.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_local.h"

namespace storysystem {

void nextDialogueLine()
{
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        const DialogueComponent& box = Entity::get<DialogueComponent>(eid);
        if (box.layer == nullptr) {
            // A speaker gets its box with its first line: nothing to hide.
            continue;
        }
        if (dialogueIsModal && Anims::finishDialogue(eid)) {
            // The press only completed a line still being written.
            waitingForInput = std::abs(Kit::time());
            return;
        }
        box.layer->setVisible(false);
    }
    for (int i = 0; i < 10 && !dialogueLines.empty(); ++i) {
        const float duration = Anims::dialogue(dialogueLines.front(), dialogueIsModal);
        if (duration != 0) {
            Kit::log("Story %s: %s", dialogueIsModal ? "dialogue" : "comment", dialogueLines.front().c_str());
        }
        dialogueLines.erase(dialogueLines.begin());
        if (!dialogueIsModal) {
            timer += duration;
        }
        if (duration == 0) {
            // Nobody to say it: a wrong name must not keep the game paused.
            dialogueLines.clear();
            waitingForInput = 0.0;
            waitingForInputPos = V3i::INVALID;
            return;
        }
        if (duration > 0) {
            return;
        }
    }
}

}  // namespace storysystem

using namespace storysystem;

void StorySystem::clearDialogue()
{
    DialogueComponent::activeEids.clear();
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        DialogueComponent& dialogue = Entity::getWritable<DialogueComponent>(eid);
        if (!dialogue.empty()) {
            dialogue.clearLayer();
        }
    }
}

void StorySystem::cancelAllDialogue()
{
    timer = 0.0;
    dialogueLines.clear();
    DialogueComponent::activeEids.clear();
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        DialogueComponent& dialogue = Entity::getWritable<DialogueComponent>(eid);
        if (dialogue.empty()) {
            continue;
        }
        dialogue.clearLayer();
        dialogue.layer->stopAllActions();
        dialogue.pointer->stopAllActions();
        dialogue.layer->setVisible(false);
        dialogue.pointer->setVisible(false);
    }
}

void StorySystem::moveDialogue(System::Ent& ent, bool fluxing)
{
    const DialogueComponent& box = ent.dialogue();
    if (box.empty() || !box.layer->isVisible() || ent.render->empty() || ent.render->sprite == nullptr) {
        return;
    }
    const Area& area = Area::area();
    const float W = static_cast<float>(area.width) * Area::blockSize.x;
    const float H = static_cast<float>(area.height) * Area::blockSize.y;
    const gx::Size& size = box.layer->getContentSize();
    const gx::Size pointer(box.pointer->getContentSize().width * box.pointer->getScaleX(),
                           box.pointer->getContentSize().height * box.pointer->getScaleY());
    const float zoom = Lens::getCameraPos().z;
    // Zoomed in, the box keeps further from the edges, which are off screen.
    const float f = zoom != 1 ? (zoom + 1) / 2 : 1.0f;
    const float marginX = W - f * W;
    const float marginY = H - f * H;

    const gx::Vec2& s = ent.render->sprite->getPosition();
    gx::Vec2 at(s.x - 0.5f * size.width, 0);
    const bool below = s.y > 0.65f * H;
    at.y = below ? s.y - (size.height + pointer.height) : s.y + box.height;
    if (box.type == 2) {
        at.y = 0.5f * H;
    }
    if (!fluxing) {
        at.x = clampf(at.x, marginX, W - size.width - marginX);
        at.y = clampf(at.y, marginY, H - size.height - marginY);
    }
    const gx::Vec2& now = box.layer->getPosition();
    if (now.x != 0 || now.y != 0) {
        at = (at + now) * 0.5f;
    }
    at = gx::Vec2(std::round(at.x), std::round(at.y));
    if (at != now) {
        box.layer->setPosition(at);
    }

    auto* sprite = static_cast<gx::Sprite*>(box.pointer);
    const float px =
        std::round(clampf(s.x - 0.5f * pointer.width - at.x, 0, size.width * f) + 0.5f * pointer.width);
    const gx::Vec2 pointerAt(px, below ? std::round(size.height) : 0.0f);
    const gx::Vec2 anchor(0.5f, below ? 0.0f : 1.0f);
    if (sprite->isFlippedY() != below) {
        sprite->setFlippedY(below);
    }
    if (sprite->getAnchorPoint() != anchor) {
        sprite->setAnchorPoint(anchor);
    }
    if (sprite->getPosition() != pointerAt) {
        sprite->setPosition(pointerAt);
    }
}
