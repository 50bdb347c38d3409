#pragma once
// The title screen and host of the main menu: a parallax landscape slides
// into place, the logo rises, and once the first key press has ended the
// menu opens (the save slots, or first a controller screen). While the menu
// is open a strip thanks the game's backers one name at a time. Left alone
// it starts attract mode: a recorded game played back.
//
// Made by Game's launch, the intro and the return to the menu, which add it
// to the run's one scene. It leaves by attract mode, by exit, by a restart
// to the intro, or by startGame (to the generation screen for a new game,
// else straight into play). Main thread only.
//
// Files: TitleLayer.cpp (building, the frame, the menu frame, leaving),
// TitleLayer_backers.cpp (the backer list and the thanks strip).

#include <cstdint>
#include <string>
#include <vector>

#include "front/SceneLayer.h"
#include "renderer/GXGeometry.h"

class Sprite;
namespace gx {
class Label;
class LayerColor;
class Node;
}  // namespace gx

class TitleLayer : public SceneLayer {
public:
    // How long each backer name of the thanks strip stays.
    static constexpr float kThanksPeriod = 4.03554f;
    TitleLayer();
    ~TitleLayer() override;
    static TitleLayer* create();
    // The title screen in the run's scene, or null.
    static TitleLayer* get();
    // Starts the title theme, unless the music's silence timer runs: then
    // the theme is playing already or another piece must not be cut.
    // Starting it sets a silence timer of the theme's length, so it starts
    // at most once per play-through of it.
    static void playMusic();
    // Hands the in-game menus and the ways back to the title and the intro
    // down to the transitions' phases (menuFrontEnd). Once at launch.
    static void connectPhases();
    // Starts decoding the title's page in the background (see
    // gx::TextureCache::decodeAhead), so that it is ready when the title is
    // made: a launch calls it before it opens its window.
    static void decodeAhead();

    // The menu's window: 0.8 of the window wide, 192 game pixels high.
    const gx::Size& getWindowSize() const { return windowSize; }
    // Opens the menu frame; the caller then shows a screen into menuNode.
    void showMenu();
    void hideMenu(float duration);
    // Closes the menu frame and fades the screen to the fade colour.
    void fadeOut(float duration);
    // Starts the current slot's game, new or saved; ignored within 1 s of
    // the last start and while a message box shows.
    void startGame();
    // Quits the program after a fade.
    void doExit();
    void forceRestart() override;
    void update(float dt) override;
    void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
    void doHelp() {}
    void doSwitchUser() {}
    void platformInitUser(bool& /*ready*/) {}

    // The backer list of a "Backers.txt" text: blank lines and "n/a" go,
    // names are cut to 32 bytes at a character boundary, and the gold tier
    // ends at the first name holding the marker (0: no gold tier).
    static std::vector<std::string> parseBackers(const std::string& text, const std::string& marker,
                                                 int& goldCount);
    // The text that thanks one backer; longer names (over 16 UTF-16 units)
    // use the longer text.
    static std::string thanksText(const std::string& name);
    // The seeded shuffle of the thanks strip: the order in which the n
    // names are shown, first element first.
    static std::vector<unsigned> shuffleBackers(unsigned n);

    // Seconds without input before attract mode starts.
    static double idleLimit();
    // The landscape's speed factor at s seconds after local midnight.
    static double timeOfDayFactor(double secondsOfDay);
    // The attract recording played next, by the index of the last one:
    // "Saves-attract<i>.txt", 0 again when the next does not exist.
    static std::string nextAttractFile(int& index);

    uint32_t inputEid = 0;
    gx::Size windowSize;
    gx::Node* menuNode = nullptr;
    gx::LayerColor* menuBackdrop = nullptr;
    gx::Label* thanksLabel = nullptr;
    gx::LayerColor* thanksStrip = nullptr;
    Sprite* logo = nullptr;
    gx::Label* versionLabel = nullptr;
    int goldBackerCount = 0;
    int backerIndex = 0;
    std::vector<std::string> backers;
    double lastInputTime = 0;
    double lastStartTime = 0;
    bool busy = false;
    bool menuPending = true;
    double startTime = 0;
    // The fixed step in which the menu last stepped.
    int lastMenuTick = -1;
    // When the screen began to be made (up time); its first frame on screen
    // is logged with the time it took.
    double madeAt = 0;

private:
    void thanksStep();
    void runAttractMode();
};
