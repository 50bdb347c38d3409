#include "components/DialogueComponent.h"

#include "scene/GXNode.h"

std::vector<uint32_t> DialogueComponent::activeEids;

DialogueComponent::DialogueComponent() = default;

void DialogueComponent::clearLayer()
{
    if (layer != nullptr) {
        // Removing changes the list being walked: walk a retained copy.
        const gx::Vector<gx::Node*> children = layer->getChildren();
        for (gx::Node* child : children) {
            if (child != pointer) {
                child->removeFromParentAndCleanup(true);
            }
        }
    }
    textLabel = nullptr;
    alienLabel = nullptr;
    prompt = nullptr;
    soundCount = 0;
    accentStart = 0;
    accentEnd = 0;
    lastWordStart = 0;
}

bool DialogueComponent::empty() const
{
    return !active || layer == nullptr || pointer == nullptr;
}

bool DialogueComponent::operator==(const DialogueComponent& o) const
{
    return active == o.active && layer == o.layer && pointer == o.pointer &&
           textLabel == o.textLabel && alienLabel == o.alienLabel && prompt == o.prompt &&
           font.file == o.font.file && font.scale == o.font.scale && font.offsetX == o.font.offsetX &&
           font.offsetY == o.font.offsetY && font.antiAlias == o.font.antiAlias &&
           font.ideographic == o.font.ideographic && textColor == o.textColor &&
           boxColor == o.boxColor && height == o.height && type == o.type &&
           soundCount == o.soundCount && accentStart == o.accentStart &&
           accentEnd == o.accentEnd && lastWordStart == o.lastWordStart && sounds == o.sounds;
}
