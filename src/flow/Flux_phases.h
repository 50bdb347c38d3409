#pragma once
// The phases the game has so far, each the one long-lived object of its
// kind in the phase table (Phase::create makes them), and the small steps
// of other phases that these call. They read and write the transition
// engine's state as part of its unit. Main thread only.
//
//   Flux_doors.cpp   PhaseOpen, PhaseClose: the black doors of the screen
//   Flux_intro.cpp   PhaseIntro: a new game's opening, handing over to "open"
//   Flux_refill.cpp  PhaseRefill, disableRefill: the refill station
//   Flux_drink.cpp   PhaseDrink: the drink from the cup and the waking after it
//   Flux_sword.cpp   PhaseLiftSwordBegin, PhaseLiftSwordEnd, grantSword, prepSwordless
//   Flux_item.cpp    PhaseItem, PhaseZeroSteal, placeItem, restoreItems
//   Flux_teleport.cpp PhaseTeleportOut, PhaseTeleportIn
//   Flux_elevator.cpp PhaseElevatorUp, PhaseElevatorDown
//   Flux_story.cpp   PhaseEvilAwakening, PhaseStatueFalls, clearBrutus
//   Flux_bike.cpp    PhaseBikeMount
//   Flux_slide.cpp   PhaseSlide: the scroll to the neighbouring area
//   Flux_fade.cpp    PhaseFadeout, PhaseFadein: the fade pair of off-screen changes;
//                    findExit, resetFadeLayer, the arrival steps
//   Flux_stairs.cpp  PhaseDownstairs, PhaseUpstairs: the stairs between levels
//   Flux_segue.cpp   PhaseSegue: a scene in another area between two fades
//   Flux_walk.cpp    PhaseWalkTo, PhaseSheath, PhaseZoomin, PhaseZoomout, resetZoom

#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "flow/Phase.h"

class Area;
class Sprite;
namespace gx {
class Label;
class LayerColor;
class Node;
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
// The refill's timing: rise, hold and fall (seconds) and how often
// "refill" plays during the hold (once every 1.2 s).
struct RefillTiming {
    double rise = 3.5;
    double hold = 5;
    double fall = 2.6;
    int sounds = 5;
};
RefillTiming refillTiming(bool permadeath);
// The hit points at progress 0..1 of the hold, from start to maximum.
int refillHitPoints(int start, int maximum, double progress);
// The two hit-point values show a different number of whole hearts.
bool refillHeartsDiffer(int a, int b);

// The hero floats up in the station's blue glow while its hit points fill
// to the maximum, the light dims and returns; the station is switched off
// at the end. The main phase of "refill".
class PhaseRefill : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    int startHp = 0;
    Sprite* lightSprite = nullptr;
    Sprite* glowSprite = nullptr;
    Sprite* runesSprite = nullptr;
    double rise = 3.5;
    double fall = 2.6;
    uint32_t companion = 0;
    float lightness = 1;
};

// The drink's segments (seconds, 6.6 in all), and the companion's run from
// where it stands to beside the hero: four stops at the start, then a
// zig-zag to 15 units before the hero's face and 2 below.
const std::vector<double>& drinkSegments();
std::vector<V3f> drinkPath(const V3f& from, const V3f& hero, bool heroFlipped);

// The hero drinks from the cup and the game is saved; the companion
// complains and runs up; the fades after it are slow and the hero wakes
// lying in the destination. The main phase of "drink" and the hooks of
// "downToSwordless". (Flux_drink.cpp)
class PhaseDrink : public Phase {
public:
    PhaseDrink();
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    std::vector<V3f> path;
};

// Fits the hero's sword and companions to the area the transition enters:
// into a swordless area the sword leaves its slot and travelling companions
// stay behind (still owned); anywhere else they travel again. The heroes
// are made anew only when a companion's count changed.
void prepSwordless();
// Hero 0 holds the sword at its most, on slot 0 and out, and raises it.
void grantSword();

// The hero grips the sword in its stone: the sword and its trigger leave
// the area, the companion remarks, the others face the hero. While the
// story's actions run in "liftSword2" the phase waits for them.
class PhaseLiftSwordBegin : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
};

// The light show of the raised sword: a beam comes down and widens, a halo
// and two lines of light cross at the sword's point, the camera shakes; at
// its end the sword is the hero's.
class PhaseLiftSwordEnd : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    // The beam's x offset (game pixels) and the sword's point in the hero
    // sprite's own coordinates, by whether the hero faces left.
    static float beamOffset(bool flipped);
    static gx::Vec2 swordPoint(bool flipped);

    double total = 0;  // the phase's length in seconds
};

// The box of an item just obtained: its picture, name, description and
// the buttons that use it or open the inventory. It waits for a commit
// button released after its least showing time; select leads on to the
// gear screen.
class PhaseItem : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
    bool cleanupForMenu() override;

    // The box's closing animation.
    void initiateEnd();
    // Hero 0 strikes the celebrate pose unless it holds a pose already.
    static void celebrate();
    // Seconds the box stays before it may be dismissed, and how long it
    // then takes to close.
    static double minShowTime(bool permadeath) { return permadeath ? 0.5 : 1.0; }
    static double closeTime(bool permadeath) { return permadeath ? 0.215 : 0.618; }

    gx::LayerColor* box = nullptr;
    bool done = false;
    bool celebrating = false;
    bool openGear = false;
    double startTime = 0;
    double showTime = 1.0;
    // The prompts of the last box, left to right: "use" and "inventory".
    std::vector<std::string> prompts;
};

// Puts the hero's crafting ingredient of slot (0 or 1) down beside the
// smith's table; with both down the smith scans them and crafts, or refuses
// after 1.4 s while the area's pickups flash.
void placeItem(System::Ent& hero, int slot);
// Hero 0 gets back the consumables the save slot recorded (never fewer
// than it holds) and its equipment is read again.
void restoreItems();

// Zero takes something: its mood and mode change over five segments.
class PhaseZeroSteal : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;

    uint32_t zero = 0;
};

// The hero leaves in a flash, by a teleport exit or with the teleport item
// (dropping its cube and choosing the destination on the map first).
class PhaseTeleportOut : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};

// Where the teleport cube lands from the hero, by its facing.
V3f teleportCubeOffset(bool flipped, bool north);

// The hero appears in the new area, and picks its cube up again when the
// item brought it; back at full health the area's refill is off.
class PhaseTeleportIn : public Phase {
public:
    PhaseTeleportIn();
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};

// Each elevator phase runs twice, in the area left and in the area reached,
// telling the two apart by the area's elevator kind; the platform (the
// area's stairs or elevator exit) carries the hero, with a beam and a hum.
class PhaseElevator : public Phase {
public:
    explicit PhaseElevator(bool up) : up(up) {}
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    const bool up;          // PhaseElevatorUp, else PhaseElevatorDown
    bool isUpArea = false;  // the current area's elevator goes up
    V3f exitPos;            // the platform's place at begin
};
class PhaseElevatorUp : public PhaseElevator {
public:
    PhaseElevatorUp() : PhaseElevator(true) {}
};
class PhaseElevatorDown : public PhaseElevator {
public:
    PhaseElevatorDown() : PhaseElevator(false) {}
};
// From the hero to the platform that carries it.
extern const V3f kElevatorHeroOffset;
// From the hero to the companion riding with it.
extern const V3f kVozElevateOffset;
// The platform follows the transition's hero.
void tickElevate();
// The named glow of the platform fades away.
void removeElevatorGlow();

// The evil awakens: a story picture sinks between two fields of motes on
// the black screen, then fades; holding the skip button ends it early.
class PhaseEvilAwakening : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    // The opacity of the picture at progress p: full up to 5/6, then down
    // to 0 at the end.
    static int fadeOpacity(double p);

    Sprite* picture = nullptr;
    gx::Node* leftMotes = nullptr;
    gx::Node* rightMotes = nullptr;
    gx::Label* holdLabel = nullptr;
    double holdTime = 0;
};

// The statue topples: the screen shakes, the heroes step back, and at
// 0.942 s the statue falls across five times its width.
class PhaseStatueFalls : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};
// The named place "Brutus" leaves the overworld and the hero's "brutus".
void clearBrutus();

// The hero mounts the bike and rides off to the right, faster and faster,
// never further than half the area's width; the companion drifts after.
class PhaseBikeMount : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;

    static constexpr double kSeconds = 4.0;
    static constexpr float kLift = 12.0f;

    V3f mountPos;
    double mountLength = 0;
    double pause = 0;
};

// The scroll to the neighbouring area when the hero walks off an edge: the
// area left slides one screen away while the camera glides after it, the
// leading hero walks a short way in, the others follow on paths of their
// own, and music, light and ground colours blend across. The new area is
// current from the first update after begin; the old one's entities go at
// the end. The only phase of "slide".
class PhaseSlide : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    // The followers' grid paths from where they stand to beside the
    // leading hero, in the new area's coordinates.
    void pathfindHeroes();
    // Once after the update that follows begin: the new area becomes
    // current and is built, and the heroes' end places are fixed in it.
    void createNewArea();
    // Cuts the first follower's path into timed segments of the phase.
    void setDurations();
    // Moves position across the direction of travel, away from the
    // entry point's line, so followers do not stand on one another.
    void offsetHeroPos(float size, V3f& position, int follower) const;

    // The slide's length in seconds: boots make it shorter, and the stairs
    // tiles crossed add to it, at most four of each kind: the middle stairs
    // going north or south, the left and right ones going west or east.
    static double seconds(bool boots, CompassDir dir, int stairsMiddle, int stairsLeft, int stairsRight);
    // The achievement for sliding through a secret path: the night one
    // only into the overworld (z 0).
    static AchievementType secretPathAchievement(bool night, int newZ);

    CompassDir slideDir = kCompassNone;
    V2f entryPoint;
    float startMuffle = 0;
    int followSteps = 3;
    std::map<uint32_t, std::vector<V3f>> heroPaths;
    std::vector<double> segmentDurations;
};

// The screen darkens over the old area, and where the transition goes is
// settled: a story scene that can run turns it aside, and the end of such
// a detour takes it on to where it was going. Leaves the fade layer opaque,
// so what runs before the fade-in starts on a black screen.
class PhaseFadeout : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;
};

// The new area becomes current one update after begin and is built on the
// black screen; the heroes are placed by the kind of transition; the screen
// brightens and the fade layer goes.
class PhaseFadein : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;
    void onBeginAfterUpdate();

    gx::Vec2 blendCenter;

private:
    void placeHeroes(System::Ent& hero0, Area& oldArea, uint32_t exit);
    // Hero 0 goes to the saved teleport return point when it is a sound
    // value for this area.
    void placeAtTeleportReturn(System::Ent& hero0, const Area& area);
};

// The second hero's eid; 0 with one hero.
uint32_t secondHeroEid();
// The current area's stairs or elevator exit (the first such exit); 0 for
// none.
uint32_t findExit();
// Logs where the hero stands and every way out of the current area but its
// edges (stairs, elevators, doors to other places), each with its kind.
void logWaysOut(const char* who, const V3f& hero);
// The fade layer black, on top, in place, opaque and shown.
void resetFadeLayer();
// Whether leaving from for to stores the teleport return point: never from
// the same area, the ship, a home or refill area; from an entrance or the
// room before a boss only when the teleport item or the map sent the hero.
bool shouldStoreTeleportReturn(const V3i& from, const V3i& to, uint64_t fromFlags, ItemType item,
                               const std::string& text);
// The hero's place in area that the saved teleport return point gives:
// false for a value that is not five whole numbers or names another area.
bool teleportReturnFor(const std::string& saved, const V3i& area, V3f& out);
// The way heroes face arriving by stairs at tile (x, y) of an area of
// that size: east or west from stairs more than a quarter width off the
// middle column, else north or south by the half the stairs lie in.
CompassDir stairsFacing(int stairsX, int stairsY, int width, int height);
// The hero has reached a dungeon level: a first arrival at its entrance
// saves and grants the explorer's achievement (no save in a swordless one,
// nothing while a countdown runs); the level is reset and the heroes stand
// on its ground.
void arrivedDungeon();
// The hero has come back to the overworld: it is reset, and unless a
// teleport brought the hero (from anywhere but a goal still holding its
// item) the overworld's theme is asked for and the game saved.
void arrivedOverworld();

// The hero steps down onto the stairs, the light closing in on it; the
// fade-in's hooks then set it running off the stairs below, facing the
// area's middle from stairs at a side.
class PhaseDownstairs : public Phase {
public:
    PhaseDownstairs();
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    gx::Vec2 savedBlendCenter;

private:
    void arriveBegin();
    void arriveAfterUpdate();
};

// The way heroes run off the stairs they arrive by below, in column x of
// an area that wide: from stairs more than a quarter width off the middle
// towards the middle (east or west), else north.
CompassDir stairsArrivalFacing(int stairsX, int width);

// After the fade-in the hero climbs out of the stairs it arrived by.
class PhaseUpstairs : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    gx::Vec2 savedBlendCenter;
};

// The heroes walk a short scripted way before or after the main part of a
// transition: onto the stairs, off them, to the sword, into the elevator,
// to the spring, the bike or the place of an item, towards speakers. The
// phase only chooses where and how long; the engine walks them.
class PhaseWalkTo : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;

    // While an item is placed: the crafting slot being placed, -1 for none.
    int placeSlot = 0;
};

// The hero puts its drawn sword away before a transition; no time at all
// when it was not drawn.
class PhaseSheath : public Phase {
public:
    void begin(System::Ent& ent) override;
};

// The camera zooms in over a second (half a second and onto the sword for
// the sword's lifting).
class PhaseZoomin : public Phase {
public:
    void begin(System::Ent& ent) override;
};

// The camera zooms back out to the plain view when the phase ends, running
// on into the next phase.
class PhaseZoomout : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};

// A short scene in another area between two fades, after which the
// transition goes back where it came from, or on when the segue was a
// detour of stairs or an elevator. It lasts the seconds in fluxString (4.18
// without a number), longer or shorter in a few story areas; holding the
// skip button ends it. While it runs the heroes wait hidden, and with two
// switch doors in the area shown the doors tremble a little way open.
class PhaseSegue : public Phase {
public:
    PhaseSegue();
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    // The fade hooks: parking and hiding the heroes before the segue (only
    // while phases follow the fade-in), the staging of special areas, and
    // the heroes put back at the end of the fade-out after it.
    static void fadeinBegin();
    static void fadeinAfterUpdate();
    static void fadeoutEnd();
    // The first queued stairs or elevator phase gives the transition its
    // type back; without one the type stays.
    static void restoreInterruptedType();

    // Where each hero stood when a segue took it away, by entity id.
    static std::map<uint32_t, V3f> savedHeroPos;

    uint32_t leftSwitchDoor = 0;   // a switch door opening leftwards
    uint32_t rightSwitchDoor = 0;  // a switch door opening rightwards
    bool waitForStory = false;     // lasts while the story's scene runs
    gx::Label* holdLabel = nullptr;  // the hold-to-skip label; the scene owns it
    double holdTime = 0;

private:
    void findSwitchDoors();
};

// The camera back at the plain view at once, every passing effect gone.
void resetZoom();
