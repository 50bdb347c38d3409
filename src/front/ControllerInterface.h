#pragma once
// The panel that binds one player's buttons: a picture of a game pad shows
// which button is asked, and the player holds one key or pad control for it
// until the bar is full (0.618 s without change). Player 1 (index 0) is
// asked the twelve buttons up .. start, player 2 the first six (up .. b).
//
// The controller screens of Interfaces (Interfaces_controller.cpp) build one
// inside the menu widget, as an extra item; the widget's tick hook ticks it,
// and when it is done the widget shows its back screen. The menu's back
// button does not leave it: the back button is one of the buttons asked.
//
// A Steam controller binds its buttons in the platform's own window: its
// first hold opens that window, stores nothing, and the panel ends 4 s later.
// Main thread only.

#include <cstdint>

#include "base/Constants.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"
#include "scene/GXNode.h"

namespace gx {
class Label;
}

class ControllerInterface : public gx::Node {
public:
    // The seconds a control must be held.
    static constexpr double kHoldTime = 0.618;
    // The text key of the button a step asks for, and the marker's offset
    // from the pad picture in game pixels; step 1..12, else false.
    struct Step {
        ButtonType button;
        const char* textKey;
        gx::Vec2 markerOffset;
    };
    static bool getStep(int step, Step& out);

    static ControllerInterface* create();

    using gx::Node::init;

    // Builds the panel into parent once (false when it was already built)
    // and installs the widget's tick hook.
    virtual bool init(gx::Node& parent, uint32_t eid, int player, const gx::Color3B& color);
    // Stores the binding just held (none before the first step) and asks
    // the next button; false when the panel has finished.
    bool nextBinding();
    // One fixed step; false when the panel has finished or is inactive.
    bool tick(double dt);
    // Removes the panel over the duration and resets it; the input of the
    // entity is cleared so the keys held here do not act in the game.
    void clear(float duration);
    bool isActive() const { return eid != 0 && step >= 1 && step <= 12; }

    int32_t step = 0;
    uint32_t eid = 0;
    Binding binding;
    uint32_t heldCode = 0;
    double holdStart = 0;
    gx::Node* controllerSprite = nullptr;
    gx::Node* marker = nullptr;
    gx::Node* progressBar = nullptr;
    gx::Label* promptLabel = nullptr;
    double finishTimer = 0;

private:
    void resetMembers();
};
