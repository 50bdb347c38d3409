// The save file (slots and settings) as the game reads it at start-up.
//
// Oracle: write, read, write is a fixed point: once the game has written
// what it read, reading that file gives the same slots, and writing it again
// gives the same file. (The writer puts the slots last, so the order of the
// other entries in memory may differ from the file's.)
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/ValTree.h"
#include "play/Game.h"

namespace {

// The slots' own tree texts: what a player's games are.
std::string slotTexts()
{
    std::string text;
    for (const char* key : {"0", "1", "2"}) {
        ValTree body = Game::getSaves().getChild(key);
        body.set("", "");
        text += key;
        text += ":\n";
        body.write(text);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("Saves.txt", data, size);
    Game::setSavePath(path);
    Game::setSaveGameIndex(0);
    Game::getSaves().clear();
    if (!Game::readSaveFile()) {
        return 0;
    }
    // The settings the game reads first, whatever type their text has.
    (void)Game::getBoolSetting("showFPS", false);
    (void)Game::getIntSetting("musicVolume", false);
    (void)Game::getFloatSetting("soundVolume", false);
    (void)Game::getStringSetting("language", false);
    (void)Game::hasAnySaveGame();

    fuzzsupport::require(Game::flushSaveGame(), "the first write succeeds");
    const std::string first = fuzzsupport::readFile(path);
    const std::string slots = slotTexts();
    Game::getSaves().clear();
    fuzzsupport::require(Game::readSaveFile(), "the written file reads");
    fuzzsupport::require(slotTexts() == slots, "the written file reads as the same slots");
    fuzzsupport::require(Game::flushSaveGame(), "the second write succeeds");
    fuzzsupport::require(fuzzsupport::readFile(path) == first, "writing what was read gives the same file");
    return 0;
}
