// The story's side of the dialogue boxes: forgetting what they show.
#include "entity/Entity.h"
#include "components/DialogueComponent.h"
#include "scene/GXNode.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_local.h"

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
