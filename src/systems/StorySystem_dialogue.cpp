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

// Takes lines from the front of dialogueLines, which getDialogueLines filled. With none left it
// only hides the boxes, and neither the wait nor the timer changes.
void nextDialogueLine()
{
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        const DialogueComponent& box = Entity::get<DialogueComponent>(eid);
        if (box.layer == nullptr) {
            // A speaker gets its box with its first line: nothing to hide.
            continue;
        }
        // Returning here leaves the queue alone and the boxes not yet visited as they are, so the
        // finished line stays readable until the next call. Comments skip this test and move on
        // even in the middle of a line.
        if (dialogueIsModal && Anims::finishDialogue(eid)) {
            // The press only completed a line still being written.
            waitingForInput = std::abs(Kit::time());
            return;
        }
        box.layer->setVisible(false);
    }
    // The sign of the duration steers the loop: above 0 the line is up and the call ends, 0 drops
    // the whole dialogue, and below 0 the line is used up and the next one follows at once, ten at
    // most in one call.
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
            // dialogueAction looks at this right after its call here: at 0 it neither hides the
            // head-up display nor pauses the game.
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

// The queued lines must survive this, because dialogueAction fills them before it calls here.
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
    // This drops the whole delay, including what other actions such as "scan" added, so actions
    // still queued no longer wait for it.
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

StorySystem::DialoguePlace StorySystem::placeDialogue(const gx::Vec2& speaker, const gx::Size& box,
                                                      const gx::Size& pointer, float lift, bool full, float W,
                                                      float H, float zoom, bool fluxing, const gx::Vec2& now)
{
    // Zoomed in, the box keeps further from the edges, which are off screen.
    const float f = zoom != 1 ? (zoom + 1) / 2 : 1.0f;
    // At zoom 0.5, f is 0.75 and a width of 400 gives a margin of 100. At zoom 1 the margin is 0,
    // and above 1 it is negative, so the box may pass the edge.
    const float marginX = W - f * W;
    const float marginY = H - f * H;

    DialoguePlace place;
    place.below = speaker.y > 0.65f * H;
    // With H 400, a speaker at 300 is above the limit of 260; a box 40 high with a pointer of 10
    // then starts at 250, its top at 290, leaving the pointer room.
    gx::Vec2 at(speaker.x - 0.5f * box.width, place.below ? speaker.y - (box.height + pointer.height) : speaker.y + lift);
    if (full) {
        at.y = 0.5f * H;
    }
    if (!fluxing) {
        at.x = clampf(at.x, marginX, W - box.width - marginX);
        at.y = clampf(at.y, marginY, H - box.height - marginY);
    }
    // The origin stands for a box not placed yet, which jumps straight to its target. Otherwise x
    // goes from 100 towards 200 by way of 150, 175 and 188.
    if (now.x != 0 || now.y != 0) {
        at = (at + now) * 0.5f;
    }
    place.box = gx::Vec2(std::round(at.x), std::round(at.y));
    // Relative to the box, so the pointer stays on the speaker when the clamp or the glide shifts
    // the box: speaker 100, pointer width 10 and box at 80 give 15 + 5 = 20.
    const float px = clampf(speaker.x - 0.5f * pointer.width - place.box.x, 0, box.width * f) + 0.5f * pointer.width;
    place.pointer = gx::Vec2(std::round(px), place.below ? std::round(box.height) : 0.0f);
    return place;
}

void StorySystem::moveDialogue(System::Ent& ent, bool fluxing)
{
    const DialogueComponent& box = ent.dialogue();
    if (box.empty() || !box.layer->isVisible() || ent.render->empty() || ent.render->sprite == nullptr) {
        return;
    }
    const Area& area = Area::area();
    const gx::Size pointer(box.pointer->getContentSize().width * box.pointer->getScaleX(),
                           box.pointer->getContentSize().height * box.pointer->getScaleY());
    // Here box.height is the lift above the speaker, not the size of the box, and type 2 is the
    // full box.
    const DialoguePlace place = placeDialogue(
        ent.render->sprite->getPosition(), box.layer->getContentSize(), pointer, box.height, box.type == 2,
        static_cast<float>(area.width) * Area::blockSize.x, static_cast<float>(area.height) * Area::blockSize.y,
        Lens::getCameraPos().z, fluxing, box.layer->getPosition());
    if (place.box != box.layer->getPosition()) {
        box.layer->setPosition(place.box);
    }
    auto* sprite = static_cast<gx::Sprite*>(box.pointer);
    // The anchor matches the edge placeDialogue chose: the pointer stands on the top edge of a box
    // below its speaker and hangs from the bottom edge otherwise.
    const gx::Vec2 anchor(0.5f, place.below ? 0.0f : 1.0f);
    if (sprite->isFlippedY() != place.below) {
        sprite->setFlippedY(place.below);
    }
    if (sprite->getAnchorPoint() != anchor) {
        sprite->setAnchorPoint(anchor);
    }
    if (sprite->getPosition() != place.pointer) {
        sprite->setPosition(place.pointer);
    }
}
