#pragma once
// The players' input each step: device presses and releases are buffered as
// they arrive, applied to the bound players' InputComponents at the start
// of the next step, then turned into item use, crafting, waking up, pause
// and menus. Input can be recorded into the save and replayed through the
// same road. Main thread only.
//
// The family: InputSystem.cpp (buffer, steps, debug commands, replay),
// InputSystem_items.cpp (the item tables and what handlers share),
// InputSystem_blink.cpp (the blink and the dash),
// InputSystem_cactus.cpp (the cactus and its spell),
// InputSystem_flask.cpp (the flask, the cup and the lighter),
// InputSystem_map.cpp (the map, the compass, the charge and the teleport),
// InputSystem_meditate.cpp (the meditation and its timed steps),
// InputSystem_sword.cpp (the sword and its ghost shot),
// InputSystem_teleport.cpp (where teleporting is allowed),
// InputSystem_tophat.cpp (the top hat and the palm, readied while held) and
// InputSystem_wakeUp.cpp (standing up from a pose).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "entity/System.h"

struct V3i;

// The input-recording mode. During a replay the game reports nothing to the
// community service and takes several replay branches.
enum PlaybackType : int {
    kPlaybackNone = 0,
    kPlaybackPlay = 1,    // recorded input is being played back
    kPlaybackRecord = 2,  // input is being recorded
};

// The debug commands, one per setting ("cmdKillself" .. "cmdFast").
enum DebugCommandType : int {
    kCmdKillself = 0,
    kCmdKillall = 1,
    kCmdGodmode = 2,
    kCmdInvincible = 3,
    kCmdDebug = 4,
    kCmdSlow = 5,
    kCmdFast = 6,
    kDebugCommandCount = 7,
};

class InputSystem {
public:
    // One press or release of a device control (keyboard listener, game
    // pads, replay). Unbound codes do nothing; the event waits in the buffer
    // for the next step. During a replay real devices are not buffered: a
    // release of start, a or b of player 0 asks for the pause instead.
    static void setButtonDown(uint32_t code, bool down, InputType type);

    // Starts the step's input: button states advance, pads are polled,
    // recorded input is replayed, then the buffer reaches the heroes. A
    // press and a release of one code between two steps reach the button
    // one per step in the order they came; a change the button refuses in
    // this step waits for the next.
    static void preTick(double step);
    // Turns buttons into item use, crafting, waking up, pause and menus.
    static void tick(double step);
    // Ends the step's input: the pads' value table and the debug label.
    static void postTick(double step);

    // What an equipment slot's item does while its button is down (use) or
    // when it is let go (release): slot 0..5, the entity. The item-use code
    // fills the tables before start-up; an item without an entry does
    // nothing.
    using ItemHandler = void (*)(int slot, System::Ent& ent);
    static std::map<ItemType, ItemHandler> kUseItemFuncs;
    static std::map<ItemType, ItemHandler> kReleaseItemFuncs;

    // The key codes of a debug command ("," separated input code texts,
    // empty parts skipped), appended to what it has; other types are
    // ignored. The codes are only kept: no command acts.
    static void setDebugCommandCode(DebugCommandType type, const std::string& keys);
    static const std::vector<uint32_t>& getDebugCommandCodes(DebugCommandType type);
    static void runDebugCommand(DebugCommandType type);

    // The mode; setting it changes nothing else.
    static void setPlaybackMode(PlaybackType mode);
    static PlaybackType getPlaybackMode();
    // The recording as text: each record followed by one blank, an area as
    // "tick,x,y,z", a button as "tick,player,word" with "~" before the
    // word of a release.
    static std::string getPlaybackData();
    // Replaces the recording with the text's records; startPos becomes the
    // first area record's position (invalid without one). Pieces of fewer
    // than three parts are skipped.
    static void setPlaybackData(const std::string& text, V3i& startPos);

    // Ends a sitting, lying, kneeling or celebrating pose with its
    // animation and sound; false when there is no pose, a cooldown runs or
    // an animation that may not be cut short plays.
    static bool useWakeUp(System::Ent& ent);

    // Teleporting (InputSystem_teleport.cpp): hero 0 holds the teleport
    // item, the area is completed (or the ship), and the level is neither
    // the last nor the one before while the ending item is held.
    static bool canUseTeleport();
    // Between two distinct valid cells, except an overworld refill area
    // and a dungeon level, either way.
    static bool canTeleport(const V3i& from, const V3i& to);
};
