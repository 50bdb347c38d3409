#pragma once
// The phases the game has so far, each the one long-lived object of its
// kind in the phase table (Phase::create makes them), and the small steps
// of other phases that these call. They read and write the transition
// engine's state as part of its unit. Main thread only.
//
//   Flux_doors.cpp   PhaseOpen, PhaseClose: the black doors of the screen
//   Flux_intro.cpp   PhaseIntro: a new game's opening, handing over to "open"
//   Flux_refill.cpp  disableRefill
//   Flux_sword.cpp   prepSwordless

#include "base/KitTypes.h"
#include "flow/Phase.h"

namespace gx {
class LayerColor;
}

// Two black panels, each half the window wide and as high, at global z
// 19999 on the play scene, which owns them while they are shown; the phase
// keeps a reference of its own, so a panel a cleared scene took along is
// never touched freed.
struct DoorPanels {
    DoorPanels() = default;
    ~DoorPanels();
    DoorPanels(const DoorPanels&) = delete;
    DoorPanels& operator=(const DoorPanels&) = delete;

    // Both panels made anew on the play scene (any left over go first):
    // the left at (0, 0), the right at half the window's width.
    void create(uint16_t cameraMask, bool visible);
    // The left panel moved left and the right one right, each by open
    // times half the window's width (0: they meet in the middle, 1: both
    // just outside the window), and shown.
    void place(double open);
    // Both taken off the scene.
    void remove();

    gx::LayerColor* leftDoor = nullptr;
    gx::LayerColor* rightDoor = nullptr;
};

// The run opens: the area is built behind the doors, which part over
// 1.618 s; the heroes stand in it, the music starts and the head-up display
// pings. The only phase of "open".
class PhaseOpen : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;
    // Once after the frame's update that follows begin: the area is built
    // and the heroes placed in it.
    void afterUpdate();

    DoorPanels doors;
    bool openSoundPlayed = false;
};

// Where the companions stand beside the hero as the doors open: the first
// at this offset, the others at its negation.
extern const V3f kVozOpenOffset;

// The doors shut over the area being left, meeting at progress 0.98; they
// stay until the next phase has drawn its first frame.
class PhaseClose : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    DoorPanels doors;
};

// A new game's opening. Its scenes come with the cut-scene sequencer; until
// then the screen stays black and the phase passes at once. One step after
// its end the "open" transition takes local player 0 into the current area.
class PhaseIntro : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};

// The area's refill station takes no further touch while the area stays
// built: its collision category becomes 0. Nothing without one.
void disableRefill();
// Fits the hero's sword and companions to the area the transition enters.
void prepSwordless();
