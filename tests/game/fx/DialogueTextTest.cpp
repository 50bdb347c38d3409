// What a speech box makes of a line before any drawing (the speaker's name
// cut off, blanks collapsed, the text wrapped to the box type's width) and
// which damage frame an object's health picks.
#include <gtest/gtest.h>

#include <string>

#include "fx/Anims.h"

namespace {

TEST(DialogueText, TheSpeakerIsNamedBeforeTheFirstColon)
{
    const struct {
        const char* line;
        const char* speaker;
        const char* text;
    } cases[] = {
        {"Voz: Up already?", "Voz", " Up already?"},
        {"Up already?", "", "Up already?"},
        {"Voz: Time: now", "Voz", " Time: now"},
        {": nobody", "", " nobody"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const Anims::SpokenLine spoken = Anims::splitSpeaker(c.line);
        EXPECT_EQ(spoken.speaker, c.speaker) << c.line;
        EXPECT_EQ(spoken.text, c.text) << c.line;
    }
}

TEST(DialogueText, BlanksCollapseAndTheTextWrapsToTheBoxWidth)
{
    const struct {
        const char* text;
        int type;
        const char* wrapped;
        int words;
    } cases[] = {
        {" Up   already?", Anims::kDialogueWords, "Up already?", 2},
        // 18 units of words fit a line (the blanks between them not counted).
        {"abcdefghi abcdefghi abc", Anims::kDialogueWords, "abcdefghi abcdefghi\nabc", 3},
        {"abcdefghi abcdefghi abc", Anims::kDialogueFull, "abcdefghi abcdefghi abc", 3},
        {"abcdefghijklmn abcdefghijklmn x", Anims::kDialogueFull, "abcdefghijklmn abcdefghijklmn\nx", 3},
        {"abcdefghi abcdefghi abc", Anims::kDialogueTerminal, "abcdefghi abcdefghi\nabc", 3},
        // A tab or line feed stays a break point: it parts words, and the
        // words then flow by width again.
        {"one\ttwo\nthree", Anims::kDialogueWords, "one two three", 3},
        {"   ", Anims::kDialogueWords, "", 0},
        // Width counts UTF-16 units: nine characters of three bytes each.
        {"こんにちはこんにちは せかい", Anims::kDialogueWords, "こんにちはこんにちは せかい", 2},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Anims::wrapDialogue(text, c.type), c.words) << c.text;
        EXPECT_EQ(text, c.wrapped) << c.text;
    }
}

TEST(DamageFrames, LostHealthPicksTheFrameAndOnlyZeroShowsTheLast)
{
    const struct {
        float hp;
        float maxHp;
        int frames;
        int frame;
    } cases[] = {
        {4, 4, 4, 0},
        {1, 4, 4, 2},  // three quarters lost of 3 steps: 2.25 rounds to 2
        {0, 4, 4, 3},
        {0.5f, 4, 4, 2},  // nearly gone, yet not the broken frame
        {1, 1, 4, 0},  // below 2 max hp the frame never changes
        {0, 1, 4, 0},
        {2, 4, 1, 0},
        {0, 4, 1, 0},
        {3, 4, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Anims::hpFrameIndex(c.hp, c.maxHp, c.frames), c.frame)
            << c.hp << " of " << c.maxHp << ", " << c.frames << " frames";
    }
}

}  // namespace
