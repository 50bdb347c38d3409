#pragma once
// What tests reach of the transition engine's machinery: its state, which a
// test sets up and reads as a phase would; the phase numbers' range; ending
// a transition at once; and the hero movement of Flux_heroes.cpp. The Flux
// files get it through Flux_local.h, beside the operations only phases call;
// the phases themselves (Flux_doors.cpp, Flux_intro.cpp, Flux_refill.cpp,
// Flux_drink.cpp, Flux_craft.cpp, Flux_sword.cpp and those below) are declared in Flux_phases.h, the menu and death phases
// (Flux_pause.cpp, Flux_death.cpp) in Flux_menus.h, as are the gear and
// purchase phases (Flux_gear.cpp).
//   Flux_slide.cpp   the scroll to the neighbouring area (PhaseSlide)
//   Flux_fade.cpp    the fade pair (PhaseFadeout, PhaseFadein) and the arrivals
//   Flux_stairs.cpp  the stairs (PhaseDownstairs, PhaseUpstairs)
//   Flux_segue.cpp   a scene in another area between two fades (PhaseSegue)
//   Flux_walk.cpp    the scripted walks, the sheathing and the zooms
//   Flux_item.cpp    the item box, the smith's table, the consumables given back
//   Flux_teleport.cpp leaving and arriving by teleport
//   Flux_elevator.cpp the elevator platform up and down
//   Flux_story.cpp   the evil awakening, the falling statue, "brutus" forgotten
//   Flux_bike.cpp    mounting the bike and riding off
//   Flux_cutscenes.cpp the sequencer of the story's opening and close
//   Flux_outro.cpp   the story's close (PhaseOutro)
//   Flux_cutscene.cpp one cut-scene of a profile, the ending's black
//   Flux_credits.cpp the tally, the credits' roll and the slideshow
// Main thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"

#include "entity/System.h"

namespace gx {
class LayerColor;
}

namespace Flux {

extern FluxType fluxType;        // the running transition; 0 when none
extern uint32_t fluxEid;         // the entity it is about
extern int fluxPhase;            // the current phase; 0 when none runs
extern int fluxPreviousPhase;    // the phase before; 0 for a transition's first, after one its last
extern std::deque<int> fluxPhases;  // the phases still to run; the front runs next
extern double fluxDuration;      // seconds the current phase lasts, set by its begin
extern double fluxTimer;         // seconds left of it, counted down by the frames
extern V3i oldAreaPos;           // where the transition started
extern V3i newAreaPos;           // where it leads
// Per hero eid, where the hero starts and ends the current phase; (0, 0, 0)
// is no position, and a hero with either one is not moved. Emptied at every
// phase change.
extern std::map<uint32_t, V3f> oldHeroPos;
extern std::map<uint32_t, V3f> newHeroPos;
extern ItemType fluxItem;        // the item argument; never cleared by the engine
extern std::string fluxString;   // the text argument; emptied when a transition ends
extern std::vector<int> fluxSoundIds;  // sounds the phases fade out later
extern bool fluxHasStyleDifference;    // the areas left and entered differ in style
// While true, moving a hero turns it to the direction of motion; every
// accepted transition sets it again.
extern bool fluxSetsLastCompassDir;
// The black layer of every fade on the play scene, made by the first
// transition accepted while the play scene exists and kept for the run (tag
// kFadeLayerTag, global z-order kFadeLayerZ); null before.
extern gx::LayerColor* fadeLayer;
constexpr int kFadeLayerTag = 1001;
constexpr float kFadeLayerZ = 19999;

// 1 to 39.
bool isValidPhase(int phase);
// Ends the transition at once: the intro's and outro's own wind-up, the
// phase's end, then no phase and an empty queue. The type, timer, text and
// input lock stay.
void forceEndPhase();

// ---- hero movement during a phase (Flux_heroes.cpp) ------------------------------
// Places the hero at fraction 0..1 of the way from start to end (eased for
// heroes without gravity on one level, and during the elevator phases),
// turning, mirroring and running it with the motion. A start or end of
// (0, 0, 0) leaves it where it is. Its last position becomes its position
// first, so the movement system sees no motion of its own.
void moveHero(const System::Ent& hero, const V3f& start, const V3f& end, double fraction);
// Walks the hero along segment index of the path (point index to the next)
// at fraction, facing along it; past the last point it stays. Afterwards
// the engine's own interpolation leaves this hero alone for the phase.
void manualMoveHero(const System::Ent& hero, const std::vector<V3f>& path, int index, double fraction);
// The second hero (eid alt) walks as the transition's entity does, shifted
// by offset. Nothing for eid 0.
void setAltHeroPos(uint32_t alt, const V3f& offset);
// Seconds the transition's entity takes to walk from its start to its end
// at 50 units a second, within 0.1..5.
float getHeroMovementDuration();

}  // namespace Flux
