#pragma once
// The speech box of a speaking entity. The record and its blank form; the
// boxes are made and shown by the dialogue effects and the story.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "entity/Entity.h"
#include "runtime/gxTypes.h"

class ValTree;
namespace gx {
class Node;
}

class DialogueComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 18;

    DialogueComponent();  // blank: inactive, no box
    // A speaker from a template's "dialogue" subtree: "font" (standard,
    // small, shadowless or alien), "textColor", "boxColor", "height", "type"
    // (Words::kDialogueTypes) and "sounds.0".."sounds.2" (each
    // "DialogueA.wav" when empty). Active, but without a box until the
    // dialogue effects make one for its first line, so it stays empty().
    explicit DialogueComponent(const ValTree& tree);

    bool empty() const override;
    bool operator==(const DialogueComponent& other) const;

    // Takes the shown line off the box: every child of the box but the
    // pointer is removed, the line's nodes are forgotten and the reveal's
    // counters start again.
    void clearLayer();

    // The speakers in the order they spoke.
    static std::vector<uint32_t> activeEids;
    // Where the latest speaker other than eid stands (eid 0 skips nobody);
    // (0, 0, 0) when there is none.
    static V3f getLastActivePosition(uint32_t eid);
    // false: hides every box that shows, and keeps which they were; true:
    // shows those boxes again, each if its entity still holds it, and
    // forgets them. The pause menu hides the speech over it this way.
    static void showAll(bool show);
    // The mean place of every speaker with a position, leaving out the
    // entities of skip (the heroes, say); (0, 0, 0) when none is left.
    static V3f getAveragePosition(const std::vector<uint32_t>& skip);

    bool active = false;
    gx::Node* layer = nullptr;       // the box; belongs to the scene
    gx::Node* pointer = nullptr;     // the triangle under the box
    gx::Node* textLabel = nullptr;   // the nodes of the line shown
    gx::Node* alienLabel = nullptr;
    gx::Node* prompt = nullptr;
    FontDesc font{};
    gx::Color3B textColor;
    gx::Color3B boxColor;
    float height = 0;                // lift of the box above the speaker
    int type = 0;                    // Words::kDialogueTypes
    // The reveal's counters.
    int soundCount = 0;
    int accentStart = 0;
    int accentEnd = 0;
    int lastWordStart = 0;
    std::array<std::string, 3> sounds;
};
