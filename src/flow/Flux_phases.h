#pragma once
// The phases the game has so far, each the one long-lived object of its
// kind in the phase table (Phase::create makes them), and the small steps
// of other phases that these call. They read and write the transition
// engine's state as part of its unit. Main thread only.
//
//   Flux_doors.cpp   PhaseOpen, PhaseClose: the black doors of the screen
//   Flux_cutscenes.cpp PhaseCutscenes: the sequencer of the two below
//   Flux_intro.cpp   PhaseIntro: a new game's opening, handing over to "open"
//   Flux_outro.cpp   PhaseOutro: the story's close, handing over to the ending
//   Flux_refill.cpp  PhaseRefill, disableRefill: the refill station
//   Flux_drink.cpp   PhaseDrink: the drink from the cup and the waking after it
//   Flux_craft.cpp   PhaseCraft: the smith's craft from two ingredients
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
#include <utility>
#include <vector>

#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "flow/Phase.h"

class Area;
class Profile;
class Sprite;
namespace gx {
class Label;
class LayerColor;
class Node;
class Size;
class Texture2D;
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

// A scripted sequence of full-screen scenes, one step of 5.625 s each (a key
// repeated n times is one scene of n steps), a caption under each step,
// between letterbox bars and over the sequence's music; holding a or b
// skips the rest. The opening and the closing of the story derive from it:
// they name the scenes and their resources and stage each scene.
// (Flux_cutscenes.cpp)
class PhaseCutscenes : public Phase {
public:
    static constexpr double kSceneSeconds = 5.625;
    static constexpr double kFadeSeconds = 1.40625;
    // Where the music jumps when the sequence is skipped: its closing bars.
    static constexpr double kSkipMusicPosition = 202.53;

    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;

    // Fills scenes, textKey, spriteSheets, bankFile, musicEvent and
    // musicSilence; never leaves scenes empty.
    virtual void setScenes() = 0;
    // The sequence is over (its last step, a skip or a restart): the world
    // goes back where it was and the cover closes over the screen.
    virtual void onDone();
    // Builds the scene of key into sceneNode; step is where it starts.
    virtual void setupScene(const std::string& key, int step) = 0;

    // Starts the next step.
    void nextScene();
    // How far the sequence is into the scene of key: the started steps of
    // it before sceneIndex over its steps less one, 0 for a one-step scene.
    float getScenePercent(const std::string& key) const;
    float getSceneTotal(const std::string& key) const;
    // Seconds the cover takes to clear at the start of the step.
    float getFadeDuration(int step) const;
    // A real area of the world behind the scene (the current one rebuilt
    // when the world refuses the position).
    void changeArea(const V3i& pos);
    // The area behind the scene goes; the world is back at returnPos.
    void clearArea();
    void slideCamera(double duration, const V3f& from, const V3f& to);
    // The light's centre at those fractions of the frame buffer.
    void setFocalPoint(float x, float y);
    // Every hero's sprite hidden: the scenes show no one of the play.
    static void hideHeroes();

    // The captions of a caption text: an empty one for step 0, then one per
    // line; three blanks in a row end a line too, empty lines are dropped.
    static std::vector<std::string> captionsOf(const std::string& text);

    std::vector<std::string> scenes;
    std::vector<std::string> captions;
    int sceneIndex = 0;  // steps started so far
    double sceneTimer = 0;
    double sceneDuration = kSceneSeconds;
    double fadeDuration = kFadeSeconds;
    gx::Node* sceneNode = nullptr;
    gx::Node* rootNode = nullptr;
    gx::LayerColor* coverLayer = nullptr;
    gx::Label* captionLabel = nullptr;
    bool done = false;
    gx::Label* holdLabel = nullptr;
    double holdTime = 0;
    // Sheet files (.plist) and one frame of each, which names its texture.
    std::vector<std::pair<std::string, std::string>> spriteSheets;
    std::string bankFile;
    std::string musicEvent;
    double musicSilence = 0;
    std::string textKey;
    V3i returnPos;
};

// A picture of a cut-scene on node: the named frame as pixel art, white,
// at global z (its whole part the local z). (Flux_intro.cpp)
Sprite* cutsceneSprite(gx::Node* node, const std::string& frame, const gx::Vec2& at, float z,
                       const gx::Vec2& anchor);
// The far star and its pulsing glows at the window's centre, drifting up
// by 4 over two steps; the opening's first scene and the closing's last.
void stageBellatrix(gx::Node* node, double sceneSeconds);

// A new game's opening: fifteen steps from a far star over the ship to the
// planet's surface and a lightning strike. One step after its end the
// "open" transition takes local player 0 into the current area.
// (Flux_intro.cpp)
class PhaseIntro : public PhaseCutscenes {
public:
    void setScenes() override;
    void onDone() override;
    void setupScene(const std::string& key, int step) override;
    void end(System::Ent& ent) override;
};

// The story's close after the final victory, staged partly in real areas of
// the world; whether the droidsmith was brought to 5 chooses the captions
// and two of its places. It hands over to the ending. (Flux_outro.cpp)
class PhaseOutro : public PhaseCutscenes {
public:
    void setScenes() override;
    void setupScene(const std::string& key, int step) override;
    void end(System::Ent& ent) override;
    // Whether a droidsmith count of s repairs Voz.
    static bool isFixed(int droidsmith) { return droidsmith >= 5; }
};

// One cut-scene told by the asset profile that fluxString names ("SceneSword"
// when the sword is lifted): up to 21 animated picture layers on the lower
// letterbox bar, their motion, the profile's music and fades. A profile
// without a duration gives a tenth of a second of nothing. A hold of b
// skips to a one-second fade. (Flux_cutscene.cpp)
class PhaseCutscene : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;

    // The profile's timing: the whole length, the lead-in (a fade to black
    // before the pictures, only without a crossfade in a cut-scene of its
    // own), fades, the hold between them, the picture's height between the
    // bars and the bars' height in a frame buffer of that size.
    struct Timing {
        double duration = 0;
        bool crossfade = false;
        double fadeIn = 0;
        double fadeOut = 0;
        double letterbox = 0;
        double leadIn = 0;
        double hold = 0;
        double picture = 208;
        double barHeight = 0;
    };
    static Timing timing(const Profile& profile, bool cutsceneFlux, const gx::Size& frame);

    gx::Texture2D* layerTexture = nullptr;
    gx::Node* rootNode = nullptr;
    gx::Label* holdLabel = nullptr;
    double holdTime = 0;
    std::string musicEvent;
    bool done = false;
    std::string profileName;
    int run = 0;  // counts begins and ends, so late callbacks of a run ended know it
};

// A tenth of a second of black that clears the play field before the
// credits: the first phase of the ending. (Flux_cutscene.cpp)
class PhaseEnding : public Phase {
public:
    void begin(System::Ent& ent) override;
};

// The credits of a won game: the game recorded, the score tally's four
// rows, then the credits rolling up over a slideshow of the world's areas;
// holding down or a speeds the roll. The second phase of the ending; its
// end returns to the intro screen. (Flux_credits.cpp)
class PhaseCredits : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    // Records the finished game, stages the tally's rows and answers the
    // tally's length in seconds.
    float tallyScore(System::Ent& hero, float startDelay, float fadeTime, float showTime);
    // Builds the credits' lines, hidden; answers the roll's nominal length.
    float rollCredits();
    // Starts the slideshow of areas behind a darkened cover.
    void cycleAreas(float period, float fadeTime);

    // The score of the three fractions (time, map, items; 0..1): their mean
    // in millionths, a ninth more in permadeath.
    static int tallyScoreOf(float time, float map, float items, bool permadeath);
    // What a finished game is worth.
    struct Figures {
        double playTime = 0;  // seconds
        int timePct = 0;
        int mapPct = 0;
        int itemPct = 0;
        int score = 0;
        bool permadeath = false;
        int swords = 0;
        int shopper = 0;
    };
    // What it sends: the achievements in order, the boards with their
    // values, and whether the fastest time goes. The boards and the fastest
    // time only for trusted data (the check at launch matched).
    struct Records {
        std::vector<AchievementType> achievements;
        std::vector<std::pair<LeaderboardType, int>> boards;
        bool fastestTime = false;
    };
    static Records tallyRecords(const Figures& figures, bool checksum);
    // Leaves the won game in the save file and, as far as it is trusted,
    // at the community service.
    static void recordWin(const Figures& figures, const std::string& seed);
    // The "worldsCompleted" setting with seed added: sorted, each seed once
    // and followed by a blank; distinct gets their number.
    static std::string completedWorlds(const std::string& setting, const std::string& seed, int& distinct);

    // Where a line of the credits belongs.
    enum class Region { kOpening, kGold, kColumns, kTail, kSeparator };
    // The credits' lines from the opening, closing and engine texts and the
    // backers' file: opening lines, a separator, the gold tier in file
    // order, a separator, the others sorted (names over 37 bytes last), ten
    // separators and the closing lines.
    struct CreditsText {
        std::vector<std::string> lines;
        int opening = 0;  // lines of the opening text
        int gold = 0;     // names of the gold tier
        int backers = 0;  // the backer list with its separator
        Region region(int line) const;
    };
    static CreditsText creditsText(std::string opening, std::string closing, std::string engine,
                                   const std::string& backers);
    // One label per line, hidden, laid out from 60 game pixels below the
    // window's bottom edge downwards.
    void layoutCredits(const CreditsText& text);
    // The speed-up after a step with the button held or not (0..2), and the
    // roll's speed in frame-buffer pixels a second (32..256).
    static double nextSpeedUp(double speedUp, double step, bool held);
    static double rollSpeed(double speedUp);

    struct CreditRow {
        gx::Label* label = nullptr;
        gx::Vec2 position;      // the label's top middle, where it was last placed
        gx::Vec2 lastPosition;  // the same one step earlier
        gx::Color3B color;      // its base colour
        float layoutY = 0;      // its top before the roll began
    };
    std::vector<CreditRow> rows;
    // How far the roll has risen, and the run of rows inside the band
    // around the window (first, one past the last), the only ones a step
    // places and a frame draws.
    float rolled = 0;
    size_t shownFirst = 0;
    size_t shownEnd = 0;
    gx::LayerColor* coverLayer = nullptr;
    double elapsed = 0;
    double speedUp = 0;
    double tallyDuration = 0;
    bool rollDone = false;

private:
    static void cycleStep(int cycles);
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

// The craft's 17 segments in seconds (19.3 in all), each times 0.618 in a
// permadeath game.
std::vector<double> craftSegments(bool permadeath);

// The smith carries the two ingredients on the table to its bench, burns
// them under its laser, saws the crafted item and puts it back on the
// table; the achievement "craft" follows. With fewer than two items on the
// table the transition ends with begin. Queued by the item placement when
// the bench makes a recipe. (Flux_craft.cpp)
class PhaseCraft : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;

    uint32_t smith = 0;
    // Where the smith stands (A), saws (B), picks an ingredient up (C),
    // carries the first and second (D, E), where the crafted item appears
    // (F), where the smith waits and puts it down (G), and picks it up (H).
    gx::Vec2 start;
    gx::Vec2 bench;
    gx::Vec2 pickFrom;
    gx::Vec2 carryFirst;
    gx::Vec2 carrySecond;
    gx::Vec2 craftAt;
    gx::Vec2 wait;
    gx::Vec2 pickCrafted;
    // The ingredients while carried; after the crafting the crafted item.
    std::vector<uint32_t> items;
    Sprite* laser = nullptr;
    Sprite* runes = nullptr;
    // Where the ingredients lay on the table, and whether the bench had
    // lost its recipe by the time of the crafting.
    std::vector<V3f> carriedFrom;
    bool recipeGone = false;

private:
    void moveSmith(const gx::Vec2& from, const gx::Vec2& to, double a) const;
    void carry(size_t index, const V3f& offset) const;
    gx::Vec2 above(size_t index) const;
    void anchorItem(const gx::Vec2& anchor) const;
    void burn(bool first, Profile* smithProfile);
    void craft();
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
    PhaseItem() = default;
    ~PhaseItem() override;
    PhaseItem(const PhaseItem&) = delete;
    PhaseItem& operator=(const PhaseItem&) = delete;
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
