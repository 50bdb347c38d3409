// The menu entries' own operations: visibility, extra labels and the rows
// that show and change a setting.
#include "front/Interface.h"

#include <algorithm>

#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "look/Kit_labels.h"
#include "look/Kit_display.h"
#include "play/Game.h"
#include "scene/GXMenuItem.h"
#include "text/GXLabel.h"

// Gives an entry's operations a form that works before and after its nodes are built: node and
// label are touched only when they exist. The two cycle functions write the new value to the
// game's settings and leave any redraw to onUpdate, while setLabelForSetting reads the setting
// back and composes the row's text, so it belongs after the change.
void Choice::setVisible(bool shown)
{
    visible = shown;
    if (node != nullptr) {
        node->setVisible(shown);
    }
}

gx::MenuItem* Choice::getMenuItem() const
{
    return node != nullptr ? dynamic_cast<gx::MenuItem*>(node->getParent()) : nullptr;
}

void Choice::addLabel(int tag, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                      const gx::Vec2& anchor, float tone, float scale)
{
    if (node == nullptr) {
        return;
    }
    for (gx::Node* child : node->getChildren()) {
        if (child->getTag() == tag && dynamic_cast<gx::Label*>(child) != nullptr) {
            return;
        }
    }
    // The given position is in unscaled units and is multiplied by the pixel size here; the Z
    // order one above node's keeps the extra label in front of it.
    const auto px = static_cast<float>(Kit::pixel());
    gx::Label* extra =
        Kit::label(node, font, text, position * px, anchor, node->getGlobalZOrder() + 1);
    extra->setColor(applyTone(label != nullptr ? label->getColor() : color, tone));
    extra->setCameraMask(1);
    extra->setTag(tag);
    extra->setScale(scale);
}

void Choice::cycleStringSetting(const std::string& setting, const std::vector<std::string>& options, bool forward)
{
    if (options.empty()) {
        return;
    }
    const std::string current = Game::getStringSetting(setting, false);
    const auto found = std::find(options.begin(), options.end(), current);
    int index = 0;
    if (found != options.end()) {
        index = static_cast<int>(found - options.begin()) + (forward ? 1 : -1);
    }
    // Clamping stops the step at both ends: with three options, forward from index 2 gives 3 and
    // comes back to 2, so the same value is written again and onUpdate still runs.
    index = std::max(0, std::min(index, static_cast<int>(options.size()) - 1));
    Game::setStringSetting(setting, options[static_cast<size_t>(index)]);
    if (onUpdate) {
        onUpdate(*this);
    }
}

void Choice::cycleFloatSetting(const std::string& setting, bool forward)
{
    const float current = Game::getFloatSetting(setting, false);
    // Forward from 0.95 gives 1.05, which is clamped to 1.
    Game::setFloatSetting(setting, clampf01(current + (forward ? 0.1f : -0.1f)));
    if (onUpdate) {
        onUpdate(*this);
    }
}

void Choice::setLabelForSetting(const std::string& setting, const std::string& textKey)
{
    const std::string value = Game::getStringSetting(setting, false);
    // Row key and value are joined by a hyphen, so "row" and "on" look up "row-on"; an empty
    // answer falls back to the raw value.
    std::string shown = Game::getLocalizedString(Kit::format("%s-%s", textKey.c_str(), value.c_str()));
    if (shown.empty()) {
        shown = value;
        // A language without its name in the strings shows its code in
        // capitals, Traditional Chinese as "TC" (it is "tw" in the files).
        // A named language keeps its name as written: capitals by byte
        // would leave "FRANçAIS".
        if (setting == "language") {
            shown = uppercase(shown == "tw" ? "tc" : shown);
        }
    }
    text = Game::getLocalizedString(textKey) + " < " + shown + " >";
    // An unchanged text leaves the label alone, so repeated calls do not set it again.
    if (label != nullptr && label->getString() != text) {
        label->setString(text);
    }
}
