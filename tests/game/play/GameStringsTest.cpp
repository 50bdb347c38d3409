/*
 * Writes small string files and checks how the game looks up texts, switches language and fonts,
 * and masks listed words. Loading a language replaces the static text table, with English filling
 * the gaps, and rereads the word list as well. The fonts are static too and are switched by their
 * own call, so each test sets up what it needs by writing files before it loads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "game/GameFixture.h"

namespace {

using gametest::GameFixture;

class GameStrings : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // English alone has menuCorrupt, so finding that text after loading German proves the gap
        // was filled.
        writeData("Strings-en.txt", "menuCorrupt  The save file is damaged\nmenuPlay  Play\nmenuQuit  Quit\n");
        writeData("Strings-de.txt", "menuPlay  Spielen\nmenuQuit  Beenden\n");
        writeData("Profanity.txt", "bad\n");
    }
};

TEST_F(GameStrings, ATranslationIsCompletedFromEnglish)
{
    const struct {
        const char* code;
        const char* play;
    } cases[] = {{"de", "Spielen"}, {"xx", "Play"}, {"", "Play"}, {"en", "Play"}};
    // An unknown code and an empty one both give plain English. They run after German, so they
    // also show that no German text is left over from the load before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Game::loadStrings(c.code);
        EXPECT_EQ(Game::getLocalizedString("menuPlay"), c.play);
        EXPECT_EQ(Game::getLocalizedString("menuCorrupt"), "The save file is damaged");
        EXPECT_TRUE(Game::hasLocalizedString("menuQuit"));
        EXPECT_FALSE(Game::hasLocalizedString("menuMissing"));
        EXPECT_EQ(Game::getLocalizedString("menuMissing"), "");
    }
}

TEST_F(GameStrings, WithoutEnglishTheTextsStay)
{
    Game::loadStrings("de");
    std::remove(_root.file("Strings-en.txt").c_str());
    std::remove(_root.file("Strings-de.txt").c_str());
    // The file utilities remember paths they have found, so the removed files have to be forgotten
    // before the next load. That load then finds nothing and keeps the German texts.
    gx::FileUtils::getInstance()->purgeCachedEntries();
    Game::loadStrings("en");
    EXPECT_EQ(Game::getLocalizedString("menuPlay"), "Spielen");
}

TEST_F(GameStrings, SetLanguageStoresOnlyKnownCodes)
{
    Game::loadSettings();
    ASSERT_EQ(Game::getLanguages(), (std::vector<std::string>{"en", "de"}));
    Game::setLanguage("de");
    EXPECT_EQ(savedTree().query("settings-linux.language").getStr(), "de");
    EXPECT_EQ(Game::getLocalizedString("menuQuit"), "Beenden");

    // There is no Russian strings file, so English is both loaded and stored; the unknown code
    // never reaches the save file.
    Game::setLanguage("ru");
    EXPECT_EQ(savedTree().query("settings-linux.language").getStr(), "en");
    EXPECT_EQ(Game::getLocalizedString("menuQuit"), "Quit");
}

TEST_F(GameStrings, FontsFollowTheLanguage)
{
    const struct {
        const char* code;
        const FontSet* set;
    } cases[] = {
        {"de", &kFontSetDefault},
        {"ru", &kFontSetCyrillic},
        {"jp", &kFontSetSourceSanHans32},
        {"tw", &kFontSetSourceSanHans32},
        {"en", &kFontSetDefault},
    };
    // Makes sure the set expected for jp and tw is the ideographic one, since the loop only
    // compares files and scales.
    ASSERT_TRUE(kFontSetSourceSanHans32[0].ideographic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Game::setFonts(c.code);
        // The four current fonts are listed in the order of a font set's entries, so index i means
        // the same role in both.
        const FontDesc* current[] = {&kFont, &kFontSmall, &kFontAlien, &kFontShadowless};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(current[i]->file, (*c.set)[i].file);
            EXPECT_EQ(current[i]->scale, (*c.set)[i].scale);
        }
    }
    // The fonts are static, so the default set is restored for later tests.
    Game::setFonts("en");
}

TEST_F(GameStrings, TheFilterMasksListedWordsByteForByte)
{
    const struct {
        const char* words;
        const char* text;
        const char* filtered;
    } cases[] = {
        {"bad\n", "xbadbadx", "x------x"},
        {"Bad\n", "badly", "badly"},
        {"ab\nabc\n", "abc", "--c"},
        {"aa\n", "aaa", "--a"},
        {"", "bad", "bad"},
    };
    // Each matched byte becomes a dash, and case matters, so Bad does not match badly. Words apply
    // in list order: ab turns abc into --c, after which abc no longer matches. Matches do not
    // overlap, so aa masks only the first two letters of aaa.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // The word list is read while strings are loaded, so each case must write its file before
        // that call.
        writeData("Profanity.txt", c.words);
        Game::loadStrings("en");
        std::string text = c.text;
        Game::filterProfanity(text);
        EXPECT_EQ(text, c.filtered);
    }
}

}  // namespace
