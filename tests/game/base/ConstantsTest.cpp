/*
 * Pins down the game's constant tables and the small functions that read them: items, levels,
 * patterns, styles, health, music, buttons, bindings, lists and fonts. Many tests sweep a whole
 * range of numbers, a little past both ends, and compare each answer with a rule or a table
 * written out here. Words turns names into numbers and back, so rows can be given by name and keys
 * checked against their types. The tables are read-only, but the current fonts are global state,
 * which the font test changes and leaves at the default set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <tuple>
#include <vector>

#include "base/Constants.h"

namespace {

// Read by this file's own static initialisation, in whatever order the
// program's files are initialised.
const int64_t kFadeOutBeforeMain = Words::lookup(Words::kRenderFlags, "fadeOut");
const ItemType kSwordBeforeMain = Constants::getItemType("sword");
// Going through the list this early only works if it is filled on demand, not when its own file
// happens to be initialised.
const size_t kFoesBeforeMain = kAllFoeTypes->size();

// The three values were fixed before main, so a table that was not ready then shows up here as a
// wrong number, even if it has been filled correctly since.
TEST(Constants, TablesServeStaticInitialisers)
{
    EXPECT_EQ(kFadeOutBeforeMain, 0x4000);
    EXPECT_EQ(kSwordBeforeMain, 9);
    EXPECT_EQ(kFoesBeforeMain, 42u);
    Constants::buildAll();  // a second build changes nothing
    EXPECT_EQ(Constants::getItemType("sword"), 9);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares as unequal, and starting at position 0 can't throw,
    // so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(Items, EveryKindFrom1To365HasOneRowAndOneKey)
{
    std::set<std::string> keys;
    for (ItemType type = 1; type <= kNumItemTypes; ++type) {
        const std::string& key = Constants::getItemKey(type);
        // Stops the test at the first gap, since the checks that follow look the type up again by
        // this key.
        ASSERT_FALSE(key.empty()) << type;
        // insert reports false in second when the key is already in the set, which is how two rows
        // sharing a key are found.
        EXPECT_TRUE(keys.insert(key).second) << "key used twice: " << key;
        EXPECT_EQ(Constants::getItemType(key), type) << key;
        EXPECT_EQ(Constants::getItemMin(type), 0u) << key;
        EXPECT_FALSE(Constants::getItemSpriteFrameName(type).empty()) << key;
    }
    // Zero, a negative, the first number past the last item and one far beyond it must all give
    // the neutral answers: empty text, 0, no button, white.
    for (ItemType none : {0, -1, 366, 1000}) {
        EXPECT_EQ(Constants::getItemKey(none), "") << none;
        EXPECT_EQ(Constants::getItemSpriteFrameName(none), "") << none;
        EXPECT_EQ(Constants::getDefaultButton(none), -1) << none;
        EXPECT_EQ(Constants::getItemMax(none), 0u) << none;
        EXPECT_EQ(Constants::getItemPrice(none), 0u) << none;
        EXPECT_FALSE(Constants::isEquippableItem(none) || Constants::isPassiveItem(none) ||
                     Constants::countsForPercentage(none)) << none;
        EXPECT_EQ(Constants::getItemColor(none), gx::Color3B(255, 255, 255)) << none;
    }
    EXPECT_EQ(Constants::getItemType(""), 0);
    // Keys are matched with their case, and an unknown one gives 0, the number that stands for no
    // item.
    EXPECT_EQ(Constants::getItemType("Sword"), 0);
    EXPECT_EQ(Constants::getItemType("sword"), 9);
    EXPECT_EQ(Constants::getTextKey(9), "item-sword");
    // An unknown type still gets the prefix, with nothing after it.
    EXPECT_EQ(Constants::getTextKey(999), "item-");
}

TEST(Items, FamiliesHoldExactlyTheirNumberedKeys)
{
    struct Family {
        bool (*test)(ItemType);
        ItemType first;
        ItemType last;
        const char* stem;
        int firstNumber;  // -1: the first member has no number ("blink", "blink2", ...)
    };
    const Family families[] = {
        {&Constants::isSack, 6, 8, "sack", -1},
        {&Constants::isBlink, 29, 31, "blink", -1},
        {&Constants::isShield, 59, 61, "shield", -1},
        {&Constants::isSarira, 67, 81, "sarira", 1},
        {&Constants::isVozLight, 88, 90, "vozLight", -1},
        {&Constants::isLifeContainer, 99, 109, "lifeContainer", 1},
        {&Constants::isLifeContainerQuarter, 110, 117, "lifeContainerQ", 1},
        {&Constants::isBombContainer, 118, 130, "bombContainer", 1},
        {&Constants::isSuperBombContainer, 131, 133, "superBombContainer", 1},
        {&Constants::isCactusContainer, 134, 142, "cactusContainer", 1},
        {&Constants::isEmptyFlask, 143, 145, "flaskEmpty", 1},
        {&Constants::isFullFlask, 146, 148, "flaskFull", 1},
        {&Constants::isMap, 152, 165, "map", 0},
        {&Constants::isCompass, 166, 179, "compass", 0},
        {&Constants::isDiamondStash, 340, 358, "diamondStash", 1},
    };
    for (const Family& family : families) {
        // Each family's test is asked about every item number and a few outside, so a range that
        // is one too long or runs into a neighbouring family fails here.
        for (ItemType type = -2; type <= kNumItemTypes + 1; ++type) {
            EXPECT_EQ(family.test(type), type >= family.first && type <= family.last)
                << family.stem << " " << type;
        }
        for (ItemType type = family.first; type <= family.last; ++type) {
            // Item 30 is one past the start of its family, so its key is "blink2", while 29 is
            // plain "blink". Numbered families count from their own start: 67 is "sarira1", 152 is
            // "map0".
            const int i = type - family.first;
            std::string expected = family.stem;
            if (family.firstNumber >= 0) {
                expected += std::to_string(family.firstNumber + i);
            } else if (i > 0) {
                expected += std::to_string(i + 1);
            }
            EXPECT_EQ(Constants::getItemKey(type), expected);
        }
    }
    // The diamonds have no running numbers in their keys, so only the two ends of their range and
    // the neighbours just outside are tried.
    EXPECT_TRUE(Constants::isDiamonds(2) && Constants::isDiamonds(5));
    EXPECT_FALSE(Constants::isDiamonds(1) || Constants::isDiamonds(6));
}

TEST(Items, KindsFarFromEveryFamilyBelongToNone)
{
    bool (*const tests[])(ItemType) = {
        &Constants::isDiamonds, &Constants::isSack, &Constants::isBlink, &Constants::isShield,
        &Constants::isSarira, &Constants::isVozLight, &Constants::isLifeContainer,
        &Constants::isLifeContainerQuarter, &Constants::isBombContainer,
        &Constants::isSuperBombContainer, &Constants::isCactusContainer,
        &Constants::isEmptyFlask, &Constants::isFullFlask, &Constants::isMap,
        &Constants::isCompass, &Constants::isKey, &Constants::isSwitch,
        &Constants::isDiamondStash,
    };
    // Subtracting a family's first number from INT_MIN overflows, which is undefined for signed
    // integers. These values make sure the range checks and conversions cope with the extremes.
    for (const ItemType type : {INT_MIN, INT_MIN + 1, INT_MAX}) {
        for (auto test : tests) {
            EXPECT_FALSE(test(type)) << type;
        }
        EXPECT_EQ(Constants::getItemFilter(type), 0u) << type;
        // Conversions hand back a type they don't know unchanged, instead of turning it into 0.
        EXPECT_EQ(Constants::filterItemType(type), type);
        EXPECT_EQ(Constants::getItemTypeForZ(type, 3), type);
    }
}

TEST(Items, KeysAndSwitchesFollowTheLevelRule)
{
    // Level 10 is written as A, which keeps the suffix at two characters for every level.
    const char digits[] = "123456789A";
    for (int level = 1; level <= 10; ++level) {
        for (int n = 1; n <= 8; ++n) {
            const std::string suffix = {digits[level - 1], static_cast<char>('0' + n)};
            const ItemType key = Constants::getItemTypeForDungeonKey(level, n);
            // Numbers 1 to 8 name a level's keys and 9 to 16 its switches. For level 10 and n = 8
            // the switch is 260 + 72 + 7 = 339, the last one.
            const ItemType sw = Constants::getItemTypeForDungeonKey(level, n + 8);
            EXPECT_EQ(key, 180 + 8 * (level - 1) + n - 1);
            EXPECT_EQ(sw, 260 + 8 * (level - 1) + n - 1);
            EXPECT_EQ(Constants::getItemKey(key), "key" + suffix);
            EXPECT_EQ(Constants::getItemKey(sw), "switch" + suffix);
            EXPECT_TRUE(Constants::isKey(key) && !Constants::isSwitch(key));
            EXPECT_TRUE(Constants::isSwitch(sw) && !Constants::isKey(sw));
            EXPECT_EQ(Constants::getZForKey(key), level);
            // Only keys lead back to a level; a switch gives 0, although its number is built by
            // the same rule.
            EXPECT_EQ(Constants::getZForKey(sw), 0);
            EXPECT_EQ(Constants::getItemSpriteFrameName(sw), "HudItemUnknown.png");
        }
    }
    EXPECT_EQ(Constants::getItemType("key11"), 180);
    EXPECT_EQ(Constants::getItemType("key18"), 187);
    EXPECT_EQ(Constants::getItemType("key21"), 188);
    EXPECT_EQ(Constants::getItemType("keyA1"), 252);
    EXPECT_EQ(Constants::getItemType("keyA8"), 259);
    EXPECT_EQ(Constants::getItemType("switchA1"), 332);
    EXPECT_EQ(Constants::getItemType("switchA8"), 339);
    EXPECT_EQ(Constants::getItemType("key19"), 0);
    // Level -2 is a special case that counts as level 10: 260 + 8 * 9 + 0 = 332. Levels 0 and 11
    // get no such treatment and give 0.
    EXPECT_EQ(Constants::getItemTypeForDungeonKey(-2, 9), 332);
    // The number within a level ends at 16, and 0 is below its start.
    EXPECT_EQ(Constants::getItemTypeForDungeonKey(3, 17), 0);
    EXPECT_EQ(Constants::getItemTypeForDungeonKey(3, 0), 0);
    EXPECT_EQ(Constants::getItemTypeForDungeonKey(11, 1), 0);
    EXPECT_EQ(Constants::getItemTypeForDungeonKey(0, 1), 0);
}

TEST(Items, FlagBitsAndTheirFewCarriers)
{
    // Sums of the bits put together in the loop. For example, 529 is 512 + 16 + 1: counted,
    // depletable and equippable. A new combination on any item fails until it is added here.
    const std::set<uint32_t> allowed{0, 1, 2, 5, 6, 8, 9, 10, 13, 17, 18, 65, 513, 514, 529,
                                     530, 532, 534, 561, 565, 566, 577, 578, 788};
    std::vector<std::string> alien;
    std::vector<std::string> keptWhenDepleted;
    for (ItemType type = 1; type <= kNumItemTypes; ++type) {
        const uint32_t flags = (Constants::isEquippableItem(type) ? 1 : 0) |
                               (Constants::isPassiveItem(type) ? 2 : 0) |
                               (Constants::isCraftableItem(type) ? 4 : 0) |
                               (Constants::isStockableItem(type) ? 8 : 0) |
                               (Constants::isDepletableItem(type) ? 16 : 0) |
                               (Constants::isEquippableIfDepleted(type) ? 32 : 0) |
                               (Constants::isSkillItem(type) ? 64 : 0) |
                               (Constants::isAlienItem(type) ? 256 : 0) |
                               (Constants::countsForPercentage(type) ? 512 : 0);
        EXPECT_TRUE(allowed.count(flags)) << Constants::getItemKey(type) << " " << flags;
        if (Constants::isAlienItem(type)) {
            alien.push_back(Constants::getItemKey(type));
        }
        if (Constants::isEquippableIfDepleted(type)) {
            keptWhenDepleted.push_back(Constants::getItemKey(type));
        }
    }
    // The loop runs in item order, so these lists can be compared directly, without sorting.
    EXPECT_EQ(alien, std::vector<std::string>{"fear"});
    EXPECT_EQ(keptWhenDepleted,
              (std::vector<std::string>{"sword", "tophat", "blink", "blink2", "blink3",
                                        "ghostSword"}));
    EXPECT_FALSE(Constants::countsForPercentage(0));
    EXPECT_TRUE(Constants::countsForPercentage(Constants::getItemType("map1")));
    // Members of one family can differ in their flags: "map1" counts towards the percentage and
    // "map0" does not.
    EXPECT_FALSE(Constants::countsForPercentage(Constants::getItemType("map0")));
}

TEST(Items, RowsHoldTheirValues)
{
    // A button of -1 means the item has no default one. Rows of one family can differ in that too:
    // "map1" goes on L, "map2" nowhere.
    struct Row {
        const char* key;
        const char* sprite;
        gx::Color3B color;
        uint32_t max;
        uint32_t price;
        ButtonType button;
    };
    const Row rows[] = {
        {"life", "ItemLife.png", {255, 34, 34}, 14, 2, -1},
        {"diamond", "ItemDiamond.png", {191, 188, 189}, 255, 1, -1},
        {"diamond5", "ItemDiamond5.png", {255, 60, 221}, 0, 5, -1},
        {"diamond10", "ItemDiamond10.png", {93, 106, 228}, 0, 10, -1},
        {"diamond20", "ItemDiamond20.png", {118, 248, 73}, 0, 20, -1},
        {"sword", "ItemSword.png", {255, 255, 255}, 3, 0, kButtonA},
        {"cactus", "ItemCactus.png", {44, 248, 255}, 3, 5, kButtonY},
        {"tophat", "ItemTophat.png", {255, 204, 114}, 2, 0, kButtonX},
        {"bomb", "Bomb1.png", {255, 118, 121}, 4, 10, kButtonB},
        {"superBomb", "ItemSuperBomb1.png", {255, 118, 121}, 3, 15, kButtonL},
        {"fearBomb", "ItemFearBomb.png", {21, 16, 12}, 1, 0, -1},
        {"blink3", "ItemBlink.png", {0, 0, 0}, 2, 500, kButtonR},
        {"poisonBlink", "ItemPoisonBlink.png", {158, 205, 90}, 1, 200, -1},
        {"dash", "HudItemUnknown.png", {223, 134, 245}, 1, 0, -1},
        {"lifeContainer11", "LifeContainer.png", {255, 34, 34}, 1, 0, -1},
        {"superBombContainer2", "ItemSuperBombContainer.png", {255, 255, 255}, 1, 420, -1},
        {"flaskFull2", "ItemFlask.png", {255, 255, 255}, 1, 0, kButtonY},
        {"map1", "ItemMap.png", {255, 255, 255}, 2, 40, kButtonL},
        {"map2", "ItemMap.png", {255, 255, 255}, 2, 40, -1},
        {"compass0", "ItemCompass.png", {255, 255, 255}, 2, 30, kButtonL},
        {"diamondStash1", "ItemDiamondStash.png", {255, 255, 255}, 1, 40, -1},
        {"diamondStash11", "ItemDiamondStash.png", {255, 255, 255}, 1, 95, -1},
        {"diamondStash12", "ItemDiamondStash.png", {255, 255, 255}, 1, 80, -1},
        {"diamondStash19", "ItemDiamondStash.png", {255, 255, 255}, 1, 120, -1},
        {"rune", "HudItemUnknown.png", {255, 255, 255}, 255, 100, -1},
        {"ending", "HudItemUnknown.png", {255, 0, 0}, 6, 0, -1},
        {"victory", "ItemVictory.png", {255, 255, 255}, 1, 0, -1},
    };
    for (const Row& row : rows) {
        const ItemType type = Constants::getItemType(row.key);
        // An unknown key gives 0, and comparing the row with the answers for no item would only
        // add misleading failures.
        ASSERT_NE(type, 0) << row.key;
        EXPECT_EQ(Constants::getItemSpriteFrameName(type), row.sprite) << row.key;
        EXPECT_EQ(Constants::getItemColor(type), row.color) << row.key;
        EXPECT_EQ(Constants::getItemMax(type), row.max) << row.key;
        EXPECT_EQ(Constants::getItemPrice(type), row.price) << row.key;
        EXPECT_EQ(Constants::getDefaultButton(type), row.button) << row.key;
    }
}

TEST(Items, FamilyConversions)
{
    struct Case {
        ItemType type;
        int z;
        ItemType forZ;
    };
    // The place within the family is kept and the level replaced: 190 is the third key of level 2,
    // so for level 5 it becomes 180 + 32 + 2 = 214. Maps count from 0, so 152 with z 4 gives 156.
    // Levels outside 1 to 10, and items such as the sariras that belong to no level, leave the
    // type as it is.
    const Case cases[] = {
        {190, 5, 214}, {190, 0, 190}, {190, 11, 190}, {99, 3, 101}, {109, 10, 108},
        {118, 1, 118}, {130, 2, 119}, {152, 4, 156}, {165, 1, 153}, {166, 10, 176},
        {259, 1, 187}, {260, 2, 268}, {339, 10, 339}, {67, 3, 67}, {9, 5, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Constants::getItemTypeForZ(c.type, c.z), c.forZ) << c.type << " z " << c.z;
    }

    // A whole family folds into one member, usually its first: 109 becomes 99. Maps and compasses
    // fold into number 1 instead of 0, so even 152 becomes 153. Switches, blinks and sacks stay as
    // they are.
    const std::pair<ItemType, ItemType> collapsed[] = {
        {152, 153}, {160, 153}, {166, 167}, {300, 300}, {75, 67}, {109, 99}, {117, 110},
        {125, 118}, {133, 131}, {140, 134}, {145, 143}, {147, 146}, {259, 180}, {350, 340},
        {29, 29}, {7, 7}, {0, 0},
    };
    for (const auto& pair : collapsed) {
        EXPECT_EQ(Constants::filterItemType(pair.first), pair.second) << pair.first;
    }

    // The digit is added to 70, so '8' gives 78. 'C' leads to the same item as '8', and a space to
    // the same as '0'.
    EXPECT_EQ(Constants::getSariraItem('8'), 78);
    EXPECT_EQ(Constants::getSariraItem('C'), 78);
    EXPECT_EQ(Constants::getSariraItem('0'), 70);
    EXPECT_EQ(Constants::getSariraItem(' '), 70);
    EXPECT_EQ(Constants::getSariraItem('Z'), 80);

    for (ItemType type = 90; type <= 98; ++type) {
        // The range check comes before the list is indexed, so type - 92 stays within 0 to 4: type
        // 94 picks "lightning". The types around it must have no filter at all.
        const uint64_t expected = (type >= 92 && type <= 96)
            ? uint64_t(Words::lookup(Words::kFilters,
                                     std::vector<std::string>{"fire", "ice", "lightning",
                                                              "poison", "fear"}[type - 92]))
            : 0;
        EXPECT_EQ(Constants::getItemFilter(type), expected) << type;
    }

    const char slots[] = "ABXYLR";
    for (int slot = -1; slot <= 6; ++slot) {
        const bool valid = slot >= 0 && slot <= 5;
        EXPECT_EQ(Constants::isValidEquipIndex(slot), valid);
        // The condition is tested first, so slots is not read at -1. Slot 6 would reach the
        // string's closing zero.
        EXPECT_EQ(Constants::getEquipableChar(slot), valid ? slots[slot] : '\0');
    }
}

TEST(Items, RecipesNameCraftableIngredients)
{
    // Must hold before going on, because rows 15 to 17 and 34 are read by number below.
    ASSERT_EQ(Constants::kItemCombinations.size(), 35u);
    for (const auto& recipe : Constants::kItemCombinations) {
        // Element 0 is what the recipe makes; elements 1 and 2 are what goes in, and only those
        // have to be craftable.
        EXPECT_TRUE(Constants::isCraftableItem(recipe[1])) << Constants::getItemKey(recipe[1]);
        EXPECT_TRUE(Constants::isCraftableItem(recipe[2])) << Constants::getItemKey(recipe[2]);
        EXPECT_FALSE(Constants::getItemKey(recipe[0]).empty());
    }
    // "fire" with any of the three blinks gives "fireBlink".
    for (int row = 15; row < 18; ++row) {
        EXPECT_EQ(Constants::getItemKey(Constants::kItemCombinations[row][0]), "fireBlink");
        EXPECT_EQ(Constants::getItemKey(Constants::kItemCombinations[row][1]), "fire");
    }
    EXPECT_EQ(Constants::getItemKey(Constants::kItemCombinations[34][0]), "vozFearShield");
}

TEST(Levels, AreaZTellsTheKindOfPlace)
{
    struct Case {
        int z;
        const char* kind;
        int level;
    };
    // Both ends of each range appear, next to the number just outside. Extra levels come in tens
    // from 11, so 20 still belongs to level 1 and 21 to level 2. Underground entrances count
    // downwards, -8 for level 1 to -17 for level 10. 111 is no kind of place, yet its level still
    // reads as 10.
    const Case cases[] = {
        {0, "", 0}, {1, "level", 1}, {10, "level", 10}, {11, "extra", 1}, {20, "extra", 1},
        {21, "extra", 2}, {110, "extra", 10}, {111, "", 10}, {-1, "", 0}, {-2, "", 0},
        {-3, "store", 0}, {-7, "store", 0}, {-8, "underground", 1}, {-17, "underground", 10},
        {-18, "interest", 0}, {-33, "interest", 0}, {-34, "secret", 0}, {-65, "secret", 0},
        {-66, "trip", 0}, {-75, "trip", 0}, {-76, "tunnel", 0}, {-81, "tunnel", 0},
        {-82, "", 0},
    };
    for (const Case& c : cases) {
        // Made a string so that == compares the text and not two pointers.
        const std::string kind = c.kind;
        EXPECT_EQ(Constants::isLevel(c.z), kind == "level") << c.z;
        EXPECT_EQ(Constants::isExtraLevel(c.z), kind == "extra") << c.z;
        EXPECT_EQ(Constants::isStore(c.z), kind == "store") << c.z;
        EXPECT_EQ(Constants::isUndergroundEntrance(c.z), kind == "underground") << c.z;
        EXPECT_EQ(Constants::isInterest(c.z), kind == "interest") << c.z;
        EXPECT_EQ(Constants::isSecret(c.z), kind == "secret") << c.z;
        EXPECT_EQ(Constants::isTrip(c.z), kind == "trip") << c.z;
        EXPECT_EQ(Constants::isWorldTunnel(c.z), kind == "tunnel") << c.z;
        EXPECT_EQ(Constants::getLevelZ(c.z), c.level) << c.z;
    }
    EXPECT_TRUE(Constants::isInterest(-18, 0));
    // The place number n belongs to z = -18 - n, so -33 goes with 15 and not with 14.
    EXPECT_TRUE(Constants::isInterest(-33, 15));
    EXPECT_FALSE(Constants::isInterest(-33, 14));
    // The sum would fit, since -18 + 1 is -17, but -17 lies outside the range of these places and
    // is refused.
    EXPECT_FALSE(Constants::isInterest(-17, -1));
    EXPECT_FALSE(Constants::isInterest(-20, INT_MIN));  // far-off numbers name no area
    EXPECT_FALSE(Constants::isInterest(-33, INT_MAX));
    // Level 3 has its extras from 31 on: 11 + 10 * 2 + 4 = 35. Going back, 35 gives 4, and 110
    // gives 9, the highest extra.
    EXPECT_EQ(Constants::getExtraLevelZ(3, 4), 35);
    EXPECT_EQ(Constants::getExtra(35), 4);
    EXPECT_EQ(Constants::getExtra(10), 0);
    EXPECT_EQ(Constants::getExtra(110), 9);
    EXPECT_FALSE(Constants::isValidGateNum(0));
    EXPECT_TRUE(Constants::isValidGateNum(9));
    EXPECT_FALSE(Constants::isValidGateNum(10));

    EXPECT_EQ(getFlagNumber(0x1), 0);
    // The shifts are done on a 64-bit value because shifting a plain int by 33 is undefined. With
    // two bits set there is still a single answer, 2.
    EXPECT_EQ(getFlagNumber((uint64_t(1) << 33) | (uint64_t(1) << 40)), 2);
    EXPECT_EQ(getFlagNumber(uint64_t(Words::lookup(Words::kFlags, "32"))), 32);
    EXPECT_EQ(getFlagNumber(uint64_t(Words::lookup(Words::kFlags, "1"))), 1);
}

TEST(Patterns, FlagWordsAndClasses)
{
    int withFlags = 0;
    // Runs past both ends of the pattern numbers, so reading outside the table or giving flags to
    // an unknown pattern would show.
    for (PatternType p = -1; p <= 168; ++p) {
        if (Constants::getPatternFlags(p) != 0) {
            ++withFlags;
            EXPECT_TRUE(p >= 2 && p <= 166) << p;
        }
    }
    EXPECT_EQ(withFlags, 143);
    struct Case {
        const char* word;
        uint32_t flags;
    };
    // The flags are sums of bits. "goal" is 256 + 64 + 32 + 2 = 354, and "boss6" has the same bits
    // with 262144 and 8192 added.
    const Case cases[] = {
        {"island", 1}, {"junction", 514}, {"corridor", 322}, {"tunnel", 4}, {"stairs2", 8},
        {"goal", 354}, {"boss6", 270690}, {"bossB", 262400}, {"waterfall", 67648},
        {"zeroShipInterior", 16}, {"foeCryo", 32}, {"sphere1", 131136}, {"tripA", 64},
        {"twoIslands", 0}, {"blank", 0}, {"connector", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Constants::getPatternFlags(Words::lookup(Words::kPatterns, c.word)), c.flags)
            << c.word;
    }
    for (PatternType p = 0; p <= 166; ++p) {
        // The class of a pattern follows from how its word begins, so a pattern renamed or moved
        // without its class being updated fails here.
        const std::string& word = Words::reverseLookup(Words::kPatterns, p);
        EXPECT_EQ(Constants::isChestPattern(p), startsWith(word, "chest")) << word;
        EXPECT_EQ(Constants::isTeasePattern(p), startsWith(word, "tease")) << word;
        EXPECT_EQ(Constants::isPatternSecret(p), startsWith(word, "secret")) << word;
    }
    // Eighths are exact in binary, so plain equality is enough. Pattern 96, just before these two,
    // has no difficulty.
    EXPECT_EQ(Constants::getPatternDifficulty(97), 0.125f);
    EXPECT_EQ(Constants::getPatternDifficulty(98), 0.25f);
    EXPECT_EQ(Constants::getPatternDifficulty(96), 0.0f);
}

TEST(Patterns, WallThickness)
{
    struct Case {
        const char* pattern;
        int min, max;
        float t;
        int thickness;
    };
    // The flags come from the pattern and win over the range: "stairs2" gives 1 even for 9 to 12.
    // Without them, t runs from the minimum to the maximum and is held there: 2 + 2 * 3 would be
    // 8, but the answer is 5.
    const Case cases[] = {
        {"stairs2", 2, 5, 0.5f, 1},            // bit 8: always 1
        {"stairs2", 9, 12, 1.0f, 1},
        {"zeroShipInterior", 2, 5, 0.0f, 7},   // bit 16: always 7
        {"junction", 2, 5, 1.0f, 2},           // bit 2: the minimum
        {"tunnel", 2, 5, 0.0f, 5},             // bit 4: the maximum
        {"blank", 2, 5, 0.5f, 4},              // 2 + 1.5, rounded away from zero
        {"twoIslands", 2, 5, 0.0f, 2},
        {"twoIslands", 2, 5, 2.0f, 5},
    };
    for (const Case& c : cases) {
        const PatternType pattern = Words::lookup(Words::kPatterns, c.pattern);
        EXPECT_EQ(Constants::getWallThickness(pattern, c.min, c.max, c.t), c.thickness)
            << c.pattern;
    }
    // A number beyond the last pattern has no flags and is treated like a plain one; with both
    // ends at 3, t makes no difference.
    EXPECT_EQ(Constants::getWallThickness(200, 3, 3, 0.7f), 3);
}

TEST(Positions, BlockSizeText)
{
    const V3f block(20.0f, 20.0f, 10.0f);
    V3f out(1.0f, 2.0f, 3.0f);
    Constants::parseBlockSize("", out, block);
    EXPECT_EQ(out, V3f(1.0f, 2.0f, 3.0f));
    // A b multiplies by the block's size on that axis, so 2b is 2 * 20 = 40. A bare number is
    // taken as it is, and an axis with no number becomes 0.
    Constants::parseBlockSize("2b,3", out, block);
    EXPECT_EQ(out, V3f(40.0f, 3.0f, 0.0f));
    // The gap between two commas is skipped and does not use up an axis. So 2b lands on y as 40,
    // and 0.5b on z, where the block is only 10 high, as 5.
    Constants::parseBlockSize("1.5b,,2b,0.5b", out, block);
    EXPECT_EQ(out, V3f(30.0f, 40.0f, 5.0f));
    // There is text but no number in it, so all three axes are set to 0 and the earlier values are
    // lost.
    Constants::parseBlockSize(",", out, block);
    EXPECT_EQ(out, V3f::ZERO);

    EXPECT_EQ(kMoveSystemDefaultGravity.z, -1618.0f);
    EXPECT_EQ(kDialogueMargin.x, 7.0f);
    EXPECT_EQ(kDialogueMargin.y, 4.0f);
    EXPECT_EQ(kAIOffscreenPos.x, -99999.0f);

    const ItemStatus blank;
    EXPECT_EQ(blank.index, -1);
    EXPECT_EQ(blank.item, 0);
    EXPECT_EQ(blank.pos, V3f::ZERO);
    EXPECT_EQ(blank.type, ItemStatus::none);
    ItemStatus copy = ItemStatus(4, 22, V3f(1.0f, 2.0f, 0.0f), ItemStatus::dropped);
    EXPECT_EQ(copy.index, 4);
    EXPECT_EQ(copy.item, 22);
    EXPECT_EQ(copy.type, ItemStatus::dropped);
}

TEST(Styles, GroupsAndNumbers)
{
    // The number tells the group: 1 for sand, 2 for dark, 3 for mountain. Light styles share 0
    // with styles of no group, so only isStyleLight can tell those two apart.
    const int numbers[] = {0, 0, 0, 0, 2, 2, 2, 3, 3, 3, 1, 0, 0, 0, 0, 0};
    for (StyleType style = 0; style <= 15; ++style) {
        EXPECT_EQ(Constants::getStyleNumber(style), numbers[style]) << style;
        EXPECT_EQ(isStyleLight(style), style >= 1 && style <= 3);
        EXPECT_EQ(isStyleDark(style), style >= 4 && style <= 6);
        EXPECT_EQ(isStyleMountain(style), style >= 7 && style <= 9);
        EXPECT_EQ(isStyleSand(style), style == 10);
    }
}

TEST(Health, QuarterHeartUnits)
{
    // A heart is four units, so 2.5 hearts are 10. Halves round away from zero: 0.125 is half a
    // unit and becomes 1, and its negative becomes -1.
    EXPECT_EQ(Constants::hp(2.5f), 10);
    EXPECT_EQ(Constants::hp(3.0f), 12);
    EXPECT_EQ(Constants::hp(0.125f), 1);
    EXPECT_EQ(Constants::hp(-0.125f), -1);
    EXPECT_EQ(Constants::hp(0.1f), 0);
    EXPECT_EQ(Constants::hpCeil(0.1f), 1);
    // Rounds away from zero, unlike std::ceil, which would turn -0.4 units into 0. A small loss
    // therefore still costs a unit.
    EXPECT_EQ(Constants::hpCeil(-0.1f), -1);
    EXPECT_EQ(Constants::hpCeil(0.0f), 0);
    EXPECT_EQ(Constants::hpCeil(1.0f), 4);
    EXPECT_EQ(Constants::unHp(3), 0.75f);
    EXPECT_EQ(Constants::unHp(-6), -1.5f);
}

TEST(Music, MajorScalesAndDrumNotes)
{
    // The 99 is there to show that the call replaces the contents instead of adding to them.
    std::vector<NoteType> notes{99};
    Constants::getMusicKey(3, notes);  // "c"
    std::vector<std::string> words;
    for (NoteType note : notes) {
        words.push_back(Words::reverseLookup(Words::kNotes, note));
    }
    // The scale's seven notes come after one leading entry whose word is empty, so the first real
    // note is at index 1.
    EXPECT_EQ(words, (std::vector<std::string>{"", "c", "d", "e", "f", "g", "a", "b"}));

    const std::pair<NoteType, NoteType> drums[] = {{0, 2}, {5, 2}, {3, 3}, {4, 4}, {1, 3},
                                                   {11, 3}};
    for (const auto& pair : drums) {
        EXPECT_EQ(Constants::getDrumNote(pair.first), pair.second) << pair.first;
    }
    for (NoteType root = 0; root < 12; ++root) {
        const auto& scale = kMusicalKeys[root];
        EXPECT_EQ(scale[0], root);
        // A set drops repeats, so a size of 7 proves that the notes of the scale all differ.
        EXPECT_EQ(std::set<NoteType>(scale.begin(), scale.end()).size(), 7u);
    }
}

TEST(Input, CompassDirectionsAsDpadButtons)
{
    // The directions start at down and go round clockwise: left is 2, up 4, right 6. The straight
    // ones use one button and leave the second at -1.
    const ButtonType expected[8][2] = {
        {kButtonDown, -1}, {kButtonDown, kButtonLeft}, {kButtonLeft, -1},
        {kButtonUp, kButtonLeft}, {kButtonUp, -1}, {kButtonUp, kButtonRight},
        {kButtonRight, -1}, {kButtonDown, kButtonRight},
    };
    for (int dir = -1; dir <= 8; ++dir) {
        // 77 is no expected answer, so it would remain visible if either output were left
        // unwritten, also for the directions -1 and 8, which must set both to -1.
        ButtonType first = 77;
        ButtonType second = 77;
        Constants::compassDirToButtons(static_cast<CompassDir>(dir), first, second);
        const bool valid = dir >= 0 && dir <= 7;
        EXPECT_EQ(first, valid ? expected[dir][0] : -1) << dir;
        EXPECT_EQ(second, valid ? expected[dir][1] : -1) << dir;
    }
}

TEST(Bindings, EveryTextGivesAUsableBinding)
{
    struct Case {
        const char* text;
        int button;
        int player;
    };
    // Numbers too high wrap round: button 13 becomes 1, and player 3 becomes 1. An unknown word
    // gives button 0, and words are matched with their case, so "Start" is unknown. The doubled
    // comma is skipped, which makes 3 the player.
    const Case cases[] = {
        {"start,1", 11, 1}, {"up", 0, 0}, {"13,-4", 1, 0}, {"", 0, 0}, {"select,,3", 10, 1},
        {"7,1", 7, 1}, {"jump,1", 0, 1}, {"Start,1", 0, 1},
    };
    for (const Case& c : cases) {
        const Binding binding(std::string(c.text));
        EXPECT_EQ(binding.button, c.button) << c.text;
        EXPECT_EQ(binding.player, c.player) << c.text;
        EXPECT_TRUE(binding.isValid()) << c.text;
    }
    // Only the binding built from nothing is invalid here; those made from text or numbers are
    // brought into range.
    EXPECT_FALSE(Binding().isValid());
    // A negative button becomes 0 and does not wrap to the last one, while player 5 wraps to 1.
    EXPECT_EQ(Binding(-1, 5), Binding(0, 1));
    EXPECT_EQ(Binding(13, 2), Binding(1, 0));
    EXPECT_FALSE(Binding(2, 1) < Binding(1, 1));
    // The player is compared before the button, so the highest button of player 0 still comes
    // before button 0 of player 1.
    EXPECT_TRUE(Binding(11, 0) < Binding(0, 1));
    EXPECT_NE(Binding(1, 0), Binding(1, 1));
}

TEST(Lists, MembersAndCoverage)
{
    // Takes the list by value, so sorting leaves the shared list alone. The order within the lists
    // is not part of what is checked.
    auto sorted = [](std::vector<int> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    std::vector<int> doors = *kDoorsSecret;
    doors.insert(doors.end(), kDoorsNotSecret->begin(), kDoorsNotSecret->end());
    // Compared as a sorted vector and not as a set, so a door that is in both lists, or twice in
    // one, fails as well as a missing one.
    EXPECT_EQ(sorted(doors), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<int> notDoors = *kDoorsSecret;
    notDoors.insert(notDoors.end(), {0, 1});
    // The secret doors count as no doors here, together with 0 and 1.
    EXPECT_EQ(sorted(*kDoorsNotDoors), sorted(notDoors));

    std::vector<int> sink = *kTilesWater;
    sink.insert(sink.end(), kTilesSky->begin(), kTilesSky->end());
    EXPECT_EQ(sorted(*kTilesSink), sorted(sink));
    EXPECT_EQ(kTilesOpen->size(), 8u);

    auto has = [](const std::vector<int>& list, int x) {
        return std::find(list.begin(), list.end(), x) != list.end();
    };
    for (int button = 0; button < kNumButtons; ++button) {
        // The two lists overlap: the buttons from A to R are in both, those below A only wake up,
        // and those above R only commit.
        EXPECT_EQ(has(kButtonsWakeUp, button), button <= kButtonR) << button;
        EXPECT_EQ(has(kButtonsCommit, button), button >= kButtonA) << button;
    }
    EXPECT_EQ(kAllNPCTypes->size(), 11u);
    EXPECT_EQ(kAllFoeTypes->size(), 42u);
    EXPECT_EQ(std::set<std::string>(kAllFoeTypes->begin(), kAllFoeTypes->end()).size(), 42u);

    std::set<std::tuple<int, int, int>> colors;
    // Copied into tuples because a set needs an ordering, which tuples bring with them.
    for (const gx::Color3B& color : *kEquipableColors) {
        colors.insert({color.r, color.g, color.b});
    }
    EXPECT_EQ(colors.size(), 6u);
    EXPECT_EQ(kEquipableColors.get()[0], gx::Color3B(229, 255, 98));
    EXPECT_EQ(*kRefillRuneStartColor, gx::Color3B(89, 87, 82));
    EXPECT_EQ(*kInventoryLabelColor, gx::Color3B(137, 137, 137));
    EXPECT_EQ(kDefaultBlendFunc, gx::BlendFunc::ALPHA_PREMULTIPLIED);
}

bool sameFont(const FontDesc& a, const FontDesc& b)
{
    // Goes field by field with exact equality. That works for the scales and offsets because a
    // chosen font is expected to be a plain copy of its set's entry.
    return a.file == b.file && a.scale == b.scale && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY && a.antiAlias == b.antiAlias &&
           a.ideographic == b.ideographic;
}

bool currentFontsAre(const FontSet& set)
{
    // The position within a set decides the font's role: 0 main, 1 small, 2 alien, 3 shadowless.
    return sameFont(kFont, set[0]) && sameFont(kFontSmall, set[1]) &&
           sameFont(kFontAlien, set[2]) && sameFont(kFontShadowless, set[3]);
}

TEST(Fonts, LanguagesChooseTheirSet)
{
    // Holds only while nothing has called useFontsOf earlier in the same run. The last language
    // chosen below brings the default set back, so the test can be repeated.
    EXPECT_TRUE(currentFontsAre(kFontSetDefault));  // before any language is chosen
    Constants::useFontsOf("jp");
    EXPECT_TRUE(currentFontsAre(kFontSetSourceSanHans32));
    EXPECT_TRUE(kFont.ideographic);
    Constants::useFontsOf("tw");
    EXPECT_TRUE(currentFontsAre(kFontSetSourceSanHans32));
    Constants::useFontsOf("ru");
    EXPECT_TRUE(currentFontsAre(kFontSetCyrillic));
    // This set keeps the default main font, so only a check of all four fonts can tell the two
    // sets apart.
    EXPECT_TRUE(sameFont(kFont, kFontSetDefault[0]));
    EXPECT_EQ(kFontSmall.file, "Font.fnt");
    EXPECT_EQ(kFontSmall.scale, 0.5f);
    // Switches away first, so that the default set seen after "de" was really chosen by it and not
    // left over. The same is done for "en".
    Constants::useFontsOf("jp");
    Constants::useFontsOf("de");
    EXPECT_TRUE(currentFontsAre(kFontSetDefault));
    Constants::useFontsOf("jp");
    Constants::useFontsOf("en");
    EXPECT_TRUE(currentFontsAre(kFontSetDefault));
    EXPECT_EQ(kLanguageFonts->size(), 5u);

    FontDesc copy = kFontSetUme24[1];
    copy.scale *= 2;
    EXPECT_EQ(copy.file, "ume_14.fnt");
    EXPECT_TRUE(copy.ideographic);
    // Doubling the copy's scale must leave the shared set's entry at 0.4.
    EXPECT_EQ(kFontSetUme24[1].scale, 0.4f);
}

}  // namespace
