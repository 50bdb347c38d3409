#pragma once
// Scripted transitions: every change of area and every scripted moment of
// play (scrolling, stairs, doors, dying, pausing, cut-scenes, the ending)
// is one transition of a FluxType, run as a queue of phases. The clock
// calls Flux::tick once per step and Flux::animate once per frame; many
// systems ask whether a transition runs and of which type.
//
// The phases' shared state is in Flux_local.h. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Constants.h"

struct V3i;

// The transitions the main loop and the shell tell apart (Words::kFluxTypes;
// the ending has no word).
enum : FluxType {
    kFluxNone = 0,
    kFluxSlide = 1,
    kFluxUpstairs = 3,
    kFluxOpen = 5,
    kFluxLiftSword = 6,
    kFluxDeath = 10,
    kFluxGear = 11,
    kFluxCutscene = 14,
    kFluxPause = 16,
    kFluxPlaceItem = 17,
    kFluxIntro = 20,
    kFluxOutro = 21,
    kFluxEnding = 22,
    kFluxSegue = 25,
    kFluxQuit = 28,
};

namespace Flux {

// Starts a transition of type for entity eid towards area: its queue of
// phases is loaded and the first one begins before the call returns, and
// input is locked from the end of this frame's update until the queue is
// done. Refused while a phase runs, except that a death then joins the end
// of the running queue and a cut-scene during a segue runs just before the
// segue's next fade-in; a pause is also refused right after the intro. An
// area that does not exist is ignored.
void transition(const V3i& area, uint32_t eid, FluxType type);
// Whether transition would take that request now: start it, or join the
// running one as a death or as a cut-scene before a segue's fade-in. What
// a transition carries (setItem, setString) is set only for one it takes.
bool accepts(const V3i& area, FluxType type);
// A segue asked for while a transition runs: a fade-in and the segue run
// next, before what was queued. Nothing for other types or when idle.
void pushTransition(FluxType type);
// One fixed step of the running phase.
void tick(double step);
// One frame of the running phase; with none, the scene is not dimmed.
void animate(double frameTime);

// The item a transition carries to its phases (an exit's clears it); 0 for
// none. Kept after the transition.
void setItem(ItemType item);
ItemType getItem();
// The text a transition carries (a cut-scene name, a menu argument);
// emptied when a transition ends.
const std::string& getString();
void setString(const std::string& text);
// Whether the area left and the area entered differ in style.
bool hasStyleDifference();

// Asked by the play scene when the toolkit's restart flag is set as a game
// starts; a restart takes no transition, so nothing is to be done.
void restartGame();

// Whether a phase runs.
bool isFluxing();
// The type of the last accepted transition until it ends; 0 when none.
FluxType getType();
bool is(FluxType type);
// Whether the type is one of types (false for none).
bool is(const std::vector<FluxType>& types);

}  // namespace Flux
