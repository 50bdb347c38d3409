// Saving the running game into the current slot and restoring it.
//
// Map: the text forms of a slot's values (positions, story); saving;
// playing a recording; loading the game.
#include "play/Game.h"

#include <algorithm>
#include <map>

#include "area/Area.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "play/Game_local.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "systems/InputSystem.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "systems/HealthSystem.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"
#include "flow/StoryActions.h"
#include "systems/RenderSystem.h"

namespace GameLocal {
// Taken from the slot's "mode" each time loadGame runs and answered by Game::isPermadeath; until
// the next load it keeps the value of the slot loaded last.
bool permadeath = false;
}  // namespace GameLocal

// ---- text forms ----------------------------------------------------------------------------

std::string GameLocal::positionsText(const std::vector<V3i>& positions)
{
    if (positions.empty()) {
        // A game that has visited nothing yet still holds a game: an empty
        // value would read back as an empty slot.
        return ",";
    }
    std::string text;
    // A space parts the positions and commas part the numbers, so (1,2,0) and (3,-4,1) become
    // "1,2,0 3,-4,1". parsePositions splits on the same two characters, so the two functions must
    // change together.
    for (const V3i& pos : positions) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z);
    }
    return text;
}

std::vector<V3i> GameLocal::parsePositions(const std::string& text)
{
    std::vector<V3i> positions;
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    for (const std::string& piece : pieces) {
        const V3i pos(piece, ',');
        // A piece that gives no valid position is dropped by itself, and the rest of the list
        // still loads.
        if (pos.isValid()) {
            positions.push_back(pos);
        }
    }
    return positions;
}

// A value of 1 is written as the bare name: {a: 1, b: 3} becomes "a b=3". Names therefore must
// hold neither a space nor "=", or parseStory would cut them in the wrong place. The map is
// sorted, so equal values give equal text.
std::string GameLocal::storyText(const std::map<std::string, int>& values)
{
    std::string text;
    for (const auto& value : values) {
        if (!text.empty()) {
            text += ' ';
        }
        text += value.first;
        if (value.second != 1) {
            text += "=" + std::to_string(value.second);
        }
    }
    return text;
}

std::map<std::string, int> GameLocal::parseStory(const std::string& text)
{
    std::map<std::string, int> values;
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    for (const std::string& piece : pieces) {
        // The first "=" ends the name: "b=3" gives b the value 3, while a bare "a" gives a the
        // value 1.
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            values[piece] = 1;
            continue;
        }
        const std::string name = piece.substr(0, equals);
        const int value = parseInt(piece.substr(equals + 1));
        // A piece of value 0 says nothing; it does not undo an earlier one.
        if (value != 0) {
            // For a repeated name the last value other than 0 wins: "a=2 a=5" gives 5, but "a=2
            // a=0" stays 2.
            values[name] = value;
        }
    }
    return values;
}

// ---- saving -----------------------------------------------------------------------------

void GameLocal::showSaved()
{
    Anims::save(gx::Director::getInstance()->getRunningScene());
}

// Gathers the state of the running systems into the current slot's subtree in memory, then writes
// the whole save file once at the end. The start position "p" and the health "hp" are not set
// here; the overload below sets them first.
void Game::saveGame()
{
    const GearComponent& gear = Entity::get<GearComponent>(getMyPlayerEid(0));
    gear.saveEquipment();
    setSaveGameKeyVal("positions", GameLocal::positionsText(GameScene::getMapPositions()));
    std::map<std::string, int> story;
    StorySystem::getAllData(story);
    setSaveGameKeyVal("story", GameLocal::storyText(story));
    // Stored as text with six decimals, 12.5 as "12.500000"; loadGame parses it back into a
    // double.
    setSaveGameKeyVal("time", Kit::format("%f", getPlayTime()));
    setSaveGameKeyVal("doors", World::getDoors());
    setSaveGameKeyVal("bosses", World::getBosses());
    setSaveGameKeyVal("songs", MusicSystem::getPositions());
    gear.save();
    for (const auto& choice : gear.buttons) {
        const std::string& item = Constants::getItemKey(choice.first);
        // An item without a button or without a key name is passed over, and this loop leaves
        // whatever entry the slot has for it alone.
        if (choice.second == kButtonNone || item.empty()) {
            continue;
        }
        // Emptied first, so the entry moves to the end in the list's order
        // and a second save of the same choice leaves one entry.
        const std::string key = "buttons." + item;
        setSaveGameKeyVal(key, "");
        setSaveGameKeyVal(key, Words::lookup(Words::kButtons, choice.second));
    }
    // Outside recording mode the slot's "playback" is left alone, so saving during a replay does
    // not overwrite the recording that playRecording reads.
    if (InputSystem::getPlaybackMode() == kPlaybackRecord) {
        setSaveGameKeyVal("playback", InputSystem::getPlaybackData());
    }
    // The indicator only tells of a save that reached the disk.
    if (flushSaveGame()) {
        GameLocal::showSaved();
    }
}

void Game::saveGame(const V3i& pos, int hp)
{
    // A negative hp means the first player's present health. 0 is a real value and is stored as
    // such, though loadGame raises it on the way back.
    setSaveHP(hp >= 0 ? hp : Entity::get<HealthComponent>(getMyPlayerEid(0)).hp);
    setSaveGameStartPos(pos);
    // Comes last because it writes the file: health or position set after it would stay in memory
    // until some later write.
    saveGame();
}

// ---- playing a recording ------------------------------------------------------------------

bool Game::playRecording(V3i& start)
{
    // loadPos takes its playback branch only in this mode, so the mode has to be set before the
    // position is loaded.
    InputSystem::setPlaybackMode(kPlaybackPlay);
    InputSystem::setPlaybackData(getSaveGameKeyVal("playback"), start);
    if (start.isValid()) {
        // Replaces the "p" that loadPos reads. It changes the slot in memory only; nothing is
        // written to disk here.
        setSaveGameStartPos(start);
    }
    if (!GameScene::createScene(kFluxOpen)) {
        // Without a scene there is nothing to play, so the mode is taken back before the failure
        // is reported.
        InputSystem::setPlaybackMode(kPlaybackNone);
        return false;
    }
    return true;
}

// ---- loading ------------------------------------------------------------------------------

void Game::loadPos()
{
    // With no stored position the world's position and the renderer's levels stay as they are.
    const std::string text = getSaveGameKeyVal("p");
    if (text.empty()) {
        return;
    }
    V3i pos(text, ',');
    if (InputSystem::getPlaybackMode() == kPlaybackPlay) {
        // A recording names a level by its number alone.
        if (text.find(',') == std::string::npos) {
            // "7" becomes the start of level 7, while a text with commas, such as "3,4,7", is used
            // exactly as recorded, without the move to the level's start made for ordinary games.
            pos = World::getStartPos(static_cast<int>(parseInt(text)));
        }
    } else {
        // A game saved elsewhere resumes at its level's start.
        const Area& area = Area::area(pos);
        static const PatternType entrance04 =
            static_cast<PatternType>(Words::lookup(Words::kPatterns, "entrance04"));
        static const PatternType boss8 = static_cast<PatternType>(Words::lookup(Words::kPatterns, "boss8"));
        // The exact spot is kept if any one of these holds. Otherwise only the level survives: a
        // saved "5,9,2" in an ordinary area resumes at World::getStartPos(2).
        const bool stays = (area.flags & (kFlagRefill | kFlagEntrance)) != 0 || pos.z == -1 ||
                           area.pattern == entrance04 || area.pattern == boss8 ||
                           Constants::isUndergroundEntrance(pos.z);
        if (!stays) {
            pos = World::getStartPos(pos.z);
        }
    }
    World::setPos(pos);
    if (pos.z == 0) {
        Area::area(pos).addFlags(kFlagCrow);
    }
    RenderSystem::setLevels(pos.z);
}

// Expects the world's position to be set already, as loadPos does: the area, the story's level and
// the key count below all come from it. Gear and health are restored before the display calls at
// the end, which show their values.
void Game::loadGame()
{
    GameLocal::permadeath = getSaveGameKeyVal("mode") == "permadeath";
    System::Ent player(getMyPlayerEid(0));
    GearComponent& gear = *player.gear;
    if (gear.full()) {
        gear.load();
        gear.loadEquipment(Area::area());
    }
    GameScene::setHeroStates();
    const std::string time = getSaveGameKeyVal("time");
    if (time.empty()) {
        GameLocal::setPlayTime(0);
    } else {
        const double seconds = parseDouble(time);
        GameLocal::setTimes(seconds, seconds, seconds);
    }
    const std::string positions = getSaveGameKeyVal("positions");
    // A new game stores ",", so this is skipped only for a slot with no positions at all.
    if (!positions.empty()) {
        GameScene::setMapPositions(GameLocal::parsePositions(positions));
        // The world was rebuilt from its seed: put back what was opened.
        World::restoreTiles();
    }
    World::setDoors(getSaveGameKeyVal("doors"));
    World::setBosses(getSaveGameKeyVal("bosses"));
    MusicSystem::setPositions(getSaveGameKeyVal("songs"));
    StoryActions::install();
    // The parsed map names only what the slot holds and cannot reset anything else, so values of a
    // game played earlier are cleared first.
    StorySystem::clear();
    StorySystem::setAllData(GameLocal::parseStory(getSaveGameKeyVal("story")));
    StorySystem::load(World::getPos().z);

    // Must run before the health is limited below, which relies on maxHp.
    HealthSystem::setMaxHP(player);
    HealthComponent& health = *player.health;
    if (health.full()) {
        // Never below three hearts, never above the maximum; a refill area
        // heals fully.
        const int hp = std::max(static_cast<int>(parseInt(getSaveGameKeyVal("hp"))), Constants::hp(3));
        const bool refill = (Area::area().flags & kFlagRefill) != 0;
        // The maximum is applied last, so it wins even where it is lower than three hearts.
        health.hp = refill ? health.maxHp : std::min(hp, health.maxHp);
    }

    for (int slot = 0; slot < 6; ++slot) {
        GameScene::setItemImage(slot, gear.equipped[static_cast<size_t>(slot)]);
    }
    GameScene::setLifeContainers(gear.countLifeContainers());
    GameScene::setLife(health.hp);
    GameScene::setDiamonds(gear.count(kItemDiamond));
    GameScene::setBombs(gear.count(kItemBomb));
    GameScene::setCacti(gear.count(kItemCactus));
    // Keys are counted for the current level alone, unlike the diamonds, bombs and cacti above.
    GameScene::setKeys(gear.countKeys(World::getPos().z));
    GameScene::unpingHud();
}
