#pragma once
// What the game knows about input beyond one entity and one step: the input
// codes and their text, the binding table from codes to buttons and
// players with its default keyboard set, each game pad's device name and
// inverted axes, the held key for the binding menus, and which players are
// human.
//
// An input code is one 32-bit number: the upper 16 bits are a game pad's
// device hash (0 for the keyboard), the lower 16 the control (keyboard keys
// 1..165, pad inputs 1000..1055). 0 is no code.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Constants.h"

namespace gx {
class Node;
}

namespace OIS {
class Effect;
}

class Input {
public:
    static constexpr uint32_t kDeviceMask = 0xFFFF0000u;
    static constexpr uint32_t kCodeMask = 0x0000FFFFu;

    struct DefaultBinding {
        DefaultBinding(uint32_t code, ButtonType button, int player) : code(code), binding(button, player) {}
        uint32_t code;
        Binding binding;
    };
    // The keys a player without keyboard bindings gets, all for player 0.
    static const std::vector<DefaultBinding>& defaultKeyboardBindings();

    // ---- the binding table (walked in ascending code order) ---------------
    static void setBinding(uint32_t code, ButtonType button, int player);
    // The binding of exactly that code; an invalid one (-1, -1) when unbound.
    static const Binding& getBinding(uint32_t code);
    // The first code bound to that button and player; 0 for none.
    static uint32_t getCode(const Binding& binding);
    // Appends every code bound to it, in ascending order.
    static void getCodes(const Binding& binding, std::vector<uint32_t>& out);
    static bool hasAnyBindings();
    // Twelve or more codes were bound at the last setBinding.
    static bool hasCustomBindings();
    // Some bound code belongs to the same device as code.
    static bool hasBindings(uint32_t code);
    static void clearBindings(int player);
    // After the stored bindings are loaded: with no keyboard binding at all,
    // adds the default keys that are not bound.
    static void doneSettingBindings();
    static const std::map<uint32_t, Binding>& getBindings();
    // The device (upper 16 bits) of the first valid binding of the player
    // whose control lies in low..high, both included; 0 when none does.
    static uint16_t getDeviceHash(int player, uint32_t low, uint32_t high);
    // The player of the first valid binding on the device; -1 when none.
    static int getPlayer(uint32_t deviceHash);
    // Up and down, left and right, a and b, x and y, l and r, select and
    // start; -1 for anything outside 0..11.
    static ButtonType getOppositeButton(ButtonType button);

    // ---- text form ----------------------------------------------------------
    // A key word ("keyW"), a pad input word ("button3"), else the text read
    // as hexadecimal (texts of three characters or fewer always are); 0 when
    // it is none of these.
    static uint32_t parseCode(const std::string& text);
    // The pad input word of exactly that code; empty otherwise.
    static std::string unparseCode(uint32_t code);

    // ---- devices ------------------------------------------------------------
    static void setDeviceID(uint32_t code, const std::string& id);
    // The name of the code's device; "blank" when it is not known.
    static const std::string& getDeviceID(uint32_t code);
    // Code 0 is ignored; a code is listed once.
    static void setInvertedAxis(uint32_t code, bool inverted);
    static bool isInvertedAxis(uint32_t code);
    static const std::vector<uint32_t>& getInvertedAxes();
    static void clearInvertedAxes();

    // ---- the keyboard listener ------------------------------------------------
    // The node (tag kListenerTag) that hears the keyboard while it is part of
    // the running scene; made once at launch under the run's one scene.
    static constexpr int kListenerTag = 9003;
    static void createEventListener(gx::Node* parent);
    // Removes the parent's listener node with clean-up; nothing without one.
    static void removeEventListener(gx::Node* parent);
    // Each key press and release goes to InputSystem::setButtonDown, which
    // buffers it for the next step.

    // ---- the held code --------------------------------------------------------
    // The key or pad control pressed last (the binding menus wait for it);
    // a key's release sets 0.
    static uint32_t getHeldKeyCode();
    static void resetHeldKeyCode();
    // Taken only while nothing, or a pad control, is held: a held key is
    // never replaced by a pad control.
    static void setHeldControllerCode(uint32_t code);
    // Taken only while nothing, or a touch, is held.
    static void setHeldTouchCode(uint32_t code);

    // ---- game pads (Controllers.h) --------------------------------------------
    // One step of the pads: rescans when due (the first call always does;
    // the launch makes it, so the first screen knows the pads), then reports
    // the step's presses and releases.
    static void preTickControllers(double dt);
    // The pads' value table on the camera label, with "controllerVerbosity"
    // on.
    static void postTickControllers(double dt);
    // Rescans after a while without pad input (the menus that wait for a
    // new pad switch it on).
    static void enableControllerRefresh(bool on);
    static int getControllerCount();
    // Pads are connected, and none of them has a binding.
    static bool needsBindings();
    // Appends the input type of each connected pad.
    static void getControllerTypes(std::vector<InputType>& types);

    // Activates the controller action set ("InGameControls",
    // "MenuControls") on every controller the community service manages;
    // the name is kept as the one asked for last.
    static void setActionSet(const std::string& name);
    static const std::string& getActionSet();
    // Opens the community service's binding panel for the controller that
    // made the code (nothing opens for a pad the service does not manage);
    // the request is logged and kept (its device), for the binding menus to
    // know.
    static void launchExternalControllerBinding(uint32_t code);
    // The device (upper 16 bits) of the last such request; 0 for none.
    static uint32_t getExternalBindingDevice();

    // ---- the device in use --------------------------------------------------------
    // Records a press of player 0 made on a device of that type; the type in
    // use is the one most of the last 50 presses (one per step) came from,
    // the lower type on a tie. The keyboard until a press is recorded. Every
    // press hands the type in use to the play scene's button pictures.
    static void setInputType(InputType type);
    static InputType getInputType();

    // ---- rumble ----------------------------------------------------------------
    // One rumble of a player's pad: the strength rises over attack, holds
    // over sustain and falls over fade (seconds, each 0..30); strength and
    // jitter (the random share taken off at each step) are 0..1.
    struct Rumble {
        int player;
        uint16_t device;  // the pad it plays on
        float attack;
        float sustain;
        float fade;
        float duration;   // the sum of the three
        float strength;
        float jitter;
        double elapsed;
        std::shared_ptr<OIS::Effect> effect;  // uploaded, then modified each step
        bool playing;     // uploaded and not yet removed
    };
    // Queues a rumble on the last pad (in device order) whose first binding
    // is the player's, with the first effect its force feedback supports;
    // nothing while a recording plays back, with rumble switched off, or
    // without such a pad. The controllers play the queue out.
    static void rumbleController(int player, float attack, float sustain, float fade, float strength,
                                 float jitter);
    static void enableControllerRumble(bool on);
    static const std::vector<Rumble>& getRumbles();
    static void clearRumbles();

    // ---- players --------------------------------------------------------------
    static bool isHuman(int player);
    // Players other than 0 and 1, and calls that change nothing, are
    // ignored. A change derives the heroes' states again; for player 1 the
    // companion Velle's behaviour steps aside (AI mode 99) while a person
    // plays it and takes over again (0) when the computer does.
    static void setHuman(int player, bool human);
};
