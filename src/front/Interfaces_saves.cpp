// The game menu of the title screen: the save slots with their pictures,
// erasing a slot, the choice of mode and the six-letter seed.
//
// The current slot changes whenever a slot entry is built or decorated
// (each picture reads its own slot and leaves slot 0 current), so every
// callback that acts on a slot names the slot it was built for and makes
// it current again before it acts.
#include "front/Interfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "components/GearComponent.h"
#include "front/Interface.h"
#include "front/SceneLayer.h"
#include "front/TitleLayer.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "services/Steam.h"
#include "actions/GXActionInstant.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "platform/GXFileUtils.h"
#include "scene/GXMenuItem.h"
#include "text/GXLabel.h"

namespace {

// Builds the title menu as a chain of screens, each a function that pushes Choice entries with
// callbacks onto the one shared Interface. From saves, a slot with a game starts at once, while an
// empty one leads through mode, which writes the mode into the slot, to seed, whose commit entry
// starts the new game. The erase screen lists the slots again, and eraseConfirm trims that same
// list down before asking yes or no. The letters typed live only in the text of the seed label, so
// typing, deleting, blinking and committing read them back through getMegaSeedLabel.
constexpr int kSlots = 3;
constexpr float kSlotStep = 0.1875f;
constexpr float kRowStep = 0.1094f;
const gx::Vec2 kSlotsOrigin(-0.4256f, 0.4167f);
// Marks the permadeath entry of the mode screen; the select hook there finds the entry by it, so
// it must differ from the 0 of the regular entry.
constexpr int64_t kPermadeathKey = 501;
// Sets the length for typing, display, word filtering and random seeds. The test against 5 in
// setMegaSeedLabel means the same length and has to change with it.
constexpr size_t kSeedLength = 6;


// The node the menu hangs under, found through the cursor, so it is null while there is no cursor.
// Both erase and eraseConfirm give up on null.
gx::Node* menuParent()
{
    Interface* widget = Interface::get();
    return widget->cursor != nullptr ? widget->cursor->getParent() : nullptr;
}

// Reads megaSeed from the current slot, so the caller has to make the slot current first. Slot 1
// without a seed gets the key "menuSlotB"; an empty slot reads "menuEmpty" in the saves list and
// nothing in the erase list.
std::string slotText(bool hasGame, bool select, int slot)
{
    if (hasGame) {
        const std::string seed = Game::getSaveGameKeyVal("megaSeed");
        // A game saved without a seed still needs a name to be chosen by.
        return !seed.empty() ? seed : Game::getLocalizedString(Kit::format("menuSlot%c", 'A' + slot));
    }
    return select ? Game::getLocalizedString("menuEmpty") : std::string();
}

void fadeInAfter(gx::Node* node, float delay, float seconds)
{
    Anims::fade(node, delay, seconds, 0, 255, false);
}

// A looping frame animation at x of the entry, each frame lasting delay.
void addFigure(gx::Node* parent, const std::string& pattern, float x, float delay)
{
    gx::Animation* animation = Kit::anim(pattern, 0.1f);
    gx::SpriteFrame* first = Kit::getSpriteFrame(animation, 0);
    // Without a first frame there is nothing to show, so the slot goes without this figure.
    if (first == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    Sprite* figure = Kit::sprite(first, "", true, gx::Vec2(x * px, -4 * px), gx::Vec2(0.5f, 0), parent, 11,
                                 gx::Color3B::WHITE);
    // Replaces the 0.1 given when the animation was made, so the caller's delay sets the pace.
    animation->setDelayPerUnit(delay);
    figure->runAction(gx::RepeatForever::create(gx::Animate::create(animation)));
    fadeInAfter(figure, 0.318f, 0.1f);
}

// The picture of a slot holding a game: play time, hero, companion,
// hearts and equipment, read from the slot's own inventory.
void decorateSlot(Choice& choice, int slot)
{
    if (choice.node == nullptr) {
        return;
    }
    // Everything taken from the save is read between this call and the return to slot 0 below; the
    // drawing after that uses only the local copies. A new value from the slot must be read inside
    // this stretch.
    Game::setSaveGameIndex(slot);
    Area blank;
    GearComponent gear;
    gear.load();
    // A hand-edited slot may claim any counts: the item table's limits hold.
    gear.clamp();
    gear.loadEquipment(blank);
    const Interfaces::SlotSummary summary = Interfaces::summarizeSlot(Game::getSaveGameKeyVal("mode"),
                                                          Game::getSaveGameKeyVal("time"), gear.countLifeContainers());
    std::array<std::string, 4> frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = Constants::getItemSpriteFrameName(gear.getCraftedItem(gear.equipped[i], blank));
    }
    const int swords = gear.count(kItemSword);
    const int voz = gear.count(kItemVoz);
    const int velle = gear.count(kItemVelle);
    Game::setSaveGameIndex(0);

    choice.color = summary.color;
    if (choice.label != nullptr) {
        choice.label->setColor(summary.color);
    }
    gx::Node* node = choice.node;
    const auto px = static_cast<float>(Kit::pixel());
    const auto s = static_cast<float>(slot);
    if (summary.showsTime) {
        gx::Label* time = Kit::labelGlitch(node, kFontSmall, Kit::formatTime(summary.seconds), gx::Vec2(15 * px, 4 * px),
                                           gx::Vec2(0, 0.5f), 11, 0, s * 0.1f + 6.7650805f);
        time->setColor(summary.color);
        fadeInAfter(time, 0.318f, 0.1f);
    }
    // The frame delay grows with the slot number, 1.318, 1.418 and 1.518 for slots 0 to 2, so the
    // figures of different slots do not step in unison.
    addFigure(node, swords >= 1 ? "VodBoredSHatSheath#.png" : "VodIdleSHat#.png", 108, s * 0.1f + 1.318f);
    // A count of 1 is not enough: a companion is drawn from 2 on, and Voz is the one shown when
    // both counts reach it.
    if (voz > 1 || velle > 1) {
        addFigure(node, voz >= 2 ? "VozIdle#.png" : "VelleIdle#.png", 127, s * 0.1f + 0.5f);
    }
    const std::vector<gx::Vec2> hearts = Interfaces::heartPositions(summary.hearts, px);
    for (size_t j = 0; j < hearts.size(); ++j) {
        Sprite* heart = Kit::sprite(nullptr, "HudLifeFull.png", true, hearts[j], gx::Vec2::ZERO, node, 11,
                                    gx::Color3B::WHITE);
        fadeInAfter(heart, 0.318f + 0.02f * static_cast<float>(j), 0.1f);
    }
    // One x for each of the four equipment frames. An empty frame name leaves its place free
    // rather than moving the later items up.
    const float xs[] = {239, 256, 273, 290};
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].empty()) {
            continue;
        }
        Sprite* item = Kit::sprite(nullptr, frames[i], true, gx::Vec2(xs[i] * px, 14 * px), gx::Vec2::ANCHOR_MIDDLE,
                                   node, 11, gx::Color3B::WHITE);
        // The fade lengthens with the hearts so that the items finish just after the last one:
        // with 3 hearts the last is full at 0.318 + 0.04 + 0.1 = 0.458, the items at 0.318 + 0.16
        // = 0.478.
        fadeInAfter(item, 0.318f, 0.1f + 0.02f * static_cast<float>(summary.hearts));
    }
}

// An empty slot goes on to the mode screen, which picks up the slot made current here. For a saved
// game the seed is read before startGame, while this slot is certain to be current, and is
// reported afterwards.
void chooseSlot(int slot)
{
    Game::setSaveGameIndex(slot);
    if (!Game::hasSaveGame(slot)) {
        Interfaces::mode();
        return;
    }
    const std::string seed = Game::getSaveGameKeyVal("megaSeed");
    if (TitleLayer* title = TitleLayer::get()) {
        title->startGame();
    }
    Kit::startLevelAnalytics(seed);
}

// Leaves the slot current on purpose, because eraseConfirm takes its slot number from there. A
// slot that holds no game sends the player back to the saves list.
void markSlotForErase(int slot)
{
    Game::setSaveGameIndex(slot);
    if (Game::hasSaveGame(slot)) {
        Interfaces::eraseConfirm();
    } else {
        Interface::get()->show(&Interfaces::saves, menuParent());
    }
}

}  // namespace

namespace Interfaces {

// Turns the raw save texts into what the picture shows. For "90.5" strtod stops at the end of the
// text and the time is shown; "12x" stops early and "nan" is not finite, so both count as 0
// seconds and show nothing. A time of 1 second or less is hidden too. Negative container counts
// are raised to 0 before the 3 basic hearts are added, so 5 containers give 8 hearts.
SlotSummary summarizeSlot(const std::string& mode, const std::string& time, int lifeContainers)
{
    SlotSummary summary;
    summary.permadeath = mode == "permadeath";
    summary.color = summary.permadeath ? kPermadeathColor : kFontColor;
    const char* start = time.c_str();
    char* end = nullptr;
    const double seconds = time.empty() ? 0 : std::strtod(start, &end);
    // Text that is not wholly a number shows no time.
    const bool number = !time.empty() && end != nullptr && *end == '\0' && std::isfinite(seconds);
    summary.seconds = number ? seconds : 0;
    summary.showsTime = number && seconds > 1;
    summary.hearts = std::max(0, lifeContainers) + 3;
    return summary;
}

// Lays the hearts out in rows of seven, 10 apart, and raises the whole block by 4 once a second
// row is needed. With 9 hearts at pixel 1, the first row starts at (148, 12) and heart index 7
// starts the second at (148, 2). A count of 0 gives an empty list.
std::vector<gx::Vec2> heartPositions(int count, float pixel)
{
    std::vector<gx::Vec2> positions;
    const float raise = count > 7 ? 4.0f : 0.0f;
    for (int j = 0; j < count; ++j) {
        positions.emplace_back(static_cast<float>(148 + 10 * (j % 7)) * pixel,
                               static_cast<float>(8 - 10 * (j / 7)) * pixel + raise);
    }
    return positions;
}

void saves()
{
    // Comes before the title check, so changed settings are written even when no list is built.
    // The settings screen leads back here, which makes this the point where its changes are saved.
    Game::flushSettings(true);
    Interface* widget = Interface::get();
    if (TitleLayer::get() == nullptr) {
        return;
    }
    widget->screen = &saves;
    widget->backScreen = nullptr;
    gx::Vec2 position = kSlotsOrigin;
    // The call moves position below the three slots, to 0.4167 - 3 * 0.1875 = -0.1458. The erase
    // entry takes that row if a game exists and pushes settings down to -0.2552; otherwise
    // settings stands there itself.
    const int games = addSaveChoices(*widget, position, true);
    if (games > 0) {
        Choice& erase = widget->pushChoice();
        erase.position = position;
        erase.text = Game::getLocalizedString("menuErase");
        erase.onChange = [](Choice&, bool) { Interfaces::erase(); };
        position.y -= kRowStep;
    }
    Choice& settingsEntry = widget->pushChoice();
    settingsEntry.position = position;
    settingsEntry.text = Game::getLocalizedString("menuSettings");
    settingsEntry.nextScreen = &Interfaces::settings;
    position.y -= kRowStep;
    Choice& quit = widget->pushChoice();
    quit.position = position;
    quit.text = Game::getLocalizedString("menuQuitDesktop");
    quit.nextScreen = [] {
        if (TitleLayer* layer = TitleLayer::get()) {
            layer->doExit();
        }
    };
}

// Pushes one entry per slot in slot order, moves position down past them, and returns how many
// slots hold a game. With select the entries start a game, without it they lead to erasing. Slot 0
// is current on return, so a caller that needs another slot has to set it again.
int addSaveChoices(Interface& widget, gx::Vec2& position, bool select)
{
    TitleLayer* title = TitleLayer::get();
    const auto px = static_cast<float>(Kit::pixel());
    for (int slot = 0; slot < kSlots; ++slot) {
        Game::setSaveGameIndex(slot);
        const bool hasGame = Game::hasSaveGame(slot);
        Choice& choice = widget.pushChoice();
        choice.position = position;
        choice.size = gx::Size(title != nullptr ? title->getWindowSize().width : 0, 36 * px);
        position.y -= kSlotStep;
        choice.text = slotText(hasGame, select, slot);
        if (select) {
            choice.nextScreen = [slot] { chooseSlot(slot); };
        } else {
            choice.onChange = [slot](Choice&, bool) {
                // Taken out of the closure first, because the confirm screen removes entries from
                // the list and this callback may go with its entry.
                const int chosen = slot;
                markSlotForErase(chosen);
            };
            // There is nothing to erase in an empty slot, so its entry is disabled on update. A
            // slot with a game gets the decorating callback below instead, and the two conditions
            // exclude each other.
            if (!hasGame) {
                choice.onUpdate = [](Choice& self) { Interfaces::disableChoice(self); };
            }
        }
        if (hasGame) {
            choice.onUpdate = [slot](Choice& self) { decorateSlot(self, slot); };
        }
    }
    int games = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        Game::setSaveGameIndex(slot);
        games += Game::hasSaveGame(slot) ? 1 : 0;
    }
    Game::setSaveGameIndex(0);
    return games;
}

// Runs from an onChange callback, not as a nextScreen, so it clears, creates and selects by
// itself, where saves, mode and seed only push their entries.
void erase()
{
    Interface* widget = Interface::get();
    // Fetched before the clear, which may take away the cursor that the parent is found through.
    gx::Node* parent = menuParent();
    if (parent == nullptr || TitleLayer::get() == nullptr) {
        return;
    }
    playCommonSound("dialogueClose");
    widget->clear(0);
    widget->init();
    widget->flags |= Interface::kWarning;
    widget->screen = &erase;
    widget->backScreen = &saves;
    widget->createHook = nullptr;
    gx::Vec2 position = kSlotsOrigin;
    (void)addSaveChoices(*widget, position, false);
    Choice& back = widget->pushChoice();
    back.position = gx::Vec2(-0.4256f, -0.36f);
    back.text = Game::getLocalizedString("menuBack");
    back.nextScreen = &saves;
    widget->create(*parent, 0.5f);
    widget->select(0);
}

void eraseConfirm()
{
    Interface* widget = Interface::get();
    gx::Node* parent = menuParent();
    // The erase list has four entries, three slots and Back. With two or fewer the confirmation
    // was not reached from that list, and nothing is changed.
    if (parent == nullptr || widget->choices.size() <= 2) {
        return;
    }
    // The slot to erase is the one current now, chosen in the erase list;
    // building and decorating entries changes the current slot later, so
    // "yes" erases this one by its number.
    const int slot = Game::getSaveGameIndex();
    playCommonSound("dialogueClose");
    widget->screen = &eraseConfirm;
    widget->backScreen = &saves;
    // The last entry is Back, pushed after the slots by erase. It goes first, so that only slot
    // entries are left for the steps below.
    if (widget->choices.size() != 1) {
        (void)widget->removeChoice(static_cast<int>(widget->choices.size()) - 1, 0.309f);
    }
    // The slot number serves as the entry's index, which holds because erase clears the list and
    // then adds the slots first and in order. The chosen entry stays visible but disabled.
    if (slot < static_cast<int>(widget->choices.size())) {
        Interfaces::disableChoice(widget->choices[static_cast<size_t>(slot)]);
    }
    // Starts at the last slot, kSlots - 1, and runs downward so that a removal cannot shift
    // entries still to be visited. For slot 1, index 2 is handled, 1 is kept, then 0 is handled.
    for (int index = 2; index >= 0; --index) {
        if (index != slot && index < static_cast<int>(widget->choices.size()) &&
            widget->choices[static_cast<size_t>(index)].onChange) {
            (void)widget->removeChoice(index, 0.2f);
        }
    }
    widget->createHook = [](gx::Node& where, float) {
        Interface* menu = Interface::get();
        const gx::Vec2 at = Interface::getPosition(where, 0, -0.125f);
        gx::Label* heading = Kit::labelGlitch(&where, kFont, Game::getLocalizedString("menuConfirm"), at,
                                              gx::Vec2::ANCHOR_MIDDLE, 11, 0, 21.13108f);
        heading->setScale(kFont.scale * kMenuFontScale);
        heading->setColor(applyTone(menu->textColor, 0.707f));
        menu->extraItems.push_back(heading);
    };
    Choice& yes = widget->pushChoice();
    yes.position = gx::Vec2(-0.1488f, -0.2708f);
    yes.text = Game::getLocalizedString("menuYes");
    yes.nextScreen = [slot] {
        // Must come right before the erase: eraseSaveGame takes no slot number, and decorating an
        // entry has left slot 0 current.
        Game::setSaveGameIndex(slot);
        Kit::log("Menu: erasing slot %d\n", slot);
        Game::eraseSaveGame();
        (void)Game::flushSaveGame();
        Interfaces::saves();
    };
    Choice& no = widget->pushChoice();
    no.position = gx::Vec2(0.1488f, -0.2708f);
    no.text = Game::getLocalizedString("menuNo");
    no.nextScreen = &saves;
    widget->create(*parent, 0.5f);
    // The last entry is No, so confirming without moving the selection erases nothing.
    widget->select(static_cast<int>(widget->choices.size()) - 1);
}

void mode()
{
    Interface* widget = Interface::get();
    widget->screen = &mode;
    widget->backScreen = &saves;
    // Kept by value in the entries' callbacks, since the current slot may have changed by the time
    // one of them runs. The screen therefore has to be built while the chosen slot is current.
    const int slot = Game::getSaveGameIndex();
    // Recolors all entries on each selection: permadeath gets its warning color only while it is
    // itself selected, and everything else gets the normal text color.
    widget->selectHook = [](Choice& selected) {
        Interface* menu = Interface::get();
        for (Choice& choice : menu->choices) {
            choice.color = choice.key == kPermadeathKey && selected.key == kPermadeathKey ? kPermadeathColor
                                                                                          : menu->textColor;
            if (choice.label != nullptr) {
                choice.label->setColor(choice.color);
                if (choice.key == selected.key) {
                    // An action still running on the selected label could change the color just
                    // set.
                    choice.label->stopAllActions();
                }
            }
        }
    };
    widget->createHook = [](gx::Node& parent, float) {
        Interface* menu = Interface::get();
        gx::Label* heading = Kit::label(&parent, kFont, Game::getLocalizedString("menuGameMode"),
                                        Interface::getPosition(parent, -0.025f, 0.1958f), gx::Vec2::ANCHOR_MIDDLE, 11);
        heading->setScale(kFont.scale * kMenuFontScale);
        heading->setColor(applyTone(menu->textColor, 0.707f));
        menu->extraItems.push_back(heading);
    };
    const struct {
        const char* textKey;
        const char* value;
        int64_t key;
        float y;
    } kModes[] = {{"menuRegular", "regular", 0, 0.05f}, {"menuPermadeath", "permadeath", kPermadeathKey, -0.0958f}};
    for (const auto& entry : kModes) {
        Choice& choice = widget->pushChoice();
        choice.key = entry.key;
        choice.position = gx::Vec2(-0.1292f, entry.y);
        choice.text = Game::getLocalizedString(entry.textKey);
        const std::string value = entry.value;
        choice.nextScreen = [slot, value] {
            // The mode is stored in the slot before the seed screen opens, because the commit
            // entry there hands only the seed to newGame. The slot also stays current for seed,
            // which reads it when it is built.
            Game::setSaveGameIndex(slot);
            Game::setSaveGameKeyVal("mode", value);
            (void)Game::flushSaveGame();
            Interfaces::seed();
        };
    }
}

// ---- the seed ---------------------------------------------------------------------------

void getSeedMarkers(char& blank, char& cursor)
{
    if (Game::getStringSetting("language", false) == "en") {
        blank = '_';
        cursor = ' ';
    } else {
        blank = '-';
        cursor = '_';
    }
}

// Pads the seed to six characters and blinks the next free place once every two seconds. With
// "ABC" and the English markers it gives "ABC___" at 0.5 seconds and "ABC __" at 1.5. A full seed
// comes back unchanged.
std::string seedDisplay(const std::string& seed, double now, char blank, char cursor)
{
    std::string shown = seed;
    if (shown.size() < kSeedLength) {
        shown += std::fmod(now, 2.0) < 1 ? blank : cursor;
    }
    while (shown.size() < kSeedLength) {
        shown += blank;
    }
    return shown;
}

// Finds the seed label by the layout that the create hook of seed builds: exactly two extra items,
// the first with exactly one child. On any mismatch it returns null and an empty seed, so callers
// must test the pointer before taking the seed as merely untyped.
gx::Label* getMegaSeedLabel(std::string& seed)
{
    seed.clear();
    const Interface* widget = Interface::get();
    if (widget->extraItems.size() != 2 || widget->extraItems[0] == nullptr ||
        widget->extraItems[0]->getChildrenCount() != 1) {
        return nullptr;
    }
    auto* label = dynamic_cast<gx::Label*>(widget->extraItems[0]->getChildren().at(0));
    if (label == nullptr) {
        return nullptr;
    }
    char blank = 0;
    char cursor = 0;
    getSeedMarkers(blank, cursor);
    seed = label->getString();
    replace(seed, blank, "");
    replace(seed, cursor, "");
    return label;
}

// Shows the text, and once it is six letters long flashes each letter white and back three times,
// 0.1 seconds each way, 0.6 in all. Each round ends on the text color, so the letters are left in
// it.
void setMegaSeedLabel(gx::Label* label, const std::string& text)
{
    if (label == nullptr) {
        return;
    }
    label->setString(text);
    if (text.size() <= 5) {
        return;
    }
    label->stopAllActions();
    const gx::Color3B color = Interface::get()->textColor;
    for (size_t j = 0; j < text.size(); ++j) {
        gx::Sprite* letter = label->getLetter(static_cast<int>(j));
        if (letter == nullptr) {
            continue;
        }
        letter->runAction(gx::Repeat::create(
            gx::Sequence::create(gx::TintTo::create(0, 255, 255, 255), gx::DelayTime::create(0.1f),
                                 gx::TintTo::create(0, color.r, color.g, color.b), gx::DelayTime::create(0.1f), nullptr),
            3));
    }
}

// Returns true only when a letter was removed. False covers both an empty seed and a missing
// label, and the back hook and the backspace entry both take it as the sign to return to the mode
// screen.
bool shortenMegaSeed()
{
    std::string seed;
    gx::Label* label = getMegaSeedLabel(seed);
    if (label == nullptr || seed.empty()) {
        return false;
    }
    seed.pop_back();
    label->setString(seed);
    Kit::log("Menu: the seed reads %s\n", seed.c_str());
    return true;
}

// Keeps only lines of exactly six bytes: "CASTLE" stays, "LANTERN" is dropped. Seeds picked from
// this list therefore need no length check.
std::vector<std::string> parseSeedWords(const std::string& text)
{
    std::vector<std::string> pieces;
    split(text, '\n', pieces, true);
    std::vector<std::string> words;
    for (const std::string& piece : pieces) {
        if (piece.size() == kSeedLength) {
            words.push_back(piece);
        }
    }
    return words;
}

// Works in turns of three by wordIndex: remainders 0 and 1 take a word from the list, 2 takes
// random letters. The words are read on first need and kept in state; if none were found, the next
// word turn tries again.
void suggestSeed(SeedSuggestions& state, const std::function<std::string()>& readWords, std::string& seed)
{
    seed.clear();
    if (state.wordIndex % 3 != 2) {
        if (state.words.empty() && readWords) {
            state.words = parseSeedWords(readWords());
        }
        if (!state.words.empty()) {
            seed = uppercase(state.words[static_cast<size_t>(drandu(state.words.size()))]);
        }
    }
    // Also serves as the fallback when no word was found, since the seed is then still empty; a
    // six-letter word skips it. A candidate containing one of notWords is thrown away, and after
    // ten rejected tries the seed stays empty.
    for (int tries = 0; tries < 10 && seed.size() < kSeedLength; ++tries) {
        seed.clear();
        for (size_t i = 0; i < kSeedLength; ++i) {
            seed += static_cast<char>('A' + drandu(26));
        }
        for (const std::string& word : state.notWords) {
            if (contains(seed, word)) {
                seed.clear();
                break;
            }
        }
    }
    ++state.wordIndex;
}

void getRandomSeed(std::string& seed)
{
    // Lives for the whole run, so the turns continue from one suggestion to the next and the word
    // list is kept once it has been read.
    static SeedSuggestions state;
    suggestSeed(
        state,
        [] {
            gx::FileUtils* files = gx::FileUtils::getInstance();
            const std::string path = files != nullptr ? files->fullPathForFilename("Seeds.txt") : std::string();
            return path.empty() ? std::string() : files->getStringFromFile(path);
        },
        seed);
}

void seed()
{
    Interface* widget = Interface::get();
    widget->flags |= Interface::kGrid;
    widget->screen = &seed;
    const int slot = Game::getSaveGameIndex();
    const std::string language = Game::getStringSetting("language", false);
    const auto px = static_cast<float>(Kit::pixel());

    // Each back step first removes one letter and returns an empty Screen. With "AB" typed, two
    // steps empty the seed and the third returns mode.
    widget->backHook = []() -> Screen {
        if (shortenMegaSeed()) {
            return Screen();
        }
        return &mode;
    };
    widget->tickHook = [](double) {
        std::string typed;
        gx::Label* label = getMegaSeedLabel(typed);
        if (label != nullptr) {
            char blank = 0;
            char cursor = 0;
            getSeedMarkers(blank, cursor);
            const std::string shown = seedDisplay(typed, Kit::time(), blank, cursor);
            // The text is set only when it differs. A full seed is displayed as itself, so the
            // tick leaves the label alone while its letters flash.
            if (label->getString() != shown) {
                label->setString(shown);
            }
        }
        return true;
    };
    widget->createHook = [](gx::Node& parent, float) {
        Interface* menu = Interface::get();
        gx::Node* holder = gx::Node::create();
        holder->setPosition(Interface::getPosition(parent, -0.1518f, 0.2917f));
        parent.addChild(holder, 11);
        // The first text is "_", which is one of the two markers in every language, so it reads
        // back as an empty seed until the first tick redraws it.
        gx::Label* label = Kit::labelGlitch(holder, kFont, "_", gx::Vec2::ZERO, gx::Vec2(0, 0.5f), 12, 0, 0);
        label->setScale(2 * kFont.scale);
        label->setColor(menu->textColor);
        gx::Node* prompt = gx::Node::create();
        prompt->setPosition(Interface::getPosition(parent, -0.378f, 0.4219f));
        parent.addChild(prompt, 11);
        gx::Label* text = Kit::labelGlitch(prompt, kFont, Game::getLocalizedString("menuEnterMegaSeed"), gx::Vec2::ZERO,
                                           gx::Vec2(0, 0.5f), 12, 0, 21.13108f);
        text->setScale(kFont.scale);
        text->setColor(applyTone(menu->textColor, 0.707f));
        // The order matters: getMegaSeedLabel expects the holder at index 0 and exactly two items,
        // so another extra item here would stop typing from working.
        menu->extraItems.push_back(holder);
        menu->extraItems.push_back(prompt);
    };

    gx::Vec2 position(-0.378f, 0.1042f);
    // Expects to be called once per entry with consecutive indexes, as it carries the position
    // from one call to the next and starts a new row after every kGridColumns entries.
    const auto place = [&position](Choice& choice, int index) {
        choice.position = position;
        if ((index + 1) % Interface::kGridColumns == 0) {
            position.x = -0.378f;
            position.y -= 0.1458f;
        } else {
            position.x += 0.119f;
        }
    };
    int index = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter, ++index) {
        Choice& choice = widget->pushChoice();
        choice.text = std::string(1, letter);
        choice.size = gx::Size(40 * px, 28 * px);
        place(choice, index);
        choice.onChange = [letter](Choice&, bool) {
            std::string typed;
            gx::Label* label = getMegaSeedLabel(typed);
            // A seventh letter is ignored, as is a key pressed while the label cannot be found.
            if (label == nullptr || typed.size() >= kSeedLength) {
                return;
            }
            typed += letter;
            label->setString(typed);
            Kit::log("Menu: the seed reads %s\n", typed.c_str());
            if (typed.size() == kSeedLength) {
                setMegaSeedLabel(label, typed);
                Interface* menu = Interface::get();
                // Jumps to the commit entry once the seed is full, which relies on commit being
                // the last entry pushed.
                menu->select(static_cast<int>(menu->choices.size()) - 1);
            }
        };
    }
    const float smallScale = language == "fr" || language == "es" ? 0.7f * kMenuFontScale : kMenuFontScale;
    Choice& backspace = widget->pushChoice();
    backspace.text = Game::getLocalizedString("menuBackspace");
    backspace.size = gx::Size(40 * px, 28 * px);
    backspace.scale = smallScale;
    place(backspace, index++);
    backspace.onChange = [](Choice&, bool) {
        if (!shortenMegaSeed()) {
            Interface::get()->show(&mode, menuParent());
        }
    };
    Choice& commit = widget->pushChoice();
    commit.text = Game::getLocalizedString("menuCommit");
    commit.size = gx::Size(40 * px, 28 * px);
    commit.scale = smallScale;
    place(commit, index++);
    commit.onChange = [slot](Choice&, bool) {
        std::string typed;
        gx::Label* label = getMegaSeedLabel(typed);
        if (label == nullptr) {
            return;
        }
        // With nothing typed, commit only fills in a suggestion and stops; a second press then
        // starts the game with it. One letter is enough to start, so a seed may be shorter than
        // six.
        if (typed.empty()) {
            getRandomSeed(typed);
            setMegaSeedLabel(label, typed);
            Kit::log("Menu: the seed suggested is %s\n", typed.c_str());
            return;
        }
        // Copied before the menu is cleared, since clearing can destroy this entry and the closure
        // that holds slot.
        const int chosen = slot;
        Kit::log("Menu: a new game in slot %d with the seed %s\n", chosen, typed.c_str());
        Game::setSaveGameIndex(chosen);
        Game::newGame(typed);
        Interface::get()->clear(0);
        if (TitleLayer* title = TitleLayer::get()) {
            title->startGame();
        }
    };
}

}  // namespace Interfaces
