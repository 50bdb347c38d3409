#include "components/DialogueComponent.h"

#include <algorithm>
#include <utility>

#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/PositionComponent.h"
#include "scene/GXNode.h"

std::vector<uint32_t> DialogueComponent::activeEids;

DialogueComponent::DialogueComponent() = default;

DialogueComponent::DialogueComponent(const ValTree& tree) : active(true)
{
    // The slots of a font set (normal, small, alien, shadowless), taken
    // from the chosen language's set: the default set has no kana or hanzi.
    const std::string& fontName = tree.getChild("font").getStr();
    font = fontName == "small" ? kFontSmall : fontName == "alien" ? kFontAlien
                                            : fontName == "shadowless" ? kFontShadowless : kFont;
    const std::string& text = tree.getChild("textColor").getStr();
    textColor = text.empty() ? gx::Color3B::WHITE : rgb(text);
    const std::string& box = tree.getChild("boxColor").getStr();
    boxColor = box.empty() ? gx::Color3B::BLACK : rgb(box);
    height = static_cast<float>(tree.getChild("height").getFloat());
    type = static_cast<int>(Words::lookup(Words::kDialogueTypes, tree.getChild("type").getStr()));
    for (size_t i = 0; i < sounds.size(); ++i) {
        const std::string& sound = tree.query("sounds." + std::to_string(i)).getStr();
        sounds[i] = sound.empty() ? "DialogueA.wav" : sound;
    }
}

V3f DialogueComponent::getLastActivePosition(uint32_t eid)
{
    for (auto it = activeEids.rbegin(); it != activeEids.rend(); ++it) {
        if (*it != eid || eid == 0) {
            return Entity::get<PositionComponent>(*it).pos;
        }
    }
    return V3f();
}

void DialogueComponent::showAll(bool show)
{
    // Every box the menu hid, with its entity's stamp, so that an eid handed
    // to another entity meanwhile is not mistaken for its old speaker. Two
    // speakers can have boxes up at once (a remark beside a conversation):
    // hiding only one would leave the other drawn over the menu.
    static std::vector<std::pair<uint32_t, uint64_t>> hidden;
    if (show) {
        for (const auto& [eid, stamp] : hidden) {
            const auto* box = static_cast<const DialogueComponent*>(Entity::getComponent(cid, eid));
            if (box != nullptr && !box->empty() && Entity::getStamp(eid) == stamp) {
                box->layer->setVisible(true);
            }
        }
        hidden.clear();
        return;
    }
    for (uint32_t eid : Entity::getAll(cid)) {
        const DialogueComponent& box = Entity::get<DialogueComponent>(eid);
        if (!box.empty() && box.layer->isVisible()) {
            box.layer->setVisible(false);
            hidden.emplace_back(eid, Entity::getStamp(eid));
        }
    }
}

V3f DialogueComponent::getAveragePosition(const std::vector<uint32_t>& skip)
{
    V3f sum;
    int count = 0;
    for (uint32_t eid : Entity::getAll(cid)) {
        const PositionComponent& position = Entity::get<PositionComponent>(eid);
        if (position.empty() || std::find(skip.begin(), skip.end(), eid) != skip.end()) {
            continue;
        }
        sum += position.pos;
        ++count;
    }
    return count > 0 ? sum / static_cast<float>(count) : V3f();
}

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
