#pragma once
// The menu screens: each is a builder that fills the menu widget (see
// Interface.h), identified by its function. Also the front end's colours
// and the menus' key repeat.
//
// Files: Interfaces.cpp (colours, key repeat), Interfaces_saves.cpp (the
// save slots, erasing, the mode and the seed), Interfaces_controller.cpp
// (the binding screens), Interfaces_prompts.cpp (the in-game prompts),
// Interfaces_settings.cpp (the settings hub, graphics and input pages, the
// option tables), Interfaces_sound.cpp (the sound page),
// Interfaces_community.cpp (achievements, leaderboards, sign-up),
// Interfaces_gear.cpp (the gear screen).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Constants.h"
#include "runtime/gxTypes.h"
#include "renderer/GXVec2.h"

class Area;
class GearComponent;
class InputComponent;
class Interface;
struct Choice;
namespace gx {
class Label;
class Node;
}
namespace Kit {
struct Achievement;
struct Leaderboard;
}  // namespace Kit

// Menu text in the game.
extern const gx::Color3B kFontColorInGame;
extern const gx::Color3B kDefaultCursorColor;

namespace Interfaces {

// Menu text outside the game.
extern const gx::Color3B kFontColor;
extern const gx::Color3B kSaturatedCursorColor;
extern const gx::Color3B kAlternateCursorColor;
// Half-way between the menu text and a deep red.
extern const gx::Color3B kPermadeathColor;
extern const gx::Vec2 kMappingButtonOffset;

// Which directions count as pressed this step: a tap moves once on its
// release; a held direction after 0.333 s and then every 0.2 s; the release
// that ends a hold moves nothing within 0.333 s of the last repeat.
void runButtonRepeat(const InputComponent& input, bool& up, bool& down, bool& left, bool& right);
// The two clocks of the key repeat back to 0 (tests).
void resetButtonRepeat();

// The three save slots; confirming one makes it current and starts its game
// through the title screen, or for an empty slot asks for the mode and the
// seed of a new one. "Erase" lists the slots holding a game.
void saves();
// The three slot entries from position down (position moves); select
// false builds the erase list (empty slots disabled). Answers how many
// slots hold a game; slot 0 is current afterwards.
int addSaveChoices(Interface& widget, gx::Vec2& position, bool select);
// The erase list, and its confirmation for the current slot: "yes" erases
// that slot and no other, "no" (selected first) leads back to the slots.
void erase();
void eraseConfirm();
// Regular or permadeath for the current slot, then the seed.
void mode();
// The letter grid of the seed: up to six letters; an empty commit shows a
// suggestion, a second one starts the game with it.
void seed();

// What a slot's picture shows, from its "mode", "time" and life
// containers: the colour, the play time (only a number above 1 s) and the
// hearts (containers + 3).
struct SlotSummary {
    bool permadeath = false;
    gx::Color3B color;
    bool showsTime = false;
    double seconds = 0;
    int hearts = 3;
};
SlotSummary summarizeSlot(const std::string& mode, const std::string& time, int lifeContainers);
// The hearts of a slot in rows of seven, in the entry's pixels; more than
// seven are raised by 4 units (not pixels).
std::vector<gx::Vec2> heartPositions(int count, float pixel);

// The seed as the label shows it: the letters, a cursor place blinking
// between blank and cursor every second, blanks up to six.
std::string seedDisplay(const std::string& seed, double now, char blank, char cursor);
void getSeedMarkers(char& blank, char& cursor);
// The seed label of the seed screen (null when the screen is not built as
// it should be), and the letters typed.
gx::Label* getMegaSeedLabel(std::string& seed);
// Sets the text; six letters or more flash.
void setMegaSeedLabel(gx::Label* label, const std::string& text);
// Drops the last letter; false without a label or a letter.
bool shortenMegaSeed();
// The six-character lines of a words file.
std::vector<std::string> parseSeedWords(const std::string& text);
// What the suggestions remember: the words (read until there are some)
// and how many were made.
struct SeedSuggestions {
    std::vector<std::string> words;
    int wordIndex = 0;
    // What drawn letters may not spell; the file's words are not screened.
    std::vector<std::string> notWords{"FUCK", "SHIT", "CUNT"};
};
// Two suggestions of three are words of the file, upper case; the third,
// and any when there are no words, six random letters without a rude word
// (10 tries, then empty).
void suggestSeed(SeedSuggestions& state, const std::function<std::string()>& readWords, std::string& seed);
// suggestSeed over "Seeds.txt", kept for the run.
void getRandomSeed(std::string& seed);

// The in-game prompts, each read by its phase when it closes: the pause
// menu (0 continue, 1 settings, 2 save and quit, 3 quit to the desktop),
// its quit confirmation (2 yes), the save and purchase questions (0 yes).
void pause();
void exitConfirm();
void savePrompt();
void buyConfirm();
// An entry that the cursor passes over.
void disableChoice(Choice& choice);
// ---- the controller screens (Interfaces_controller.cpp) ----
// The binding panel for player 1 or 2 (ControllerInterface.h); the reset
// screens first delete that player's bindings. Back leads to the input page
// unless the opener sets another back screen (the title: the slots).
void controller1();
void controller2();
void controller1reset();
void controller2reset();
// controller1 or controller2 (the reset screens show as these).
bool isControllerScreen(void (*screen)());
// The death menu: continue (0) or quit (1); back does nothing here. In a
// permadeath run continue cannot be chosen.
void death();
// ---- the settings (Interfaces_settings.cpp, Interfaces_sound.cpp) ----
// The option tables the rows step through (no wrap); the language table is
// filled from the game's languages at the hub's first visit.
extern std::vector<std::string> kWindowOptions;
extern std::vector<std::string> kRatioOptions;
extern std::vector<std::string> kFPSOptions;
extern std::vector<std::string> kVsyncOptions;
extern std::vector<std::string> kQualityOptions;
extern std::vector<std::string> kHudOptions;
extern std::vector<std::string> kAchievementOptions;
extern std::vector<std::string> kPlayer2Options;
extern std::vector<std::string> kRumbleOptions;
extern std::vector<std::string> kPadSpeakerOptions;
extern std::vector<std::string> kBeepOptions;
extern std::vector<std::string> kLanguageOptions;
// The hub: the three pages, the community screens, the language row and the
// sign-up entry; back leads to the pause menu in the game, else the slots.
// A language change rebuilds it in the new language and ignores input for
// 0.7 s.
void settings();
// Window, shape, frame rate, quality, display and achievement pop-ups; the
// window and shape rows show a restart notice once they leave the value
// they had at their first showing in the run.
void graphics();
// The music and sound volumes (0 to 10, applied at once) and the low-health
// beep. While it shows, the music's clock runs in the pause transition.
void sound();
// The second player, rumble and the four controller screens.
void input();
// The window and shape values of the first showing forgotten (tests).
void resetFirstVisitValues();
// "menuLoading" when signed on to the community service, else its
// disconnected text.
const char* getLoadingStringKey();

// ---- the community screens (Interfaces_community.cpp) ----
// The achievement list (a placeholder until the service answers; hidden
// ones show once achieved) and its reset question.
void achievements();
void achievementsResetConfirm();
// The board list and the three boards, each rebuilt as its downloads arrive.
void leaderboards();
void leaderboardAny();
void leaderboard100();
void leaderboardScore();
// The answers of the community service (see Steam.h): each rebuilds its
// screen, and only while that screen shows (the achievement list only over
// its placeholder).
void achievementsAsync(Kit::Achievement* list, int count);
void leaderboardAsync(const Kit::Leaderboard& view, int unused);
// The sign-up entry: opens the page of the "signUpAddress" setting (only
// http and https addresses open) and returns to the hub.
void ssoMagic();
// The entries' scale on the sign-up screen.
float GetScaleSSO();
// The text's '|'-separated parts (empty ones dropped), each wrapped at 30
// characters and ended by a line feed.
std::string SplitString(const std::string& text);

// Local time "%Y.%m.%d @ %H:%M", framed "... " and " ..." for a hidden one.
std::string formatUnlockTime(uint64_t secondsSinceEpoch, bool hidden);
// How a board row marks its rank: up to four digits stand on a medal of
// tone 0.25 (one or two digits in the large font at x 16, three or four in
// the small one at x 20); longer ranks dim the medal to 0.5 and follow the
// details text instead.
struct RankMark {
    std::string text;
    bool numberOnMedal = true;
    bool bigNumber = true;
    float medalTone = 0.25f;
    float numberX = 16;
};
RankMark rankMark(int rank);
// A time board's milliseconds as a time with hundredths (format 1), a
// number board's score grouped by blanks (0), nothing for other formats.
std::string formatScore(int format, int score);
// A user name or details text from the network as it may be shown: valid
// UTF-8 only (else empty), control characters dropped, at most maxBytes
// without cutting a character.
std::string cleanNetworkText(const std::string& text, size_t maxBytes);

// ---- the gear screen (Interfaces_gear.cpp) ------------------------------------------
// The inventory of hero 0 during play: the six equipment slots, the other
// active items (one row of 11), the passive items, and the markers of the
// map beside them. An item is equipped by holding one of the six equipment
// buttons until the bar fills; a reachable marker confirmed twice ends the
// screen with its position text in the transition's string.
void gear();
// The items to show, equipped ones first: (item, passive).
void getGearItems(std::vector<std::pair<ItemType, bool>>& out);
void getGearItems(const Area& area, const GearComponent& gear, std::vector<std::pair<ItemType, bool>>& out);
// One step of the walk over the item types: false inside a family already
// listed or for an item not shown; else item may become the family's
// representative, next the first type after the family.
bool hasGearItem(const Area& area, const GearComponent& gear, int& item, int& next, bool& passive);
// The filled equipment slots of hero 0, and the widget's entries of
// active (node tag 0) and passive (node tag 1) items.
int getEquippedGearCount();
int getActiveGearCount();
int getPassiveGearCount();
gx::Node* findActiveItem(ItemType type);
gx::Node* findPassiveItem(ItemType type);
// The first item entry showing the type (directly or as its family's
// representative), or the entry of the node; -1 for none.
int getSelection(ItemType type);
int getSelection(gx::Node& node);
gx::Vec2 getItemPos(gx::Node& node);
// The builder's grid place of an item (in units of the screen's layer).
gx::Vec2 getItemPos(int index, bool equippedRow, bool passive, int columns);
// The item the entry would put on the slot; 0 when none may go there.
ItemType gearGetEquippableItem(int slot, int index);
// Puts the selected entry's item on the slot (or takes it off when it is
// there already); the screen is rebuilt 0.1 s later. False when nothing
// may go there.
bool gearEquipItem(int slot);
// The item just equipped while the screen is rebuilt after it; else 0.
extern int reloadItem;
// The seconds an equipment button must be held to equip.
double gearHoldTime();

}  // namespace Interfaces
