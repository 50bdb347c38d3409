// The texts of the chosen language, its fonts and the profanity filter.
#include "play/Game.h"

#include <set>

#include "base/Constants.h"
#include "play/GameScene.h"
#include "play/Game_local.h"
#include "base/Kit_files.h"
#include "base/ValTree.h"
#include "platform/GXFileUtils.h"

namespace {

// The texts of the current language, completed from English.
ValTree strings;
// The words the filter masks, one top-level key each.
ValTree profanity;

std::string stringsFile(const std::string& code)
{
    return "Strings-" + code + ".txt";
}

// Appends a data file's top-level entries to the node; a missing or empty
// file adds nothing.
void readDataFile(const std::string& name, ValTree& into)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    if (files != nullptr && Kit::hasFile(name)) {
        into.parseData(files->getStringFromFile(name));
    }
}

}  // namespace

void Game::loadStrings(const std::string& code)
{
    const std::string use = !code.empty() && Kit::hasFile(stringsFile(code)) ? code : "en";
    if (!Kit::hasFile(stringsFile(use))) {
        // Not even English: whatever was loaded before stays.
        return;
    }
    strings.clear();
    readDataFile(stringsFile(use), strings);
    if (use != "en") {
        ValTree english;
        readDataFile(stringsFile("en"), english);
        std::set<std::string> have;
        for (const ValTree& entry : strings) {
            have.insert(entry.getKey());
        }
        for (const ValTree& entry : english) {
            if (have.insert(entry.getKey()).second) {
                strings.addChild(entry);
            }
        }
    }
    profanity.clear();
    readDataFile("Profanity.txt", profanity);
}

void Game::setFonts(const std::string& code)
{
    Constants::useFontsOf(code);
}

void Game::setLanguage(const std::string& code)
{
    std::string value = "en";
    for (const std::string& known : GameLocal::languageCodes) {
        if (known == code) {
            value = code;
        }
    }
    setStringSetting("language", value);
    (void)flushSaveGame();
    loadStrings(value);
    setFonts(value);
    GameScene::resetStrings();
}

std::string Game::getLocalizedString(const std::string& key)
{
    return strings.getChild(key).getStr();
}

bool Game::hasLocalizedString(const std::string& key)
{
    return !strings.getChild(key).isNull();
}

void Game::filterProfanity(std::string& text)
{
    for (const ValTree& entry : profanity) {
        const std::string& word = entry.getKey();
        if (word.empty()) {
            continue;
        }
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
            text.replace(at, word.size(), word.size(), '-');
        }
    }
}
