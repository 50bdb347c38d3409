/*
 * Checks how a GearComponent's counts, equipment and button choices go into the save slot and come
 * back, and how counts are cut to what can be carried. Each test fills a component or the slot,
 * saves, loads or clamps, then compares the slot's raw text or the resulting fields. The slot is
 * shared state in Game, so a key already there shapes what the next call does.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/GameFixture.h"
#include "components/GearComponent.h"

namespace {

using gametest::GameFixture;
using gametest::textOf;

constexpr ItemType kSword = 9;
constexpr ItemType kBomb = 22;
constexpr ItemType kBombContainer = 118;
constexpr ItemType kDroidsmith = 97;
constexpr ItemType kEnding = 364;

class GearSave : public GameFixture {};

GearComponent activeGear()
{
    GearComponent gear;
    gear.active = true;
    return gear;
}

TEST_F(GearSave, CountsAreWrittenOnlyOnceHeld)
{
    GearComponent gear = activeGear();
    // Droidsmith 4 is written as 3, the ending gets no number, and the container, at 0 and not
    // saved before, gets no line.
    gear.counts = {{kSword, 1}, {kBomb, 3}, {kDroidsmith, 4}, {kEnding, 6}, {kBombContainer, 0}};
    gear.save();
    gear.counts[kBomb] = 0;
    EXPECT_EQ(textOf(Game::getSaveGameKey("items")), "sword  1\nbomb  3\ndroidsmith  3\nending  \n");
    // A count used up overwrites the old one; the ending, written empty
    // again, goes.
    gear.save();
    EXPECT_EQ(textOf(Game::getSaveGameKey("items")), "sword  1\nbomb  0\ndroidsmith  3\n");

    GearComponent loaded = activeGear();
    loaded.counts[kEnding] = 2;
    loaded.load();
    EXPECT_EQ(loaded.count(kDroidsmith), 3);
    EXPECT_EQ(loaded.count(kEnding), 0);
    EXPECT_EQ(loaded.count(kSword), 1);

    GearComponent blank;
    blank.save();
    blank.saveEquipment();
    EXPECT_TRUE(Game::getSaveGameKey("A").isNull());
}

TEST_F(GearSave, LoadingClampsOnlyAnInventoryThatWasActive)
{
    Game::setSaveGameKeyVal("items.bomb", "10");
    GearComponent preview;
    preview.load();
    EXPECT_TRUE(preview.active);
    EXPECT_EQ(preview.count(kBomb), 10);

    GearComponent hero = activeGear();
    hero.load();
    EXPECT_EQ(hero.count(kBomb), 0);  // no bomb container to carry them
    // Two containers hold 8 bombs, so clamp cuts 10 down to 8.
    hero.counts[kBombContainer] = 2;
    hero.counts[kBomb] = 10;
    hero.clamp();
    EXPECT_EQ(hero.count(kBomb), 8);
}

TEST_F(GearSave, EquipmentAndButtonsGoThroughTheSlot)
{
    GearComponent gear = activeGear();
    // The empty second slot removes the B line set beforehand, while Y, L and R, absent until now,
    // appear as empty lines.
    gear.equipped = {kSword, 0, kBomb, 0, 0, 0};
    Game::setSaveGameKeyVal("B", "bomb");
    gear.saveEquipment();
    EXPECT_EQ(textOf(Game::getSaveGameKey("")), "A  sword\nX  bomb\nY  \nL  \nR  \n");

    Game::getSaves().clear();
    // An unknown button name falls back to kButtonUp; an unknown item loses its line.
    Game::getSaves().parseData("0\n\tbuttons\n\t\tbomb  x\n\t\tsword  nonsense\n\t\tnoSuchItem  a\n");
    GearComponent loaded;
    loaded.load();
    EXPECT_EQ(loaded.buttons, (std::vector<std::pair<ItemType, ButtonType>>{{kBomb, kButtonX}, {kSword, kButtonUp}}));
}

}  // namespace
