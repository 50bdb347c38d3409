// World creation: the driver that turns the seed into the whole world, the
// dungeon table (which style becomes which dungeon number, with its goal
// item and gate tile), the item pools and the order in which every level is
// built.
//
// A world depends on its seed alone: every draw below, every modulus and
// every fixed list decides which world a seed yields, so none of them may
// change without changing every world.
#include <cmath>

#include "area/Area.h"
#include "world/Blocks.h"
#include "play/Game.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_local.h"

namespace worldstate {
// Tries one salt after another until an attempt yields a complete world. An attempt empties the
// record, seeds the random table, deals styles and items to the dungeons, fills the item pools and
// then builds the levels through createZ, the overworld's maze being carved first. A step that
// fails returns false up the chain with a reason in world.error, and createWorld starts over with
// the next salt. The steps share `world` and one random sequence, so their order is part of the
// result; creationStages only collects times.
CreationStages creationStages;
}

using namespace worldstate;

namespace {

constexpr int kMaxAttempts = 255;
constexpr int kNumDungeons = 10;
constexpr int kOverworldW = 16;
constexpr int kOverworldH = 8;
const V3i kStartPos(7, 0, 0);

// One line of the dungeon table. A style prefix means: the dungeon style at
// a drawn index among those containing it.
struct DungeonLine {
    const char* style;
    bool byPrefix;
    // Lowest and highest dungeon number the line may take, both included; equal ends leave no
    // choice.
    int lo;
    int hi;
    ItemType goal;
    TileType gate;
    // Style of level -z - 7; empty leaves that level the dungeon's own style.
    const char* entranceStyle;
    // Styles for the extra levels from 5 up, one each; the other extra levels keep the dungeon's
    // style.
    std::vector<std::string> extraStyles;
};

const std::vector<DungeonLine>& dungeonTable()
{
    // The order of the lines matters, because each takes its number from those still free. Numbers
    // 5 to 8 serve four lines, the narrow ranges first: "fear1" takes 7 or 8, "fire1" one of the
    // two left in 6 to 8, and "acid1" and "psychedelic2" share the rest. Were the wide ranges
    // served first, they could use up 7 and 8 and leave "fear1" nothing.
    static const std::vector<DungeonLine> table = {
        {"stone", true, 1, 1, kItemBombContainer1, kTileBombablePillar, "", {}},
        {"psychedelic", false, 2, 3, kItemLighter, kTileFirePillar, "cave", {}},
        {"ship1", false, 10, 10, kItemBlink3, kTileSky, "", {}},
        {"tower1", false, 9, 9, 0, 0, "", {"tower2", "tower2", "tower2", "tower3"}},
        {"fear1", false, 7, 8, kItemGlove, kTileGloveGate, "", {}},
        {"fire1", false, 6, 8, kItemFireArmor, kTileHeat, "", {}},
        {"acid1", false, 5, 8, kItemPoison, kTileAcidPillar, "", {"acid2", "acid3"}},
        {"psychedelic2", false, 5, 8, kItemShield, kTileShieldTower, "", {}},
        {"ice1", false, 2, 4, kItemGhostSword, kTileGhostPillar, "", {}},
        {"harwk", true, 2, 4, kItemIce, kTileWater, "", {}},
    };
    return table;
}

double elapsed(double since)
{
    return Kit::time() - since;
}

// Gives item after item to the dungeons 1..10 in ascending order, skipping
// those whose style the test refuses. False, with a reason, when the
// dungeons run out before the items do.
template <class Skip>
bool handOut(const std::vector<ItemType>& items, std::vector<ItemType>& to, const char* what, Skip skip)
{
    // m only moves forward, so a dungeon gets at most one item, and one skipped for an item is not
    // tried again for the next. The target list must already have ten entries, and the dungeons
    // their styles.
    int m = 1;
    for (ItemType item : items) {
        while (m <= kNumDungeons && skip(World::getStyleKey(m))) {
            ++m;
        }
        // Items dealt so far stay in the list; the failed attempt is given up and the next one
        // begins by clearing the record.
        if (m > kNumDungeons) {
            World::setError(std::string("Too few dungeons take ") + what);
            return false;
        }
        to[static_cast<size_t>(m - 1)] = item;
        ++m;
    }
    return true;
}

// The dungeon table (which style each dungeon number takes) and the travel
// and extra items dealt to the dungeons. Its draws are borrowed: the main
// sequence goes on afterwards from where it was. False, with a reason, when
// the data leave a style or an item without a dungeon.
bool dealDungeons(ItemType extraElement)
{
    const Kit::DrandIndexGuard keep;
    std::vector<int> free = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const DungeonLine& line : dungeonTable()) {
        std::string style = line.style;
        if (line.byPrefix) {
            // Only prefix lines make this draw, and they make it before the one in chooseZ. When
            // no listed style contains the text the result is empty, and setupDungeon picks a
            // style by dungeon number instead.
            style = getRandomDungeonStyle(line.style, static_cast<int>(drand(0)));
        }
        const int z = chooseZ(free, line.lo, line.hi);
        if (!setupDungeon(z, style, line.goal, line.gate, line.entranceStyle, line.extraStyles)) {
            return false;
        }
    }

    // Travel items go to the first six dungeons that are not psychedelic,
    // further items to those that are none of the special styles.
    std::vector<ItemType> travel = {kItemBlink, kItemTeleport};
    // Only these four are shuffled; the blink and teleport items stay in front and so reach the
    // lowest dungeons. With "stone" as dungeon 1 and "psychedelic" as dungeon 2, dungeon 1 gets
    // the first and dungeon 3 the second.
    std::vector<ItemType> d = {kItemVozSpeed, kItemBoots, kItemShield2, kItemChip};
    Kit::randomizeElements(d);
    travel.insert(travel.end(), d.begin(), d.end());
    if (!handOut(travel, world.levelItems, "travel items",
                 [](const std::string& key) { return contains(key, "psychedelic"); })) {
        return false;
    }
    // Five items for exactly five dungeons when the table's styles stand as listed: the test below
    // refuses the stone, both psychedelic, the ship1 and the tower1 dungeons. One more item, or
    // one more refused style, would make every such deal fail.
    std::vector<ItemType> e = {extraElement, kItemVozLight, kItemCactusContainer3, kItemSack2, kItemBombContainer11};
    Kit::randomizeElements(e);
    if (!handOut(e, world.extraItems, "extra items", [](const std::string& key) {
            return contains(key, "stone") || contains(key, "psychedelic") || key == "ship1" || key == "tower1";
        })) {
        return false;
    }
    return true;
}

// Builds one group of levels and adds its time to a stage.
template <class Build>
bool timed(double& stage, Build build)
{
    // The time is added on failure too, and never reset here, so a stage sums over its groups of
    // levels and over all attempts of one createWorld call.
    const double t0 = Kit::time();
    const bool ok = build();
    stage += elapsed(t0);
    return ok;
}

}  // namespace

// ---- the driver -----------------------------------------------------------------------------

double World::createWorld(const std::string& seed)
{
    const int attempts = Game::getIntSetting("seed", true) > 0 ? 1 : kMaxAttempts;
    // Holds the starting clock time until the end of the loop turns it into a span. This and the
    // retry count survive the clearing at the start of each attempt because WorldInfo::clear
    // leaves them alone.
    world.creationDuration = Kit::time();
    world.retryCount = 0;
    creationStages = CreationStages();
    bool built = false;
    // The loop has no step of its own: the salt follows the retry count, giving 0, 1, 2 and so on
    // up to 254.
    for (unsigned salt = 0; salt < static_cast<unsigned>(attempts);) {
        const double t0 = Kit::time();
        ++creationStages.attempts;
        if (createWorldAttempt(seed, salt)) {
            if (verbosity >= 0) {
                // The sum is cut to 32 bits, as the seeding wraps there: seed number 4294967295
                // with salt 1 is logged as 0.
                Kit::log("World creation (%dms) succeeded with %llu (%d retries)\n", ms(elapsed(t0)),
                         static_cast<unsigned long long>(static_cast<uint32_t>(getSeedAsLong() + salt)),
                         world.retryCount);
            }
            built = true;
            break;
        }
        if (verbosity >= 0) {
            Kit::log("%s\nWorld creation (%dms) failed with salt %llu\n", world.error.c_str(), ms(elapsed(t0)),
                     static_cast<unsigned long long>(salt));
        }
        world.retryCount += 1;
        salt = static_cast<unsigned>(world.retryCount);
    }
    world.creationDuration = Kit::time() - world.creationDuration;
    if (!built) {
        // Play must not start in a half-built world: the caller sees 0 and
        // the last attempt's reason.
        world.creationTime = 0.0;
        return 0.0;
    }
    world.creationTime = Kit::time();
    return world.creationTime;
}

bool worldstate::createWorldAttempt(const std::string& seed, unsigned salt)
{
    // Every way out of the attempt waits for the levels still finishing.
    const FinishingLater finishing;
    double t0 = Kit::time();
    world.clear();
    world.startPos = kStartPos;
    world.pos = kStartPos;
    // Seeding must follow clear(), which empties the seed text, and come before the first shuffle
    // below, or the draws would not depend on seed and salt.
    World::seed(seed, salt);

    const V3f blockSize = readBlockSize(worldData.query("defaults.blockSize").getStr());
    // Area and Blocks each keep their own copy of the block size; the two must agree.
    Area::blockSize = blockSize;
    Blocks::blockSizeX = blockSize.x;
    Blocks::blockSizeY = blockSize.y;
    Blocks::blockSizeZ = blockSize.z;
    Area::setMargins(15, 15, 7, 17);
    double ratio = Game::getWindowRatio();
    // Turns a wide window's ratio into a factor for the rows kept beyond the view: ratio 2 gives
    // 0.875, hence margins of 5 (4.375 rounded up) and 4 (3.5 rounded up). A ratio of 1 or less is
    // used as it is, so 0.5 gives 3 and 2.
    if (ratio > 1) {
        ratio = 1.75 / ratio;
    }
    Area::tileMarginX0 = 1;
    Area::tileMarginX1 = 1;
    Area::tileMarginY0 = static_cast<int>(ceilf(static_cast<float>(ratio * 5)));
    Area::tileMarginY1 = static_cast<int>(ceilf(static_cast<float>(ratio * 4)));

    // Shuffled once and then shared out: a[0] and a[1] go to the stores and a[2] to the dungeons'
    // extra items, b[0] to the overworld and b[1] to the secrets. Each item thus lands in one
    // place.
    std::vector<ItemType> a = {kItemFire, kItemLightning, kItemFear};
    Kit::randomizeElements(a);
    std::vector<ItemType> b = {kItemLifeContainerQ1, kItemDiamondStash7};
    Kit::randomizeElements(b);

    for (int gate = 1; gate <= 9; ++gate) {
        world.gateTiles[gate] = 0;
    }
    world.gateTiles[1] = kTileGrowback;
    // The three lists need their full length before dealDungeons, which writes into them by
    // dungeon number minus 1.
    world.goalItems.assign(kNumDungeons, 0);
    world.extraItems.assign(kNumDungeons, 0);
    world.levelItems.assign(kNumDungeons, 0);

    if (!dealDungeons(a[2])) {
        return false;
    }

    world.styleKeys[0] = "overworld";
    world.styleKeys[-2] = "ship1";
    world.styleKeys[-66] = "ship1";
    world.styleKeys[-32] = "tower1";
    // Levels -78 and -79 are in this range and get another style below, so this loop has to run
    // first.
    for (int z = -76; z >= -81; --z) {
        world.styleKeys[z] = "cave";
    }

    // The world tunnels join sworded dungeons in pairs.
    const int s0 = World::getSwordedZ(0);
    const int s1 = World::getSwordedZ(1);
    const int s2 = World::getSwordedZ(2);
    const int s5 = World::getSwordedZ(5);
    world.tunnelPairs.emplace_back(s0, s1);
    world.tunnelPairs.emplace_back(s1, s0);
    world.styleKeys[-78] = World::getStyleKey(s1);
    world.tunnelPairs.emplace_back(s2, s5);
    world.tunnelPairs.emplace_back(s5, s2);
    world.styleKeys[-79] = World::getStyleKey(s5);
    creationStages.tables += elapsed(t0);

    t0 = Kit::time();
    world.terrainNoise.generate(kOverworldW, kOverworldH, 21, 20, 6);
    creationStages.noise += elapsed(t0);

    t0 = Kit::time();
    world.overworldItems = {kItemTophat, kItemCompass, b[0]};
    world.storeItems = {kItemCompass13, kItemFlaskRefill, kItemMap,      a[0],          kItemVozShield,
                        kItemCompass11, kItemBombContainer13, kItemCompass12, kItemTophatBombs, a[1],
                        kItemSack,      kItemBlink2,     kItemSuperBombContainer2, kItemMap13, kItemExtendTophat};
    std::vector<ItemType> x = {b[1]};
    // Every item value from the first constant to the last is added, so the stashes must keep
    // consecutive values; the same holds for the five cactus containers below.
    for (ItemType stash = kItemDiamondStash8; stash <= kItemDiamondStash19; ++stash) {
        x.push_back(stash);
    }
    x.insert(x.end(), {kItemCompass9, kItemMap11, kItemMap12, kItemVozLight2, kItemVozLight3});
    for (ItemType cactus = kItemCactusContainer5; cactus <= kItemCactusContainer5 + 4; ++cactus) {
        x.push_back(cactus);
    }
    world.secretItems = {kItemLifeContainerQ3, kItemShield3,    kItemLifeContainerQ4,        kItemBombContainer12,
                         kItemVozStashe,       kItemSuperBombContainer3, kItemSack3, kItemFlaskEmpty3,
                         Constants::getSariraItem('8')};
    // Only x is shuffled; the nine items listed above keep their order at the front of the pool.
    Kit::randomizeElements(x);
    world.secretItems.insert(world.secretItems.end(), x.begin(), x.end());
    creationStages.tables += elapsed(t0);

    // Every level, in the order later levels rely on.
    if (!createMaze(0, kOverworldW, kOverworldH, kStartPos.x, kStartPos.y)) {
        return false;
    }
    if (!timed(creationStages.dungeons, [] {
            for (int z = 1; z <= kNumDungeons; ++z) {
                if (!createZ(z, 8, 8, 4, 0)) {
                    return false;
                }
            }
            return true;
        })) {
        return false;
    }
    if (!timed(creationStages.overworldAreas,
               [] { return createZ(0, kOverworldW, kOverworldH, kStartPos.x, kStartPos.y); })) {
        return false;
    }
    const bool sides = timed(creationStages.sideLevels, [] {
        if (!createZ(-1, 1, 1, 0, 0)) {
            return false;
        }
        // Levels -8 to -17 belong to dungeons 1 to 10 by -z - 7, the ones that setupDungeon gave a
        // style. The groups here do not run in numeric order; rearranging them would shift the
        // draws.
        for (int z = -8; z >= -17; --z) {
            if (!createZ(z, 1, 2, 0, 0)) {
                return false;
            }
        }
        if (!createZ(-2, 3, 3, 1, 1)) {
            return false;
        }
        if (verbosity > 2) {
            World::getMaze(-2).log();
        }
        for (int z = -34; z >= -65; --z) {
            if (!createZ(z, 1, 1, 0, 0)) {
                return false;
            }
        }
        for (int z = -3; z >= -7; --z) {
            if (!createZ(z, 1, 1, 0, 0)) {
                return false;
            }
        }
        if (!createZ(-18, 3, 2, 1, 0)) {
            return false;
        }
        for (int z = -19; z >= -33; --z) {
            if (!createZ(z, 1, 1, 0, 0)) {
                return false;
            }
        }
        return true;
    });
    if (!sides) {
        return false;
    }
    if (!timed(creationStages.extraLevels, [] {
            for (int dungeon = 1; dungeon <= kNumDungeons; ++dungeon) {
                for (int extra = 0; extra <= 9; ++extra) {
                    // Extra levels 1 to 4 are two cells wide, the others one. The size is dropped
                    // for those whose style differs from their dungeon's, since createZ sends them
                    // to the dungeon builder.
                    const int w = extra >= 1 && extra <= 4 ? 2 : 1;
                    if (!createZ(Constants::getExtraLevelZ(dungeon, extra), w, 1, 0, 0)) {
                        return false;
                    }
                }
            }
            return true;
        })) {
        return false;
    }
    if (!timed(creationStages.sideLevels, [] {
            for (int z = -66; z >= -75; --z) {
                if (!createZ(z, 1, 1, 0, 0)) {
                    return false;
                }
            }
            for (int z = -76; z >= -81; --z) {
                if (!createZ(z, 3, 1, 0, 0)) {
                    return false;
                }
            }
            return true;
        })) {
        return false;
    }

    // Both positions began at the same coordinate, so this helps only when one of them changed
    // while the levels were built.
    if (!World::hasPos(world.pos)) {
        World::setPos(world.startPos);
    }
    if (verbosity > 1) {
        World::getMaze(0).log();
        for (const auto& entry : world.dungeons) {
            entry.second.log();
        }
    }
    return true;
}

// ---- levels ----------------------------------------------------------------------------------

bool worldstate::createZ(int z, int w, int h, int sx, int sy)
{
    // An extra level is dungeon-shaped only when its style differs from that of its dungeon, as
    // tower1's "tower2" levels do. The dungeon builder takes no size or start cell, so w, h, sx
    // and sy count only for mazes.
    const bool dungeonShaped =
        Constants::isLevel(z) ||
        (Constants::isExtraLevel(z) && World::getStyleKey(z) != World::getStyleKey(Constants::getLevelZ(z)));
    const bool ok = dungeonShaped ? createDungeonZ(z) : createMazeZ(z, w, h, sx, sy);
    if (!ok && world.error.empty()) {
        // Every failed attempt carries a reason, also where the level's
        // builder left none.
        World::setError("Unable to create level " + std::to_string(z));
    }
    return ok;
}

bool worldstate::createMaze(int z, int w, int h, int sx, int sy)
{
    Maze* made = nullptr;
    {
        const MapsLock lock;
        // An existing entry counts as success whatever its size.
        if (world.mazes.count(z) != 0) {
            return true;
        }
        // The lock covers only the insertion. The pointer stays valid while other levels are
        // added, because an unordered_map does not move its elements when it grows.
        made = &world.mazes[z];
    }
    Maze& maze = *made;
    maze.setup(w, h, sx, sy);
    if (z == 0) {
        // The callback must be in place before generation begins; the three phases then run in
        // order, and the first failure ends them.
        maze.setGenerateCallback(world.mazeGenCallback);
        if (!timed(creationStages.overworldPre, [&maze] { return maze.generateOverworldPre(); })) {
            return false;
        }
        if (!timed(creationStages.overworldCarve, [&maze] { return maze.generate(); })) {
            return false;
        }
        return timed(creationStages.overworldPost, [&maze] { return maze.generateOverworldPost(); });
    }
    return maze.generate();
}

V3f worldstate::readBlockSize(const std::string& text)
{
    V3f size;
    size.set(text, ',');
    // The default replaces the size only when all three parts are 0; a size of 16, 0, 16 is kept.
    if (size.x == 0 && size.y == 0 && size.z == 0) {
        size.set(16, 16, 16);
    }
    return size;
}

// ---- the dungeon table -----------------------------------------------------------------------

bool worldstate::setupDungeon(int z, const std::string& style, ItemType goal, TileType gate,
                              const std::string& entranceStyle, const std::vector<std::string>& extraStyles)
{
    std::string key = style;
    bool listed = false;
    for (const std::string& s : allDungeonStyles) {
        listed = listed || s == key;
    }
    if (!listed) {
        if (allDungeonStyles.empty()) {
            World::setError("World.txt lists no dungeon styles (attributes.dungeonStyles)");
            return false;
        }
        // Takes an unlisted style's replacement by dungeon number, without a draw: dungeon 7 with
        // five listed styles gets index 2.
        key = allDungeonStyles[static_cast<size_t>(std::abs(z)) % allDungeonStyles.size()];
    }
    world.styleKeys[z] = key;
    world.styleKeys[-z - 7] = key;
    for (int k = 0; k <= 9; ++k) {
        world.styleKeys[Constants::getExtraLevelZ(z, k)] = key;
    }
    if (!entranceStyle.empty()) {
        world.styleKeys[-z - 7] = entranceStyle;
    }
    for (size_t k = 0; k < extraStyles.size(); ++k) {
        // Overrides part of what the loop above wrote, so it must come after it: tower1's four
        // styles go to extra levels 5 to 8, and level 9 keeps "tower1". These names are not
        // checked against the list.
        world.styleKeys[Constants::getExtraLevelZ(z, static_cast<int>(k) + 5)] = extraStyles[k];
    }
    if (z >= 1 && z <= kNumDungeons) {
        world.goalItems[static_cast<size_t>(z - 1)] = goal;
    }
    // Dungeon z supplies the tile of the next gate, so dungeon 3 sets gate 4. Gate 1 has its tile
    // already, and dungeons 9 and 10 set none because the gates end at 9.
    if (z <= 8) {
        world.gateTiles[z + 1] = gate;
    }
    return true;
}

int worldstate::chooseZ(std::vector<int>& free, int lo, int hi)
{
    // Collects positions in the free list rather than numbers, so that the chosen one can be
    // erased. With 2, 4 and 5 free and the range 2 to 4 it holds 0 and 1; drawing 1 gives dungeon
    // 4 and leaves 2 and 5.
    std::vector<size_t> at;
    for (size_t i = 0; i < free.size(); ++i) {
        if (free[i] >= lo && free[i] <= hi) {
            at.push_back(i);
        }
    }
    if (at.empty()) {
        // Answers without a draw and leaves the free list as it is; the order of the dungeon table
        // keeps a number available for each line.
        return 1;
    }
    const size_t i = at[static_cast<size_t>(drand(at.size()))];
    const int z = free[i];
    free.erase(free.begin() + static_cast<long>(i));
    return z;
}

std::string worldstate::getRandomDungeonStyle(const std::string& prefix, int r)
{
    std::vector<const std::string*> found;
    for (const std::string& style : allDungeonStyles) {
        // Matches the text anywhere in the name, not just at its start.
        if (contains(style, prefix)) {
            found.push_back(&style);
        }
    }
    if (found.empty()) {
        return "";
    }
    // A negative r is widened to 64 bits before the remainder, so the index stays in range: with
    // three styles 7 gives 1, and -1 gives 0, not 2.
    const uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(r)) % found.size();
    return *found[static_cast<size_t>(index)];
}
