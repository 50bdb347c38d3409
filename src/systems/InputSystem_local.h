#pragma once
// The input system's process-wide state, for the item handlers that share
// it; the part that tests reach is InputSystem_testing.h, included here.
// Main thread only.

#include "systems/InputSystem_testing.h"

class Area;

namespace inputstate {

// Seconds before player 1 goes back to computer control.
extern double humanTimer;
// Counted down each step; the cactus item sets and reads it.
extern double cactusTimer;
// A key or control was held at the start of the last tick.
extern bool hadAnyInput;
// The "controllerVerbosity" setting, read once (-1: not yet).
extern int verbosity;
extern PlaybackType playbackType;
// The area of the last area record written; never reset by the game.
extern V3i playbackLastArea;

}  // namespace inputstate

// The item handlers (InputSystem_items.cpp holds their tables) and what
// they share.
namespace itemuse {

// Where weapons are not allowed a weapon's button cools down this long.
constexpr double kRefusalCooldown = 1.111;

// The weapons refusal: true (the slot cooling down, "invalid" played) when
// the current area allows no weapons.
bool refuseWeapons(int slot, System::Ent& hero);
// A sound of the "Common" profile; nothing without that profile.
void playCommonSound(const std::string& key);
// The entity of the local player 0.
uint32_t localPlayer();

// InputSystem_sword.cpp: draws the sword on the first press, then swings
// it; a swing with a ghost sword held sends the ghost shot after the
// wind-up.
void useSword(int slot, System::Ent& hero);
// The ghost shot of the hero (at most one flies); item the ghost sword.
void launchGhostSword(uint32_t heroEid, ItemType item);

// The bombs (InputSystem_sword.cpp): one from the inventory, set down
// after this update where the hero stood; a cooldown of a second.
void useBomb(int slot, System::Ent& hero);
void useSuperBomb(int slot, System::Ent& hero);

// InputSystem_blink.cpp (getBlinkDist: InputSystem_testing.h).
void useBlink(int slot, System::Ent& hero);
void useDash(int slot, System::Ent& hero);

// InputSystem_flask.cpp: the flask, the cup and the lighter (its flame's
// start offset from the hero by facing: lighterOffset).
void useFlask(int slot, System::Ent& hero);
void useCup(int slot, System::Ent& hero);
void useLighter(int slot, System::Ent& hero);

// InputSystem_map.cpp: the map, the compass, the charge and the teleport.
void useMap(int slot, System::Ent& hero);
void useCompass(int slot, System::Ent& hero);
void useCharge(int slot, System::Ent& hero);
void useTeleport(int slot, System::Ent& hero);

// InputSystem_cactus.cpp: the cactus, a heart back and a spell that shows
// secrets (cactusSpellDuration: InputSystem_testing.h).
void useCactus(int slot, System::Ent& hero);
// Opens the spirit walls of the area: every side within reach of its middle.
void openSpiritWalls(Area& area);

// InputSystem_meditate.cpp: the hero sits down; where it sits decides
// the recovery, the reveal of secrets or the story's meditation.
void useMeditate(int slot, System::Ent& hero);
// In the last boss's area the great mind, while it waits in one of its
// waiting states, answers a meditation or an eaten cactus (the cactus
// shares it).
void wakeTheMind();

// InputSystem_tophat.cpp: the top hat, aimed while held and thrown on
// release, and the palm, charged while held and firing on release
// (where each starts: InputSystem_testing.h).
void useTophat(int slot, System::Ent& hero);
void releaseTophat(int slot, System::Ent& hero);
void usePalm(int slot, System::Ent& hero);
void releasePalm(int slot, System::Ent& hero);

}  // namespace itemuse
