#pragma once
// The phases that stop play for a question or end a run: the pause menu
// with its quit confirmation, the plain quit to the title, the save
// question after a refill, and the deaths of the hero and of the companion.
// Also the two ways out of the play scene, to the title and to the intro.
//
// The menus themselves are the front end's (the menu widget and its
// screens), which sits above the transitions: the front end hands its
// operations down through menuFrontEnd() when the program starts
// (TitleLayer::connectPhases). Without them a phase asks nothing and takes
// the answer that loses nothing (continue, no save).
//
// The phase objects are the table's (Phase::create); the files are
// Flux_pause.cpp and Flux_death.cpp. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "flow/Phase.h"

class Sprite;
namespace gx {
class Label;
class LayerColor;
class Node;
class Size;
}  // namespace gx

// The in-game menu screens the phases open.
enum class FluxMenu : int {
    kNone = 0,
    kPause,        // 0 continue, 1 settings, 2 save and quit, 3 quit to the desktop
    kExitConfirm,  // 0 heading, 1 no, 2 yes
    kSavePrompt,   // 0 save, 1 do not
    kBuyConfirm,   // 0 buy, 1 do not
    kDeath,        // 0 continue, 1 quit
    kGear,         // the gear screen: ends with a chosen map place in the transition's text
};

// What the phases use of the front end. Each operation may be empty.
struct MenuFrontEnd {
    // Opens the screen in the node (the widget's show).
    std::function<void(FluxMenu, gx::Node*)> show;
    // One step of the open menu; false once it was answered or backed out.
    std::function<bool(double)> tick;
    // The screen shown, and the entry chosen (-1: backed out).
    std::function<FluxMenu()> screen;
    std::function<int()> selection;
    // Takes the menu away over the seconds (0: at once).
    std::function<void(float)> clear;
    // The menu's flags (the gear screen sets 0x10 while its cursor is on a
    // map place rather than an item).
    std::function<uint64_t()> flags;
    // A new title screen (with its music) or intro screen in the run's scene.
    std::function<void()> showTitle;
    std::function<void()> showIntro;
};
MenuFrontEnd& menuFrontEnd();
// Plays the sound of the common profile (menus opening and closing).
void playCommonFluxSound(const char* key);

// What the pause menu's answer asks for.
enum class PauseResult : int { kResume = 0, kSaveAndTitle = 1, kSaveAndExit = 2 };
// The answer as the menu closed on a screen with a selection: save and
// quit on the pause menu, yes on the quit confirmation; all else resumes.
PauseResult pauseResultFor(FluxMenu screen, int selection);

// The play scene is emptied, and after the next update the title screen
// shows with its music; or the intro screen. Nothing is saved here.
void returnToMenu();
void returnToIntro();

// Play stops under a dimmed screen and the pause menu; closing it resumes
// everything where it stopped, or saves and goes to the title or quits.
// During a recording's playback no menu shows: the playback ends and the
// intro returns, unsaved. The only phase of "pause".
class PhasePause : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
    bool cleanupForMenu() override;

    gx::Node* menuNode = nullptr;
    gx::LayerColor* dimLayer = nullptr;
    gx::Label* timeLabel = nullptr;
    PauseResult result = PauseResult::kResume;
};

// Leaves the game for the title at once. The only phase of "quit".
class PhaseQuit : public Phase {
public:
    void begin(System::Ent& ent) override;
    void end(System::Ent& ent) override;
};

// Asks whether to save; yes saves the area and the hero's hit points.
class PhaseSavePrompt : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;

    gx::Node* menuNode = nullptr;
    gx::LayerColor* dimLayer = nullptr;
    int result = -1;
};

// The hero's body rises over a darkening screen, the fear music starts
// and the death menu decides: continue in a rebuilt scene, or the title.
// A permadeath run always ends at the title with its slot erased.
class PhaseDeath : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void animate(double alpha) override;
    void end(System::Ent& ent) override;
    bool cleanupForMenu() override;

    // Seconds before the menu takes input: delay and one more.
    double inputDelay() const { return delay + 1; }

    gx::Node* menuNode = nullptr;
    gx::LayerColor* darkLayer = nullptr;
    Sprite* deathSprite = nullptr;
    Sprite* fearIcon = nullptr;
    int choice = 0;
    bool permadeath = false;
    double startTime = 0;
    float delay = 1.6f;
    bool fearMusicStarted = false;
};

// ---- gear and purchase (Flux_gear.cpp) ----------------------------------------------
// The music's "Muffle" during the gear screen's slide with remaining of
// slideTime seconds to go: opening rises from muffle to 1 along
// muffle f + (1 - f)^2, closing falls back along muffle (1 - f) + f^2,
// f being the share still to go.
float gearSlideMuffle(float muffle, double remaining, double slideTime, bool closing);
// The gear screen's map heading: every "#" of the text becomes the level,
// or "X" for a level above 9.
std::string gearMapHeading(std::string text, int level);

// The play view slides up and the gear screen shows below it with the
// map; closing slides it back. A map place chosen there starts a teleport
// (or, inside one, becomes its destination). The only phase of "gear".
class PhaseGear : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
    // Starts the closing slide.
    void close();
    // The sheet under the play view with the panel, its headings and map.
    void buildPanel(gx::Node& mainLayer, const gx::Size& fb, float panelY, uint16_t mask, uint16_t textMask,
                    int level);

    gx::Node* sheet = nullptr;
    gx::Node* panel = nullptr;
    Sprite* gearIcon = nullptr;
    bool closing = false;
    float slide = 0;
    double timer = 0;
    double slideTime = 0.618;
    float muffle = 0;
    std::string mapLabel;  // the map heading as shown
};

// Asks whether to buy the store's item (fluxItem); yes takes its price in
// diamonds, hands the item over and lasts as long as the store's purchase
// animation. The only phase of "buyConfirm".
class PhaseBuyConfirm : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
    void buy();

    gx::Node* menuNode = nullptr;
    gx::LayerColor* dimLayer = nullptr;
    int result = 0;
    bool done = false;
};

// The companion floats down before the hero and dies; without one the
// phase ends at once.
class PhaseVozDeath : public Phase {
public:
    void begin(System::Ent& ent) override;
    void animate(double alpha) override;

    std::vector<V3f> path;
};

// The story takes over the companion's farewell; the phase waits for it,
// then leaves the remains as the item the next phase shows.
class PhaseVozDeath2 : public Phase {
public:
    void begin(System::Ent& ent) override;
    void tick(double step) override;
    void end(System::Ent& ent) override;
};
