// The save file and its slots.
//
// Map: the save tree and its path; reading the file (slots decoded);
// writing it (slots encoded); key access; slots and wins; new, erase and
// loaded games.
//
// In the file each slot is one line: the slot number and the base64 of the
// slot's own tree text without its trailing "=", so that nothing inside a
// slot can disturb the lines around it. Slots are written in the URL-safe
// alphabet ("-" and "_"), where the tree text's comment mark "//" cannot
// appear; files written with "+" and "/" still read. In memory a slot is an
// ordinary subtree; a line that is no such base64 stays the slot's own text
// and is written back as it was.
#include "play/Game.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "play/Game_local.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_platform.h"
#include "services/Steam.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "platform/GXFileUtils.h"

namespace {

ValTree savesRoot;
std::string savePath;
int saveGameIndex = 0;
// The save file was read only in part: the next write keeps the file as it
// was beside the new one before replacing it.
bool keepBadCopy = false;

const char* const kSlotKeys[] = {"0", "1", "2"};

// The one rule for a slot line, kept by the writer and checked by the
// reader: base64 characters of either alphabet, without "=", of a length
// that whole bytes give (never 1 more than a multiple of 4). The empty line
// is the empty tree.
bool isEncodedSlot(const std::string& text)
{
    if (text.size() % 4 == 1) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), Kit::isBase64Character);
}

std::string slotPath(const std::string& key)
{
    std::string path = std::to_string(saveGameIndex);
    if (!key.empty()) {
        path += '.';
        path += key;
    }
    return path;
}

// Decodes one slot line back into a subtree; false when the decoded text
// was read only in part.
bool decodeSlot(const char* key)
{
    ValTree& stored = savesRoot.getChild(key);
    if (stored.isNull() || stored.hasChildren()) {
        return true;
    }
    const std::string text = stored.getStr();
    if (!isEncodedSlot(text)) {
        Kit::log("Game: save slot %s of %s is not base64; it is kept as it is", key, savePath.c_str());
        return true;
    }
    std::string decoded;
    Kit::decodeBase64(text.data(), text.size(), decoded);
    ValTree slot(key, "");
    bool whole = true;
    slot.parseData(decoded, whole);
    savesRoot.removeChild(key);
    savesRoot.addChild(slot);
    return whole;
}

// The slot's line: its tree encoded, or, for a slot whose line was not
// base64 when read and that the game has not filled since, that line.
std::string encodeSlot(const ValTree& slot)
{
    if (!slot.hasChildren() && !isEncodedSlot(slot.getStr())) {
        return slot.getStr();
    }
    ValTree body = slot;
    body.set("", "");
    std::string text;
    body.write(text);
    std::string encoded;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoded, true);
    while (!encoded.empty() && encoded.back() == '=') {
        encoded.pop_back();
    }
    return encoded;
}

// Keeps a save file that was read only in part as "<name>.bad", so the
// part the game could not read is not lost with the next write.
bool keepPartialFile()
{
    std::error_code error;
    const std::string badPath = savePath + ".bad";
    std::filesystem::copy_file(savePath, badPath, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        Kit::log("Game: save file %s was read only in part and cannot be kept as %s (%s): not written",
                 savePath.c_str(), badPath.c_str(), error.message().c_str());
        return false;
    }
    Kit::log("Game: save file %s was read only in part; kept as %s", savePath.c_str(), badPath.c_str());
    return true;
}

}  // namespace

namespace GameLocal {
ValTree& saves()
{
    return savesRoot;
}
}  // namespace GameLocal

ValTree& Game::getSaves()
{
    return savesRoot;
}

void Game::setSavePath(const std::string& path)
{
    savePath = path;
}

const std::string& Game::getSavePath()
{
    return savePath;
}

// ---- reading and writing the file --------------------------------------------------

bool Game::readSaveFile()
{
    std::string text;
    if (!Kit::read(savePath, text, 0) || text.empty()) {
        return false;
    }
    bool whole = true;
    savesRoot.parseData(text, whole);
    for (const char* key : kSlotKeys) {
        if (!decodeSlot(key)) {
            Kit::log("Game: save slot %s of %s was read only in part", key, savePath.c_str());
            whole = false;
        }
    }
    if (!whole) {
        keepBadCopy = true;
    }
    return true;
}

bool Game::flushSaveGame()
{
    if (keepBadCopy) {
        if (!keepPartialFile()) {
            return false;
        }
        keepBadCopy = false;
    }
    ValTree copy = savesRoot;
    for (const char* key : kSlotKeys) {
        const ValTree& slot = savesRoot.getChild(key);
        if (slot.isNull()) {
            continue;
        }
        std::string encoded = encodeSlot(slot);
        copy.removeChild(key);
        copy.addChild(ValTree(key, encoded));
    }
    if (!Kit::saveData(copy, savePath)) {
        // The tree in memory stays as it is and the next write tries again.
        Kit::log("Game: the game could not be saved to %s", savePath.c_str());
        return false;
    }
    GameLocal::settingsDirty = false;
    return true;
}

// ---- key access ----------------------------------------------------------------------

void Game::setSaveKeyVal(const std::string& path, const std::string& value)
{
    ValTree& node = savesRoot.query(path);
    if (node.isNull()) {
        savesRoot.addChild(path, value);
    } else if (!value.empty()) {
        node = value;
    } else {
        node.clear();
    }
}

std::string Game::getSaveKeyVal(const std::string& path)
{
    return savesRoot.query(path).getStr();
}

void Game::setSaveGameKeyVal(const std::string& key, const std::string& value)
{
    setSaveKeyVal(slotPath(key), value);
}

std::string Game::getSaveGameKeyVal(const std::string& key)
{
    return savesRoot.query(slotPath(key)).getStr();
}

ValTree& Game::getSaveGameKey(const std::string& key)
{
    return savesRoot.query(slotPath(key));
}

int Game::getSaveGameIndex()
{
    return saveGameIndex;
}

void Game::setSaveGameIndex(int index)
{
    saveGameIndex = std::clamp(index, 0, 255);
}

bool Game::isPermadeath()
{
    return GameLocal::permadeath;
}

bool Game::hasSaveGame(int slot)
{
    return !savesRoot.query(std::to_string(slot) + ".positions").getStr().empty();
}

bool Game::hasAnySaveGame()
{
    return hasSaveGame(0) || hasSaveGame(1) || hasSaveGame(2);
}

int Game::getWins()
{
    return static_cast<int>(savesRoot.getChild("wins").getInt());
}

void Game::setWins(int wins)
{
    ValTree& node = savesRoot.getChild("wins");
    if (node.isNull()) {
        savesRoot.addChild(ValTree("wins", std::to_string(wins)));
    } else {
        node = wins;
    }
}

// ---- games in the current slot ---------------------------------------------------------

void Game::newGame(const std::string& seed)
{
    setSaveGameKeyVal("megaSeed", seed);
    // "," marks a game that has visited nothing yet; an empty value would
    // read as an empty slot.
    setSaveGameKeyVal("positions", ",");
    if (seed.size() > 4 && seed.compare(0, 5, "VELLE") == 0) {
        setSaveGameKeyVal("items.velle", "2");
        setSaveGameKeyVal("items.vozDead", "1");
    } else {
        setSaveGameKeyVal("items.voz", "2");
    }
    setSaveGameKeyVal("hp", "12");
    if (getWins() > 0) {
        setSaveGameKeyVal("items.victory", "1");
    }
    resetPlayTime();
    (void)flushSaveGame();
    static const StatType worldStarts = static_cast<StatType>(Words::lookup(Words::kStats, "worldStarts"));
    Kit::communityAddStat(worldStarts, 1);
}

void Game::setSaveGameStartPos(const V3i& pos)
{
    setSaveGameKeyVal("p", std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z));
}

void Game::setSaveHP(int hp)
{
    setSaveGameKeyVal("hp", std::to_string(hp));
}

void Game::eraseSaveGame()
{
    GameLocal::setTimes(0, 0, 0);
    savesRoot.removeChild(std::to_string(saveGameIndex));
}

void Game::loadSave(const std::string& filename)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    loadSaveText(files != nullptr ? files->getStringFromFile(filename) : std::string());
}

void Game::loadSaveText(const std::string& text)
{
    const std::string key = std::to_string(saveGameIndex);
    ValTree& old = savesRoot.getChild(key);
    if (!old.isNull()) {
        old.clear();
    }
    ValTree slot(key, "");
    slot.parseData(text);
    savesRoot.addChild(slot);
}
