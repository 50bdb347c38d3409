// Text layout: line breaking by a budget of UTF-16 units, the UTF-8 / UTF-16
// conversions, and item texts read as name and wrapped description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Constants.h"
#include "game/GameFixture.h"
#include "base/Kit_text.h"

namespace {

TEST(KitTextLayout, LineBreakWrapsWordsByTheirLengths)
{
    struct Case {
        int width;
        const char* text;
        const char* separators;
        const char* wrapped;
        int count;
    };
    // A line is full when its letters exceed the width: "aaaa bbbb" counts 8, and adding "cccc"
    // would make 12, over 10. A word longer than the width is never split, but it does get a break
    // before it, even at the start of the text. Each character of the separator string separates
    // by itself and comes out as a blank or a line break.
    const Case cases[] = {
        {10, "aaaa bbbb cccc", " ", "aaaa bbbb\ncccc", 3},
        {3, "abcdef", " ", "\nabcdef", 1},
        {8, "aaaa bbbb", " ", "aaaa bbbb", 2},  // blanks are not counted
        {5, "one  two", " ", "one\ntwo", 2},     // empty words are dropped
        {4, "a-b|c", "-|", "a b c", 3},
        {2, "\xC3\xA9\xC3\xA9 x", " ", "\xC3\xA9\xC3\xA9\nx", 2},  // letters, not bytes
        {10, "", " ", "", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // Starts at -1 so that a result of 0 proves the count was written even when there are no
        // words.
        int count = -1;
        Kit::lineBreak(c.width, text, count, c.separators);
        EXPECT_EQ(text, c.wrapped) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(KitTextLayout, ConversionsCountUnitsAndKeepTheOutputOnBadInput)
{
    struct Case {
        const char* name;
        std::string utf8;
        size_t units;  // 0 with a keep: malformed
        bool malformed;
    };
    const Case cases[] = {
        {"e acute", "\xC3\xA9", 1, false},
        {"four-byte character", "\xF0\x9F\x98\x80", 2, false},
        {"ascii", "abc", 3, false},
        {"lone 0xFF", "\xFF", 0, true},
        {"cut sequence", "a\xE2\x82", 0, true},
    };
    for (const Case& c : cases) {
        // The old content tells the outcomes apart: good input replaces it rather than adding to
        // it, and malformed input leaves it as it was.
        std::u16string wide = u"kept";
        Kit::widen(c.utf8, wide);
        if (c.malformed) {
            EXPECT_EQ(wide, u"kept") << c.name;
            continue;
        }
        EXPECT_EQ(wide.size(), c.units) << c.name;
        std::string back = "kept";
        Kit::narrow(wide, back);
        EXPECT_EQ(back, c.utf8) << c.name;
    }
    // Empty input is valid, so unlike malformed input it clears the output.
    std::u16string wide = u"kept";
    Kit::widen("", wide);
    EXPECT_TRUE(wide.empty());
    std::string narrow = "kept";
    Kit::narrow(std::u16string(1, static_cast<char16_t>(0xD800)), narrow);
    EXPECT_EQ(narrow, "kept") << "an unpaired surrogate is malformed";
    // The valid 'a' before the stray low surrogate must not reach the output; a conversion
    // succeeds whole or changes nothing.
    Kit::narrow(std::u16string{u'a', static_cast<char16_t>(0xDC00)}, narrow);
    EXPECT_EQ(narrow, "kept");
}

class ItemText : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The file must exist before loadStrings reads it. In an entry the colon parts the name
        // from the description.
        writeData("Strings-en.txt",
                  "item-sword  Sword:A blade of old iron that cuts|through-anything\n"
                  "item-shield  Shield\n");
        Game::loadStrings("en");
    }
};

TEST_F(ItemText, NameThenTheWrappedDescription)
{
    const ItemType sword = Constants::getItemType("sword");
    const ItemType shield = Constants::getItemType("shield");
    ASSERT_NE(sword, 0);
    ASSERT_NE(shield, 0);
    EXPECT_TRUE(Constants::hasTextKey(sword));
    EXPECT_FALSE(Constants::hasTextKey(shield)) << "no colon, no description";
    EXPECT_FALSE(Constants::hasTextKey(0));

    std::string frame;
    // The stale line must be gone afterwards, since parseTextKey replaces the list.
    std::vector<std::string> lines = {"old"};
    Constants::parseTextKey(sword, frame, lines, 12);
    EXPECT_EQ(frame, Constants::getItemSpriteFrameName(sword));
    // With 12 units to a line, "A blade of old" counts 11 and "iron" no longer fits, while "iron
    // that cuts" counts exactly 12. Both '|' and '-' act as separators, and "through" with
    // "anything" would need 15.
    EXPECT_EQ(lines, (std::vector<std::string>{"Sword", "A blade of old", "iron that cuts", "through", "anything"}));

    Constants::parseTextKey(shield, frame, lines, 12);
    EXPECT_EQ(lines, std::vector<std::string>{"Shield"});
    // Item 0 still yields one line, an empty one, so the list is not empty afterwards.
    Constants::parseTextKey(0, frame, lines, 12);
    EXPECT_EQ(lines, std::vector<std::string>{""});
}

}  // namespace
